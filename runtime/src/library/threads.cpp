// Thread replacements. A thread argument of 0 names the calling thread.
#include "arguments.h"
#include "osemu/threads.h"
#include "recomp/console_library.h"

using namespace recomp::library;

extern "C" {

// Only four arguments travel in registers, so the fifth and sixth come from the caller's stack:
// with r29 at 0x80200000, they are the words at 0x80200010 and 0x80200014.
RECOMP_FUNC void thread_create_recomp(uint8_t* rdram, recomp_context* ctx) {
    osemu::thread_create(rdram, a0(ctx), a1(ctx), (uint32_t)a2(ctx), (uint32_t)a3(ctx), stack_arg(rdram, ctx, 0),
                         (int32_t)stack_arg(rdram, ctx, 1));
}

// No result is written: r2 is left alone here, as in the stop, destroy and set-priority wrappers.
RECOMP_FUNC void thread_start_recomp(uint8_t* rdram, recomp_context* ctx) {
    osemu::thread_start(rdram, a0(ctx));
}

RECOMP_FUNC void thread_stop_recomp(uint8_t* rdram, recomp_context* ctx) {
    osemu::thread_stop(rdram, a0(ctx));
}

// Destroying the calling thread does not return here.
RECOMP_FUNC void thread_destroy_recomp(uint8_t* rdram, recomp_context* ctx) {
    osemu::thread_destroy(rdram, a0(ctx));
}

RECOMP_FUNC void thread_set_priority_recomp(uint8_t* rdram, recomp_context* ctx) {
    osemu::thread_set_priority(rdram, a0(ctx), a1(ctx));
}

// The result is sign-extended into r2, so a priority of -1 fills all 64 bits and still compares as
// negative.
RECOMP_FUNC void thread_get_priority_recomp(uint8_t* rdram, recomp_context* ctx) {
    return_s32(ctx, osemu::thread_get_priority(rdram, a0(ctx)));
}

RECOMP_FUNC void thread_get_id_recomp(uint8_t* rdram, recomp_context* ctx) {
    return_s32(ctx, osemu::thread_get_id(rdram, a0(ctx)));
}

} // extern "C"
