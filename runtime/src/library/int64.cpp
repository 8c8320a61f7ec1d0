// The compiler support library's 64-bit arithmetic: operands and results in
// high:low register pairs; shift counts are the low 6 bits of a3. A zero
// divisor gives what the processor's own divide leaves (quotient -1 or 1
// signed, all ones unsigned, remainder the dividend) instead of stopping.
#include "arguments.h"
#include "recomp/console_library.h"

using namespace recomp::library;

namespace {

uint64_t left(const recomp_context* ctx) { return pair(ctx->r4, ctx->r5); }
uint64_t right(const recomp_context* ctx) { return pair(ctx->r6, ctx->r7); }
uint32_t shift(const recomp_context* ctx) { return (uint32_t)ctx->r7 & 63; }

} // namespace

extern "C" {

RECOMP_FUNC void int64_div_recomp(uint8_t* rdram, recomp_context* ctx) {
    gpr quotient, remainder;
    DDIV((int64_t)left(ctx), (int64_t)right(ctx), &quotient, &remainder);
    return_64(ctx, quotient);
}

RECOMP_FUNC void int64_mul_recomp(uint8_t* rdram, recomp_context* ctx) {
    return_64(ctx, left(ctx) * right(ctx));
}

RECOMP_FUNC void int64_shift_left_recomp(uint8_t* rdram, recomp_context* ctx) {
    return_64(ctx, left(ctx) << shift(ctx));
}

RECOMP_FUNC void __ull_div_recomp(uint8_t* rdram, recomp_context* ctx) {
    gpr quotient, remainder;
    DDIVU(left(ctx), right(ctx), &quotient, &remainder);
    return_64(ctx, quotient);
}

RECOMP_FUNC void __ull_rem_recomp(uint8_t* rdram, recomp_context* ctx) {
    gpr quotient, remainder;
    DDIVU(left(ctx), right(ctx), &quotient, &remainder);
    return_64(ctx, remainder);
}

RECOMP_FUNC void __ull_rshift_recomp(uint8_t* rdram, recomp_context* ctx) {
    return_64(ctx, left(ctx) >> shift(ctx));
}

RECOMP_FUNC void int64_to_float_recomp(uint8_t* rdram, recomp_context* ctx) {
    ctx->f0.fl = (float)(int64_t)left(ctx);
}

RECOMP_FUNC void uint64_to_float_recomp(uint8_t* rdram, recomp_context* ctx) {
    ctx->f0.fl = (float)left(ctx);
}

RECOMP_FUNC void uint64_to_double_recomp(uint8_t* rdram, recomp_context* ctx) {
    ctx->f0.d = (double)left(ctx);
}

// Out-of-range values and NaN give the processor's integer indefinite.
RECOMP_FUNC void float_to_int64_recomp(uint8_t* rdram, recomp_context* ctx) {
    return_64(ctx, (uint64_t)TRUNC_L_S(ctx->f12.fl));
}

} // extern "C"
