// The matrixing of the synthesis filter bank: a 32-point cosine transform
// computed as two 16-point transforms, one on the sums of mirrored input
// pairs and one on their weighted differences, with 33 results written into
// one column of the V rings. Every operation saturates as the vector unit
// does, in the order below.
#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

#include "game/rsp/mp3_synthesis.h"
#include "synthesis_arithmetic.h"

namespace game {

namespace {

using namespace synthesis;
using Values = std::array<int16_t, 16>;

// Constant groups of eight halfwords at the start of the tables.
struct Constants {
    uint16_t a[8], b[8], d[8], e[8], q[8];

    Constants() {
        uint16_t* groups[] = {a, b, d, e, q};
        for (uint32_t g = 0; g < 5; g++) {
            for (uint32_t j = 0; j < 8; j++) {
                groups[g][j] = load_unsigned(synthesis_tables + 16 * g + 2 * j);
            }
        }
    }
    // (Q2:Q3), (Q4:Q5), (Q6:Q7): signed integer part and fraction.
    int16_t scaled(int16_t v, int pair) const { return mul_fixed(v, (int16_t)q[2 * pair], q[2 * pair + 1]); }
};

Values transform16(const Constants& c, const Values& w) {
    const uint16_t *a = c.a, *b = c.b;
    int16_t s[8], t[8];
    for (int j = 0; j < 8; j++) {
        s[j] = add(w[j], w[j + 8]);
        t[j] = sub(w[j], w[j + 8]);
    }
    const uint16_t t_factor[8] = {a[0], a[2], a[6], a[4], b[5], b[3], a[7], b[1]};
    for (int j = 0; j < 8; j++) {
        t[j] = mul(t[j], t_factor[j]);
    }
    const uint16_t pair_factor[4] = {a[1], a[5], b[4], b[0]};
    int16_t g[4], h[4], f[4], k[4];
    for (int j = 0; j < 4; j++) {
        g[j] = add(s[j], s[j + 4]);
        h[j] = mul(sub(s[j], s[j + 4]), pair_factor[j]);
        f[j] = add(t[j], t[j + 4]);
        k[j] = mul(sub(t[j], t[j + 4]), pair_factor[j]);
    }
    Values y;
    const int16_t* quads[4] = {g, h, f, k};
    for (int i = 0; i < 4; i++) {
        const int16_t* v = quads[i];
        y[4 * i + 0] = add(v[0], v[2]);
        y[4 * i + 1] = add(v[1], v[3]);
        y[4 * i + 2] = mul(sub(v[0], v[2]), a[3]);
        y[4 * i + 3] = mul(sub(v[1], v[3]), b[2]);
    }
    return y;
}

// The input pairs folded together: (low, high) of w_j and z_j.
constexpr int fold_low[16] = {0, 1, 3, 2, 7, 6, 4, 5, 15, 14, 12, 13, 8, 9, 11, 10};
constexpr int fold_high(int low) { return 31 - low; }

void store_rows(uint32_t ring_column, std::initializer_list<std::pair<int, int16_t>> rows) {
    for (const auto& [row, value] : rows) {
        store(ring_column + 32 * row, value);
    }
}

void even_half(const Constants& c, const int16_t* x, uint32_t cur, uint32_t oth, bool carry_in) {
    Values w;
    for (int j = 0; j < 16; j++) {
        w[j] = add(x[fold_low[j]], x[fold_high(fold_low[j])]);
    }
    if (carry_in) {
        // The first addition of the step takes the carry an earlier command
        // may have left; the carry joins the smaller operand first.
        w[0] = add(add(std::min(x[0], x[31]), 1), std::max(x[0], x[31]));
    }
    const Values y = transform16(c, w);
    const int16_t m1 = mul(sub(y[0], y[1]), c.q[0]);
    const int16_t m2 = neg(add(y[0], y[1]));
    const int16_t m3 = neg(add(y[2], y[3]));
    const int16_t m4 = add(c.scaled(sub(y[2], y[3]), 1), m3);
    const int16_t m5 = neg(add(y[4], y[5]));
    const int16_t m6 = sub(c.scaled(sub(y[4], y[5]), 1), m5);
    const int16_t m7 = sub(c.scaled(sub(y[6], y[7]), 2), m6);
    const int16_t m8 = twice(add(y[6], y[7]));
    const int16_t m9 = sub(neg(m5), m8);
    const int16_t m10 = sub(m6, m8);
    const int16_t m11 = add(y[8], y[9]);
    const int16_t m12 = c.scaled(sub(y[8], y[9]), 1);
    const int16_t m13 = twice(add(y[10], y[11]));
    const int16_t m14 = add(m11, m12);
    const int16_t m15 = add(c.scaled(sub(y[10], y[11]), 2), m14);
    const int16_t m16 = add(sub(c.scaled(sub(y[12], y[13]), 2), m14), twice(add(y[12], y[13])));
    const int16_t m17 = add(m11, m13);
    const int16_t m18 = sub(c.scaled(sub(y[14], y[15]), 3), m15);
    const int16_t m19 = neg(sub(four_times(add(y[14], y[15])), m17));
    const int16_t m20 = sub(m16, m13);
    const int16_t m21 = add(m12, m19);
    const int16_t m22 = sub(sub(m15, m14), m16);
    const int16_t m23 = sub(m11, twice(add(y[12], y[13])));
    const int16_t m24 = sub(neg(m13), m23);
    store_rows(cur, {{0, m1}, {2, m21}, {4, m10}, {6, m20}, {8, m4}, {10, m22}, {12, m7}, {14, m18}});
    store_rows(oth, {{0, neg(m1)}, {2, m19}, {4, m9}, {6, m24}, {8, m3}, {10, m23}, {12, m5}, {14, neg(m11)},
                     {16, m2}});
}

void odd_half(const Constants& c, const int16_t* x, uint32_t cur, uint32_t oth) {
    // Weights of the differences: D for the first eight, E for the last
    // eight; four of the E-weighted ones are not doubled.
    const uint16_t weight[16] = {c.d[0], c.d[1], c.d[3], c.d[2], c.d[7], c.d[6], c.d[4], c.d[5],
                                 c.e[7], c.e[6], c.e[4], c.e[5], c.e[0], c.e[1], c.e[3], c.e[2]};
    constexpr bool doubled[16] = {true, true, true, true, true, true, true, true,
                                  false, false, false, false, true, true, false, true};
    Values z;
    for (int j = 0; j < 16; j++) {
        const int16_t v = mul(sub(x[fold_low[j]], x[fold_high(fold_low[j])]), weight[j]);
        z[j] = doubled[j] ? twice(v) : v;
    }
    const Values o = transform16(c, z);
    const int16_t b6 = (int16_t)c.b[6];
    const int16_t n1 = neg(add(o[2], o[3]));
    const int16_t n2 = c.scaled(sub(o[2], o[3]), 1);
    const int16_t n3 = clamp16(((int64_t)o[0] * c.q[0] + 2 * (int64_t)o[1] * (int16_t)c.q[1]) >> 16);
    const int16_t n4 = clamp16(((int64_t)o[0] * (uint16_t)b6 + (int64_t)o[1] * (uint16_t)b6) >> 16);
    const int16_t n5 = add(add(o[4], o[5]), n4);
    const int16_t n6 = add(c.scaled(sub(o[4], o[5]), 1), n3);
    const int16_t n7 = sub(add(twice(add(o[6], o[7])), n4), n1);
    const int16_t n8 = add(add(add(c.scaled(sub(o[6], o[7]), 2), n4), n3), n2);
    const int16_t n9 = add(o[8], o[9]);
    const int16_t n10 = c.scaled(sub(o[8], o[9]), 1);
    const int16_t n11 = add(twice(add(o[10], o[11])), n9);
    const int16_t n12 = add(add(c.scaled(sub(o[10], o[11]), 2), n9), n10);
    const int16_t n13 = sub(n5, twice(add(o[12], o[13])));
    const int16_t n14 = sub(sub(c.scaled(sub(o[12], o[13]), 2), n13), n6);
    const int16_t n15 = sub(n7, four_times(add(o[14], o[15])));
    const int16_t n16 = sub(c.scaled(sub(o[14], o[15]), 3), n8);
    const int16_t n17 = add(n15, n3);
    const int16_t n18 = add(n10, n11);
    const int16_t n19 = sub(n18, add(n3, n7));
    const int16_t n20 = sub(n11, n7);
    const int16_t n21 = sub(n5, add(n11, n1));
    const int16_t n22 = sub(n1, n13);
    const int16_t n23 = add(n5, n6);
    const int16_t n24 = sub(n9, n5);
    const int16_t n25 = sub(neg(neg(n4)), n9);
    const int16_t n26 = sub(n8, n12);
    const int16_t n27 = sub(sub(n12, n2), n23);
    const int16_t n28 = sub(n2, n14);
    const int16_t n29 = add(n14, n1);
    const int16_t n30 = sub(sub(n23, n1), n18);
    store_rows(cur, {{1, n17}, {3, n19}, {5, n30}, {7, n29}, {9, n28}, {11, n27}, {13, n26}, {15, n16}});
    store_rows(oth, {{1, n15}, {3, n20}, {5, n21}, {7, n22}, {9, n13}, {11, n24}, {13, n25}, {15, neg(n4)}});
}

} // namespace

void synthesis_transform(uint32_t position, uint32_t current_ring, uint32_t other_ring, uint32_t input,
                         bool carry_in) {
    const Constants constants;
    int16_t x[32];
    for (uint32_t k = 0; k < 32; k++) {
        x[k] = load(input + 2 * k);
    }
    even_half(constants, x, current_ring + position, other_ring + position, carry_in);
    // The odd half reads the input again: the even half's writes may reach it.
    for (uint32_t k = 0; k < 32; k++) {
        x[k] = load(input + 2 * k);
    }
    odd_half(constants, x, current_ring + position, other_ring + position);
}

} // namespace game
