/*
 * Drives the scheduler thread, which shares the RSP between graphics and audio tasks and shows
 * finished frames at the vertical retrace. SetUp runs the real start routine; a test then lists
 * messages in script, and run() feeds them to the thread until ScriptEnd is thrown. A callback
 * beside a message runs before the thread handles it, so it can submit tasks in time for that
 * message or check the state left by the one before. Other tests call one scheduler routine
 * directly after writing its state by hand.
 */
#include <gtest/gtest.h>

#include "game/framework/room_resets.h"
#include "game/hud/sprites.h"
#include "game/kernel/boot.h"
#include "game/kernel/kernel_remnants.h"
#include "game/kernel/reset.h"
#include "game/kernel/scheduler.h"
#include "game/lights/class52.h"
#include "game/sections/console_library.h"
#include "kernel_fixture.h"

namespace scheduler_test {

using namespace boot_test;
using namespace game::sched;

constexpr vaddr frame_queue = 0x800BEA10;
// A frame of 292 by 216 pixels at two bytes each takes 126144 bytes (0x1ECC0), so it fits well
// within the 0x40000 between the two buffers.
constexpr vaddr buffers[2] = {0x80400000, 0x80440000};

class Scheduler : public KernelFixture {
protected:
    void SetUp() override {
        KernelFixture::SetUp();
        use_scripted_queues();
        // The table has to be filled before the scheduler starts, because starting it also blacks
        // out both buffers and shows one of them. Those calls stay in the record, so tests that
        // count swaps clear it first.
        write_u32(game::framebuffer_table, buffers[0]);
        write_u32(game::framebuffer_table + 4, buffers[1]);
        call(game::scheduler_start, frame_queue);
    }

    // A task record drawing into buffer b, with its reply queue and message.
    vaddr task(uint32_t n, vaddr buffer, uint32_t flags = show_frame) {
        // Records lie 0x100 apart and reply queues 0x20 apart. Each n gives a different reply
        // message, so a reply to the wrong task would be noticed.
        const vaddr t = 0x80500000 + 0x100 * n;
        write_u32(t + task_flags, flags);
        write_u32(t + task_frame_buffer, buffer);
        write_u32(t + task_reply_queue, 0x80510000 + 0x20 * n);
        write_u32(t + task_reply, 0xC0DE0000 + n);
        return t;
    }
    std::function<void()> submit(vaddr t) {
        // The push happens when the script reaches the message and not when the script is written,
        // so the task arrives at a chosen moment.
        return [this, t] { queues[gfx_queue].push_back(t); };
    }

    // Runs the scheduler thread through the script.
    void run() { EXPECT_THROW(call(game::func_100049E0), ScriptEnd); }

