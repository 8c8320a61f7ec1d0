#pragma once
// Console addresses of the character services other subsystems own that the
// block-2 character behaviours reach through the function registry.
#include "game/kit.h"

namespace game::block2_chars_at {

inline constexpr vaddr util_mtx_fixed_to_float = 0x151EFEB8;
inline constexpr vaddr mtx_decompose = 0x1503E5F8;
inline constexpr vaddr char_spawn_at_joint = 0x15073118;
inline constexpr vaddr char_update_driven = 0x15052590;
inline constexpr vaddr char_catch_target = 0x15052F9C;
inline constexpr vaddr char_owner_react = 0x1505327C;
inline constexpr vaddr players_contact_react = 0x15063168;
inline constexpr vaddr pad_stick_magnitude = 0x1505A5CC;
inline constexpr vaddr yaw16_from_delta = 0x1505A630;
inline constexpr vaddr player_timer_store = 0x1504C854;
inline constexpr vaddr rand_u32 = 0x150ADA20;

} // namespace game::block2_chars_at
