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
RECOMP_FUNC void func_1509E900(uint8_t* rdram, recomp_context* ctx);
// (code, sub-command 19-35, block) -> the answer, 0 without the object.
RECOMP_FUNC void func_1509ED74(uint8_t* rdram, recomp_context* ctx);

// (kind, id): clears every member of the group holding (kind << 12) + id.
RECOMP_FUNC void dbobj_group_clear(uint8_t* rdram, recomp_context* ctx);
// (group index): empties the group.
RECOMP_FUNC void dbobj_group_reset(uint8_t* rdram, recomp_context* ctx);
// (kind, id, wanted kind) -> id of the member's partner of that kind, -1 none.
RECOMP_FUNC void dbobj_group_partner(uint8_t* rdram, recomp_context* ctx);
// (float[3] point, float[3] centre, f32 degrees, float[3] out): x and z turned.
RECOMP_FUNC void vec3_rotate_y_about(uint8_t* rdram, recomp_context* ctx);

} // namespace game
