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

// Clears it and sets the defaults.
GAME_ROUTINE(char_record_reset, 0x1505F188, void(Out record));
// -> record; slot 25 and the scratch record when none.
GAME_ROUTINE(char_find_by_class, 0x1505EEB0, Ptr(uint32_t cls, OutTo<uint32_t> slot));
// -> record or 0
GAME_ROUTINE(char_of_player, 0x1505EFD0, PtrOrNull(uint8_t player));
// -> record or 0
GAME_ROUTINE(char_find_by_type, 0x1505F0AC, PtrOrNull(uint8_t type));
// -> slot or -1
GAME_ROUTINE(char_slot_by_id, 0x15083FB0, int32_t(uint8_t id));
// -> slot or -1
GAME_ROUTINE(char_slot_by_placement, 0x15084000, int32_t(uint32_t index));
// -> the selected entry of its variant type list
GAME_ROUTINE(char_list_selected, 0x150849A0, uint32_t(Ptr record));
// -> the current entry of its variant type list
GAME_ROUTINE(char_list_current, 0x150849CC, uint32_t(Ptr record, OutToOrNull<uint32_t> index));
// -> a reset record for a new character
GAME_ROUTINE(char_alloc_slot, 0x1505ED34, Ptr());
// -> record or 0
GAME_ROUTINE(char_by_placement_index, 0x1505EEF4, PtrOrNull(uint8_t index));
GAME_ROUTINE(char_change_type, 0x15063254, void(Out character, uint8_t type, uint8_t sub_kind, float scale));
// Removes the non-player characters it carries.
GAME_ROUTINE(char_remove_carried, 0x150626EC, void(Ptr character, uint32_t mode));
// -> 0 when health was full, else 1
GAME_ROUTINE(char_heal, 0x15060BA4, uint32_t(Out character, uint32_t amount));
GAME_ROUTINE(char_set_radius_scaled, 0x15062B1C, void(Out character, float factor));
GAME_ROUTINE(char_look_reset, 0x150627D4, void(Out character));
GAME_ROUTINE(char_set_scale, 0x15062BDC, void(Out character, float horizontal, float vertical));
GAME_ROUTINE(char_set_height_scaled, 0x15062B50, void(Out character, float factor));
GAME_ROUTINE(char_bounds_ratios_update, 0x15062AC4, void(Out character));
GAME_ROUTINE(char_bounds_b_ratios_update, 0x15062B84, void(Out character));
// -> 1 when the head joint gave the point
GAME_ROUTINE(char_head_point_update, 0x15060BE0, uint32_t(Out character));
// Each output an s16, or 0 when not wanted.
GAME_ROUTINE(func_1507C3E0, 0x1507C3E0, void(Ptr character, OutToOrNull<int16_t> height, OutToOrNull<int16_t> radius, OutToOrNull<int16_t> radius_b));
// -> record or 0, over all 26 slots
GAME_ROUTINE(char_lookup, 0x15083E90, PtrOrNull(uint8_t id));
GAME_ROUTINE(char_joint_position, 0x1507E1D0, void(Ptr character, OutTo<float> x, OutTo<float> y, OutTo<float> z));
GAME_ROUTINE(char_sync_animation, 0x1507C324, void(Ptr adjusted, Ptr followed));
GAME_ROUTINE(char_expression_tick, 0x1507E73C, void(Out character));
GAME_ROUTINE(char_blink_update, 0x1507E2B0, void(Out character));
// -> row 0..22 or -1
GAME_ROUTINE(char_reaction_index, 0x1508108C, int32_t(Ptr character));
GAME_ROUTINE(char_script_command, 0x1507D158, void(uint32_t slot, uint32_t first, uint32_t second, uint32_t third, uint32_t fourth));

} // namespace game
