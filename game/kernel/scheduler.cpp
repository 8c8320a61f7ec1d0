/*
 * Runs one thread that shares the RSP between graphics and audio tasks and hands finished frames
 * to the display. Retraces, RSP and RDP completions and the audio timer all arrive as messages in
 * a single queue, and func_100049E0 handles them one at a time, so its handlers never interrupt
 * each other. A graphics task goes from idle, through waiting if it must be held back, to running,
 * and returns to idle when presented, by way of finished if no retrace has passed yet. Audio that
 * comes due while graphics holds the RSP makes the graphics task yield, and that task is loaded
 * again once the audio is done.
 */
#include "game/kernel/scheduler.h"

#include "game/frame.h"
#include "game/hud/sprites.h"
#include "game/kernel/boot.h"
#include "game/kernel/heap.h"
#include "game/kernel/kernel_remnants.h"
#include "game/kernel/reset.h"
#include "game/kit.h"
#include "game/framework/room_resets.h"
#include "game/lights/class52.h"
#include "game/sections/console_library.h"

namespace game {

using namespace sched;

namespace {

constexpr uint32_t screen_w = 292;
constexpr uint32_t screen_h = 216;
// Count-register ticks an audio task waits before it starts.
constexpr uint32_t audio_delay = 20000;
constexpr uint32_t audio_delay_long = 200000;

uint8_t state(uint8_t* rdram) {
    return read_u8(rdram, gfx_state);
}
void set_state(uint8_t* rdram, State s) {
    write_u8(rdram, gfx_state, s);
}

// Without block, a full queue loses the message, because the result is ignored.
void send(uint8_t* rdram, recomp_context* ctx, vaddr queue, uint32_t message, bool block) {
    fn::message_send_recomp(rdram, ctx, into(queue), message, block ? 1u : 0u);
}

// Takes a message without waiting into a word; false when there was none.
bool try_receive(uint8_t* rdram, recomp_context* ctx, vaddr queue, vaddr slot) {
    return S32(fn::message_receive_recomp(rdram, ctx, into(queue), into(slot), 0u)) != -1;
}

void start_task(uint8_t* rdram, recomp_context* ctx, vaddr task) {
    fn::sp_task_load_recomp(rdram, ctx, ptr(task + task_rsp));
    fn::sp_task_start_recomp(rdram, ctx, ptr(task + task_rsp));
}

// The flag tells on_rsp_finished that the next completion belongs to audio, since both kinds of
// task raise the same event.
void start_audio(uint8_t* rdram, recomp_context* ctx) {
    start_task(rdram, ctx, read_u32(rdram, audio_task));
    write_u8(rdram, audio_running, 1);
}

// frame_ticks from the retraces a frame took: long frames count as two,
// except during a cutscene, whose frames may take up to 20.
uint32_t ticks_of(uint8_t* rdram, uint32_t retrace_count) {
    // A count of 10 gives 10; 11 gives 2 unless cutscene_flag is 1; 21 gives 2 either way. The
    // starting value 255 also gives 2.
    if (retrace_count <= 10) return retrace_count;
    if (retrace_count <= 20 && read_u8(rdram, cutscene_flag) == 1) return retrace_count;
    return 2;
}

void on_retrace(uint8_t* rdram, recomp_context* ctx) {
    // Bit 0 of a client's flags mutes it. The send does not block, so a client that has fallen
    // behind cannot stall the scheduler.
    for (vaddr c = read_u32(rdram, client_head); c != 0; c = read_u32(rdram, c + client_next)) {
        if ((read_u32(rdram, c + client_flags) & 1) == 0) send(rdram, ctx, read_u32(rdram, c + client_queue), frame_message, false);
    }
    // Stops at 255, as wrapping to 0 would make scheduler_frame_done believe that no retrace had
    // passed.
    if (const uint8_t n = read_u8(rdram, retraces); n != 255) write_u8(rdram, retraces, n + 1);
    if (const uint8_t n = read_u8(rdram, min_countdown); n != 0) write_u8(rdram, min_countdown, n - 1);
    const bool audio_on_rsp = read_u8(rdram, audio_running) != 0;
    // audio_task holds a single task, so the next one is taken only when none is running or
    // waiting for its timer.
    if (!audio_on_rsp && read_u8(rdram, audio_waiting) == 0 && try_receive(rdram, ctx, audio_queue, audio_task)) {
        uint32_t delay = audio_delay;
        if (state(rdram) == idle && S32(fn::ai_get_status_recomp(rdram, ctx)) < 0) delay = audio_delay_long;
        // The zero interval makes the timer fire once. Its message returns through the scheduler's
        // own queue to on_audio_start, which clears audio_waiting.
        fn::timer_set_recomp(rdram, ctx, into(audio_timer), 0u, 0u, delay, 0u, 0u, ptr(queue), uint32_t{audio_start});
        write_u8(rdram, audio_waiting, 1);
    }
    if (!audio_on_rsp) fn::scheduler_try_start_frame(rdram, ctx);
}

void on_rsp_finished(uint8_t* rdram, recomp_context* ctx) {
    const vaddr gfx = read_u32(rdram, gfx_task);
    const uint8_t s = state(rdram);
    if (s == yield_requested) {
        // A result of 1 means the graphics task saved its state and can be resumed, so
        // gfx_rsp_busy stays set. Otherwise it ended before it noticed the request, and its RSP
        // work is over.
        if (U32(fn::sp_task_yielded_recomp(rdram, ctx, ptr(gfx + task_rsp))) == 1) {
            start_audio(rdram, ctx);
            set_state(rdram, audio_over_yield);
        } else {
            set_state(rdram, running);
            start_audio(rdram, ctx);
            write_u8(rdram, gfx_rsp_busy, 0);
        }
        return;
    }
    if (read_u8(rdram, audio_running) != 0) {
        const vaddr audio = read_u32(rdram, audio_task);
        send(rdram, ctx, read_u32(rdram, audio + task_reply_queue), read_u32(rdram, audio + task_reply), true);
        write_u8(rdram, audio_running, 0);
        // Audio had displaced a yielded graphics task; loading the same task again lets it carry
        // on. gfx_rsp_busy has stayed 1 throughout.
        if (s == audio_over_yield) {
            start_task(rdram, ctx, gfx);
            write_u8(rdram, gfx_restarted, 1);
            set_state(rdram, running);
        }
        return;
    }
    // A frame is done only when both RSP and RDP have finished. Whichever reports second calls
    // scheduler_frame_done; the other check is in the rdp_finished case.
    write_u8(rdram, gfx_rsp_busy, 0);
    if (read_u8(rdram, rdp_done) == 1) fn::scheduler_frame_done(rdram, ctx);
}

void on_audio_start(uint8_t* rdram, recomp_context* ctx) {
    write_u8(rdram, audio_waiting, 0);
    // Yielding is only a request: the RSP is still occupied here, so the audio task starts later,
    // from on_rsp_finished.
    if (read_u8(rdram, gfx_rsp_busy) != 0) {
        fn::sp_task_yield_recomp(rdram, ctx);
        set_state(rdram, yield_requested);
    } else {
        start_audio(rdram, ctx);
    }
}

} // namespace

RECOMP_FUNC void scheduler_start(uint8_t* rdram, recomp_context* ctx) {
    const vaddr wake = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 32);
    write_u32(rdram, stack_bottom, 0);
    write_u32(rdram, stack_bottom + 4, 0xFEFEFEFE);
    write_u32(rdram, client_head, 0);
    write_u32(rdram, wake_queue, wake);
    // 255 stands for no count yet: on_retrace leaves it alone, and scheduler_try_start_frame does
    // not take it as a minimum.
    write_u8(rdram, retraces, 0xFF);
    write_u8(rdram, min_retraces, 0);
    write_u8(rdram, min_countdown, 0);
    // The queues must exist before the events and the thread below are set up, since those post to
    // them or receive from them.
    fn::message_queue_create_recomp(rdram, ctx, into(gfx_queue), into(gfx_slots), 3u);
    fn::message_queue_create_recomp(rdram, ctx, into(audio_queue), into(audio_slot), 1u);
    fn::message_queue_create_recomp(rdram, ctx, into(queue), into(queue_slots), 8u);
    fn::video_init(rdram, ctx);
    fn::vi_set_event_recomp(rdram, ctx, ptr(queue), uint32_t{retrace}, 1u);
    fn::event_message_set_recomp(rdram, ctx, 9u, ptr(queue), uint32_t{rdp_finished});
    fn::event_message_set_recomp(rdram, ctx, 4u, ptr(queue), uint32_t{rsp_finished});
    fn::thread_create_recomp(rdram, ctx, into(thread_record), 20u, fn::func_100049E0.address, 0u, stack_top, 13u);
    fn::thread_start_recomp(rdram, ctx, into(thread_record));
}

