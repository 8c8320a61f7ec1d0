#pragma once
// Console addresses of routines and globals other subsystems own that the
// per-camera hooks of the behaviour blocks use through the function
// registry: the script command calls and the camera's mode and follow
// services.
#include "game/kit.h"

namespace game::camera_hooks_at {

// Scripting: (further count, command word, first argument, further words...).
inline constexpr vaddr script_command_call_a = 0x1509BE40;  // -> the dispatcher's answer
inline constexpr vaddr script_command_call_b = 0x1509BFB0;
// Camera services, each (camera, ...).
inline constexpr vaddr camera_yaw_behind_target = 0x15123070;
inline constexpr vaddr camera_push_mode = 0x15123934;  // (camera, flags, kind, profile, sp: slot) -> 1 pushed
inline constexpr vaddr camera_pop_mode = 0x151239CC;   // (camera, slot) -> 1 restored
inline constexpr vaddr camera_apply_distance_preset = 0x15124B18;
inline constexpr vaddr camera_follow_character = 0x151254F4;  // (camera, record number 0..25)
inline constexpr vaddr camera_snap_to_object = 0x15128774;    // (camera, record)

inline constexpr vaddr current_room = 0x800BE9F0;  // word

} // namespace game::camera_hooks_at
