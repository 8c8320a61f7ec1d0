#pragma once
// The dark mark a shot leaves on the level where it hits.
#include "game/kit.h"

namespace game {

namespace shot_mark_data {
inline constexpr vaddr room54_size = 0x800A2340;  // float: size factor of room 54's marks
inline constexpr uint32_t template_size = 40;
} // namespace shot_mark_data

// -> the decal or 0; a lifetime of -1 is 300 without countdown.
GAME_ROUTINE(surface_kind_decal, 0x15102920,
             PtrOrNull(FloatReg size, uint8_t colour, Ptr triangle, Ptr point, int16_t lifetime, uint8_t lit, uint8_t render,
                       uint32_t surface, uint8_t tag, uint8_t group));

} // namespace game
