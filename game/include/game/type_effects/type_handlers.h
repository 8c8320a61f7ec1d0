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
// Game data: the tuning floats of the bursts.
inline constexpr vaddr launch_scalar_b = 0x800A8294, launch_flag_chance = 0x800A829C;
inline constexpr vaddr attack_lift = 0x800A82A0;  // double
inline constexpr vaddr attack_scales = 0x800A82A8, attack_speeds = 0x800A82B4;
inline constexpr vaddr reaction_scalar_b = 0x800A82E4, reaction_speed_range = 0x800A82EC;
inline constexpr vaddr cut_angle_offset = 0x800A8704, side_angle_factor = 0x800A8708;
} // namespace type_handler_data

// A hit burst's choice for a type: none, a flash, or a debris kind.
enum class HitBurst : int8_t { none = -1, flash = -2 };
int8_t hit_burst_of_type(uint8_t type);

// The burst of the character's type at the last hit point; variant 0 pairs debris with a directed effect, other
// variants with a templated one.
GAME_ROUTINE(char_hit_burst_by_type, 0x15193CA0, void(Ptr character, uint8_t effect, uint8_t count, uint32_t extra));
// The handler shape.
GAME_ROUTINE(type_burst_wrap, 0x151942B0, void(Ptr acting, Ptr affected, Ptr not_read_a));  // variant 0
GAME_ROUTINE(type_burst_wrap_b, 0x151942E8, void(Ptr acting, Ptr affected, Ptr not_read_a));  // variant 1
GAME_ROUTINE(func_15194320, 0x15194320, void(Ptr not_read_a, Ptr character, uint32_t not_read_b));  // types 0..4: emitter kind 10
GAME_ROUTINE(func_15194394, 0x15194394, void(Ptr not_read_a, Ptr affected, uint8_t not_read_b));  // types 0..4: emitter kind 12
GAME_ROUTINE(func_15194408, 0x15194408, void(Ptr not_read_a, Ptr character));  // types 0..4: joint trail and debris
GAME_ROUTINE(react_class41_pair_burst, 0x15194588, void(Ptr acting, Ptr affected, Ptr not_read_a));
GAME_ROUTINE(attack_debris_burst, 0x151945CC, void(Ptr attacker, Ptr character, uint32_t not_read_a));
GAME_ROUTINE(func_15194794, 0x15194794, void(Ptr source, Ptr character, uint32_t extra));
GAME_ROUTINE(func_15194810, 0x15194810, void(Ptr acting, Ptr affected, Ptr not_read_a));  // 0..4 and 83: debris above, rumble
GAME_ROUTINE(kill_handler_none, 0x151949E0, void(Ptr not_read_a, Ptr not_read_b, uint32_t not_read_c));
// The kill reaction of a lone player 0, then a 1200-tick cool-down in its PlayerState.
GAME_ROUTINE(kill_reaction_trigger, 0x151949F4, void(uint8_t flag, Ptr attacker, uint32_t victim));
GAME_ROUTINE(react_drop_break_apart, 0x15194A68, void(Ptr acting, Out affected, Ptr not_read_a));
GAME_ROUTINE(char_death_attach, 0x15194AB4, void(Out character));
GAME_ROUTINE(char_break_apart, 0x15194B1C, void(Out character));
GAME_ROUTINE(kill_handler_break_apart, 0x15194B94, void(Ptr attacker, Out victim, uint32_t not_read_a));
GAME_ROUTINE(func_15194BF0, 0x15194BF0, void(Ptr acting, Out affected, Ptr not_read_a));  // per-type kill effects
GAME_ROUTINE(type_effects_attach_flag0, 0x15194D80, void(Ptr source, Ptr character, uint32_t not_read_a));
GAME_ROUTINE(type_effects_attach_flag1, 0x15194DA4, void(Ptr source, Ptr character, uint32_t not_read_a));
GAME_ROUTINE(char_emitter_burst, 0x15194DC8, void(Ptr source, Ptr character, uint32_t extra));
GAME_ROUTINE(react_burst_types_62_166, 0x15194E54, void(Ptr acting, Ptr affected, Ptr not_read_a));
GAME_ROUTINE(kill_handler_flash, 0x15194EA8, void(Ptr attacker, Out victim, uint32_t not_read_a));
GAME_ROUTINE(kill_handler_burst_finish, 0x15194F48, void(Ptr attacker, Out victim, uint32_t not_read_a));
// The lasting effect of the affected character's type; flag 1 in multiplayer also marks its PlayerState.
GAME_ROUTINE(func_15194FF4, 0x15194FF4, void(Ptr acting, Ptr affected, uint8_t flag));
GAME_ROUTINE(char_cut_in_half, 0x151951E0, void(Out character));
GAME_ROUTINE(char_side_hit_effect, 0x15195528, void(PtrOrNull attacker, Ptr character, uint32_t not_read_a));
GAME_ROUTINE(react_burst_and_remains, 0x15195650, void(Ptr acting, Ptr affected, Ptr not_read_a));
GAME_ROUTINE(kill_handler_player_burst, 0x15195698, void(Out attacker, Out victim, uint32_t not_read_a));
GAME_ROUTINE(react_rumble_short, 0x15195738, void(Ptr acting, Ptr affected, Ptr not_read_a));

} // namespace game
