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

// -> per command, 0 without the object.
GAME_ROUTINE(func_1509E900, 0x1509E900, int32_t(uint32_t code, int32_t sub, Ptr block));
// -> the answer, 0 without the object.
GAME_ROUTINE(func_1509ED74, 0x1509ED74, int32_t(uint32_t code, int32_t sub, Ptr block));

// Clears every member of the group holding (kind << 12) + id.
GAME_ROUTINE(dbobj_group_clear, 0x1508EE0C, void(uint16_t kind, uint16_t id));
// Empties the group.
GAME_ROUTINE(dbobj_group_reset, 0x1508EDBC, void(uint32_t group));
// -> id of the member's partner of that kind, -1 none.
GAME_ROUTINE(dbobj_group_partner, 0x1508ECC0, int32_t(uint16_t kind, uint16_t id, uint16_t wanted));
// The point's x and z turned about the centre by angle degrees.
GAME_ROUTINE(vec3_rotate_y_about, 0x1508EF80, void(Ptr point, Ptr centre, float angle, Out out));

} // namespace game
