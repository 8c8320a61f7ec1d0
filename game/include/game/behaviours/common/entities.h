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

// (entity, x*, z*, top y*, bottom y*): a point of the footprint and the
// height band of the volume.
GAME_ROUTINE(entity_random_point, 0x151432BC, void(Ptr e, Out x_out, Out z_out, Out top_out, Out bottom_out));
// (entity, out vec3): a point inside the volume, turned with it. (Named
// entity_random_point by its own description; that name is the routine's
// at 0x151432BC.)
GAME_ROUTINE(func_1514470C, 0x1514470C, void(Ptr e, Out out));
// (entity) -> f0: the footprint size.
GAME_ROUTINE(object_scale_by_mode, 0x15144598, float(Ptr e));
// (entity) -> f0: the volume measure; 1.0 for a point.
GAME_ROUTINE(entity_shape_volume, 0x1514462C, float(Ptr e));
// (first, end, field mask, pattern entity) -> v0 the last entity of the
// clamped range that matches, or 0.
GAME_ROUTINE(entity_find_by_fields, 0x151438D8, uint32_t(uint32_t a0, uint32_t a1, uint32_t mask, Ptr pattern));
// (camera shake preset, entity id) -> v0 1 when a living player stood in it
// and the camera shook.
GAME_ROUTINE(player_entity_shake_rumble, 0x15143E94, uint32_t(uint32_t a0, uint32_t a1));
// (point) -> v0 1 inside the level's limits.
GAME_ROUTINE(pos_in_world_bounds, 0x1514672C, uint32_t(Ptr a0));
// (player character) -> v0 1 inside one of the six listed entities.
GAME_ROUTINE(player_entity_check, 0x151420F8, uint32_t(uint32_t c));
// (scenery object index) -> v0 1 for a negative index or a flagged object.
GAME_ROUTINE(dbobj_flag_test, 0x15145C90, uint32_t(uint32_t index));
// (listed object) -> v0 1 when no active player view shows it.
GAME_ROUTINE(object_hidden_in_all_views, 0x151464B8, uint32_t(Ptr a0));
// (character) -> v0 1 while its pose still blends the previous animation.
GAME_ROUTINE(char_anim_blending, 0x15142A5C, uint32_t(Ptr a0));
// (character): marks it finished and moves it on towards removal.
GAME_ROUTINE(char_mark_finished, 0x15145A50, void(Out c));

} // namespace game
