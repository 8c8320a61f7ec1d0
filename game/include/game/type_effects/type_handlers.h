#pragma once
// The effects a character's type picks when it is struck, killed or acted
// on: hit bursts (a flash or a debris kind by type), the kill and
// break-apart handlers, the cut in two, and the per-type reaction handlers
// of the game's handler tables, each (acting, affected, extra word).
#include "game/record_view.h"

namespace game {

namespace type_handler_data {
inline constexpr vaddr attack_hit_point = 0x800CC2C0;   // three floats: where the attack being applied hit
inline constexpr vaddr multiplayer_active = 0x800BE616;  // byte
inline constexpr vaddr players_taking_part = 0x8008FD90;  // signed byte
inline constexpr vaddr reaction_switches = 0x800E9D00;    // word: bit 3 allows the kill reaction
inline constexpr vaddr characters = 0x800CC2D0;           // the 812-byte records
inline constexpr vaddr class_burst_modes = 0x800A3FE6;    // byte per 16-byte debris class record
inline constexpr uint32_t class_record_size = 16;
inline constexpr uint32_t no_class = 99;
// Game data: the emitter blocks the attached-emitter factory is handed
// (and does not read) and the tuning floats of the bursts.
inline constexpr vaddr emitter_block_10 = 0x800A8210, emitter_block_12 = 0x800A822C, emitter_block_11 = 0x800A8244;
inline constexpr vaddr launch_scalar_b = 0x800A8294, launch_flag_chance = 0x800A829C;
inline constexpr vaddr attack_lift = 0x800A82A0;  // double
inline constexpr vaddr attack_scales = 0x800A82A8, attack_speeds = 0x800A82B4;
inline constexpr vaddr reaction_scalar_b = 0x800A82E4, reaction_speed_range = 0x800A82EC;
inline constexpr vaddr cut_angle_offset = 0x800A8704, side_angle_factor = 0x800A8708;
} // namespace type_handler_data

// A hit burst's choice for a type: none, a flash, or a debris kind.
enum class HitBurst : int8_t { none = -1, flash = -2 };
int8_t hit_burst_of_type(uint8_t type);

// (character, variant, tag, group): the burst of the character's type at
// the last hit point; variant 0 pairs debris with a directed effect, other
// variants with a templated one.
RECOMP_FUNC void char_hit_burst_by_type(uint8_t* rdram, recomp_context* ctx);
// The handler shape: (acting, affected, extra).
RECOMP_FUNC void type_burst_wrap(uint8_t* rdram, recomp_context* ctx);    // variant 0
RECOMP_FUNC void type_burst_wrap_b(uint8_t* rdram, recomp_context* ctx);  // variant 1
RECOMP_FUNC void func_15194320(uint8_t* rdram, recomp_context* ctx);      // types 0..4: emitter kind 10
RECOMP_FUNC void func_15194394(uint8_t* rdram, recomp_context* ctx);      // types 0..4: emitter kind 12
RECOMP_FUNC void func_15194408(uint8_t* rdram, recomp_context* ctx);      // types 0..4: joint trail and debris
RECOMP_FUNC void react_class41_pair_burst(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void attack_debris_burst(uint8_t* rdram, recomp_context* ctx);  // (attacker, character, extra)
RECOMP_FUNC void func_15194794(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void func_15194810(uint8_t* rdram, recomp_context* ctx);      // 0..4 and 83: debris above, rumble
RECOMP_FUNC void kill_handler_none(uint8_t* rdram, recomp_context* ctx);
// (flag, attacker, victim): the kill reaction of a lone player 0, then a
// 1200-tick cool-down in its PlayerState.
RECOMP_FUNC void kill_reaction_trigger(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void react_drop_break_apart(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_death_attach(uint8_t* rdram, recomp_context* ctx);  // (character)
RECOMP_FUNC void char_break_apart(uint8_t* rdram, recomp_context* ctx);   // (character)
RECOMP_FUNC void kill_handler_break_apart(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void func_15194BF0(uint8_t* rdram, recomp_context* ctx);      // per-type kill effects
RECOMP_FUNC void type_effects_attach_flag0(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void type_effects_attach_flag1(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_emitter_burst(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void react_burst_types_62_166(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void kill_handler_flash(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void kill_handler_burst_finish(uint8_t* rdram, recomp_context* ctx);
// (acting, affected, flag): the lasting effect of the affected character's
// type; flag 1 in multiplayer also marks its PlayerState.
RECOMP_FUNC void func_15194FF4(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_cut_in_half(uint8_t* rdram, recomp_context* ctx);  // (character)
RECOMP_FUNC void char_side_hit_effect(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void react_burst_and_remains(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void kill_handler_player_burst(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void react_rumble_short(uint8_t* rdram, recomp_context* ctx);

} // namespace game
