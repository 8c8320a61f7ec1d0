#pragma once
// Console addresses of the routines of other subsystems that the player
// items, the type callbacks and the joint effects call; reached through the
// function registry.
#include "game/kit.h"

namespace game::block2_item_at {

inline constexpr vaddr sound_play_character_voice = 0x10010154;
inline constexpr vaddr func_1506C460 = 0x1506C460;
inline constexpr vaddr path_mover_of_char = 0x1508855C;
inline constexpr vaddr path_mover_define = 0x150885EC;
inline constexpr vaddr path_mover_start = 0x1508868C;
inline constexpr vaddr mtx_xform_point = 0x150A7960;
inline constexpr vaddr effect_class6_create = 0x151875E0;
inline constexpr vaddr effect_class4_create = 0x15165F80;

} // namespace game::block2_item_at

namespace game::block2_carry_at {

inline constexpr vaddr sound_character_voice_active = 0x100107F8;
inline constexpr vaddr sound_set_character_voice_param = 0x1001091C;
inline constexpr vaddr sound_stop_character_voice = 0x100109D0;
inline constexpr vaddr sound_play_for_object = 0x10010FFC;
inline constexpr vaddr sound_play_character_voice = 0x10010154;
inline constexpr vaddr char_first_attachment = 0x15033E84;
inline constexpr vaddr char_steer_towards_yaw = 0x15052490;
inline constexpr vaddr char_catch_target = 0x15052F9C;
inline constexpr vaddr char_owner_react = 0x1505327C;
inline constexpr vaddr char_check_dead = 0x150535F4;
inline constexpr vaddr char_clamp_motion = 0x15058EA4;
inline constexpr vaddr char_step = 0x15059140;
inline constexpr vaddr char_move_speed_update = 0x1505A3A8;
inline constexpr vaddr char_attack_reach = 0x1505C7D8;
inline constexpr vaddr current_char_set_animation = 0x1506B100;

} // namespace game::block2_carry_at
