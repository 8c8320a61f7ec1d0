#pragma once
// Questions about level entities and the world that behaviours share:
// random points inside an entity's volume, the size of its footprint and
// volume, a search by field values, whether a player stands in listed
// entities (with the camera shake and rumble that follow), whether a point
// lies inside the level's limits, a flag of movable scenery, whether an
// object shows in any player view, and two character helpers.
#include "game/kit.h"

namespace game {

namespace behaviour_entity_data {
inline constexpr vaddr shape_volume_cylinder = 0x800A5698;   // float, game data
inline constexpr vaddr shape_volume_sphere = 0x800A569C;
inline constexpr vaddr footprint_round = 0x800A5694;
inline constexpr vaddr sphere_angle_scale = 0x800A56A0;
inline constexpr vaddr box_heading_bytes = 0x800A5644;       // degrees to byte angles
inline constexpr vaddr world_limit = 0x800A56C4;
inline constexpr vaddr world_floor = 0x800A56C8;
inline constexpr vaddr entity_player_list = 0x800A5200;      // six ids, game data
inline constexpr uint32_t entity_player_count = 6;
inline constexpr uint32_t finished_room = 51;                // characters are only marked there
} // namespace behaviour_entity_data

// A point of the footprint and the height band of the volume.
GAME_ROUTINE(entity_random_point, 0x151432BC, void(Ptr entity, OutTo<float> x, OutTo<float> z, OutTo<float> top, OutTo<float> bottom));
// A point inside the volume, turned with it. (Named
// entity_random_point by its own description; that name is the routine's
// at 0x151432BC.)
GAME_ROUTINE(func_1514470C, 0x1514470C, void(Ptr entity, OutTo<float[3]> point));
// The footprint size.
GAME_ROUTINE(object_scale_by_mode, 0x15144598, float(Ptr entity));
// The volume measure; 1.0 for a point.
GAME_ROUTINE(entity_shape_volume, 0x1514462C, float(Ptr entity));
// The last entity of the clamped range that matches the pattern's masked
// fields, or 0.
GAME_ROUTINE(entity_find_by_fields, 0x151438D8,
             PtrOrNull(int32_t first, int32_t end, uint16_t mask, PtrOrNull pattern));
// 1 when a living player stood in the entity and the camera shook.
GAME_ROUTINE(player_entity_shake_rumble, 0x15143E94, uint32_t(uint32_t preset, uint32_t entity_id));
// 1 inside the level's limits.
GAME_ROUTINE(pos_in_world_bounds, 0x1514672C, uint32_t(Ptr point));
// 1 when the player is inside one of the six listed entities.
GAME_ROUTINE(player_entity_check, 0x151420F8, uint32_t(Ptr character));
// 1 for a negative index or a flagged scenery object.
GAME_ROUTINE(dbobj_flag_test, 0x15145C90, uint32_t(int32_t index));
// 1 when no active player view shows the object.
GAME_ROUTINE(object_hidden_in_all_views, 0x151464B8, uint32_t(Ptr object));
// 1 while its pose still blends the previous animation.
GAME_ROUTINE(char_anim_blending, 0x15142A5C, uint32_t(Ptr character));
// Marks the character finished and moves it on towards removal.
GAME_ROUTINE(char_mark_finished, 0x15145A50, void(Out character));

} // namespace game