RECOMP_FUNC void video_init(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    write_u32(rdram, screen_width, screen_w);
    write_u32(rdram, screen_height, screen_h);
    const uint32_t w = read_u32(rdram, screen_width);
    const uint32_t h = read_u32(rdram, screen_height);
    write_f32(rdram, draw2d_scale_x, static_cast<float>(w / 292.0));
    write_f32(rdram, draw2d_scale_y, static_cast<float>(h / 216.0));
    // Two bytes per pixel: 292 * 216 * 2 = 126144 bytes.
    write_u32(rdram, zbuffer_address, heap::alloc(rdram, ctx, {w * h * 2, heap::Owner::permanent, heap::Align::frame_buffer}));
    fn::video_framebuffers_setup(rdram, ctx, 0u, 0u, 0u);
    fn::screen_mode_setup(rdram, ctx, screen_w, screen_h);
    const bool second_mode = read_u32(rdram, boot_data::tv_type) == 2;
    fn::vi_set_mode_recomp(rdram, ctx, ptr(second_mode ? video_mode_second : video_mode));
    // Shows the buffer that frame_parity does not select: parity 0 shows entry 1, and parity 1
    // shows entry 0.
    const uint32_t shown = read_u8(rdram, frame_parity) ^ 1;
    fn::vi_swap_buffer_recomp(rdram, ctx, ptr(read_u32(rdram, framebuffer_table + 4 * shown)));
}

