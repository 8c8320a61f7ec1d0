#pragma once
// Scenery in continuous motion: spins about one axis at a rate from the
// parameter word, a vertical bob, a bob with a rock about x, an object that
// rides the dynamic floor below it and dips under a player, and three spins
// whose speeds ease toward targets. Update handlers of the level-object pass.
#include "game/kit.h"

namespace game {

RECOMP_FUNC void spin_angle_update(uint8_t* rdram, recomp_context* ctx);    // (object): about z
RECOMP_FUNC void spin_angle_update_y(uint8_t* rdram, recomp_context* ctx);  // (object): about y
RECOMP_FUNC void spin_angle_update_x(uint8_t* rdram, recomp_context* ctx);  // (object): about x
RECOMP_FUNC void bob_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void rock_bob_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void ground_follow_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void spin_rate_approach_update(uint8_t* rdram, recomp_context* ctx);

namespace spinner_data {
inline constexpr vaddr rock_phase1_scale = 0x800A2FB0;  // float: phase 1 to radians
inline constexpr vaddr rock_phase2_scale = 0x800A2FB4;  // float: phase 2 to radians
inline constexpr vaddr dip_release_rate = 0x800A2FA8;   // float: easing back without a player
inline constexpr vaddr dip_press_rate = 0x800A2FAC;     // float: easing toward the dip under a player
} // namespace spinner_data

} // namespace game
