#pragma once
// The console development kit's small standard library in the boot segment:
// memory clearing and copying, string length and search, division with
// remainder, square root and sine, and a few routines nothing calls.
#include "game/kit.h"

namespace game {

// Constants of sinf_boot in the boot segment's data (doubles unless noted):
// the coefficients of x, x^3, x^5, x^7 and x^9 (the first is not read: x is
// added as it is), 1/pi, pi in a high and a low part, then the float results
// for arguments of 2^28 and more and for NaNs.
inline constexpr vaddr sinf_boot_coefs = 0x8002C8D0;
inline constexpr vaddr sinf_boot_inv_pi = 0x8002C8F8;
inline constexpr vaddr sinf_boot_pi_high = 0x8002C900;
inline constexpr vaddr sinf_boot_pi_low = 0x8002C908;
inline constexpr vaddr sinf_boot_huge_result = 0x8002C910;
inline constexpr vaddr sinf_boot_nan_result = 0x8002C920;

inline constexpr vaddr vi_current_state = 0x8002BDE0;
inline constexpr vaddr word_table = 0x8002AC70;

// (address, length): clears length bytes; nothing for length <= 0.
RECOMP_FUNC void bzero(uint8_t* rdram, recomp_context* ctx);
// (destination, source, length): byte by byte upward; v0 = destination.
RECOMP_FUNC void memcpy(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void strlen(uint8_t* rdram, recomp_context* ctx);
// (string, character): first byte equal to the character's low 8 bits, the
// terminator included; 0 when the string ends first.
RECOMP_FUNC void strchr(uint8_t* rdram, recomp_context* ctx);
// (result, a2:a3 numerator, sp+0x10:0x14 denominator): s64 quotient at
// result, remainder at result + 8.
RECOMP_FUNC void lldiv(uint8_t* rdram, recomp_context* ctx);
// (result, numerator, denominator): s32 quotient and remainder. A zero
// denominator and INT_MIN / -1 stop the game at a break.
RECOMP_FUNC void ldiv(uint8_t* rdram, recomp_context* ctx);
// (source, destination, length): copies correctly when the ranges overlap.
RECOMP_FUNC void bcopy(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void vi_current_state_get(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sqrtf(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sinf_boot(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void word_table_set(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void byte_sum16(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void halfword_checksums(uint8_t* rdram, recomp_context* ctx);

} // namespace game
