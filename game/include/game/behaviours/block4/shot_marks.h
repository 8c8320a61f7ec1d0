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
RECOMP_FUNC void surface_kind_decal(uint8_t* rdram, recomp_context* ctx);

} // namespace game
