#pragma once
// Console addresses of the routines of other subsystems that the player
// items, the type callbacks and the joint effects call; reached through the
// function registry.
#include "game/kit.h"

namespace game::block2_item_at {

inline constexpr vaddr sound_play_character_voice = 0x10010154;  // (id, character, volume, near, sp: far)
inline constexpr vaddr func_1506C460 = 0x1506C460;    // (f12 yaw, f14 speed, vy, g, sp: countdown, kind, ...) -> character
inline constexpr vaddr path_mover_of_char = 0x1508855C;   // (character) -> mover or -1
inline constexpr vaddr path_mover_define = 0x150885EC;    // (from mover, to mover)
inline constexpr vaddr path_mover_start = 0x1508868C;     // (character) -> mover or -1
inline constexpr vaddr mtx_xform_point = 0x150A7960;      // (matrix, x, y, z, sp: x*, y*, z*)
inline constexpr vaddr effect_class6_create = 0x151875E0; // (f12 x, f14 y, z, a, sp: b, c, k1, k2)
inline constexpr vaddr effect_class4_create = 0x15165F80; // (yaw or -1, x, y, z, sp: w, h, kind, tag, group)

} // namespace game::block2_item_at

namespace game::block2_carry_at {

inline constexpr vaddr sound_character_voice_active = 0x100107F8;  // (character) -> non-zero playing
inline constexpr vaddr sound_set_character_voice_param = 0x1001091C;  // (character, value)
inline constexpr vaddr sound_stop_character_voice = 0x100109D0;    // (character)
inline constexpr vaddr sound_play_for_object = 0x10010FFC;         // (0, id, volume, 0, sp: 0, object)
inline constexpr vaddr sound_play_character_voice = 0x10010154;    // (id, character, volume, near, sp: far)
inline constexpr vaddr char_first_attachment = 0x15033E84;         // (character) -> attachment or 0
inline constexpr vaddr char_steer_towards_yaw = 0x15052490;        // (character, yaw, speed bits, rate bits)
inline constexpr vaddr char_catch_target = 0x15052F9C;             // (catcher, f reach, ...): no result
inline constexpr vaddr char_owner_react = 0x1505327C;              // (thrower, f vy, f g, move, sp: joint)
inline constexpr vaddr char_check_dead = 0x150535F4;               // (character)
inline constexpr vaddr char_clamp_motion = 0x15058EA4;             // (character, high, above, low, sp: below, max, min)
inline constexpr vaddr char_step = 0x15059140;                     // (character)
inline constexpr vaddr char_move_speed_update = 0x1505A3A8;        // (f12 target, character, a, b, sp: turn)
inline constexpr vaddr char_attack_reach = 0x1505C7D8;             // (character, slot)
inline constexpr vaddr current_char_set_animation = 0x1506B100;    // (index, speed bits, blend bits)

} // namespace game::block2_carry_at
