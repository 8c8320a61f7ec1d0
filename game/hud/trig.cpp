/*
 * Evaluates sines, cosines, tangents, arcsines, arccosines and exponentials, either as float
 * series and polynomials or by table lookup. The exported routines take their argument from f12 or
 * r4 of the context and leave the result in f0 or r2; coefficients and tables are read from rdram
 * on every call. The 16-bit routines are layered: the float wrappers scale their argument to a
 * signed fraction, acos_s16 and asin_s16 fold its sign away, and acos_u16_lookup interpolates on
 * the magnitude. The three routines that read asin_table skip those layers, index it by |x| and
 * put the sign back last.
 */
#include "game/hud/trig.h"

#include <bit>
#include <cmath>

#include "game/frame.h"
#include "game/kit.h"

namespace game {

using namespace trig_data;

namespace {

float data(uint8_t* rdram, vaddr a) { return read_f32(rdram, a); }

bool is_nan(float x) { return x != x; }

// T1 + z (T2 + z (T3 + z T4)) over entries 1-4 of a five-float table.
float odd_terms(uint8_t* rdram, vaddr table, float z) {
    // Entry 0 is not read: the callers add the leading term themselves as a bare r, so its
    // coefficient is exactly 1.
    return data(rdram, table + 4) +
           z * (data(rdram, table + 8) + z * (data(rdram, table + 12) + z * data(rdram, table + 16)));
}

// The nearest integer, halves away from zero.
int32_t nearest(float t) { return t >= 0.0f ? trunc_w_s(t + 0.5f) : trunc_w_s(t - 0.5f); }

// Biased exponent and top mantissa bit of |x|: 0xE6 is 2^-12, 0xFF is 1.5,
// 0x136 is 2^28.
uint32_t class9(float x) { return (std::bit_cast<uint32_t>(x) >> 22) & 0x1FF; }

float sine(uint8_t* rdram, float x) {
    const uint32_t e = class9(x);
    if (e < 0xE6) return x;
    // Below 1.5 the polynomial takes x directly, with no multiple of pi to remove.
    if (e < 0xFF) {
        const float x2 = x * x;
        return x + (x * x2) * odd_terms(rdram, sinf_coefs, x2);
    }
    if (e < 0x136) {
        // n counts the half turns nearest to x, which leaves r within about a quarter turn of
        // zero, where the polynomial holds.
        const int32_t n = nearest(x * data(rdram, sinf_inv_pi));
        const float nf = static_cast<float>(n);
        // Pi is subtracted in two parts, the larger first. Merging them into one product would
        // lose the low bits of r when n is large.
        const float r = (x - nf * data(rdram, sinf_pi_high)) - nf * data(rdram, sinf_pi_low);
        const float r2 = r * r;
        const float s = r + (r * r2) * odd_terms(rdram, sinf_coefs, r2);
        // Each half turn flips the sine's sign. For x = 4, n is 1 and r about 0.858, whose sine
        // 0.757 becomes -0.757.
        return (n & 1) ? -s : s;
    }
    // Infinities and NaN have all exponent bits set, so they land here together with finite values
    // from 2^28 up.
    return data(rdram, is_nan(x) ? nan_result : sinf_huge_result);
}

float cosine(uint8_t* rdram, float x) {
    if (class9(x) < 0x136) {
        const float a = std::fabs(x);
        // The cosine is worked out as a sine shifted by a quarter turn, so the multiple of pi
        // removed is n - 0.5. For x = 0, n is 1, r is -pi/2 with sine -1, and the odd n turns that
        // into 1.
        const int32_t n = nearest(a * data(rdram, cosf_inv_pi) + 0.5f);
        const float xn = static_cast<float>(n) - 0.5f;
        const float r = (a - xn * data(rdram, cosf_pi_high)) - xn * data(rdram, cosf_pi_low);
        const float r2 = r * r;
        const float c = r + (r * r2) * odd_terms(rdram, cosf_coefs, r2);
        return (n & 1) ? -c : c;
    }
    return data(rdram, is_nan(x) ? nan_result : cosf_huge_result);
}

// P1 + u (P2 + u (P3 + u (P4 + u P5))) and Q0 + u (Q1 + u (Q2 + u (Q3 + u))).
float asin_numerator(uint8_t* rdram, float u) {
    auto p = [&](int i) { return data(rdram, asinf_p + 4 * i); };
    return p(1) + u * (p(2) + u * (p(3) + u * (p(4) + u * p(5))));
}
float asin_denominator(uint8_t* rdram, float u) {
    auto q = [&](int i) { return data(rdram, asinf_q + 4 * i); };
    return q(0) + u * (q(1) + u * (q(2) + u * (q(3) + u)));
}

float arcsine(uint8_t* rdram, float x) {
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const uint32_t e = (bits >> 23) & 0xFF;
    const bool positive = (bits >> 31) == 0;
    const float one = data(rdram, asinf_one);
    // The biased exponent splits the range: below 0x63 is |x| < 2^-28, below 0x7E is |x| < 0.5,
    // and 0x7E itself is 0.5 up to but not including 1.
    if (e < 0x63) return x;
    if (e < 0x7E) {
        const float u = x * x;
        return x + ((u * asin_numerator(rdram, u)) * x) / asin_denominator(rdram, u);
    }
    if (e == 0x7E) {
        const float a = std::fabs(x);
        if (a < data(rdram, asinf_upper_bound)) {
            // Uses asin|x| = pi/4 + asin(2x² - 1) / 2, which brings the argument back near zero
            // for the same rational function. For x = 0.6, y is -0.28 and h about -0.142, giving
            // about 0.644.
            const float y = 2.0f * x * x - one;
            const float u = y * y;
            const float h = 0.5f * (y + ((u * asin_numerator(rdram, u)) * y) / asin_denominator(rdram, u));
            return positive ? h + data(rdram, asinf_middle_positive) : data(rdram, asinf_middle_negative) - h;
        }
        auto p2 = [&](int i) { return data(rdram, asinf_p2 + 4 * i); };
        auto q2 = [&](int i) { return data(rdram, asinf_q2 + 4 * i); };
        // Close to 1 it uses asin(a) = pi/2 - 2 asin(sqrt((1 - a) / 2)), with coefficients of its
        // own. For a = 0.92, z is 0.04 and s is 0.2, so t is about 0.2014 and the result about
        // 1.168.
        const float z = (one - a) * 0.5f;
        const float s = std::sqrt(z);
        const float t = s + ((z * (p2(1) + z * (p2(2) + z * p2(3)))) * s) / (q2(0) + z * (q2(1) + z * (q2(2) + z)));
        return positive ? data(rdram, asinf_at_one) - 2.0f * t : 2.0f * t + data(rdram, asinf_at_minus_one);
    }
    // Only exactly 1 and -1 have a result from here on. Larger magnitudes, infinities and NaN fail
    // both comparisons and return 0.
    if (x == one) return data(rdram, asinf_at_one);
    if (x == data(rdram, asinf_minus_one)) return data(rdram, asinf_at_minus_one);
    return 0.0f;
}

float exponential(uint8_t* rdram, float x) {
    const float a = std::fabs(x);
    // 0x34000000 is 2^-23; for anything smaller the result is taken as 1.
    if (a < std::bit_cast<float>(0x34000000u)) return 1.0f;
    // The power-of-two count is compared before it becomes an integer, so an
    // infinite or huge argument takes the large-argument result instead of
    // an undefined count.
    const float count = a / data(rdram, expf_ln2_divisor);
    // The negated comparison also catches NaN, which returns 0 here. In the loop below a NaN would
    // never satisfy next == sum.
    if (!(count < 1025.0f)) return x >= 0.0f ? data(rdram, expf_large_result) : 0.0f;
    const int32_t n = trunc_w_s(count);
    // With a = n ln 2 + r, only e^r needs the series, and doubling it n times restores the rest.
    // For x = -2, n is 2 and r about 0.614; 1.847 doubles twice to 7.389, and the reciprocal is
    // 0.135.
    const float r = a - static_cast<float>(n) * data(rdram, expf_ln2);
    float sum = 1.0f, term = 1.0f, k = 1.0f;
    for (;;) {
        term = term * (r / k);
        k = k + 1.0f;
        const float next = sum + term;
        // The series ends when a term is too small to change the float sum, so no term count is
        // fixed.
        if (next == sum) break;
        sum = next;
    }
    for (int32_t i = 0; i < n; i++) sum = sum + sum;
    return x >= 0.0f ? sum : 1.0f / sum;
}

uint32_t table_u16(uint8_t* rdram, vaddr table, uint32_t i) { return read_u16(rdram, table + 2 * i); }

// v is a magnitude from 0 to 0x8000 and must not be negative, since it becomes an unsigned index.
// The arccosine steepens towards 1, so the table step shrinks from 512 to 32 and then 8. For v =
// 0x7A10 the fine table gets 0x210: index 16, remainder 16 of 32, halfway between entries 16 and
// 17.
int32_t acos_u16(uint8_t* rdram, int32_t v) {
    vaddr table = acos_table_coarse;
    int shift = 9;
    if (v >= 0x7FE0) {
        table = acos_table_finest;
        shift = 3;
        v -= 0x7FE0;
    } else if (v >= 0x7800) {
        table = acos_table_fine;
        shift = 5;
        v -= 0x7800;
    }
    const uint32_t i = U32(v) >> shift;
    const int32_t a = static_cast<int32_t>(table_u16(rdram, table, i));
    const int32_t b = static_cast<int32_t>(table_u16(rdram, table, i + 1));
    const int32_t f = v & ((1 << shift) - 1);
    return a - (((a - b) * f) >> shift);
}

// Widening before the negation lets -0x8000 become 0x8000. The lookup then takes finest entry 4
// with remainder 0, so the entry after it has no weight.
int32_t abs16(gpr reg) {
    const int32_t v = static_cast<int16_t>(reg);
    return v < 0 ? -v : v;
}

// The argument of the table functions as a signed 16-bit fraction.
int32_t fraction16(float x, float scale) {
    // Both ends saturate before scaling, because the 16-bit cast would wrap a product of 0x8000 to
    // -0x8000.
    if (x >= 1.0f) return 0x7FFF;
    if (x <= -1.0f) return -0x7FFF;
    return static_cast<int16_t>(trunc_w_s(x * scale));
}

// Entry of the 256-entry table for |x| × scale. Arguments past the table
// (infinities too) read its last entry instead of the memory after it; NaN
// reads the first.
uint32_t asin_index(float t) {
    if (!(t >= 0.0f)) return 0;
    if (t >= static_cast<float>(asin_table_last)) return asin_table_last;
    return U32(trunc_w_s(t));
}

} // namespace

RECOMP_FUNC void sinf(uint8_t* rdram, recomp_context* ctx) {
    ctx->f0.fl = sine(rdram, ctx->f12.fl);
}

RECOMP_FUNC void cosf(uint8_t* rdram, recomp_context* ctx) {
    ctx->f0.fl = cosine(rdram, ctx->f12.fl);
}

RECOMP_FUNC void tanf(uint8_t* rdram, recomp_context* ctx) {
    const float x = ctx->f12.fl;
    const float s = fn::sinf(rdram, ctx, x);
    const float c = fn::cosf(rdram, ctx, x);
    ctx->f0.fl = s / c;
}

RECOMP_FUNC void asinf(uint8_t* rdram, recomp_context* ctx) {
    ctx->f0.fl = arcsine(rdram, ctx->f12.fl);
}

RECOMP_FUNC void expf(uint8_t* rdram, recomp_context* ctx) {
    ctx->f0.fl = exponential(rdram, ctx->f12.fl);
}

RECOMP_FUNC void acos_u16_lookup(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = (gpr)(int64_t)acos_u16(rdram, S32(ctx->r4));
}

RECOMP_FUNC void acos_s16(uint8_t* rdram, recomp_context* ctx) {
    const int16_t v = static_cast<int16_t>(ctx->r4);
    int32_t r = S32(fn::acos_u16_lookup(rdram, ctx, abs16(ctx->r4)));
    // acos(-x) is pi - acos(x), with 0xFFFF standing for pi: a lookup of 0x2000 becomes 0xDFFF.
    // The result is unsigned, unlike that of asin_s16.
    if (v < 0) r = 0xFFFF - r;
    ctx->r2 = U32(r) & 0xFFFF;
}

RECOMP_FUNC void asin_s16(uint8_t* rdram, recomp_context* ctx) {
    const int16_t v = static_cast<int16_t>(ctx->r4);
    const int32_t r = S32(fn::acos_u16_lookup(rdram, ctx, abs16(ctx->r4)));
    // The arcsine is a quarter turn less the arccosine. The negative branch is the bitwise
    // complement of the positive one: r = 0x2000 gives 0x5FFF or -0x6000.
    ctx->r2 = (gpr)(int64_t)static_cast<int16_t>(v >= 0 ? 0x7FFF - r : r - 0x8000);
}

RECOMP_FUNC void acos_table_f(uint8_t* rdram, recomp_context* ctx) {
    const int32_t v = fraction16(ctx->f12.fl, read_f32(rdram, acos_table_f_arg_scale));
    const uint16_t a = static_cast<uint16_t>(fn::acos_s16(rdram, ctx, v));
    ctx->f0.fl = static_cast<float>(a) * read_f32(rdram, acos_table_f_result_scale);
}

RECOMP_FUNC void asinf_fixed(uint8_t* rdram, recomp_context* ctx) {
    const int32_t v = fraction16(ctx->f12.fl, read_f32(rdram, asinf_fixed_arg_scale));
    const int16_t a = static_cast<int16_t>(fn::asin_s16(rdram, ctx, v));
    ctx->f0.fl = static_cast<float>(a) * read_f32(rdram, asinf_fixed_result_scale);
}

RECOMP_FUNC void asinf_table(uint8_t* rdram, recomp_context* ctx) {
    const float x = ctx->f12.fl;
    const uint32_t i = asin_index(std::fabs(x) * read_f32(rdram, asinf_table_index_scale));
    const float r = (static_cast<float>(table_u16(rdram, asin_table, i)) * read_f32(rdram, asinf_table_result_scale)) /
                    65536.0f;
    ctx->f0.fl = x < 0.0f ? -r : r;
}

RECOMP_FUNC void asin_byte_angle(uint8_t* rdram, recomp_context* ctx) {
    const float x = ctx->f12.fl;
    const uint32_t i = asin_index(std::fabs(x) * read_f32(rdram, asin_byte_angle_index_scale));
    // Keeping the top six bits gives 0 to 63, a quarter of a 256-step turn. Negative x mirrors
    // this to 255 down to 192, so the two signs never share a value; byte_angle_of_xz tells them
    // apart by a < 64.
    const uint32_t v = table_u16(rdram, asin_table, i) >> 10;
    ctx->f0.fl = static_cast<float>(x < 0.0f ? 255 - v : v);
}

RECOMP_FUNC void asinf_table_lerp(uint8_t* rdram, recomp_context* ctx) {
    const float x = ctx->f12.fl;
    const float t = std::fabs(x) * read_f32(rdram, asinf_table_lerp_index_scale);
    const uint32_t i = asin_index(t);
    const float f = t - static_cast<float>(i);
    const float a = static_cast<float>(table_u16(rdram, asin_table, i));
    // The last entry has no successor in the table, so its blend target is a separate constant.
    // Elsewhere t = 10.25 goes a quarter of the way from entry 10 to entry 11.
    const float b = i < asin_table_last ? static_cast<float>(table_u16(rdram, asin_table, i + 1))
                                        : read_f32(rdram, asinf_table_lerp_end_value);
    const float r = (((b - a) * f + a) * read_f32(rdram, asinf_table_lerp_result_scale)) / 65536.0f;
    ctx->f0.fl = x < 0.0f ? -r : r;
}

namespace {
// Sizes run to the next routine the game's tables name.
const GameFunction functions[] = {
    GAME_FUNC(cosf, 0x15047C00, 0x160),
    GAME_FUNC(sinf, 0x15047D60, 0x1A0),
    GAME_FUNC(acos_table_f, 0x15048360, 0xA8),
    GAME_FUNC(asinf_fixed, 0x15048408, 0x98),
    GAME_FUNC(acos_u16_lookup, 0x150485E0, 0x84),
    GAME_FUNC(acos_s16, 0x15048664, 0x54),
    GAME_FUNC(asin_s16, 0x150486B8, 0x68),
    GAME_FUNC(asinf_table, 0x150487E0, 0x84),
    GAME_FUNC(asin_byte_angle, 0x15048864, 0x64),
    GAME_FUNC(asinf_table_lerp, 0x150488C8, 0xE8),
    GAME_FUNC(asinf, 0x15048C30, 0x2F0),
    GAME_FUNC(expf, 0x1504A2B0, 0x150),
    GAME_FUNC(tanf, 0x1504A5E0, 0x40),
};
} // namespace

extern const FunctionTable hud_trig_functions = functions;

} // namespace game