RECOMP_FUNC void video_framebuffers_setup(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t r = U32(ctx->r4), g = U32(ctx->r5), b = U32(ctx->r6);
    // Packs five bits per channel with the lowest bit set: 255, 128, 0 becomes 0xFC01, and black
    // becomes 1.
    const auto colour = static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xF8) << 3) | ((b & 0xF8) >> 2) | 1);
    const uint32_t n = read_u32(rdram, screen_width) * read_u32(rdram, screen_height);
    if (read_u32(rdram, framebuffer_table) == 0) return;
    for (uint32_t k = 0; k < 2; k++) {
        const vaddr buffer = read_u32(rdram, framebuffer_table + 4 * k);
        for (uint32_t i = 0; i < n; i++) write_u16(rdram, buffer + 2 * i, colour);
    }
}

RECOMP_FUNC void func_100049E0(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 104);
    const vaddr message = frame.at(0x64);
    // Nothing is on the RSP or RDP yet, so the state must say so before the first message is
    // handled.
    write_u8(rdram, audio_running, 0);
    set_state(rdram, idle);
    write_u8(rdram, rdp_done, 1);
    write_u8(rdram, gfx_rsp_busy, 0);
    // Clients are sent the address of this halfword as their message, so its value has to be in
    // place before the loop starts sending.
    write_u16(rdram, frame_message, 1);
    write_u16(rdram, spare_message, 4);
    for (;;) {
        fn::message_receive_recomp(rdram, ctx, into(queue), into(message), 1u);
        switch (read_u32(rdram, message)) {
            case retrace:
                on_retrace(rdram, ctx);
                break;
            case rdp_finished:
                write_u8(rdram, rdp_done, 1);
                if (read_u8(rdram, gfx_rsp_busy) == 0) fn::scheduler_frame_done(rdram, ctx);
                break;
            case rsp_finished:
                on_rsp_finished(rdram, ctx);
                break;
            case audio_start:
                on_audio_start(rdram, ctx);
                break;
            case controller_read:
                // Once a reset has begun, the reset thread uses controller_queue for the motors,
                // so no new read may post to it.
                if (read_u8(rdram, reset_pending) == 0) fn::controller_start_read_recomp(rdram, ctx,
                                                                                         ptr(controller_queue));
                break;
            default:
                break;
        }
    }
}