    // Start calls receive the address of the RSP part inside the record, hence the t + task_rsp in
    // the expectations.
    std::vector<uint32_t> started() {
        std::vector<uint32_t> out;
        for (const auto& c : neighbours.calls_to(game::fn::sp_task_start_recomp)) out.push_back(c.address("task"));
        return out;
    }
    std::vector<uint32_t> swapped() {
        std::vector<uint32_t> out;
        for (const auto& c : neighbours.calls_to(game::fn::vi_swap_buffer_recomp)) out.push_back(c.address("frame_buffer"));
        return out;
    }
};

TEST_F(Scheduler, StartSetsUpQueuesEventsScreenAndThread) {
    // 255 is a special count: the start after it reports two ticks, and it is not taken over as a
    // minimum of retraces.
    EXPECT_EQ(read_u8(retraces), 255u);
    EXPECT_EQ(read_u32(wake_queue), frame_queue);
    EXPECT_EQ(read_u32(stack_bottom + 4), 0xFEFEFEFEu);
    const auto events = neighbours.calls_to(game::fn::event_message_set_recomp);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ((std::vector<uint32_t>{events[0].u32("event"), events[0].u32("message"), events[1].u32("event"), events[1].u32("message")}),
              (std::vector<uint32_t>{9, rdp_finished, 4, rsp_finished}));
    std::vector<std::vector<uint32_t>> queues_made;
    for (const auto& c : neighbours.calls_to(game::fn::message_queue_create_recomp)) {
        queues_made.push_back({c.address("queue"), c.address("messages"), c.u32("count")});
    }
    EXPECT_EQ(queues_made, (std::vector<std::vector<uint32_t>>{
                               {gfx_queue, gfx_slots, 3}, {audio_queue, audio_slot, 1}, {queue, queue_slots, 8}}))
        << "each queue with its own slots";
    const auto vi_event = neighbours.calls_to(game::fn::vi_set_event_recomp).at(0);
    // A retrace count of 1 asks for a message at every vertical retrace.
    EXPECT_EQ((std::vector<uint32_t>{vi_event.address("queue"), vi_event.u32("message"), vi_event.u32("retrace_count")}), (std::vector<uint32_t>{queue, 0, 1}));
    const auto created = neighbours.calls_to(game::fn::thread_create_recomp).at(0);
    EXPECT_EQ((std::vector<uint32_t>{created.address("thread"), created.u32("id"), created.u32("entry"), created.u32("stack_top"), created.u32("priority")}),
              (std::vector<uint32_t>{thread_record, 20, 0x100049E0, game::sched::stack_top, 13}));

    EXPECT_EQ(read_u32(game::screen_width), 292u);
    EXPECT_EQ(read_u32(game::screen_height), 216u);
    EXPECT_EQ(read_f32(game::draw2d_scale_x), 1.0f);
    EXPECT_EQ(read_f32(game::draw2d_scale_y), 1.0f);
    EXPECT_NE(read_u32(game::zbuffer_address), 0u);
    // Both buffers black with the coverage bit, to their last pixel.
    for (vaddr b : buffers) {
        EXPECT_EQ(read_u16(b), 1u);
        // The last pixel starts at byte 126142. The halfword after it must still be 0, so the fill
        // stops exactly at the end of the frame.
        EXPECT_EQ(read_u16(b + 292 * 216 * 2 - 2), 1u);
        EXPECT_EQ(read_u16(b + 292 * 216 * 2), 0u);
    }
    const auto mode = neighbours.calls_to(game::fn::screen_mode_setup).at(0);
    EXPECT_EQ(mode.u32("width"), 292u);
    EXPECT_EQ(mode.u32("height"), 216u);
    EXPECT_EQ(neighbours.calls_to(game::fn::vi_set_mode_recomp).at(0).address("mode"), video_mode);
    EXPECT_EQ(swapped(), std::vector<uint32_t>{buffers[1]});  // parity 0 draws into the first
}

TEST_F(Scheduler, VideoModeAndFillColourFollowTheirInputs) {
    // SetUp has already set a mode and swapped once; without this, at(0) would find those calls.
    neighbours.clear_calls();
    // TV type 2 selects the second video mode, and parity 1 shows the first buffer where parity 0
    // showed the second.
    write_u32(game::boot_data::tv_type, 2);
    write_u8(game::frame_parity, 1);
    call(game::video_init);
    EXPECT_EQ(neighbours.calls_to(game::fn::vi_set_mode_recomp).at(0).address("mode"), video_mode_second);
    EXPECT_EQ(swapped(), std::vector<uint32_t>{buffers[0]});

    call(game::video_framebuffers_setup, 0xFFu, 0x80u, 0x0Fu);
    // Each colour keeps its top five bits, followed by the coverage bit: 0xF800 for red, 0x0400
    // for green, 0x0002 for blue from 0x0F cut to 0x08, and 1, together 0xFC03.
    EXPECT_EQ(read_u16(buffers[1]), (0xF8u << 8) | (0x80u << 3) | (0x08u >> 2) | 1u);
    // An empty first table entry stands for no buffers. A fill with black would have stored 1, so
    // the old colour shows that nothing was written.
    write_u32(game::framebuffer_table, 0);
    call(game::video_framebuffers_setup, 0u, 0u, 0u);
    EXPECT_NE(read_u16(buffers[1]), 1u);  // no frame buffers yet: nothing filled
}

TEST_F(Scheduler, FirstFrameCountsTwoTicksAndWakesTheGame) {
    const vaddr a = task(0, buffers[0]);
    // A stale count, to show that the first frame stores its ticks afresh.
    write_u32(game::frame_ticks, 99);
    script = {{retrace, submit(a)}};
    run();
    EXPECT_EQ(started(), std::vector<uint32_t>{a + task_rsp});
    EXPECT_EQ(neighbours.calls_to(game::fn::sp_task_load_recomp).at(0).address("task"), a + task_rsp);
    EXPECT_EQ(read_u32(game::frame_ticks), 2u);
    EXPECT_EQ(read_u8(gfx_state), running);
    EXPECT_EQ(read_u32(gfx_task_started), a);
    EXPECT_EQ(sent_to(frame_queue), std::vector<uint32_t>{frame_message});
    // The message sent is the address of a halfword, and the halfword holds the 1 that tells its
    // kind.
    EXPECT_EQ(read_u16(frame_message), 1u);
}

// A frame started at the first retrace finishes within that retrace period;
// the next frame is submitted n retraces after the first one started.
struct Pacing {
    // Counted from the retrace that starts the first frame to the one that starts the second.
    uint32_t retraces;
    uint8_t cutscene;
    uint32_t ticks;
};

class SchedulerPacing : public Scheduler, public ::testing::WithParamInterface<Pacing> {};

TEST_P(SchedulerPacing, FrameTicksAreTheRetracesBetweenFrameStarts) {
    const Pacing p = GetParam();
    // Drops the swap made by SetUp, so swapped() lists the frames of this test alone.
    neighbours.clear_calls();
    write_u8(game::cutscene_flag, p.cutscene);
    const vaddr a = task(0, buffers[0]);
    const vaddr b = task(1, buffers[1]);
    // The first retrace starts frame a. The checked retrace is 1 after it, the loop adds retraces
    // - 2 more and the last one submits b, which makes exactly p.retraces. With 2 the loop adds
    // none.
    script = {{retrace, submit(a)},
              {rsp_finished},
              {rdp_finished},
              // Done within its own retrace period: shown only at the next.
              {retrace, [this] {
                   // The callback sees the state before this retrace is handled: the frame is
                   // complete, but nothing has been swapped yet.
                   EXPECT_EQ(read_u8(gfx_state), finished);
                   EXPECT_TRUE(swapped().empty());
               }}};
    for (uint32_t i = 2; i < p.retraces; i++) script.push_back({retrace});
    script.push_back({retrace, submit(b)});
    run();
    EXPECT_EQ(swapped(), std::vector<uint32_t>{buffers[0]});
    EXPECT_EQ(neighbours.calls_to(game::fn::class52_scheduler_pass).at(0).u32("word"), buffers[0]);
    // The reply goes to the task's own queue, so its sender learns that the frame is done with.
    EXPECT_EQ(sent_to(read_u32(a + task_reply_queue)), std::vector<uint32_t>{read_u32(a + task_reply)});
    EXPECT_EQ(started(), (std::vector<uint32_t>{a + task_rsp, b + task_rsp}));
    EXPECT_EQ(read_u32(game::frame_ticks), p.ticks);
}

// Up to 10 retraces are reported as they are, or up to 20 while the cutscene flag is 1. Beyond the
// limit the count falls back to 2: 11 gives 2 without the flag and 11 with it, and 21 gives 2 even
// so. A flag of 2 has the lower limit, as 15 shows.
INSTANTIATE_TEST_SUITE_P(Rows, SchedulerPacing,
                         ::testing::Values(Pacing{2, 0, 2}, Pacing{10, 0, 10}, Pacing{11, 0, 2}, Pacing{11, 1, 11},
                                           Pacing{15, 1, 15}, Pacing{15, 0, 2}, Pacing{15, 2, 2}, Pacing{20, 1, 20},
                                           Pacing{21, 1, 2}, Pacing{25, 1, 2}));

// While the countdown runs a frame waits for the minimum of retraces, the
// retraces the last start took (never 255); the countdown steps down at each
// retrace and stays at 0.
TEST_F(Scheduler, AMinimumOfRetracesHoldsFramesWhileItsCountdownRuns) {
    const vaddr a = task(0, buffers[0]);
    struct Row {
        State state;
        uint8_t countdown, retrace_count, minimum;
        bool starts;
        uint8_t minimum_after;
    };
    // With the countdown at 2 and a minimum of 5, counts of 3 and 4 hold the frame and 5 releases
    // it. At countdown 0 a count of 1 is enough. Starts from idle at 3 and 7 make those the new
    // minimum, while 255 leaves it at 5.
    const Row rows[] = {
        {idle, 2, 3, 5, false, 5}, {waiting, 2, 4, 5, false, 5}, {waiting, 2, 5, 5, true, 5},
        {waiting, 0, 1, 5, true, 5}, {idle, 0, 3, 5, true, 3}, {idle, 2, 7, 5, true, 7}, {idle, 2, 255, 5, true, 5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << int{r.state} << " " << int{r.countdown} << " " << int{r.retrace_count} << " "
                                        << int{r.minimum});
        neighbours.clear_calls();
        queues[gfx_queue].clear();
        // An idle scheduler takes its task from the queue, while a waiting one already holds it in
        // gfx_task. Queueing a task for the waiting rows as well would leave a second frame
        // behind.
        if (r.state == idle) queues[gfx_queue].push_back(a);
        write_u32(gfx_task, a);
        write_u8(gfx_state, r.state);
        write_u8(min_countdown, r.countdown);
        write_u8(retraces, r.retrace_count);
        write_u8(min_retraces, r.minimum);
        call(game::scheduler_try_start_frame);
        EXPECT_EQ(started(), r.starts ? std::vector<uint32_t>{a + task_rsp} : std::vector<uint32_t>{});
        // A held frame ends in waiting even if the row began idle, because the task has already
        // left the queue.
        EXPECT_EQ(read_u8(gfx_state), r.starts ? running : waiting);
        EXPECT_EQ(read_u8(min_retraces), r.minimum_after);
    }

    write_u8(gfx_state, running);
    // The first retrace takes the countdown from 1 to 0; the second must leave it there and not
    // wrap it to 255.
    write_u8(min_countdown, 1);
    script = {{retrace}, {retrace}};
    run();
    EXPECT_EQ(read_u8(min_countdown), 0u);
}

TEST_F(Scheduler, TaskWhoseBufferIsShownWaitsOneRetrace) {
    for (const bool next : {false, true}) {
        SCOPED_TRACE(next ? "next buffer" : "current buffer");
        neighbours.clear_calls();
        // The first round leaves a running task behind, so the state is put back before the
        // second.
        write_u8(gfx_state, idle);
        const vaddr a = task(0, buffers[0]);
        (next ? next_on_screen : on_screen) = buffers[0];
        script = {{retrace, submit(a)},
                  {retrace, [this] {
                       // Seen as the second retrace arrives: the first one took the task but did
                       // not start it, since its buffer is on screen or about to be.
                       EXPECT_EQ(read_u8(gfx_state), waiting);
                       EXPECT_TRUE(started().empty());
                   }}};
        run();
        // Started whatever its buffer is by then.
        EXPECT_EQ(started(), std::vector<uint32_t>{a + task_rsp});
        // Both must be cleared, or the second round would still find the buffer marked as current
        // and not test the next one alone.
        on_screen = next_on_screen = 0;
    }
}

TEST_F(Scheduler, RetraceClientsAreServedNewestFirstUnlessSkipped) {
    const vaddr clients[3] = {0x80520000, 0x80520010, 0x80520020};
    const vaddr client_queues[3] = {0x80530000, 0x80530020, 0x80530040};
    for (int i = 0; i < 3; i++) call(game::scheduler_add_client, clients[i], client_queues[i]);
    // A flag of 1 makes the scheduler pass over the middle client, which stays in the list.
    write_u32(clients[1] + client_flags, 1);
    script = {{retrace}};
    run();
    std::vector<uint32_t> served;
    for (const auto& c : neighbours.calls_to(game::fn::message_send_recomp)) served.push_back(c.address("queue"));
    // The list holds every message sent since SetUp, so it also shows that a retrace without a
    // frame does not wake the game.
    EXPECT_EQ(served, (std::vector<uint32_t>{client_queues[2], client_queues[0]}));
    // New clients go in at the head, so the chain runs from 2 to 1 to 0 and ends in 0.
    EXPECT_EQ(read_u32(clients[2] + client_next), clients[1]);
    EXPECT_EQ(read_u32(clients[0] + client_next), 0u);
}

TEST_F(Scheduler, AudioTaskWaitsForTheRunningGraphicsTask) {
    const vaddr a = task(0, buffers[0]);
    const vaddr audio = task(5, 0, 0);
    // The graphics task starts at the retrace and the audio task waits for its timer. The timer's
    // message finds the RSP busy and asks for a yield. The first rsp_finished is the graphics task
    // ending instead of yielding, which lets audio start; the second ends the audio task, and
    // rdp_finished completes the frame.
    script = {{retrace, [this, a, audio] {
                   queues[gfx_queue].push_back(a);
                   queues[audio_queue].push_back(audio);
               }},
              {audio_start, [this] { EXPECT_EQ(read_u8(audio_waiting), 1u); }},
              {rsp_finished, [this] { EXPECT_EQ(read_u8(gfx_state), yield_requested); }},
              {rsp_finished, [this, a, audio] {
                   EXPECT_EQ(started(), (std::vector<uint32_t>{a + task_rsp, audio + task_rsp}));
                   EXPECT_EQ(read_u8(audio_running), 1u);
               }},
              {rdp_finished}};
    run();
    const auto timer = neighbours.calls_to(game::fn::timer_set_recomp).at(0);
    // An interval of 0 makes the timer fire once. Its message comes back on the scheduler's own
    // queue as audio_start.
    EXPECT_EQ((std::vector<uint32_t>{timer.address("timer"), timer.u32("countdown_high"), timer.u32("countdown_low"), timer.u32("interval_high"), timer.u32("interval_low"), timer.address("queue"), timer.u32("message")}),
              (std::vector<uint32_t>{audio_timer, 0, 20000, 0, 0, queue, audio_start}));
    EXPECT_EQ(neighbours.count(game::fn::sp_task_yield_recomp), 1u);
    EXPECT_EQ(sent_to(read_u32(audio + task_reply_queue)), std::vector<uint32_t>{read_u32(audio + task_reply)});
    EXPECT_EQ(read_u8(audio_running), 0u);
    // The graphics frame finished within its retrace period.
    EXPECT_EQ(read_u8(gfx_state), finished);
}

TEST_F(Scheduler, YieldedGraphicsTaskRestartsAfterTheAudioTask) {
    task_yielded = 1;  // never so in this system, but the state machine allows it
    const vaddr a = task(0, buffers[0]);
    const vaddr audio = task(5, 0, 0);
    // The same messages as in the test before, but the first rsp_finished now means that the
    // graphics task yielded. It is kept back while audio runs and started again when the second
    // one arrives.
    script = {{retrace, [this, a, audio] {
                   queues[gfx_queue].push_back(a);
                   queues[audio_queue].push_back(audio);
               }},
              {audio_start},
              {rsp_finished, [this] { EXPECT_EQ(read_u8(gfx_state), yield_requested); }},
              {rsp_finished, [this] { EXPECT_EQ(read_u8(gfx_state), audio_over_yield); }}};
    run();
    // Graphics, audio, then the same graphics task once more: a yielded task is resumed and not
    // replaced by a new one.
    EXPECT_EQ(started(), (std::vector<uint32_t>{a + task_rsp, audio + task_rsp, a + task_rsp}));
    EXPECT_EQ(sent_to(read_u32(audio + task_reply_queue)), std::vector<uint32_t>{read_u32(audio + task_reply)});
    EXPECT_EQ(read_u8(gfx_state), running);
    EXPECT_EQ(read_u8(gfx_restarted), 1u);
    EXPECT_EQ(read_u8(audio_running), 0u);
}

TEST_F(Scheduler, AudioTaskOnAnIdleRspStartsAtItsTimer) {
    ai_status = 0xFFFFFFFF;  // never so in this system, but the longer delay follows it
    const vaddr audio = task(5, 0, 0);
    script = {{retrace, [this, audio] { queues[audio_queue].push_back(audio); }}, {audio_start}};
    run();
    // Ten times the 20000 of the other audio test, chosen by the audio status alone.
    EXPECT_EQ(neighbours.calls_to(game::fn::timer_set_recomp).at(0).u32("countdown_low"), 200000u);
    EXPECT_EQ(started(), std::vector<uint32_t>{audio + task_rsp});
    EXPECT_EQ(read_u8(audio_running), 1u);
    // With no graphics task running there is nothing to ask for a yield.
    EXPECT_EQ(neighbours.count(game::fn::sp_task_yield_recomp), 0u);
}

TEST_F(Scheduler, ControllerReadsStopAfterAReset) {
    // Messages 7 and 4 must not start a read. The last callback raises the reset flag before its
    // message is handled, so the second request is dropped and one read remains.
    script = {{controller_read}, {7}, {4}, {controller_read, [this] { write_u8(game::reset_pending, 1); }}};
    run();
    const auto reads = neighbours.calls_to(game::fn::controller_start_read_recomp);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].address("queue"), game::controller_queue);
}

