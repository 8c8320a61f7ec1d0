#pragma once
// Something heavy meeting the ground: a rumble and shake near players, a
// lit ground flash, fans of ring spawns thrown away from the camera, and
// for footsteps a footprint decal kept in the room's four-entry list.
#include "game/camera/camera_record.h"
#include "game/hud/floor_contact.h"
#include "game/kit.h"

namespace game {

namespace ground_impact_data {
inline constexpr vaddr camera_records = 0x800DBFF0;      // word: the first camera record
inline constexpr vaddr current_view_index = 0x80082FA4;  // word
inline constexpr uint32_t camera_yaw = 0x380;
inline constexpr vaddr spawn_yaw_scale = 0x8009FE64, step_yaw_scale = 0x8009FE70;  // floats
inline constexpr vaddr floor_threshold = 0x8009FE60;     // float
inline constexpr vaddr footprint_decal_list = 0x80088750;  // word: the room's limit-4 list
inline constexpr vaddr release_table = 0x8008D5C0;       // game data: routine per release kind
inline constexpr uint32_t footprint_release_kind = 1;
inline constexpr uint32_t shake_preset = 5, shake_entity = 0x4022;
} // namespace ground_impact_data

// -> 1 when a floor lies within 100.
GAME_ROUTINE(char_floor_point, 0x150BA930, uint32_t(OutTo<float[3]> out, Ptr character, OutToOrNull<floor_contact::record> contact, uint32_t not_read_a));
// The room command's impact.
GAME_ROUTINE(type_spawn_ground_impact, 0x150BAA14, void(Ptr character, uint8_t spare, uint32_t not_read_a));
// A heavy step of foot 0 or 1.
GAME_ROUTINE(char_ground_impact, 0x150BABE0, void(PtrOrNull character, uint32_t foot, uint8_t tag));

} // namespace game
