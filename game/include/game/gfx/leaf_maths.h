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
RECOMP_FUNC void fatal_error_trap(uint8_t* rdram, recomp_context* ctx);

// f0 = cosine / sine of f12 (radians), single precision. fast_cosf adds a
// quarter turn to f12 and runs on into fast_sinf.
RECOMP_FUNC void fast_cosf(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void fast_sinf(uint8_t* rdram, recomp_context* ctx);
// The shared return of fast_sinf: the result is already in f0.
RECOMP_FUNC void fast_sinf_return(uint8_t* rdram, recomp_context* ctx);

// Estimated distance between (a0, a1) and (a2, a3): the larger axis distance
// plus half the smaller one, rounded up.
RECOMP_FUNC void dist2d_approx(uint8_t* rdram, recomp_context* ctx);
// The shared end of dist2d_approx: v0 = v0 - t0.
RECOMP_FUNC void dist2d_approx_tail(uint8_t* rdram, recomp_context* ctx);
// Estimated length of (a0, a1, a2): largest + 11/32 middle + 1/4 smallest.
RECOMP_FUNC void dist3d_approx(uint8_t* rdram, recomp_context* ctx);

// One step of the generator; v0 = the new state's low 32 bits, sign-extended.
RECOMP_FUNC void rand_u32(uint8_t* rdram, recomp_context* ctx);
// One step; f0 = the low 16 bits as a float times the scale constant.
RECOMP_FUNC void rand_unit(uint8_t* rdram, recomp_context* ctx);
// rand_state = a0 (sign-extended) + 1; a0 is cleared.
RECOMP_FUNC void rand_seed(uint8_t* rdram, recomp_context* ctx);

} // namespace game
