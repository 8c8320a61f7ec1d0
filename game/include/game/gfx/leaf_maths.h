#pragma once
// Small shared routines of the game section: the fatal-error trap, a fast
// sine and cosine, two integer distance estimates and the random-number
// generator. None of them keeps state but the generator's 64-bit word.
#include "game/kit.h"

namespace game {

// The generator's state: a 33-bit shift register kept in a 64-bit word.
inline constexpr vaddr rand_state = 0x800885B0;

// Float constants of the game's data the routines read at run time.
inline constexpr vaddr fast_cosf_quarter_turn = 0x8009F710;
inline constexpr vaddr fast_sinf_small_coefs = 0x8009F714;    // x^9, x^7, x^5, x^3
inline constexpr vaddr fast_sinf_inv_pi = 0x8009F724;
inline constexpr vaddr fast_sinf_pi_high = 0x8009F728;
inline constexpr vaddr fast_sinf_pi_low = 0x8009F72C;
inline constexpr vaddr fast_sinf_reduced_coefs = 0x8009F730;  // x^9, x^7, x^5, x^3
inline constexpr vaddr rand_unit_scale = 0x8009F740;

// The caller has stored a fatal code in run_phase: stops the game through
// the system's syscall handler, reporting 0x150AD770 and ra.
GAME_ROUTINE(fatal_error_trap, 0x150AD770, void());

// f0 = cosine / sine of f12 (radians), single precision. fast_cosf adds a
// quarter turn to f12 and runs the sine's steps on it; both end through
// fast_sinf_return.
GAME_ROUTINE(fast_cosf, 0x150AD780, float(FloatReg angle));
GAME_ROUTINE(fast_sinf, 0x150AD78C, float(FloatReg angle));
// The shared return of fast_sinf: the result is already in f0.
GAME_ROUTINE(fast_sinf_return, 0x150AD89C, void(CallerRegisters));

// The larger axis distance plus half the smaller one, rounded up.
GAME_ROUTINE(dist2d_approx, 0x150AD960, int32_t(int32_t x0, int32_t z0, int32_t x1, int32_t z1));
// The shared end of dist2d_approx: v0 = v0 - t0.
GAME_ROUTINE(dist2d_approx_tail, 0x150AD990, uint32_t(CallerRegisters));
// Largest + 11/32 middle + 1/4 smallest.
GAME_ROUTINE(dist3d_approx, 0x150AD9A0, int32_t(int32_t dx, int32_t dy, int32_t dz));

// One step of the generator; v0 = the new state's low 32 bits, sign-extended.
GAME_ROUTINE(rand_u32, 0x150ADA20, uint32_t());
// One step; f0 = the low 16 bits as a float times the scale constant.
GAME_ROUTINE(rand_unit, 0x150ADA68, float());
// rand_state = seed (sign-extended) + 1; a0 is cleared.
GAME_ROUTINE(rand_seed, 0x150ADACC, void(uint32_t seed));

} // namespace game
