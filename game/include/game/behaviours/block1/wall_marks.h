#pragma once
// A character run into a wall: a fading mark fitted to the wall where the
// wall takes marks, and a spray of small sprites thrown off its surface.
#include "game/kit.h"

namespace game {

namespace wall_mark_data {
inline constexpr vaddr spray_floats = 0x8009FE10;  // +0x30, then +0x4C..+0x58, then +0x6C, +0x70
inline constexpr float probe_height = 80.0f;
} // namespace wall_mark_data

// The character's new x and z after its wall probe.
GAME_ROUTINE(char_wall_hit_marks, 0x150B9ED0, void(PtrOrNull character, float x, float z, uint8_t tag, uint32_t group));

} // namespace game
