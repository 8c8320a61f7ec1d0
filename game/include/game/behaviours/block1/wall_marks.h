#pragma once
// A character run into a wall: a fading mark fitted to the wall where the
// wall takes marks, and a spray of small sprites thrown off its surface.
#include "game/kit.h"

namespace game {

namespace wall_mark_data {
inline constexpr vaddr spray_floats = 0x8009FE10;  // +0x30, then +0x4C..+0x58, then +0x6C, +0x70
inline constexpr float probe_height = 80.0f;
} // namespace wall_mark_data

// (character, new x f32, new z f32, tag, sp: group).
GAME_ROUTINE(char_wall_hit_marks, 0x150B9ED0, void(Ptr c, float a1, float a2, uint32_t tag, uint32_t group));

} // namespace game
