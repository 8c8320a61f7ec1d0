#pragma once
// The script action dispatcher: a level script's actions on the character
// of a room placement, selected by code (1..142) with the operands of the
// command's argument block.
#include "game/kit.h"

namespace game {

namespace script_actions {
inline constexpr uint32_t code_count = 142;  // codes 1..142
inline constexpr int32_t keep = 0x7FFFFFFF;       // leaves a position or list element as it is
inline constexpr int32_t keep_float = 0x78000000; // the same in the float list

// Game variables the actions write or read.
inline constexpr vaddr look_target = 0x800C3FF4;          // 3 x s16: where the poses look
inline constexpr vaddr hud_health_segments = 0x800D2456;  // u8, and its copy in the next byte
inline constexpr vaddr counter_copy = 0x800BE3E4;         // word: a slot's stats word +12
inline constexpr vaddr script_float_table = 0x800D1898;   // floats
inline constexpr uint32_t script_float_count = 2;         // players_out follows at 0x800D18A0
inline constexpr vaddr script_flag_byte = 0x800D18C0;
inline constexpr vaddr player_pads = 0x800BE728;          // word: four pad record pointers
inline constexpr uint32_t pad_count = 4;
inline constexpr uint16_t b_button = 0x4000;
// Game-data floats: type-change scale, degrees to 16-bit angle, the
// camera-spot probe's extents, degrees to radians.
inline constexpr vaddr type_scale_factor = 0x8009E1B0;
inline constexpr vaddr angle16_per_degree = 0x8009E188;
inline constexpr vaddr probe_extent_a = 0x8009E18C;
inline constexpr vaddr probe_extent_b = 0x8009E190;
inline constexpr vaddr radians_per_degree = 0x8009E194;
} // namespace script_actions

// The routines of other subsystems the actions reach, by their declarations'
// names, so that a test can fake them all.
#define GAME_SCRIPT_ACTION_NEIGHBOURS(X) \
    X(char_release_link) \
    X(char_type_find_move) \
    X(func_1518BA90) \
    X(char_marker_remove) \
    X(char_clear_base_expression) \
    X(char_set_base_expression) \
    X(char_hit_from_object) \
    X(area_attack_at) \
    X(char_nth_child) \
    X(char_set_scale) \
    X(char_set_animation) \
    X(char_part_mask_add) \
    X(char_attach) \
    X(char_detach) \
    X(char_lookup) \
    X(char_fade) \
    X(char_catch_target) \
    X(char_link_to) \
    X(char_change_type) \
    X(char_remove) \
    X(char_attach_set60_lights) \
    X(char_joint_effect) \
    X(effect_class41_wrap) \
    X(counter_popup_spawn) \
    X(room_place_character_now) \
    X(col_probe_surfaces) \
    X(rand_u32) \
    X(sinf) \
    X(cosf) \
    X(angle_delta_int_deg) \
    X(player_mode_byte_set) \
    X(player_state_byte_set) \
    X(func_15085710) \
    X(player_respawn) \
    X(player_lose_life) \
    X(func_1507CD64) \
    X(player_equip_kind9) \
    X(player_equip_kind59) \
    X(player_unequip) \
    X(text_set_anchor) \
    X(text_set_flags) \
    X(text_set_pen) \
    X(fade_start)

// 1 for a handled code, 0 without a character or for a code outside 1..142.
GAME_ROUTINE(func_15097A8C, 0x15097A8C, uint32_t(uint32_t target, uint32_t code, Ptr block));

} // namespace game
