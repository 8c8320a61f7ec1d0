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

// An empty ring over the buffer; nothing for ring 0.
GAME_ROUTINE(msg_ring_init, 0x15043A00, void(OutOrNull ring, Ptr base, uint32_t size));
// The offset after the bytes copied into the ring.
GAME_ROUTINE(ring_copy_wrap, 0x15043A20, uint32_t(Out base, uint32_t size, uint32_t offset, Ptr source, uint32_t count));
// The offset after the bytes copied out of the ring.
GAME_ROUTINE(ring_copy_out, 0x15043AC8, int32_t(Ptr ring, int32_t size, int32_t offset, Out destination, int32_t count));
// The offset count bytes on.
GAME_ROUTINE(ring_skip, 0x15043B70, int32_t(Ptr not_read_a, int32_t size, int32_t offset, int32_t count));
// 0 stored (or nothing to store), 1 no room.
GAME_ROUTINE(msg_ring_push, 0x15043BB8, uint32_t(Out ring, Ptr data, uint32_t length));
// The stored length of the message taken, 0 when the ring is empty.
GAME_ROUTINE(msg_ring_pop, 0x15043CA4, uint32_t(Out ring, Out destination, uint32_t capacity));

} // namespace game
