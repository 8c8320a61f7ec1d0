#pragma once
// Console addresses of routines other subsystems own (and character services
// other issues build) that the character record services call through the
// function registry.
#include "game/kit.h"

namespace game::characters_at {

inline constexpr vaddr player_look_anim_flags = 0x1503B840;
inline constexpr vaddr char_look_block_check = 0x15039CC8;
inline constexpr vaddr atan2f_positive = 0x150484A0;
inline constexpr vaddr char_set_animation = 0x1505E650;
inline constexpr vaddr char_action_index = 0x1505E7CC;
inline constexpr vaddr func_1505E874 = 0x1505E874;  // runs a character's current action on
inline constexpr vaddr char_remove = 0x15060F28;
inline constexpr vaddr char_visibility_reset = 0x150615DC;
inline constexpr vaddr func_1507DF10 = 0x1507DF10;  // gives a character an item
inline constexpr vaddr char_blink_allowed = 0x1507E6B8;
inline constexpr vaddr char_reset_expression = 0x1507EABC;
inline constexpr vaddr char_init_from_placement = 0x15082A44;
inline constexpr vaddr script_command_call_b = 0x1509BFB0;
inline constexpr vaddr rand_u32 = 0x150ADA20;
inline constexpr vaddr joint_point_to_world = 0x15143134;

} // namespace game::characters_at
