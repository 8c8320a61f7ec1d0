#pragma once
// The game segment's single-precision scalar functions: sine, cosine and
// tangent with range reduction and odd polynomials, an arcsine by a rational
// approximation, the exponential by its series, and arcsines and arccosines
// read from 16-bit tables. Every coefficient, bound and table is game data
// read at run time; each step rounds to single precision in the order the
// game evaluates it. Float arguments come in f12, float results go to f0.
#include "game/kit.h"

namespace game {

namespace trig_data {
// cosf and sinf: 1/pi, pi in a high and a low part, the result for
// arguments of 2^28 and more, and the polynomial (entries 1-4 of 5 floats:
// the terms of x^3, x^5, x^7, x^9).
inline constexpr vaddr cosf_inv_pi = 0x80085EA0;
inline constexpr vaddr cosf_pi_high = 0x80085EA4;
inline constexpr vaddr cosf_pi_low = 0x80085EA8;
inline constexpr vaddr cosf_huge_result = 0x80085EAC;
inline constexpr vaddr cosf_coefs = 0x80098D70;
inline constexpr vaddr sinf_inv_pi = 0x80085EB0;
inline constexpr vaddr sinf_pi_high = 0x80085EB4;
inline constexpr vaddr sinf_pi_low = 0x80085EB8;
inline constexpr vaddr sinf_huge_result = 0x80085EBC;
inline constexpr vaddr sinf_coefs = 0x80098D90;
inline constexpr vaddr nan_result = 0x8002C920;

// asinf: numerator P (entries 1-5 of 6), monic denominator Q (degrees 0-3),
// the upper range's P2 (entries 1-3 of 4) and Q2 (degrees 0-2); one and
// minus one; the offsets of the middle range; the results at one and minus
// one, which are the upper range's offsets; the middle range's upper bound.
inline constexpr vaddr asinf_p = 0x80099020;
inline constexpr vaddr asinf_q = 0x80099038;
inline constexpr vaddr asinf_p2 = 0x8009904C;
inline constexpr vaddr asinf_q2 = 0x8009905C;
inline constexpr vaddr asinf_one = 0x80085FD0;
inline constexpr vaddr asinf_minus_one = 0x80085FD4;
inline constexpr vaddr asinf_middle_positive = 0x80085FD8;
inline constexpr vaddr asinf_middle_negative = 0x80085FE0;
inline constexpr vaddr asinf_at_one = 0x80085FDC;
inline constexpr vaddr asinf_at_minus_one = 0x80085FE4;
inline constexpr vaddr asinf_upper_bound = 0x80085FE8;

// expf: the divisor that counts powers of two, the result for large
// arguments and the multiplier that removes the powers (ln 2).
inline constexpr vaddr expf_ln2_divisor = 0x800990A0;
inline constexpr vaddr expf_large_result = 0x800990A4;
inline constexpr vaddr expf_ln2 = 0x800990A8;

// u16 arccosine tables: 61 entries 512 apart (0 to 0x7800), 64 entries 32
// apart (0x7800 to 0x7FE0), 5 entries 8 apart (0x7FE0 to 0x7FFF).
inline constexpr vaddr acos_table_coarse = 0x80085EC0;
inline constexpr vaddr acos_table_fine = 0x80085F3C;
inline constexpr vaddr acos_table_finest = 0x80085FBC;
inline constexpr vaddr acos_table_f_arg_scale = 0x80098DD0;
inline constexpr vaddr acos_table_f_result_scale = 0x80098DD4;
inline constexpr vaddr asinf_fixed_arg_scale = 0x80098DD8;
inline constexpr vaddr asinf_fixed_result_scale = 0x80098DDC;

// The u16 arcsine table of 256 entries and the scales of its readers.
inline constexpr vaddr asin_table = 0x80098E00;
inline constexpr uint32_t asin_table_last = 255;
inline constexpr vaddr asinf_table_index_scale = 0x80099000;
inline constexpr vaddr asinf_table_result_scale = 0x80099004;
inline constexpr vaddr asin_byte_angle_index_scale = 0x80099008;
inline constexpr vaddr asinf_table_lerp_index_scale = 0x8009900C;
inline constexpr vaddr asinf_table_lerp_end_value = 0x80099010;
inline constexpr vaddr asinf_table_lerp_result_scale = 0x80099014;
} // namespace trig_data

GAME_ROUTINE(sinf, 0x15047D60, float(FloatReg x));
GAME_ROUTINE(cosf, 0x15047C00, float(FloatReg x));
// sinf(x) / cosf(x).
GAME_ROUTINE(tanf, 0x1504A5E0, float(FloatReg x));
// Radians; 0 for NaN and for |x| > 1.
GAME_ROUTINE(asinf, 0x15048C30, float(FloatReg x));
// e^x.
GAME_ROUTINE(expf, 0x1504A2B0, float(FloatReg x));
// The table arccosine with x clamped to -1..1, and the table arcsine.
GAME_ROUTINE(acos_table_f, 0x15048360, float(FloatReg x));
GAME_ROUTINE(asinf_fixed, 0x15048408, float(FloatReg x));
// The 16-bit arccosine of v / 0x7FFF.
GAME_ROUTINE(acos_u16_lookup, 0x150485E0, int32_t(int32_t v));
// u16 arccosine (0xFFFF a half turn) or s16 arcsine.
GAME_ROUTINE(acos_s16, 0x15048664, uint16_t(int16_t v));
GAME_ROUTINE(asin_s16, 0x150486B8, int16_t(int16_t v));
// From the 256-entry arcsine table: plain, as a byte angle 0-255 (255 minus it for negative x), and blended
// between entries.
GAME_ROUTINE(asinf_table, 0x150487E0, float(FloatReg x));
GAME_ROUTINE(asin_byte_angle, 0x15048864, float(FloatReg x));
GAME_ROUTINE(asinf_table_lerp, 0x150488C8, float(FloatReg x));

} // namespace game
