#pragma once
// Length-prefixed messages in a byte ring: each stored as a length word (the
// payload length rounded up to whole words) and the payload, both wrapping
// at the buffer's end. The sound manager keeps one over a 64-byte buffer
// for the speech decoder's messages.
#include "game/kit.h"

namespace game {

// MsgRing, 16 bytes owned by the caller.
namespace msg_ring {
inline constexpr uint32_t base = 0x0;   // the byte buffer
inline constexpr uint32_t size = 0x4;   // s32 bytes
inline constexpr uint32_t read = 0x8;   // s32 offset of the next message to pop
inline constexpr uint32_t write = 0xC;  // s32 offset where the next message goes
} // namespace msg_ring

// The sound manager's ring and its buffer.
inline constexpr vaddr sound_msg_ring = 0x80042AA0;
inline constexpr vaddr sound_msg_ring_bytes = 0x80042AB0;

// (ring, base, size): an empty ring over the buffer; nothing for ring 0.
RECOMP_FUNC void msg_ring_init(uint8_t* rdram, recomp_context* ctx);
// (base, size, offset, source, sp+0x10 count) -> the offset after the bytes
// copied into the ring.
RECOMP_FUNC void ring_copy_wrap(uint8_t* rdram, recomp_context* ctx);
// (base, size, offset, destination, sp+0x10 count) -> the offset after the
// bytes copied out of the ring.
RECOMP_FUNC void ring_copy_out(uint8_t* rdram, recomp_context* ctx);
// (base, size, offset, count) -> the offset count bytes on.
RECOMP_FUNC void ring_skip(uint8_t* rdram, recomp_context* ctx);
// (ring, data, length) -> 0 stored (or nothing to store), 1 no room.
RECOMP_FUNC void msg_ring_push(uint8_t* rdram, recomp_context* ctx);
// (ring, destination, capacity) -> the stored length of the message taken,
// 0 when the ring is empty.
RECOMP_FUNC void msg_ring_pop(uint8_t* rdram, recomp_context* ctx);

} // namespace game
