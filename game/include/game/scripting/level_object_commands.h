#pragma once
// Level object commands of scripts: sub-commands 0-18 change the level
// object (DbObject) whose id is the command code's low byte, 19-35 read it.
// Also the level object groups and the vertical-axis rotation the camera uses.
#include "game/kit.h"

namespace game {

namespace level_object_commands {
inline constexpr vaddr behaviour_presets = 0x80088C90;  // game data: 12-byte entries
inline constexpr uint32_t preset_size = 12;
inline constexpr int32_t keep = 0x7FFFFFFF;             // leaves a component unchanged
inline constexpr float keep_fixed = 2013265920.0f;      // command 3's keep value, as a float
} // namespace level_object_commands

namespace object_groups {
inline constexpr vaddr groups = 0x800D23C0;             // word: the first DbObjectGroup
inline constexpr vaddr group_count = 0x80087380;        // u32
inline constexpr uint32_t group_size = 24;
inline constexpr uint32_t max_members = 8;
inline constexpr vaddr degrees_to_radians = 0x8009DC80; // f32 game data
} // namespace object_groups

// (code, sub-command 0-18, block) -> per command, 0 without the object.
GAME_ROUTINE(func_1509E900, 0x1509E900, uint32_t(uint32_t code, uint32_t sub, Ptr a2));
// (code, sub-command 19-35, block) -> the answer, 0 without the object.
GAME_ROUTINE(func_1509ED74, 0x1509ED74, uint32_t(uint32_t code, uint32_t sub, Ptr a2));

// (kind, id): clears every member of the group holding (kind << 12) + id.
GAME_ROUTINE(dbobj_group_clear, 0x1508EE0C, void(uint32_t a0, uint32_t a1));
// (group index): empties the group.
GAME_ROUTINE(dbobj_group_reset, 0x1508EDBC, void(Ptr n));
// (kind, id, wanted kind) -> id of the member's partner of that kind, -1 none.
GAME_ROUTINE(dbobj_group_partner, 0x1508ECC0, uint32_t(uint32_t a0, uint32_t a1, uint32_t wanted));
// (float[3] point, float[3] centre, f32 degrees, float[3] out): x and z turned.
GAME_ROUTINE(vec3_rotate_y_about, 0x1508EF80, float(Ptr a0, Ptr c, float a2, Out out));

} // namespace game
