#include "game/kernel/reset.h"

#include "game/frame.h"
#include "game/kernel/boot.h"
#include "game/kernel/external_routines.h"
#include "game/kernel/scheduler.h"
#include "game/kit.h"

namespace game {

using namespace reset_data;

namespace {

constexpr uint32_t reset_thread_vram = 0x100052A0;
constexpr uint32_t reset_event = 14;
constexpr uint32_t reset_message = 5;

uint64_t clock_now(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t high = U32(call_address(rdram, ctx, at::clock_get_time_recomp));
    return (uint64_t{high} << 32) | U32(ctx->r3);
}

// Lets the outstanding controller read finish, then switches off the motor
// of every port that has one.
void stop_motors(uint8_t* rdram, recomp_context* ctx) {
    if (read_u8(rdram, controller_read_done) == 0) {
        call_address(rdram, ctx, at::message_receive_recomp, controller_queue, read_message, 1u);
    }
    for (uint32_t port = 0; port < 4; port++) {
        if (read_u8(rdram, has_motor + port) == 0) continue;
        const vaddr record = motor_records + motor_record_size * port;
        call_address(rdram, ctx, at::motor_init_recomp, controller_queue, record, port);
        call_address(rdram, ctx, at::motor_stop_recomp, record);
        write_u8(rdram, motor_running + port, 0);
    }
}

} // namespace

RECOMP_FUNC void reset_thread_setup(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(ctx, 32);
    call_address(rdram, ctx, at::message_queue_create_recomp, queue, queue_slots, 2u);
    call_address(rdram, ctx, at::event_message_set_recomp, reset_event, queue, reset_message);
    call_address(rdram, ctx, at::thread_create_recomp, thread_record, 21u, reset_thread_vram, 0u, stack_top, 250u);
    call_address(rdram, ctx, at::thread_start_recomp, thread_record);
}

RECOMP_FUNC void reset_thread(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(ctx, 80);
    if (read_u32(rdram, no_wait) == 0) call_address(rdram, ctx, at::message_receive_recomp, queue, frame.at(0x4C), 1u);
    write_u8(rdram, reset_pending, 1);
    call_address(rdram, ctx, at::thread_stop_recomp, io_manager_thread);
    call_address(rdram, ctx, at::thread_stop_recomp, boot_data::main_thread_record);
    call_address(rdram, ctx, at::audio_stop);
    const uint64_t reset_at = clock_now(rdram, ctx);
    write_u32(rdram, reset_time, static_cast<uint32_t>(reset_at >> 32));
    write_u32(rdram, reset_time + 4, static_cast<uint32_t>(reset_at));
    write_u8(rdram, reset_seen, 1);
    call_address(rdram, ctx, at::thread_set_priority_recomp, 0u, 11u);
    if (read_u8(rdram, controllers_ready) != 0) stop_motors(rdram, ctx);
    for (const uint64_t wait : {first_wait, last_wait}) {
        while (clock_now(rdram, ctx) < reset_at + wait) {
        }
    }
    call_address(rdram, ctx, at::dcache_writeback_all_recomp);
    idle_forever(rdram);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(reset_thread_setup, 0x10005218, 0),
    GAME_FUNC(reset_thread, reset_thread_vram, 0),
};
} // namespace

extern const FunctionTable reset_functions = functions;

} // namespace game
