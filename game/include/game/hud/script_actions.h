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

// The routines of other subsystems the actions reach by address (beside
// those of the condition evaluator's list), as (name, address) rows.
#define GAME_SCRIPT_ACTION_NEIGHBOURS(X) \
    X(char_release_link, 0x1504BAF0)          /* (character) */ \
    X(char_type_find_move, 0x1507BB28)        /* (category, key) -> move record */ \
    X(func_1518BA90, 0x1518BA90)              /* (character, 255, 0): marker effect */ \
    X(char_marker_remove, 0x1518BBF4)         /* (character) */ \
    X(char_clear_base_expression, 0x1507EB2C) /* (character) */ \
    X(char_set_base_expression, 0x1507EB4C)   /* (character, expression) */ \
    X(char_hit_from_object, 0x1505D024)       /* (character, flags, amount, kind) */ \
    X(area_attack_at, 0x1505D1C4)             /* (x f12, y f14, z, 4 words, 0, 0) */ \
    X(char_nth_child, 0x15072208)             /* (character, n) -> character or 0 */ \
    X(char_set_scale, 0x15062BDC)             /* (character, a, b floats) */ \
    X(char_set_animation, 0x1505E650)         /* (character, id, 4 floats, word) */ \
    X(char_part_mask_add, 0x1503DE70)         /* (character, entry, table) */ \
    X(char_attach, 0x15083568)                /* (character, set, scale float, word) */ \
    X(char_detach, 0x150836CC)                /* (character, set) */ \
    X(char_lookup, 0x15083E90)                /* (id byte) -> record or 0 */ \
    X(char_fade, 0x1506160C)                  /* (character, command, level, speed, word) */ \
    X(char_catch_target, 0x15052F9C)          /* (catcher, float, 8 words) */ \
    X(char_link_to, 0x1505959C)               /* (character, slot) */ \
    X(char_change_type, 0x15063254)           /* (character, type, sub-kind, scale float) */ \
    X(char_remove, 0x15060F28)                /* (character, mode) */ \
    X(char_attach_set60_lights, 0x1514DE94)     /* (character) */ \
    X(char_joint_effect, 0x15193660)          /* (character, 255, 1) */ \
    X(effect_class41_wrap, 0x151937F4)        /* (character, 255, 1) */ \
    X(counter_popup_spawn, 0x151D6BFC)        /* (character, 255, 1) */ \
    X(room_place_character_now, 0x15172D28)   /* (character, -1) */ \
    X(col_probe_surfaces, 0x1510E7A4)         /* 14 words; the height through a2 */ \
    X(rand_u32, 0x150ADA20) \
    X(sinf, 0x15047D60)                       /* (f12) -> f0 */ \
    X(cosf, 0x15047C00)                       /* (f12) -> f0 */ \
    X(angle_delta_int_deg, 0x15048AD0)        /* (a, b degrees) -> b - a */ \
    X(player_mode_byte_set, 0x15085410)       /* (character, mode) */ \
    X(player_state_byte_set, 0x15080620)      /* (player, which, value, 0) */ \
    X(func_15085710, 0x15085710)              /* (player, operation, value): stats change */ \
    X(player_respawn, 0x1507D1D8)             /* (character) */ \
    X(player_lose_life, 0x1507D4F8)           /* (slot) */ \
    X(func_1507CD64, 0x1507CD64)              /* (character, death kind) */ \
    X(player_equip_kind9, 0x15063404)         /* (character) */ \
    X(player_equip_kind59, 0x15063570)        /* (character) */ \
    X(player_unequip, 0x150634E4)             /* (character) */ \
    X(text_set_anchor, 0x150432CC)            /* (character, height) */ \
    X(text_set_flags, 0x15042D78)             /* (flags) */ \
    X(text_set_pen, 0x150432FC)               /* (x, y) */ \
    X(fade_start, 0x1517EE40)                 /* (r, g, b, duration, kind, channel) */

namespace script_actions_at {
#define GAME_NEIGHBOUR_ADDRESS(name, address) inline constexpr vaddr name = address;
GAME_SCRIPT_ACTION_NEIGHBOURS(GAME_NEIGHBOUR_ADDRESS)
#undef GAME_NEIGHBOUR_ADDRESS
} // namespace script_actions_at

// (target id, code, argument block) -> 1 for a handled code, 0 without a
// character or for a code outside 1..142.
GAME_ROUTINE(func_15097A8C, 0x15097A8C, uint32_t(uint32_t target, uint32_t code, uint32_t block));

} // namespace game