TEST_F(Scheduler, AfterAResetNoFrameStartsAndPresentsRepliesWithoutSwapping) {
    const vaddr a = task(0, buffers[0]);
    write_u8(game::reset_pending, 1);
    neighbours.clear_calls();
    script = {{retrace, submit(a)}};
    run();
    EXPECT_TRUE(started().empty());

    // A running task is set up by hand, as no frame can start any more once the reset is pending.
    write_u32(gfx_task, a);
    write_u8(gfx_state, running);
    call(game::scheduler_frame_present);
    EXPECT_TRUE(swapped().empty());
    EXPECT_EQ(neighbours.count(game::fn::class52_scheduler_pass), 0u);
    const auto reply = neighbours.calls_to(game::fn::message_send_recomp).back();
    // The sender still gets its reply, with the blocking flag 1, so it is not left waiting for a
    // frame that will not be shown.
    EXPECT_EQ((std::vector<uint32_t>{reply.address("queue"), reply.u32("message"), reply.u32("flag")}),
              (std::vector<uint32_t>{read_u32(a + task_reply_queue), read_u32(a + task_reply), 1}));
    EXPECT_EQ(read_u8(gfx_state), idle);
}

TEST_F(Scheduler, TaskRecordCopyHasPhysicalAddresses) {
    const vaddr record = 0x80540000;
    // Each word holds its own offset under a cached address, so a word copied to the wrong place
    // would show.
    for (uint32_t i = 0; i < 64; i += 4) write_u32(record + i, 0x80100000 + i);
    // A null pointer has to stay 0.
    write_u32(record + 0x20, 0);
    EXPECT_EQ(U32(call(game::sp_task_prepare, record)), task_copy);
    for (uint32_t i = 0; i < 64; i += 4) {
        // The words at these offsets lose their segment bits, so 0x80100010 at 0x10 becomes
        // 0x00100010. The others are copied unchanged, even where they look like addresses, as
        // 0x80100014 at 0x14 does.
        const bool converted = i == 0x10 || i == 0x18 || i == 0x28 || i == 0x2C || i == 0x30 || i == 0x38;
        const uint32_t expected = i == 0x20 ? 0 : converted ? 0x00100000 + i : 0x80100000 + i;
        EXPECT_EQ(read_u32(task_copy + i), expected) << i;
    }
}

} // namespace scheduler_test
