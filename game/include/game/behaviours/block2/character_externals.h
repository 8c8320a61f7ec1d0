#pragma once
// Console addresses of the character services other subsystems own that the
// block-2 character behaviours reach through the function registry.
#include "game/kit.h"

namespace game::block2_chars_at {

inline constexpr vaddr util_mtx_fixed_to_float = 0x151EFEB8;  // (float matrix out, fixed matrix)
inline constexpr vaddr mtx_decompose = 0x1503E5F8;            // (matrix, x*, y*, z*, sp: angle x*, y*, z*, scale x*, y*, z*)
inline constexpr vaddr char_spawn_at_joint = 0x15073118;      // (holder, joint, type, x, sp: y, z, yaw, speed, vy, g, byte)
inline constexpr vaddr char_update_driven = 0x15052590;
inline constexpr vaddr char_catch_target = 0x15052F9C;        // (catcher, reach bits, mode, hold, sp: six words)
inline constexpr vaddr char_owner_react = 0x1505327C;         // (thrower, vy bits, gravity bits, move, sp: mode)
inline constexpr vaddr players_contact_react = 0x15063168;    // (character)
inline constexpr vaddr pad_stick_magnitude = 0x1505A5CC;      // (pad) -> f0
inline constexpr vaddr yaw16_from_delta = 0x1505A630;         // (f12, f14) -> v0
inline constexpr vaddr player_timer_store = 0x1504C854;       // (character)
inline constexpr vaddr rand_u32 = 0x150ADA20;

} // namespace game::block2_chars_at
