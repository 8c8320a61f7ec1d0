#pragma once
// Console addresses of routines other subsystems own (and character services
// other issues build) that the character record services call through the
// function registry.
#include "game/kit.h"

namespace game::characters_at {

inline constexpr vaddr char_set_animation = 0x1505E650;

// Neighbours of animation, creation, removal, sounds, fades, texture
// animation and the frame pass.
inline constexpr vaddr char_group1_init = 0x1514D15C;
inline constexpr vaddr char_group1_cleanup = 0x1514D310;

// Neighbours of the physics step, moves, ground contact, contact, rays,
// attacks, damage and shots.
inline constexpr vaddr char_effect_sound = 0x15060A30;
inline constexpr vaddr char_detach = 0x150836CC;

} // namespace game::characters_at
