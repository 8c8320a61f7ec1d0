#pragma once
// Console addresses of routines other subsystems own that the behaviour
// blocks' camera hooks reach through the function registry: the script
// command calls, the camera's save slots and services, the game's spring and
// the character lookup.
#include "game/kit.h"

namespace game::camera_hook_at {

inline constexpr vaddr script_command_call_a = 0x1509BE40;
inline constexpr vaddr script_command_call_b = 0x1509BFB0;
inline constexpr vaddr camera_push_mode = 0x15123934;
inline constexpr vaddr camera_pop_mode = 0x151239CC;
inline constexpr vaddr camera_yaw_behind_target = 0x15123070;
inline constexpr vaddr camera_follow_character = 0x151254F4;
inline constexpr vaddr camera_apply_distance_preset = 0x15124B18;
inline constexpr vaddr camera_reset_modes = 0x1512868C;
inline constexpr vaddr spring_approach = 0x150495B0;
inline constexpr vaddr char_lookup = 0x15083E90;
inline constexpr vaddr camera_snap_to_object = 0x15128774;

inline constexpr vaddr current_room = 0x800BE9F0;  // word

} // namespace game::camera_hook_at
