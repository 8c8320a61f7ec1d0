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
RECOMP_FUNC void char_record_reset(uint8_t* rdram, recomp_context* ctx);
// (class, slot out) -> record; slot 25 and the scratch record when none.
RECOMP_FUNC void char_find_by_class(uint8_t* rdram, recomp_context* ctx);
// (player index) -> record or 0
RECOMP_FUNC void char_of_player(uint8_t* rdram, recomp_context* ctx);
// (type) -> record or 0
RECOMP_FUNC void char_find_by_type(uint8_t* rdram, recomp_context* ctx);
// (id) -> slot or -1
RECOMP_FUNC void char_slot_by_id(uint8_t* rdram, recomp_context* ctx);
// (placement index) -> slot or -1
RECOMP_FUNC void char_slot_by_placement(uint8_t* rdram, recomp_context* ctx);
// (record) -> the selected entry of its variant type list
RECOMP_FUNC void char_list_selected(uint8_t* rdram, recomp_context* ctx);
// (record, index out or 0) -> the current entry of its variant type list
RECOMP_FUNC void char_list_current(uint8_t* rdram, recomp_context* ctx);
// () -> a reset record for a new character
RECOMP_FUNC void char_alloc_slot(uint8_t* rdram, recomp_context* ctx);
// (placement index) -> record or 0
RECOMP_FUNC void char_by_placement_index(uint8_t* rdram, recomp_context* ctx);
// (record, type, sub-kind, scale bits)
RECOMP_FUNC void char_change_type(uint8_t* rdram, recomp_context* ctx);
// (record, removal mode): removes the non-player characters it carries.
RECOMP_FUNC void char_remove_carried(uint8_t* rdram, recomp_context* ctx);
// (record, amount) -> 0 when health was full, else 1
RECOMP_FUNC void char_heal(uint8_t* rdram, recomp_context* ctx);
// (record, factor bits)
RECOMP_FUNC void char_set_radius_scaled(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_look_reset(uint8_t* rdram, recomp_context* ctx);
// (record, horizontal scale bits, vertical scale bits)
RECOMP_FUNC void char_set_scale(uint8_t* rdram, recomp_context* ctx);
// (record, factor bits)
RECOMP_FUNC void char_set_height_scaled(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_bounds_ratios_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_bounds_b_ratios_update(uint8_t* rdram, recomp_context* ctx);
// (record) -> 1 when the head joint gave the point
RECOMP_FUNC void char_head_point_update(uint8_t* rdram, recomp_context* ctx);
// (record, height out, radius out, second radius out), each s16 or 0
RECOMP_FUNC void func_1507C3E0(uint8_t* rdram, recomp_context* ctx);
// (id) -> record or 0, over all 26 slots
RECOMP_FUNC void char_lookup(uint8_t* rdram, recomp_context* ctx);
// (record, x out, y out, z out)
RECOMP_FUNC void char_joint_position(uint8_t* rdram, recomp_context* ctx);
// (character to adjust, character to follow)
RECOMP_FUNC void char_sync_animation(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_expression_tick(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_blink_update(uint8_t* rdram, recomp_context* ctx);
// (record) -> row 0..22 or -1
RECOMP_FUNC void char_reaction_index(uint8_t* rdram, recomp_context* ctx);
// (slot, a, b, c, sp: d)
RECOMP_FUNC void char_script_command(uint8_t* rdram, recomp_context* ctx);

} // namespace game
