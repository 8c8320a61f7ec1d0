/*
 * Creates a thread that sleeps on its own queue until event 14 posts to it, then winds the game
 * down in a fixed order. It raises reset_pending, which the scheduler checks before it starts or
 * shows a frame, stops two other threads and the audio, and records the time. The motors are
 * switched off next, and the thread spins until its waits have passed before it writes back the
 * data cache and idles for good.
 */
#include "game/kernel/reset.h"

#include "game/frame.h"
#include "game/kernel/boot.h"
#include "game/kernel/scheduler.h"
#include "game/kit.h"
#include "game/audio/sample_dma.h"
#include "game/sections/console_library.h"

namespace game {

using namespace reset_data;

namespace {

constexpr uint32_t reset_event = 14;
constexpr uint32_t reset_message = 5;

uint64_t clock_now(uint8_t* rdram, recomp_context* ctx) { return fn::clock_get_time_recomp(rdram, ctx); }

// Lets the outstanding controller read finish, then switches off the motor
// of every port that has one.
void stop_motors(uint8_t* rdram, recomp_context* ctx) {
    // The motor calls below use the same queue, so the read's message must be taken off it first.
    if (read_u8(rdram, controller_read_done) == 0) {
        fn::message_receive_recomp(rdram, ctx, into(controller_queue), into(read_message), 1u);
    }
    for (uint32_t port = 0; port < 4; port++) {
        if (read_u8(rdram, has_motor + port) == 0) continue;
        const vaddr record = motor_records + motor_record_size * port;
        fn::motor_init_recomp(rdram, ctx, ptr(controller_queue), into(record), port);
        fn::motor_stop_recomp(rdram, ctx, ptr(record));
        write_u8(rdram, motor_running + port, 0);
    }
}

} // namespace

RECOMP_FUNC void reset_thread_setup(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 32);
    fn::message_queue_create_recomp(rdram, ctx, into(queue), into(queue_slots), 2u);
    fn::event_message_set_recomp(rdram, ctx, reset_event, ptr(queue), reset_message);
    fn::thread_create_recomp(rdram, ctx, into(thread_record), 21u, fn::reset_thread.address, 0u, stack_top, 250u);
    fn::thread_start_recomp(rdram, ctx, into(thread_record));
}

RECOMP_FUNC void reset_thread(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 80);
    if (read_u32(rdram, no_wait) == 0) fn::message_receive_recomp(rdram, ctx, into(queue), into(frame.at(0x4C)), 1u);
    write_u8(rdram, reset_pending, 1);
    fn::thread_stop_recomp(rdram, ctx, into(io_manager_thread));
    fn::thread_stop_recomp(rdram, ctx, into(boot_data::main_thread_record));
    fn::audio_stop(rdram, ctx);
    const uint64_t reset_at = clock_now(rdram, ctx);
    // High word first: a time of 0x123456789 is stored as 1, then 0x23456789.
    write_u32(rdram, reset_time, static_cast<uint32_t>(reset_at >> 32));
    write_u32(rdram, reset_time + 4, static_cast<uint32_t>(reset_at));
    write_u8(rdram, reset_seen, 1);
    // Drops below the scheduler thread's 20, so that thread can still handle messages while this
    // one spins.
    fn::thread_set_priority_recomp(rdram, ctx, nullptr, 11u);
    if (read_u8(rdram, controllers_ready) != 0) stop_motors(rdram, ctx);
    // Both waits count from reset_at and so do not add up; the longer one decides.
    for (const uint64_t wait : {first_wait, last_wait}) {
        while (clock_now(rdram, ctx) < reset_at + wait) {
        }
    }
    fn::dcache_writeback_all_recomp(rdram, ctx);
    idle_forever(rdram);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(reset_thread_setup, 0x10005218, 0),
    GAME_FUNC(reset_thread, fn::reset_thread.address, 0),
};
} // namespace

extern const FunctionTable reset_functions = functions;

} // namespace game
