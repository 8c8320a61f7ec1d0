#pragma once
// The dark mark a shot leaves on the level where it hits.
#include "game/kit.h"

namespace game {

namespace shot_mark_data {
inline constexpr vaddr room54_size = 0x800A2340;  // float: size factor of room 54's marks
inline constexpr uint32_t template_size = 40;
} // namespace shot_mark_data

// (size f12, colour byte, hit triangle, hit point, sp: lifetime, lit, render,
// surface word, tag, group) -> decal or 0.
GAME_ROUTINE(surface_kind_decal, 0x15102920, uint32_t(FloatReg a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t w4, uint32_t w5, uint32_t w6, uint32_t w7, uint32_t w8, uint32_t w9));

} // namespace game
