#pragma once
// Small routines without an object of their own: the player's controller
// byte, the nearest up-facing floor under a point, two handlers that answer
// 1 and two hooks whose bodies are empty (their callers still call them).
#include "game/kit.h"

namespace game {

// () -> v0 byte +0x7D of the player's PlayerState, 0 without one.
RECOMP_FUNC void player_controller_byte_7d(uint8_t* rdram, recomp_context* ctx);
// (three words): nothing.
RECOMP_FUNC void empty_hook_3(uint8_t* rdram, recomp_context* ctx);
// (two words) -> v0 1.
RECOMP_FUNC void true_handler_a(uint8_t* rdram, recomp_context* ctx);
// (hit x, y, z f32, shooter slot byte): nothing.
RECOMP_FUNC void empty_shot_hook(uint8_t* rdram, recomp_context* ctx);
// (two words) -> v0 1.
RECOMP_FUNC void true_handler_b(uint8_t* rdram, recomp_context* ctx);
// (x f12, z f14, y f32, height*) -> v0 1 with the height of the up-facing
// surface under (x, z) nearest to y, 0 when there is none.
RECOMP_FUNC void nearest_floor_height(uint8_t* rdram, recomp_context* ctx);

// (view matrix, x, y, z, near, far, side scale x, side scale y, edge x* or
// 0, edge y* or 0) -> v0 1 when the point lies outside the view volume.
// (Named view_cull_point by its own description; that name is the
// routine's at 0x15049440.)
RECOMP_FUNC void func_1510AEE0(uint8_t* rdram, recomp_context* ctx);

} // namespace game