// Sends the same wake-up that scheduler_run_frame_task sends, without starting a task.
RECOMP_FUNC void scheduler_post_frame(uint8_t* rdram, recomp_context* ctx) {
    send(rdram, ctx, read_u32(rdram, wake_queue), frame_message, false);
}

// Pushes the record at the head of the list, so the newest client is notified first. The record
// itself is linked, not copied, and must stay valid. Adding one that is already linked would make
// a loop that on_retrace never leaves. The flags are left as the caller set them.
RECOMP_FUNC void scheduler_add_client(uint8_t* rdram, recomp_context* ctx) {
    const vaddr client = U32(ctx->r4);
    write_u32(rdram, client + client_queue, U32(ctx->r5));
    write_u32(rdram, client + client_next, read_u32(rdram, client_head));
    // Done last, so a walk from the head never meets a record whose next link is unset.
    write_u32(rdram, client_head, client);
}

RECOMP_FUNC void scheduler_try_start_frame(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    // Holds a frame back only while both conditions last: with min_retraces 3 and retraces 2 it
    // waits, until the third retrace or until min_countdown reaches 0.
    const auto paced_out = [&] {
        return read_u8(rdram, min_countdown) != 0 && read_u8(rdram, retraces) < read_u8(rdram, min_retraces);
    };
    switch (state(rdram)) {
        case idle: {
            if (!try_receive(rdram, ctx, gfx_queue, gfx_task)) return;
            const vaddr buffer = read_u32(rdram, read_u32(rdram, gfx_task) + task_frame_buffer);
            // Drawing into a buffer that is on screen or queued for it would be visible. The task
            // has already left the queue, so the waiting state retries it from gfx_task at a later
            // retrace.
            if (buffer == U32(fn::vi_get_current_framebuffer_recomp(rdram, ctx)) ||
                buffer == U32(fn::vi_get_next_framebuffer_recomp(rdram, ctx)) || paced_out()) {
                set_state(rdram, waiting);
                return;
            }
            // The number of retraces since the previous task started becomes the minimum for later
            // frames.
            if (const uint8_t n = read_u8(rdram, retraces); n != 255) write_u8(rdram, min_retraces, n);
            fn::scheduler_run_frame_task(rdram, ctx);
            return;
        }
        case waiting:
            if (!paced_out()) fn::scheduler_run_frame_task(rdram, ctx);
            return;
        // Reached from on_retrace, which has already counted the new retrace, so the frame can now
        // be presented.
        case finished:
            fn::scheduler_frame_done(rdram, ctx);
            return;
        default:
            return;
    }
}

