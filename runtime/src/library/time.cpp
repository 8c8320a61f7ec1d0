// Clock and timer replacements.
#include "arguments.h"
#include "osemu/clock.h"
#include "recomp/console_library.h"

using namespace recomp::library;

extern "C" {

// The count is unsigned: a count of 0x80000000 or more stays positive.
RECOMP_FUNC void clock_get_count_recomp(uint8_t* rdram, recomp_context* ctx) {
    return_u32(ctx, (uint32_t)osemu::clock_get_count());
}

RECOMP_FUNC void clock_get_time_recomp(uint8_t* rdram, recomp_context* ctx) {
    return_64(ctx, osemu::clock_get_time());
}

RECOMP_FUNC void clock_set_time_recomp(uint8_t* rdram, recomp_context* ctx) {
    osemu::clock_set_time(pair(ctx->r4, ctx->r5));
}

RECOMP_FUNC void clock_set_count_recomp(uint8_t* rdram, recomp_context* ctx) {
    osemu::clock_set_count((uint32_t)a0(ctx));
}

// The 64-bit countdown takes the aligned pair a2:a3 (a1 is padding); the
// interval, queue and message follow on the stack.
RECOMP_FUNC void timer_set_recomp(uint8_t* rdram, recomp_context* ctx) {
    const uint64_t countdown = pair(ctx->r6, ctx->r7);
    const uint64_t interval = pair(stack_arg(rdram, ctx, 0), stack_arg(rdram, ctx, 1));
    return_s32(ctx, osemu::timer_set(rdram, a0(ctx), countdown, interval, (int32_t)stack_arg(rdram, ctx, 2),
                                     stack_arg(rdram, ctx, 3)));
}

RECOMP_FUNC void timer_stop_recomp(uint8_t* rdram, recomp_context* ctx) {
    return_s32(ctx, osemu::timer_stop(rdram, a0(ctx)));
}

} // extern "C"
