#pragma once
// A type-78 character made where a carried object is drawn, at a set moment
// of its holder's animation.
#include "game/kit.h"

namespace game {

namespace carried_spawn_data {
inline constexpr vaddr spawn_speed = 0x800A04F0;     // floats, game data: the new character's +0x3C,
inline constexpr vaddr spawn_rise = 0x800A04F4;      // +0x20,
inline constexpr vaddr spawn_gravity = 0x800A04F8;   // +0x24
inline constexpr vaddr degrees_to_yaw16 = 0x800A04FC;
} // namespace carried_spawn_data

// -> 1 when it made the character
GAME_ROUTINE(attached_spawn_on_animation, 0x150C8730, uint32_t(Ptr object, Ptr holder));

} // namespace game
