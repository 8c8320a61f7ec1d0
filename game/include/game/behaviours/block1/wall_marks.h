#pragma once
// A character run into a wall: a fading mark fitted to the wall where the
// wall takes marks, and a spray of small sprites thrown off its surface.
#include "game/kit.h"

namespace game::wall_mark_at {
inline constexpr vaddr rand_u32 = 0x150ADA20;
inline constexpr vaddr rand_unit = 0x150ADA68;
inline constexpr vaddr entity_find_for_object = 0x150A3058;  // (kind, x, y, z s16) -> entity or 0
inline constexpr vaddr col_segment_test = 0x150AC9C0;
inline constexpr vaddr dbobj_flag_test = 0x15145C90;         // (index) -> marks allowed
inline constexpr vaddr decal_on_surface = 0x1513C650;
inline constexpr vaddr surface_sprite_burst = 0x151511FC;    // (descriptor, tag, group)
} // namespace game::wall_mark_at

namespace game {

namespace wall_mark_data {
inline constexpr vaddr spray_floats = 0x8009FE10;  // +0x30, then +0x4C..+0x58, then +0x6C, +0x70
inline constexpr float probe_height = 80.0f;
} // namespace wall_mark_data

// (character, new x f32, new z f32, tag, sp: group).
GAME_ROUTINE(char_wall_hit_marks, 0x150B9ED0, void(Ptr c, float a1, float a2, uint32_t tag, uint32_t group));

} // namespace game
