// The window of the synthesis filter bank: every output sample is a 16-tap
// dot product of one row of the current V ring (its columns hold the
// transform results of the recent steps) with window coefficients whose
// address moves with the ring position, so the taps line up in time. The
// products are summed in pairs with saturation at every addition, in the
// grouping the vector reduction uses.
#include <array>

#include "game/rsp/mp3_synthesis.h"
#include "synthesis_arithmetic.h"

namespace game {

namespace {

using namespace synthesis;
using Taps = std::array<int16_t, 16>;

Taps products(uint32_t ring, uint32_t row, uint32_t window) {
    Taps p;
    for (uint32_t j = 0; j < 16; j++) {
        p[j] = mulf(load(ring + 32 * row + 2 * j), load(window + 2 * j));
    }
    return p;
}

// Of taps o, o+2 and o+1, o+3 of one group of eight (o = 0, 4; X at 0, Y at
// 8): the pair of pair sums, combined by `op`.
template <int16_t (*Op)(int16_t, int16_t)>
int16_t pair_sums(const Taps& p, int group, int o) {
    const int i = group + o;
    return Op(add(p[i], p[i + 2]), add(p[i + 1], p[i + 3]));
}

template <int16_t (*Op)(int16_t, int16_t)>
int16_t reduce(const Taps& p) {
    return add(add(pair_sums<Op>(p, 0, 0), pair_sums<Op>(p, 8, 0)),
               add(pair_sums<Op>(p, 0, 4), pair_sums<Op>(p, 8, 4)));
}

int16_t plain_sum(const Taps& p) { return reduce<add>(p); }
int16_t alternating_sum(const Taps& p) { return reduce<sub>(p); }

// Taps 0, 2, 4, 6 (parity 0) or 1, 3, 5, 7 (parity 1) of both groups.
int16_t parity_sum(const Taps& p, int parity) {
    const auto pair = [&](int i) { return add(p[i + parity], p[i + parity + 2]); };
    return add(add(pair(0), pair(8)), add(pair(4), pair(12)));
}

} // namespace

void synthesis_window(uint32_t position, uint32_t current_ring, uint32_t output) {
    const int16_t a_int = load(synthesis_header), b_int = load(synthesis_header + 4);
    const uint16_t a_frac = load_unsigned(synthesis_header + 2), b_frac = load_unsigned(synthesis_header + 6);
    int16_t out[33];
    for (uint32_t k = 0; k < 8; k++) {
        const uint32_t window = 0x080 + 0x80 * k - position;
        out[2 * k] = plain_sum(products(current_ring, 2 * k, window));
        out[2 * k + 1] = plain_sum(products(current_ring, 2 * k + 1, window + 64));
    }
    // The middle sample takes the even taps on every second position, the
    // odd ones otherwise; those positions also scale the second half by
    // scale_b.
    const Taps middle = products(current_ring, 16, 0x480 - position);
    const bool second_multiplier = (position & 2) != 0;
    out[16] = mul_fixed(parity_sum(middle, second_multiplier ? 0 : 1), a_int, a_frac);
    for (uint32_t k = 0; k < 8; k++) {
        const uint32_t window = 0x4BE + 0x80 * k - position;
        out[17 + 2 * k] = alternating_sum(products(current_ring, 15 - 2 * k, window));
        out[18 + 2 * k] = alternating_sum(products(current_ring, 14 - 2 * k, window + 64));
    }
    for (int n = 0; n < 16; n++) {
        out[n] = mul_fixed(out[n], a_int, a_frac);
    }
    const int16_t m_int = second_multiplier ? b_int : a_int;
    const uint16_t m_frac = second_multiplier ? b_frac : a_frac;
    for (int n = 17; n < 33; n++) {
        out[n] = mul_fixed(out[n], m_int, m_frac);
    }
    for (uint32_t n = 0; n < 33; n++) {
        store(output + 2 * n, out[n]);
    }
}

} // namespace game
