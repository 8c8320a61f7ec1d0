#pragma once
// Lens flares: the list of 52-byte flare records on the game heap, in
// creation order, that the overlay pass walks each frame.
#include "game/kit.h"

namespace game {

// Byte offsets of a flare record.
namespace flare {
inline constexpr uint32_t size = 52;
inline constexpr uint32_t point = 0x00;      // three floats: world point of a point flare
inline constexpr uint32_t screen_x = 0x0C;   // float pixels, written by the projection
inline constexpr uint32_t screen_y = 0x10;
inline constexpr uint32_t direction = 0x14;  // three floats: a directional flare's light direction
inline constexpr uint32_t cone = 0x20;       // float: the cone threshold (a cosine)
inline constexpr uint32_t next = 0x24;       // word: next record, 0 last
inline constexpr uint32_t intensity = 0x28;  // s16, 0 invisible
inline constexpr uint32_t sampled_depth = 0x2A;   // u16 from the depth buffer
inline constexpr uint32_t expected_depth = 0x2C;  // u16 the flare's own point would have
inline constexpr uint32_t flags = 0x2E;      // byte: 0x01 sun, 0x02 drives the flash, 0x04 directional
inline constexpr uint32_t kind = 0x2F;
inline constexpr uint32_t strength = 0x30;   // 0: the overlay pass skips the flare
} // namespace flare

// (kind, strength): the new record appended to the list, or 0 when the heap
// refuses it (the list stays as it was).
RECOMP_FUNC void flare_create(uint8_t* rdram, recomp_context* ctx);
// (record): off the list and freed; a record not on the list is left alone.
RECOMP_FUNC void flare_destroy(uint8_t* rdram, recomp_context* ctx);

} // namespace game
