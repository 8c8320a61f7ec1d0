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
RECOMP_FUNC void entity_random_point(uint8_t* rdram, recomp_context* ctx);
// (entity, out vec3): a point inside the volume, turned with it. (Named
// entity_random_point by its own description; that name is the routine's
// at 0x151432BC.)
RECOMP_FUNC void func_1514470C(uint8_t* rdram, recomp_context* ctx);
// (entity) -> f0: the footprint size.
RECOMP_FUNC void object_scale_by_mode(uint8_t* rdram, recomp_context* ctx);
// (entity) -> f0: the volume measure; 1.0 for a point.
RECOMP_FUNC void entity_shape_volume(uint8_t* rdram, recomp_context* ctx);
// (first, end, field mask, pattern entity) -> v0 the last entity of the
// clamped range that matches, or 0.
RECOMP_FUNC void entity_find_by_fields(uint8_t* rdram, recomp_context* ctx);
// (camera shake preset, entity id) -> v0 1 when a living player stood in it
// and the camera shook.
RECOMP_FUNC void player_entity_shake_rumble(uint8_t* rdram, recomp_context* ctx);
// (point) -> v0 1 inside the level's limits.
RECOMP_FUNC void pos_in_world_bounds(uint8_t* rdram, recomp_context* ctx);
// (player character) -> v0 1 inside one of the six listed entities.
RECOMP_FUNC void player_entity_check(uint8_t* rdram, recomp_context* ctx);
// (scenery object index) -> v0 1 for a negative index or a flagged object.
RECOMP_FUNC void dbobj_flag_test(uint8_t* rdram, recomp_context* ctx);
// (listed object) -> v0 1 when no active player view shows it.
RECOMP_FUNC void object_hidden_in_all_views(uint8_t* rdram, recomp_context* ctx);
// (character) -> v0 1 while its pose still blends the previous animation.
RECOMP_FUNC void char_anim_blending(uint8_t* rdram, recomp_context* ctx);
// (character): marks it finished and moves it on towards removal.
RECOMP_FUNC void char_mark_finished(uint8_t* rdram, recomp_context* ctx);

} // namespace game
