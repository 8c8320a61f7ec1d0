#pragma once
// The script condition evaluator: a level script's questions about the
// character of a room placement (its fields, its player state, where it is
// against other characters, points, markers, routes and walls) and about the
// game state. One 32-bit answer per question; a few questions take a flag
// once and clear it.
#include "game/kit.h"

namespace game {

namespace script_conditions {
inline constexpr uint32_t first_code = 145;
inline constexpr uint32_t last_code = 243;
inline constexpr uint32_t operand_offset = 0x08;   // op1 in the argument block
inline constexpr uint32_t kind_bits = 0xFFFF0FFF;  // clears a character operand's kind
inline constexpr vaddr last_attacker = 0x800E0BB8;    // u8 per slot, bit 7 new
inline constexpr vaddr round_places = 0x800E0AC0;     // s8 per place
inline constexpr vaddr pad_new_buttons = 0x800BE710;  // u16 per controller
inline constexpr vaddr respawn_flag = 0x800D18A9;     // u8, the player death code's
inline constexpr vaddr death_flag = 0x800D18A8;       // u8
inline constexpr vaddr deep_fall_value = 0x8009E43C;  // game data: f32
inline constexpr vaddr route_point_lists = 0x800D2104;   // word: RoutePoint list per placement
inline constexpr vaddr route_point_counts = 0x800D2108;  // word: count byte per placement
inline constexpr vaddr level_entities = 0x800D3098;      // word: 52-byte LevelEntity records
inline constexpr uint32_t route_point_size = 8;          // s16 x, y, z, spare
inline constexpr uint32_t level_entity_size = 52;
// Answers for a missing other character or marker.
inline constexpr int32_t far_away = 32000;
inline constexpr int32_t marker_far_away = 30000;
} // namespace script_conditions

// The routines of other subsystems the evaluator reaches by address, as one
// list of (name, address) rows so that tests can fake them by name.
#define GAME_SCRIPT_CONDITION_NEIGHBOURS(X) \
    X(char_by_placement_index, 0x1505EEF4)  /* (index) -> record or 0 */ \
    X(room_placement_index, 0x15083E0C)     /* (id byte) -> index, -1 */ \
    X(char_slot_by_placement, 0x15084000)   /* (index) -> slot, -1 */ \
    X(player_mode_byte, 0x15085420)         /* (record) -> mode */ \
    X(player_stats_field, 0x150859AC)       /* (player, field) -> value */ \
    X(char_find_attachment, 0x1503195C)     /* (record, kind, n) -> attachment or 0 */ \
    X(mp_free_for_all, 0x151E564C) \
    X(mp_round_over, 0x151E565C) \
    X(yaw16_from_delta, 0x1505A630)         /* (f12 a, f14 b, 0) -> yaw */ \
    X(vec_from_yaw16_pitch, 0x1505A184)     /* (yaw, length, pitch, &a, &b, &c) */ \
    X(room_marker_position, 0x15086CBC)     /* (index, &x, &y, &z) -> 1, 0 none */ \
    X(room_marker_index_of_id, 0x15086D48)  /* (id) -> index, 255 */ \
    X(marker_layer_of_height, 0x15085DA8)   /* (f12 height) -> layer */ \
    X(marker_route_step, 0x15086098)        /* (x f12, y f14, z, n, depth, list, &result) -> marker */ \
    X(marker_route_find, 0x15086364)        /* (start, n, depth, list, &result) */ \
    X(marker_nearest_on_graph, 0x15086D94)  /* (x f12, y f14, z, dx, dz) -> f0 */ \
    X(entity_list_test_for_player, 0x150A2AEC) /* (slot, n, ids) -> id, -1 */ \
    X(entity_find_at_point, 0x150A3194)     /* (kind, sub-kind, x, y, z) -> entity or 0 */ \
    X(col_segment_test, 0x150AC9C0)         /* (start, direction, ..., outs) -> 1 hit */ \
    X(wrap_angle_360b, 0x15144BC8)          /* (f12 degrees) -> f0 in [0, 360) */

namespace script_conditions_at {
#define GAME_NEIGHBOUR_ADDRESS(name, address) inline constexpr vaddr name = address;
GAME_SCRIPT_CONDITION_NEIGHBOURS(GAME_NEIGHBOUR_ADDRESS)
#undef GAME_NEIGHBOUR_ADDRESS
inline constexpr vaddr evaluator = 0x15099C14;
} // namespace script_conditions_at

// (target id, code, argument block) -> the answer; 0 for a code outside
// 145..243 or a placement without a character.
GAME_ROUTINE(func_15099C14, 0x15099C14, uint32_t(uint32_t target, uint32_t code, uint32_t block));

} // namespace game
