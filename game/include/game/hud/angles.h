#pragma once
// The game's small shared scalar maths: the angle of a vector, differences,
// blends and wraps of angles in degrees, sine and cosine of byte angles (256
// to a turn) from a table, the power function, spring followers and the
// Catmull-Rom spline with its derivative. Game logic compares and
// accumulates these results, so each is computed step by step in the
// game's order.
#include "game/kit.h"

namespace game {

// Cosine of byte angles 0 to 64: 65 floats of game data.
inline constexpr vaddr byte_cos_table = 0x8009A220;

// atan2f_positive's constants: pi, pi/2, 3pi/2, 2pi for the axis and small-x
// cases, then pi/2, pi, 2pi for the case x >= y.
namespace atan2_data {
inline constexpr vaddr pi = 0x80098DE0;
inline constexpr vaddr half_pi = 0x80098DE4;
inline constexpr vaddr three_half_pi = 0x80098DE8;
inline constexpr vaddr two_pi = 0x80098DEC;
inline constexpr vaddr half_pi_b = 0x80098DF0;
inline constexpr vaddr pi_b = 0x80098DF4;
inline constexpr vaddr two_pi_b = 0x80098DF8;
} // namespace atan2_data

// (y f12, x f14) -> f0 = the angle of (x, y) in radians, 0 up to 2pi.
RECOMP_FUNC void atan2f_positive(uint8_t* rdram, recomp_context* ctx);
// (a f12, b f14) -> f0 = b - a brought into [-180, 180) by one 360 step.
RECOMP_FUNC void angle_delta_deg(uint8_t* rdram, recomp_context* ctx);
// (a, b integer degrees) -> v0 = b - a brought into [-180, 179] by one step.
RECOMP_FUNC void angle_delta_int_deg(uint8_t* rdram, recomp_context* ctx);
// (t f12, a f14, b a2) -> f0 = a + angle_delta_deg(a, b) × t, not wrapped.
RECOMP_FUNC void angle_lerp_deg(uint8_t* rdram, recomp_context* ctx);
// (float* angle): into [0, 360).
RECOMP_FUNC void angle_wrap_360_ptr(uint8_t* rdram, recomp_context* ctx);
// (byte angle) -> f0.
RECOMP_FUNC void byte_angle_cosf(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void byte_angle_sinf(uint8_t* rdram, recomp_context* ctx);
// (x f12, y f14) -> f0 = x^y; 0 for x = 0 and for a negative x with a
// fractional y.
RECOMP_FUNC void powf(uint8_t* rdram, recomp_context* ctx);
// (float* value, target, float* velocity, gain, response, dt): moves the
// value towards the target and stops on it instead of passing it.
RECOMP_FUNC void spring_approach(uint8_t* rdram, recomp_context* ctx);
// The same for an angle in degrees, the short way round; wraps the result.
RECOMP_FUNC void angle_spring_approach(uint8_t* rdram, recomp_context* ctx);
// (float* points, segment i, t) -> f0 = the spline through points i..i+3.
RECOMP_FUNC void catmull_rom_f(uint8_t* rdram, recomp_context* ctx);
// As catmull_rom_f, and the derivative through the fourth argument.
RECOMP_FUNC void catmull_rom_tangent_f(uint8_t* rdram, recomp_context* ctx);

} // namespace game
