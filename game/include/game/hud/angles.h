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

// The angle of (x, y) in radians, 0 up to 2pi.
GAME_ROUTINE(atan2f_positive, 0x150484A0, float(FloatReg y, FloatReg x));
// b - a brought into [-180, 180) by one 360 step.
GAME_ROUTINE(angle_delta_deg, 0x15048A70, float(FloatReg a, FloatReg b));
// b - a brought into [-180, 179] by one step.
GAME_ROUTINE(angle_delta_int_deg, 0x15048AD0, int32_t(int32_t a, int32_t b));
// a + angle_delta_deg(a, b) × t, not wrapped.
GAME_ROUTINE(angle_lerp_deg, 0x15048720, float(FloatReg t, FloatReg a, float b));
// The angle brought into [0, 360) in place.
GAME_ROUTINE(angle_wrap_360_ptr, 0x15048758, void(OutTo<float> angle));
GAME_ROUTINE(byte_angle_cosf, 0x150489B0, float(uint8_t angle));
GAME_ROUTINE(byte_angle_sinf, 0x15048A40, float(uint8_t angle));
// x^y; 0 for x = 0 and for a negative x with a fractional y.
GAME_ROUTINE(powf, 0x1504A400, float(FloatReg x, FloatReg y));
// Moves the value towards the target and stops on it instead of passing it.
GAME_ROUTINE(spring_approach, 0x150495B0, void(Out value, float target, Out velocity, float gain, float response, float dt));
// The same for an angle in degrees, the short way round; wraps the result.
GAME_ROUTINE(angle_spring_approach, 0x15049688, void(Out angle, float target, Out velocity, float gain, float response, float dt));
// The spline through points i..i+3.
GAME_ROUTINE(catmull_rom_f, 0x150497E0, float(Ptr points, int32_t i, float t));
// As catmull_rom_f, and the derivative through the fourth argument.
GAME_ROUTINE(catmull_rom_tangent_f, 0x150498A4, float(Ptr points, int32_t i, float t, Out derivative));

} // namespace game
