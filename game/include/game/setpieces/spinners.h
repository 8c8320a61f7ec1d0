#pragma once
// Scenery in continuous motion: spins about one axis at a rate from the
// parameter word, a vertical bob, a bob with a rock about x, an object that
// rides the dynamic floor below it and dips under a player, and three spins
// whose speeds ease toward targets. Update handlers of the level-object pass.
#include "game/kit.h"

namespace game {

GAME_ROUTINE(spin_angle_update, 0x151150BC, void(Out object));    // about z
GAME_ROUTINE(spin_angle_update_y, 0x1511515C, void(Out object));  // about y
GAME_ROUTINE(spin_angle_update_x, 0x151151FC, void(Out object));  // about x
GAME_ROUTINE(bob_update, 0x151162D4, void(Out object));
GAME_ROUTINE(rock_bob_update, 0x151163C0, void(Out object));
GAME_ROUTINE(ground_follow_update, 0x1511617C, void(Out object));
GAME_ROUTINE(spin_rate_approach_update, 0x15116D7C, void(Out object));

namespace spinner_data {
inline constexpr vaddr rock_phase1_scale = 0x800A2FB0;  // float: phase 1 to radians
inline constexpr vaddr rock_phase2_scale = 0x800A2FB4;  // float: phase 2 to radians
inline constexpr vaddr dip_release_rate = 0x800A2FA8;   // float: easing back without a player
inline constexpr vaddr dip_press_rate = 0x800A2FAC;     // float: easing toward the dip under a player
} // namespace spinner_data

} // namespace game
