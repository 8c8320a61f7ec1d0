#pragma once
// Services on the character records: reset, searches by class, player, type,
// id and placement, the variant type list, slot allocation, rebuilding a
// character as another type, healing, sizes and bounds with their scale, the
// head and joint points, and the face's expression timer and blinking.
#include "game/kit.h"

namespace game {

namespace character_services_data {
inline constexpr vaddr joints_fixed_point = 0x800C3E90;  // byte: joint matrices held in fixed point
inline constexpr vaddr reset_float_a = 0x8009962C;    // water and floor height after a reset
inline constexpr vaddr reset_gravity = 0x80099630;
inline constexpr vaddr type54_height = 0x8009B688;
inline constexpr vaddr reaction_table = 0x8009BD30;   // 23 entries of 4 bytes, game data
inline constexpr uint32_t reaction_rows = 23;
inline constexpr uint32_t evictable_class = 39;
} // namespace character_services_data

// (record): clears it and sets the defaults.
GAME_ROUTINE(char_record_reset, 0x1505F188, void(Out a0));
// (class, slot out) -> record; slot 25 and the scratch record when none.
GAME_ROUTINE(char_find_by_class, 0x1505EEB0, uint32_t(uint32_t cls, Out slot_out));
// (player index) -> record or 0
GAME_ROUTINE(char_of_player, 0x1505EFD0, uint32_t(uint32_t player));
// (type) -> record or 0
GAME_ROUTINE(char_find_by_type, 0x1505F0AC, uint32_t(uint32_t type));
// (id) -> slot or -1
GAME_ROUTINE(char_slot_by_id, 0x15083FB0, uint32_t(uint32_t a0));
// (placement index) -> slot or -1
GAME_ROUTINE(char_slot_by_placement, 0x15084000, uint32_t(uint32_t a0));
// (record) -> the selected entry of its variant type list
GAME_ROUTINE(char_list_selected, 0x150849A0, uint32_t(Ptr a0));
// (record, index out or 0) -> the current entry of its variant type list
GAME_ROUTINE(char_list_current, 0x150849CC, uint32_t(Ptr a0, Out index_out));
// () -> a reset record for a new character
GAME_ROUTINE(char_alloc_slot, 0x1505ED34, uint32_t());
// (placement index) -> record or 0
GAME_ROUTINE(char_by_placement_index, 0x1505EEF4, uint32_t(uint32_t index));
// (record, type, sub-kind, scale)
GAME_ROUTINE(char_change_type, 0x15063254, void(Out ch, uint32_t type, uint32_t sub_kind, float scale));
// (record, removal mode): removes the non-player characters it carries.
GAME_ROUTINE(char_remove_carried, 0x150626EC, void(uint32_t ch, uint32_t mode));
// (record, amount) -> 0 when health was full, else 1
GAME_ROUTINE(char_heal, 0x15060BA4, uint32_t(Out ch, uint32_t a1));
// (record, factor bits)
GAME_ROUTINE(char_set_radius_scaled, 0x15062B1C, void(Out ch, float a1));
GAME_ROUTINE(char_look_reset, 0x150627D4, void(Out ch));
// (record, horizontal scale bits, vertical scale bits)
GAME_ROUTINE(char_set_scale, 0x15062BDC, void(Out ch, float a1, float a2));
// (record, factor bits)
GAME_ROUTINE(char_set_height_scaled, 0x15062B50, void(Out ch, float a1));
GAME_ROUTINE(char_bounds_ratios_update, 0x15062AC4, void(Ptr a0));
GAME_ROUTINE(char_bounds_b_ratios_update, 0x15062B84, void(Ptr a0));
// (record) -> 1 when the head joint gave the point
GAME_ROUTINE(char_head_point_update, 0x15060BE0, uint32_t(Out ch));
// (record, height out, radius out, second radius out), each s16 or 0
GAME_ROUTINE(func_1507C3E0, 0x1507C3E0, void(Ptr c, Out height, OutOrNull radius_a, OutOrNull radius_b));
// (id) -> record or 0, over all 26 slots
GAME_ROUTINE(char_lookup, 0x15083E90, uint32_t(uint32_t id));
// (record, x out, y out, z out)
GAME_ROUTINE(char_joint_position, 0x1507E1D0, void(Ptr c, Out x, Out y, Out z));
// (character to adjust, character to follow)
GAME_ROUTINE(char_sync_animation, 0x1507C324, void(Ptr a0, Ptr a1));
GAME_ROUTINE(char_expression_tick, 0x1507E73C, void(Out c));
GAME_ROUTINE(char_blink_update, 0x1507E2B0, void(Out c));
// (record) -> row 0..22 or -1
GAME_ROUTINE(char_reaction_index, 0x1508108C, uint32_t(Ptr a0));
// (slot, a, b, c, sp: d)
GAME_ROUTINE(char_script_command, 0x1507D158, uint32_t(uint32_t slot, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t w4));

} // namespace game
