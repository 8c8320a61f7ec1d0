#pragma once
// Integer division of game values. The console's DIV leaves a defined but
// meaningless result for a zero divisor, and the game's code tests its
// divisors itself and goes its own way; each division site names the result
// its own code gives for a zero divisor, and never reaches a host trap.
#include "game/kit.h"

namespace game {

// a / b truncated toward zero, or if_zero when b is 0.
inline int32_t div_or(int32_t a, int32_t b, int32_t if_zero) {
    if (b == 0) return if_zero;
    gpr lo, hi;
    DIV(a, b, &lo, &hi);
    return S32(lo);
}

// a % b with the sign of a, or if_zero when b is 0.
inline int32_t rem_or(int32_t a, int32_t b, int32_t if_zero) {
    if (b == 0) return if_zero;
    gpr lo, hi;
    DIV(a, b, &lo, &hi);
    return S32(hi);
}

inline uint32_t divu_or(uint32_t a, uint32_t b, uint32_t if_zero) { return b == 0 ? if_zero : a / b; }
inline uint32_t remu_or(uint32_t a, uint32_t b, uint32_t if_zero) { return b == 0 ? if_zero : a % b; }

} // namespace game