RECOMP_FUNC void scheduler_run_frame_task(uint8_t* rdram, recomp_context* ctx) {
    // Returns with the state unchanged, so during a reset a taken task is neither started nor
    // answered.
    if (read_u8(rdram, reset_pending) != 0) return;
    const vaddr task = read_u32(rdram, gfx_task);
    start_task(rdram, ctx, task);
    write_u8(rdram, gfx_restarted, 0);
    write_u32(rdram, gfx_task_started, task);
    write_u8(rdram, gfx_rsp_busy, 1);
    // Clearing this after the start is fine for ordering: a completion is only a queued message
    // until the scheduler thread returns to its loop.
    write_u8(rdram, rdp_done, 0);
    // Must read retraces before the next line clears it for the new frame.
    write_u32(rdram, frame_ticks, ticks_of(rdram, read_u8(rdram, retraces)));
    write_u8(rdram, retraces, 0);
    set_state(rdram, running);
    send(rdram, ctx, read_u32(rdram, wake_queue), frame_message, false);
}

RECOMP_FUNC void scheduler_frame_done(uint8_t* rdram, recomp_context* ctx) {
    // Never shown in the retrace period in which its task started.
    if (read_u8(rdram, retraces) != 0) {
        fn::scheduler_frame_present(rdram, ctx);
    } else {
        set_state(rdram, finished);
    }
}

RECOMP_FUNC void scheduler_frame_present(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 32);
    set_state(rdram, idle);
    const vaddr task = read_u32(rdram, gfx_task);
    // The flag and the reset decide only whether the buffer is shown. The reply below is sent
    // either way, so the task's sender is not left waiting.
    if ((read_u32(rdram, task + task_flags) & show_frame) != 0 && read_u8(rdram, reset_pending) == 0) {
        const vaddr buffer = read_u32(rdram, task + task_frame_buffer);
        // Runs on the buffer before the swap hands it to the display.
        fn::class52_scheduler_pass(rdram, ctx, buffer);
        fn::vi_swap_buffer_recomp(rdram, ctx, ptr(buffer));
    }
    send(rdram, ctx, read_u32(rdram, task + task_reply_queue), read_u32(rdram, task + task_reply), true);
}

// Copies the 64-byte task and turns the address words of the copy into physical addresses, leaving
// the caller's task as it was. The result in r2 is the one shared task_copy, so the next call
// overwrites it.
RECOMP_FUNC void sp_task_prepare(uint8_t* rdram, recomp_context* ctx) {
    const vaddr from = U32(ctx->r4);
    for (uint32_t i = 0; i < 64; i += 4) write_u32(rdram, task_copy + i, read_u32(rdram, from + i));
    for (uint32_t offset : {0x10u, 0x18u, 0x20u, 0x28u, 0x2Cu, 0x30u, 0x38u}) {
        const uint32_t word = read_u32(rdram, task_copy + offset);
        // A zero word means no buffer and must stay zero rather than be translated.
        if (word != 0) write_u32(rdram, task_copy + offset, U32(fn::virtual_to_physical_recomp(rdram, ctx, word)));
    }
    ctx->r2 = reg_of(task_copy);
}

namespace {
// func_100049E0 is listed under the same address constant that scheduler_start gives to
// thread_create, so the thread entry and this table cannot drift apart.
const GameFunction functions[] = {
    GAME_FUNC(sp_task_prepare, 0x10003220, 0),
    GAME_FUNC(video_init, 0x100039C0, 0),
    GAME_FUNC(video_framebuffers_setup, 0x10003ACC, 0),
    GAME_FUNC(func_100049E0, fn::func_100049E0.address, 0),
    GAME_FUNC(scheduler_try_start_frame, 0x10004DB0, 0),
    GAME_FUNC(scheduler_run_frame_task, 0x10004F00, 0),
    GAME_FUNC(scheduler_frame_done, 0x10004FE0, 0),
    GAME_FUNC(scheduler_frame_present, 0x10005020, 0),
    GAME_FUNC(scheduler_start, 0x100050A0, 0),
    GAME_FUNC(scheduler_add_client, 0x100051C8, 0),
    GAME_FUNC(scheduler_post_frame, 0x100051E8, 0),
};
} // namespace

extern const FunctionTable scheduler_functions = functions;

} // namespace game
