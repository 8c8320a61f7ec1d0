#pragma once
// The camera, look and aim options applied inside the game's camera and
// aiming code: inverted look stick, mouse and gyro look, the C-button turn's
// speed and direction, swapped sticks while aiming, the lock-on gate and
// walking while firing the shotgun. The hooks run on the game thread; the two
// queries are also asked by the controller read on other threads.
#include <cstdint>

#include "recomp.h"

namespace fennik {

// The player aimed within the last 80 ms, single-player mode is on and the
// option swaps the sticks: the left stick then drives the C-buttons.
bool aim_sticks_swapped(int player);
// The player's camera follows a character holding the shotgun.
bool aim_shotgun_flag(int player);

// Hook bodies, by the point the game calls them at.
void aim_lock_on_gate(uint8_t* rdram, recomp_context* ctx);
void aim_turn_rate_normal(uint8_t* rdram, recomp_context* ctx);
void aim_turn_rate_fast(uint8_t* rdram, recomp_context* ctx);
void aim_look_y_hook(uint8_t* rdram, recomp_context* ctx);
void aim_look_z_hook(uint8_t* rdram, recomp_context* ctx);
void aim_look_x_hook(uint8_t* rdram, recomp_context* ctx);
void aim_look_update(uint8_t* rdram, recomp_context* ctx);
void aim_camera_update(uint8_t* rdram, recomp_context* ctx);
void aim_view_update(uint8_t* rdram, recomp_context* ctx);
void aim_place_camera_behind(uint8_t* rdram, recomp_context* ctx);
void aim_invert_turning(uint8_t* rdram, recomp_context* ctx);
void aim_scale_turn_a(uint8_t* rdram, recomp_context* ctx);
void aim_scale_turn_b(uint8_t* rdram, recomp_context* ctx);
void aim_flag_hook(uint8_t* rdram, recomp_context* ctx);
void aim_anim_swap(uint8_t* rdram, recomp_context* ctx);

// Once per game frame (the frame-timing hook): keeps player 1 walking while
// the shotgun fires and speeds up the rest of each shot.
void aim_shotgun_step(uint8_t* rdram);

void install_aim_hooks();
// Tests only: every player's aim state and the frame state back to start.
void reset_aim_hooks();

} // namespace fennik
