#include "game/gfx/leaf_maths.h"

#include <utility>

#include "game/kit.h"

namespace game {

RECOMP_FUNC void fatal_error_trap(uint8_t* rdram, recomp_context* ctx) {
    recomp_syscall_handler(rdram, ctx, 0x150AD770);
}

namespace {
// An odd polynomial's tail, coefficients of x^9, x^7, x^5, x^3 at coefs:
// ((c1 z + c2) z + c3) z + c4, one single-precision operation at a time.
float sine_poly(uint8_t* rdram, vaddr coefs, float z) {
    float p = read_f32(rdram, coefs) * z;
    p = read_f32(rdram, coefs + 4) + p;
    p = p * z;
    p = read_f32(rdram, coefs + 8) + p;
    p = p * z;
    return read_f32(rdram, coefs + 12) + p;
}

// The sine steps on x, single precision throughout.
float sine_of(uint8_t* rdram, float x) {
    // Exponent and top mantissa bit of |x|: 255 is 1.5, 230 is 2^-12, 310 is 2^28.
    const uint32_t k = (__builtin_bit_cast(uint32_t, x) >> 22) & 0x1FF;
    if (k < 230) return x;
    if (k < 255) {
        const float z = x * x;
        const float p = sine_poly(rdram, fast_sinf_small_coefs, z);
        const float t = z * x;
        return p * t + x;
    }
    if (k < 310) {
        const int32_t n = CVT_W_S(x * read_f32(rdram, fast_sinf_inv_pi));
        const float nf = static_cast<float>(n);
        float r = x - read_f32(rdram, fast_sinf_pi_high) * nf;
        r = r - read_f32(rdram, fast_sinf_pi_low) * nf;
        const float z = r * r;
        const float p = sine_poly(rdram, fast_sinf_reduced_coefs, z) * z;
        const float result = p * r + r;
        return (n & 1) ? -result : result;
    }
    return 0.0f;
}
} // namespace

// The cosine runs the sine steps on the shifted angle itself, as the
// console's code runs on into them, so a replaced fast_sinf leaves it as it is.
RECOMP_FUNC void fast_cosf(uint8_t* rdram, recomp_context* ctx) {
    ctx->f12.fl = ctx->f12.fl + read_f32(rdram, fast_cosf_quarter_turn);
    ctx->f0.fl = sine_of(rdram, ctx->f12.fl);
    fn::fast_sinf_return(rdram, ctx);
}

RECOMP_FUNC void fast_sinf(uint8_t* rdram, recomp_context* ctx) {
    ctx->f0.fl = sine_of(rdram, ctx->f12.fl);
    fn::fast_sinf_return(rdram, ctx);
}

RECOMP_FUNC void fast_sinf_return(uint8_t* rdram, recomp_context* ctx) {}

namespace {
// |a - b| in 32-bit wrap-around arithmetic, as the console computes it.
int32_t wrapping_distance(gpr a, gpr b) {
    const int32_t d = S32(U32(b) - U32(a));
    return d < 0 ? S32(0u - U32(d)) : d;
}

// |v| by sign mask: the most negative value stays negative.
int32_t masked_abs(gpr v) {
    const int32_t mask = S32(v) >> 31;
    return S32((U32(v) ^ U32(mask)) - U32(mask));
}
} // namespace

RECOMP_FUNC void dist2d_approx(uint8_t* rdram, recomp_context* ctx) {
    const int32_t dx = wrapping_distance(ctx->r4, ctx->r6);
    const int32_t dz = wrapping_distance(ctx->r5, ctx->r7);
    ctx->r2 = ADD32(dx, dz);
    // The smaller one is halved (arithmetic shift); on a tie it is dx.
    ctx->r8 = (gpr)(int64_t)((dz < dx ? dz : dx) >> 1);
    fn::dist2d_approx_tail(rdram, ctx);
}

RECOMP_FUNC void dist2d_approx_tail(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = SUB32(ctx->r2, ctx->r8);
}

RECOMP_FUNC void dist3d_approx(uint8_t* rdram, recomp_context* ctx) {
    int32_t a = masked_abs(ctx->r4);
    int32_t b = masked_abs(ctx->r5);
    int32_t c = masked_abs(ctx->r6);
    if (a < b) std::swap(a, b);
    if (a < c) std::swap(a, c);
    if (b < c) std::swap(b, c);
    const uint32_t middle = (U32(b) * 11u) >> 5;
    ctx->r2 = ADD32(middle, ADD32(U32(c) >> 2, a));
}

namespace {
uint64_t rand_step(uint8_t* rdram) {
    const uint64_t s = read_u64(rdram, rand_state);
    uint64_t a = ((s & 1) << 32) | ((s >> 1) & 0xFFFFFFFF);
    a ^= (s & 0xFFFFF) << 12;
    const uint64_t next = a ^ ((a >> 20) & 0xFFF);
    write_u64(rdram, rand_state, next);
    return next;
}
} // namespace

RECOMP_FUNC void rand_u32(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = (gpr)(int64_t)(int32_t)rand_step(rdram);
}

RECOMP_FUNC void rand_unit(uint8_t* rdram, recomp_context* ctx) {
    const float bits = static_cast<float>(rand_step(rdram) & 0xFFFF);
    ctx->f0.fl = bits * read_f32(rdram, rand_unit_scale);
}

RECOMP_FUNC void rand_seed(uint8_t* rdram, recomp_context* ctx) {
    write_u64(rdram, rand_state, (uint64_t)(int64_t)(int32_t)ctx->r4 + 1);
    ctx->r4 = 0;
}

namespace {
// Sizes run to the next routine of the block.
const GameFunction functions[] = {
    GAME_FUNC(fatal_error_trap, 0x150AD770, 0x10),
    GAME_FUNC(fast_cosf, 0x150AD780, 0xC),
    GAME_FUNC(fast_sinf, 0x150AD78C, 0x110),
    GAME_FUNC(fast_sinf_return, 0x150AD89C, 0x14),
    GAME_FUNC(dist2d_approx, 0x150AD960, 0x30),
    GAME_FUNC(dist2d_approx_tail, 0x150AD990, 0x10),
    GAME_FUNC(dist3d_approx, 0x150AD9A0, 0x80),
    GAME_FUNC(rand_u32, 0x150ADA20, 0x48),
    GAME_FUNC(rand_unit, 0x150ADA68, 0x64),
    GAME_FUNC(rand_seed, 0x150ADACC, 0x14),
};
} // namespace

extern const FunctionTable gfx_functions = functions;

} // namespace game
