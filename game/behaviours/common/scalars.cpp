/*
 * Does small numeric jobs: clamping and wrapping integers, weighting samples for cubic
 * interpolation and reading a scaled curve. Arguments arrive in r4 to r7 or in f12 and f14;
 * results go to r2 or f0, or back through the addresses passed in. The four cubic weights form one
 * set and are meant to be taken at the same t.
 */
#include "game/behaviours/common/scalars.h"

#include <utility>

#include "game/frame.h"
#include "game/kit.h"

namespace game {

using namespace behaviour_scalar_data;

// Accepts the bounds in either order and reports in r2 what happened: 0 for unchanged, 1 for
// raised, 2 for lowered. A value of 12 with bounds 10 and 0 is stored as 10 and gives 2.
RECOMP_FUNC void clamp_int_in_place(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    int32_t lo = S32(ctx->r5), hi = S32(ctx->r6);
    if (hi < lo) std::swap(lo, hi);
    const int32_t v = read_s32(rdram, p);
    if (v < lo) {
        write_u32(rdram, p, U32(lo));
        ctx->r2 = 1;
    } else if (v > hi) {
        write_u32(rdram, p, U32(hi));
        ctx->r2 = 2;
    } else {
        ctx->r2 = 0;
    }
}

// Sorts the bounds and the pair, then trims the outer ends. A range wholly outside is not moved
// inside: 12 to 15 against 0 to 10 becomes 12 to 10, with first above last.
RECOMP_FUNC void index_range_clamp(uint8_t* rdram, recomp_context* ctx) {
    const vaddr first_at = U32(ctx->r4), last_at = U32(ctx->r5);
    int32_t lo = S32(ctx->r6), hi = S32(ctx->r7);
    if (hi < lo) std::swap(lo, hi);
    int32_t first = read_s32(rdram, first_at), last = read_s32(rdram, last_at);
    if (last < first) {
        std::swap(first, last);
        write_u32(rdram, first_at, U32(first));
        write_u32(rdram, last_at, U32(last));
    }
    if (first < lo) write_u32(rdram, first_at, U32(lo));
    if (last > hi) write_u32(rdram, last_at, U32(hi));
}

// The game subtracts or adds the span one step at a time; whole steps give
// the same value at once. With the maximum below the minimum its loops never
// end: the value is left as it is.
RECOMP_FUNC void wrap_int_range(uint8_t* rdram, recomp_context* ctx) {
    // Held in 64 bits so that the differences and the span cannot overflow.
    const int64_t value = S32(ctx->r4), maximum = S32(ctx->r5), minimum = S32(ctx->r6);
    if (value > maximum || value < minimum) {
        if (maximum >= minimum) {
            const int64_t span = maximum - minimum + 1;
            const int64_t r = (value - minimum) % span;
            // The C++ remainder takes the sign of the dividend, hence the correction: -3 in the
            // range 0 to 9 has remainder -3 and becomes 7.
            ctx->r2 = static_cast<gpr>(minimum + (r < 0 ? r + span : r));
            return;
        }
    }
    ctx->r2 = static_cast<gpr>(value);
}

// Steps by 255, not 256, so 256 becomes 1 and -1 becomes 254, while 255 stays. The input is first
// cut to 16 bits.
RECOMP_FUNC void wrap_byte_range(uint8_t* rdram, recomp_context* ctx) {
    int16_t v = static_cast<int16_t>(ctx->r4);
    while (v >= 256) v = static_cast<int16_t>(v - 255);
    while (v < 0) v = static_cast<int16_t>(v + 255);
    ctx->r2 = v;
}

// Only the third and fourth of its six words are read.
// contract: 6 words -> v0
RECOMP_FUNC void range_midpoint(uint8_t* rdram, recomp_context* ctx) {
    // The shift drops the half: 3 and 8 give 5.
    ctx->r2 = static_cast<gpr>(ADD32(ctx->r6, ctx->r7) >> 1);
}

// Cubic Lagrange weight of the sample at -1: it vanishes at t = 0, 1 and 2. The grouping of the
// factors fixes the float rounding.
RECOMP_FUNC void cubic_weight_prev(uint8_t* rdram, recomp_context* ctx) {
    const float t = ctx->f12.fl;
    ctx->f0.fl = (((1.0f - t) * (t - 2.0f)) * t) * read_f32(rdram, cubic_prev_scale);
}

// Weight of the sample at 0: it is 1 at t = 0, vanishes at -1, 1 and 2, and is 0.5625 halfway to
// the next sample.
RECOMP_FUNC void cubic_weight_node0(uint8_t* rdram, recomp_context* ctx) {
    const float t = ctx->f12.fl;
    ctx->f0.fl = (((t + 1.0f) * (t - 1.0f)) * (t - 2.0f)) * 0.5f;
}

// Mirror image of the weight for node 0: it is 1 at t = 1, and also 0.5625 at t = 0.5.
RECOMP_FUNC void cubic_weight_node1(uint8_t* rdram, recomp_context* ctx) {
    const float t = ctx->f12.fl;
    ctx->f0.fl = (((2.0f - t) * (t + 1.0f)) * t) * 0.5f;
}

// Weight of the sample at 2, zero at t = -1, 0 and 1.
RECOMP_FUNC void cubic_weight_node2(uint8_t* rdram, recomp_context* ctx) {
    const float t = ctx->f12.fl;
    ctx->f0.fl = (((t + 1.0f) * (t - 1.0f)) * t) * read_f32(rdram, cubic_next_scale);
}

RECOMP_FUNC void curve_table_lookup(uint8_t* rdram, recomp_context* ctx) {
    const float a = ctx->f12.fl, b = ctx->f14.fl, c = bits_float(ctx->r6);
    // The table is indexed in hundredths of a * c, truncated: 0.5 and 0.5 give entry 25, at byte
    // offset 100. The product must keep the index within the table.
    const int32_t i = TRUNC_W_S((a * c) * 100.0f);
    ctx->f0.fl = read_f32(rdram, curve_table + 4 * U32(i)) * b;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(range_midpoint, 0x151422C0, 0),
    GAME_FUNC(cubic_weight_prev, 0x15142A80, 64),
    GAME_FUNC(cubic_weight_node0, 0x15142AC0, 0),
    GAME_FUNC(cubic_weight_node1, 0x15142B04, 0),
    GAME_FUNC(cubic_weight_node2, 0x15142B44, 0),
    GAME_FUNC(index_range_clamp, 0x15143D18, 144),
    GAME_FUNC(clamp_int_in_place, 0x15143DA8, 96),
    GAME_FUNC(wrap_int_range, 0x151444DC, 0),
    GAME_FUNC(wrap_byte_range, 0x15144C2C, 0),
    GAME_FUNC(curve_table_lookup, 0x15145A0C, 68),
};
} // namespace

extern const FunctionTable behaviour_scalar_functions = functions;

} // namespace game
