#pragma once
// Set-up handlers of level entities that stand for a behaviour an object
// runs while the room is active: each makes one generic handler object
// (lifetime 300, tag 255) whose update index and kind name the behaviour,
// with a payload that ties it to the entity and precomputes what the
// behaviour needs: areas and volumes, the collision region under the
// entity, a rotation, ground corners, edges, lights, random start values.
#include "game/kit.h"

namespace game {

namespace entity_object_data {
inline constexpr vaddr box_float = 0x800966B4;      // entity_box_object_60's +0x20
inline constexpr vaddr volume_rate = 0x80096680;    // entity_volume_object_41's K
inline constexpr vaddr volume_scale = 0x80096684;   // and K2
inline constexpr vaddr direction_scale = 0x80096688;  // yaw and pitch factor
inline constexpr vaddr direction_spread = 0x8009668C;
inline constexpr vaddr rect_sin_factor = 0x80096690, rect_cos_factor = 0x80096694;
inline constexpr vaddr light_angle_factors[3] = {0x80096698, 0x8009669C, 0x800966A8};
inline constexpr vaddr light_rate_a = 0x800966A0, light_rate_b = 0x800966A4;
inline constexpr vaddr light_rate_c = 0x800966AC, light_rate_d = 0x800966B0;
inline constexpr vaddr light_colours = 0x800A0938;  // six r, g, b triples
inline constexpr uint32_t red_lights_room = 64, light_count = 6;
} // namespace entity_object_data

GAME_ROUTINE(entity_area_object_33, 0x15014094, uint32_t(Out entity));
GAME_ROUTINE(entity_flag_object_38, 0x15014220, uint32_t(Out entity));
GAME_ROUTINE(entity_kind44_object, 0x15015104, uint32_t(Out entity));
GAME_ROUTINE(entity_box_object_60, 0x150151D4, uint32_t(Out entity));
GAME_ROUTINE(entity_area_object_68, 0x15015644, uint32_t(Out entity));
// Nothing in three- or four-view games, nor in room 19 after progress bit 138.
GAME_ROUTINE(entity_volume_object_41, 0x150142EC, uint32_t(Out entity));
GAME_ROUTINE(entity_matrix_object_49, 0x15014F6C, uint32_t(Out entity));

// Nothing in three- or four-view games. A count byte +0x1C of 0 stores the
// console's infinite reciprocal and its product.
GAME_ROUTINE(entity_direction_object_42, 0x150144B8, uint32_t(Out entity));
GAME_ROUTINE(entity_rect_object_44, 0x1501474C, uint32_t(Out entity));
GAME_ROUTINE(entity_quad_object_61, 0x15015354, uint32_t(Out entity));
// Six light controllers, destroyed again when no handler object is made.
GAME_ROUTINE(entity_lights_object_46, 0x15014B60, uint32_t(Out entity));

} // namespace game
