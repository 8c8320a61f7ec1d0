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

// Nothing for length <= 0.
GAME_ROUTINE(bzero, 0x100226F0, void(OutTo<uint8_t[]> address, int32_t length));
// Byte by byte upward; v0 = destination.
GAME_ROUTINE(memcpy, 0x10022EC0, Ptr(OutTo<uint8_t[]> destination, Ptr source, uint32_t length));
GAME_ROUTINE(strlen, 0x10022EEC, uint32_t(Ptr string));
// v0 = the first byte equal to the character's low 8 bits, the terminator
// included; 0 when the string ends first.
GAME_ROUTINE(strchr, 0x10022F14, PtrOrNull(Ptr string, uint32_t character));
// s64 quotient at result, remainder at result + 8.
GAME_ROUTINE(lldiv, 0x10022F60, void(OutTo<uint32_t[4]> result, uint32_t not_read_a, uint32_t numerator_high, uint32_t numerator_low, uint32_t denominator_high, uint32_t denominator_low));
// s32 quotient and remainder. A zero denominator and INT_MIN / -1 stop the
// game at a break.
GAME_ROUTINE(ldiv, 0x10023060, void(OutTo<uint32_t[2]> result, int32_t numerator, int32_t denominator));
// Copies correctly when the ranges overlap.
GAME_ROUTINE(bcopy, 0x10023A10, void(Ptr source, OutTo<uint8_t[]> destination, uint32_t length));
GAME_ROUTINE(vi_current_state_get, 0x10024400, Ptr());
GAME_ROUTINE(sqrtf, 0x10026530, float(FloatReg value));
GAME_ROUTINE(sinf_boot, 0x10026540, float(FloatReg radians));
GAME_ROUTINE(word_table_set, 0x10026AC0, void(uint32_t index, uint32_t value));
GAME_ROUTINE(byte_sum16, 0x10027910, uint32_t(Ptr address, uint32_t length));
GAME_ROUTINE(halfword_checksums, 0x1002796C, uint32_t(Ptr address, Out sum, Out complement_sum));

// The steps of the copy, string length and checksum routines. Other
// segments carry copies of these routines, each a routine of its own that
// shares the steps, so a mod that replaces one copy leaves the others as
// they are.
void copy_bytes_upward(uint8_t* rdram, vaddr to, vaddr from, uint32_t length);
uint32_t string_length(uint8_t* rdram, vaddr string);
// 0 for a length of 0 or less.
uint32_t byte_sum16_of(uint8_t* rdram, vaddr bytes, int32_t length);
// Both 16-bit sums of the 14 halfwords at block, stored; the outputs are
// cleared first.
void halfword_checksums_of(uint8_t* rdram, vaddr block, vaddr sum_at, vaddr complement_at);

} // namespace game
