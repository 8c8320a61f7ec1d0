/*
 * Runs the real event threads against a recording renderer and a clock the test steps, then checks
 * what reached the renderer, the game's queues and the host callbacks. A test sets answers in
 * Recorded, calls start(), lets the VI Thread run a number of retraces, and reads back the calls
 * or messages. The global recorded pointer joins the threads to the current test, so it may change
 * only while no event thread runs. begin() and end() keep that rule, and restart() uses both to
 * give each case of a table a fresh run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "osemu/callbacks.h"
#include "osemu/clock.h"
#include "osemu/events.h"
#include "osemu/messages.h"
#include "osemu/renderer_context.h"
#include "osemu/threads.h"
#include "osemu/vi.h"
#include "platform/thread.h"
#include "recomp/pi.h"
#include "recomp/run_state.h"
#include "support/console_fixture.h"
#include "support/step_clock.h"

namespace osemu_events_test {

using osemu::renderer::GraphicsConfig;
using osemu::renderer::RendererContext;

// What the renderer was asked to do, in order.
struct Call {
    char kind; // L display list, D dummy workload, U screen update, C config, S shutdown
    // Depends on the kind: the list's data pointer for L, the framebuffer for D, the origin for U,
    // both res_option values packed for C, 0 for S.
    uint32_t value;
    bool operator==(const Call&) const = default;
};

// Shared by the test and the event threads. The mutex guards the vectors, and flags and counters
// are atomic. The plain setup and jump fields are set before start() and so need neither.
struct Recorded {
    std::mutex mutex;
    std::vector<Call> calls;
    int32_t setup_result = 0;
    std::string setup_detail;
    std::atomic<uint32_t> refresh_rate{60};
    std::atomic<bool> accept_config{true};
    // While set, a dummy workload the renderer is given holds it (a device
    // slower than the display).
    std::atomic<bool> hold_dummies{false};
    // Raised before a held workload starts to wait, so a test can tell that the renderer is stuck
    // in it.
    std::atomic<int> dummies_begun{0};
    std::vector<std::string> messages;
    std::atomic<int> gfx_inits{0};
    std::atomic<int> rsp_inits{0};
    std::atomic<int> retraces{0};
    // The retrace that raises the exit flag. 0 never matches, because the count is at least 1 when
    // it is compared.
    std::atomic<int> stop_after{0};
    // The retrace number the first retrace's callback moves the count to.
    uint64_t retrace_jump_to = 0;
    // External messages on their way when the renderer was handed a list.
    std::atomic<int64_t> pending_at_list{-1};
    std::vector<uint64_t> retrace_totals;
    // Task type and the name of the thread that ran it.
    std::vector<std::pair<uint32_t, std::string>> tasks_run;
    bool task_result = true;
};
// Raw pointer for the callbacks, which capture nothing; the fixture's owned member holds the
// object.
Recorded* recorded;

void note(char kind, uint32_t value) {
    std::lock_guard lock(recorded->mutex);
    recorded->calls.push_back({kind, value});
}

class RecordingRenderer final : public RendererContext {
public:
    RecordingRenderer() {
        // The result is copied when the renderer is created, so a test has to set it before
        // start().
        setup_result = recorded->setup_result;
        setup_detail = recorded->setup_detail;
    }
    bool is_valid() override { return setup_result == 0; }
    bool update_config(const GraphicsConfig& old_config, const GraphicsConfig& new_config) override {
        // The answer is read before the call is seen: the test sets the next
        // one as soon as it sees this call.
        const bool accept = recorded->accept_config;
        // Packs both options into one number: from 1 to 2 is 1 * 16 + 2 = 0x12.
        note('C', (uint32_t)(old_config.res_option * 16 + new_config.res_option));
        return accept;
    }
    void enable_present_early() override {}
    void send_display_list(OSTask* task) override {
        recorded->pending_at_list = osemu::pending_external_messages();
        note('L', task->data_ptr);
    }
    void send_dummy_workload(uint32_t framebuffer) override {
        // Noted before the counter rises, so once dummies_begun is 1 the call is already in the
        // list.
        note('D', framebuffer);
        recorded->dummies_begun++;
        while (recorded->hold_dummies) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Records the origin current when the renderer draws, which shows which frame is on screen.
    void update_screen() override { note('U', osemu::get_screen_update_state()->origin); }
    void shutdown() override { note('S', 0); }
    uint32_t get_display_refresh_rate() const override { return recorded->refresh_rate; }
    float get_resolution_scale() const override { return 1.0f; }
};

std::unique_ptr<RendererContext> make_renderer(uint8_t*, recomp::WindowHandle, bool) {
    return std::make_unique<RecordingRenderer>();
}

void on_retrace() {
    std::lock_guard lock(recorded->mutex);
    // The total is recorded before the jump below changes it.
    recorded->retrace_totals.push_back(osemu::get_retrace_total());
    if (++recorded->retraces == 1 && recorded->retrace_jump_to != 0) {
        osemu::set_retrace_total(recorded->retrace_jump_to);
    }
    if (recorded->retraces == recorded->stop_after) {
        // Raising the flag inside the callback ends the run at an exact retrace, before stop()
        // lets the clock run free.
        recomp::exit_flag().store(true);
    }
}

bool run_task(uint8_t*, OSTask* task) {
    std::lock_guard lock(recorded->mutex);
    recorded->tasks_run.push_back({task->type, platform::current_thread_name()});
    return recorded->task_result;
}

constexpr game::vaddr queue = 0x80300000;
constexpr game::vaddr ai_queue = 0x80300100;
constexpr game::vaddr slots = 0x80300200;
constexpr game::vaddr task_record = 0x80310000;
constexpr game::vaddr mode = 0x80320000;

// Owns one run of the event threads at a time. The test thread is marked as a game thread, so that
// it can receive from the console queues itself.
class EventThreads : public test::ConsoleFixture {
protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        osemu::mark_game_thread();
        begin();
    }

    void TearDown() override {
        end();
        ConsoleFixture::TearDown();
    }

    // A fresh run: tests with a table of cases start one per case.
    void begin() {
        owned = std::make_unique<Recorded>();
        recorded = owned.get();
        clock = std::make_unique<test::StepClock>();
        osemu::drain_external_messages();
        osemu::reset_vi_state();
        recomp::exit_flag().store(false);
        // 0 is the state before a game starts, in which retraces draw placeholder frames; tests
        // that need a running game store 1 before start().
        recomp::game_start_state().store(0);
        osemu::set_host_clock(clock.get());
        install({});
        osemu::message_queue_create(rdram, (int32_t)queue, (int32_t)slots, 16);
        // The first queue's 16 slots take 0x40 bytes, so the second queue's slots follow directly;
        // both end below 0x80300300, where received() stores.
        osemu::message_queue_create(rdram, (int32_t)ai_queue, (int32_t)slots + 0x40, 16);
    }

    void end() {
        // A held renderer thread would never finish, and the join in stop() would hang.
        recorded->hold_dummies = false;
        // False when the test stopped the threads itself or the start failed.
        if (started) {
            stop();
        }
        // Withdrawn only after the threads are joined, since the VI Thread sleeps on this clock.
        osemu::set_host_clock(nullptr);
        osemu::drain_external_messages();
        // Every thread that could still record has been joined.
        recorded = nullptr;
        owned.reset();
    }

    void restart() {
        end();
        begin();
    }

    void install(osemu::EventsCallbacks events) {
        // A caller's own retrace callback is kept; otherwise retraces are counted by on_retrace.
        if (events.vi_callback == nullptr) {
            events.vi_callback = on_retrace;
        }
        osemu::RspCallbacks rsp{[] { recorded->rsp_inits++; }, run_task};
        osemu::RendererCallbacks renderer{make_renderer, nullptr};
        events.gfx_init_callback = [] { recorded->gfx_inits++; };
        osemu::ErrorHandlingCallbacks errors{[](const std::string& text) {
            std::lock_guard lock(recorded->mutex);
            recorded->messages.push_back(text);
        }};
        osemu::set_callbacks(rsp, renderer, {}, {}, {}, events, errors, {});
    }

    void start() {
        osemu::start_event_threads(rdram, {});
        // Not reached when the start throws, so a test of a failing start has to join the threads
        // itself.
        started = true;
    }

    void stop() {
        // The order matters: with the flag up, the freed clock wakes the VI Thread and it sees the
        // end; releasing the renderer then lets it shut down, and only after that can the join
        // return.
        recomp::exit_flag().store(true);
        clock->run_free();
        recomp::release_renderer();
        osemu::join_event_threads();
        started = false;
    }

    // Lets the VI Thread run `cycles` retraces (the first one needs no
    // sleep); returns with it asleep before the next.
    void run_retraces(int cycles) {
        // Starts at 1 because of the retrace without a sleep: on a fresh start, 4 cycles take 3
        // wakes.
        for (int i = 1; i < cycles; i++) {
            clock->wake_after(clock->next_sleep());
        }
        // Waiting for the next sleep makes sure the last retrace has finished its work.
        clock->next_sleep();
    }

    // Polls about once a millisecond for at least 5 s of real time, so a missing event fails the
    // test and does not hang it.
    template <typename Predicate>
    static bool eventually(Predicate predicate) {
        for (int i = 0; i < 5000; i++) {
            if (predicate()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Waits until at least `count` calls are recorded and returns a copy, which may hold more.
    // With 0 it is a snapshot of this moment.
    std::vector<Call> calls_once(size_t count) {
        EXPECT_TRUE(eventually([&] {
            std::lock_guard lock(recorded->mutex);
            return recorded->calls.size() >= count;
        }));
        std::lock_guard lock(recorded->mutex);
        return recorded->calls;
    }

    std::vector<uint32_t> received(game::vaddr from) {
        // Messages from other threads wait outside the console queues until they are delivered;
        // without this the loop would find nothing.
        osemu::deliver_external_messages(rdram);
        std::vector<uint32_t> messages;
        while (osemu::message_receive(rdram, (int32_t)from, (int32_t)0x80300300, 0) == 0) {
            messages.push_back(read_u32(0x80300300));
        }
        return messages;
    }

    // Clears the 64 bytes of the record and sets two fields: the type at the start and, at 0x30,
    // the data pointer that the renderer records.
    void write_task(uint32_t type, uint32_t data) {
        for (int i = 0; i < 16; i++) {
            write_u32(task_record + 4 * i, 0);
        }
        write_u32(task_record, type);
        write_u32(task_record + 0x30, data);
    }

    std::unique_ptr<test::StepClock> clock;
    std::unique_ptr<Recorded> owned;
    bool started = false;
};

TEST_F(EventThreads, RetraceCountFollowsTheGameClock) {
    const struct {
        int64_t wake_ns;
        // A retrace is due each 1/60 s, 16,666,666.67 ns. Woken just before that the total stays
        // 1, just after it is 2: the total comes from the clock, not from the number of wakes.
        uint64_t total;
    } cases[] = {{16'666'666, 1}, {16'666'667, 2}};
    for (const auto& c : cases) {
        restart();
        recorded->stop_after = 2;
        start();
        // The first retrace falls at game time 0: no sleep.
        EXPECT_EQ(clock->next_sleep(), std::chrono::milliseconds(17));
        clock->wake_after(std::chrono::nanoseconds(c.wake_ns));
        stop();
        ASSERT_EQ(recorded->retrace_totals.size(), 2u);
        EXPECT_EQ(recorded->retrace_totals[0], 1u);
        EXPECT_EQ(recorded->retrace_totals[1], c.total) << c.wake_ns;
    }
}

TEST_F(EventThreads, SixtyRetracesPerGameSecondAtAnySpeed) {
    for (uint32_t speed : {1u, 4u}) {
        restart();
        osemu::set_time_speed(speed);
        start();
        for (;;) {
            const auto span = clock->next_sleep();
            // Stops before the wake that would pass 10 s of host time; the thread stays asleep
            // until end() stops it.
            if (clock->elapsed() + span.count() > 10'000'000'000) {
                break;
            }
            clock->wake_after(span);
        }
        // 10 s at 60 per game second make 600 retraces, or 2400 at speed 4. Sleeps of whole
        // milliseconds must not add up to a drift.
        EXPECT_NEAR(recorded->retraces.load(), 600 * (int)speed, 1) << speed;
    }
}

// A retrace number far ahead of the game clock (a state loaded in lockstep
// sets it back and forth) is waited for up to 2 s; from 2 s on the retrace
// comes at once, and the count starts again from the clock.
TEST_F(EventThreads, ARetraceTwoSecondsAheadIsNotWaitedFor) {
    const struct {
        uint64_t jump_to;
        std::chrono::nanoseconds sleep;
        int retraces;
    } cases[] = {{114, std::chrono::milliseconds(1900), 1}, {120, std::chrono::milliseconds(17), 2}};
    for (const auto& c : cases) {
        restart();
        recorded->retrace_jump_to = c.jump_to;
        start();
        EXPECT_EQ(clock->next_sleep(), c.sleep) << c.jump_to;
        EXPECT_EQ(recorded->retraces, c.retraces) << c.jump_to;
    }
}

TEST_F(EventThreads, PlaceholderFramesBeforeTheGameStarts) {
    // Both events are registered to show that they stay silent: nothing is pending after four
    // retraces.
    osemu::vi_set_event(rdram, (int32_t)queue, 1, 1);
    osemu::event_message_set(rdram, 6, (int32_t)ai_queue, 2);
    start();
    run_retraces(4);
    const std::vector<Call> calls = calls_once(8);
    // Each screen update shows the placeholder published one retrace before.
    const std::vector<Call> expected = {{'D', 0x80700000}, {'U', 0},          {'D', 0x80725800}, {'U', 0x00700280},
                                        {'D', 0x80700000}, {'U', 0x00725A80}, {'D', 0x80725800}, {'U', 0x00700280}};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(osemu::pending_external_messages(), 0);
    EXPECT_EQ(recorded->gfx_inits, 1);
    EXPECT_EQ(recorded->rsp_inits, 1);
}

TEST_F(EventThreads, ARunningGameGetsRetraceMessagesByCountAndAiEvents) {
    recomp::game_start_state().store(1);
    for (int i = 0; i < 20; i++) {
        write_u32(mode + 4 * i, 0x100 + i);
    }
    osemu::vi_set_mode(rdram, (int32_t)mode);
    osemu::vi_set_event(rdram, (int32_t)queue, 0x55, 2);
    osemu::event_message_set(rdram, 6, (int32_t)ai_queue, 0xA1);
    start();
    run_retraces(5);
    // With a count of 2 the message comes on the first, third and fifth retrace; the AI event
    // comes on all five.
    EXPECT_EQ(received(queue), (std::vector<uint32_t>{0x55, 0x55, 0x55}));
    EXPECT_EQ(received(ai_queue), std::vector<uint32_t>(5, 0xA1));
    // Once the game runs, no placeholder frames are drawn.
    for (const Call& call : calls_once(5)) {
        EXPECT_NE(call.kind, 'D');
    }
}

// The game registers its retrace event some retraces after the VI Thread
// started: the retraces before count down to nothing and must not stop the
// later registration from being served.
TEST_F(EventThreads, RetraceMessagesFollowAnEventRegisteredAfterTheStart) {
    recomp::game_start_state().store(1);
    start();
    run_retraces(3);
    osemu::vi_set_mode(rdram, (int32_t)mode);
    osemu::vi_set_event(rdram, (int32_t)queue, 0x66, 1);
    // The thread is already asleep here, so 4 cycles are 3 wakes and 3 retraces, which gives three
    // messages.
    run_retraces(4);
    EXPECT_EQ(received(queue), (std::vector<uint32_t>{0x66, 0x66, 0x66}));
}

TEST_F(EventThreads, GraphicsTasksReportSpBeforeAndDpAfterTheRenderer) {
    // No retrace event is registered, so only the task's own two messages can be pending below.
    osemu::event_message_set(rdram, 4, (int32_t)queue, 1);
    osemu::event_message_set(rdram, 9, (int32_t)queue, 2);
    start();
    for (bool skipped : {false, true}) {
        // A skipped task must look the same to the game: both messages come, though the renderer
        // gets no list.
        osemu::set_graphics_tasks_skipped(skipped);
        write_task(1, skipped ? 0x80400000 : 0x80500000);
        osemu::sp_task_start(rdram, (int32_t)task_record);
        // The renderer works on a copy taken at submission.
        write_u32(task_record + 0x30, 0xDEAD);
        EXPECT_FALSE(osemu::is_quiescent());
        ASSERT_TRUE(eventually([] { return osemu::pending_external_messages() == 2; }));
        if (!skipped) {
            // The SP event was out when the renderer was handed the list.
            EXPECT_EQ(recorded->pending_at_list.load(), 1);
        }
        EXPECT_EQ(received(queue), (std::vector<uint32_t>{1, 2}));
        // Polled, since the threads may come to rest a moment after the last message is out.
        EXPECT_TRUE(eventually([] { return osemu::is_quiescent(); }));
    }
    std::vector<Call> lists;
    for (const Call& call : calls_once(0)) {
        if (call.kind == 'L') {
            lists.push_back(call);
        }
    }
    // One list for two tasks, with the pointer from submission and not the 0xDEAD written over it.
    EXPECT_EQ(lists, (std::vector<Call>{{'L', 0x80500000}}));
}

// Submitted as the game does, through the console-library replacement.
TEST_F(EventThreads, OtherTasksRunOnTheSpTaskThread) {
    osemu::event_message_set(rdram, 4, (int32_t)queue, 7);
    start();
    write_task(2, 0);
    call(sp_task_start_recomp, task_record);
    // One message only: this kind of task reports SP and no DP.
    ASSERT_TRUE(eventually([] { return osemu::pending_external_messages() == 1; }));
    EXPECT_EQ(received(queue), std::vector<uint32_t>{7});
    EXPECT_TRUE(eventually([] { return osemu::is_quiescent(); }));
    std::lock_guard lock(recorded->mutex);
    EXPECT_EQ(recorded->tasks_run, (std::vector<std::pair<uint32_t, std::string>>{{2, "SP Task Thread"}}));
}

TEST_F(EventThreads, AFailedTaskEndsTheProgram) {
    recorded->task_result = false;
    start();
    write_task(2, 0);
    // The task fails on another thread, so the child process waits for the exit. If none came, the
    // statement would end after 10 s and the test would fail.
    EXPECT_EXIT(
        {
            osemu::sp_task_start(rdram, (int32_t)task_record);
            std::this_thread::sleep_for(std::chrono::seconds(10));
        },
        testing::ExitedWithCode(1), "Failed to execute task type: 2\nExiting with exit status '1'. Function task_thread_func");
}

// The renderer gets the configuration it applied last and the current one;
// a refused change leaves the applied one where it was.
TEST_F(EventThreads, ConfigurationChangesReachTheRendererInOrder) {
    start();
    const struct {
        bool accept;
        int32_t res_option;
        uint32_t seen;
    } steps[] = {{false, 1, 0x01}, {false, 2, 0x02}, {true, 1, 0x01}, {true, 2, 0x12}};
    size_t count = 0;
    for (const auto& step : steps) {
        // Set before the change is made, because the renderer's thread may ask at once.
        recorded->accept_config = step.accept;
        GraphicsConfig config;
        config.res_option = step.res_option;
        osemu::renderer::set_graphics_config(config);
        // The current configuration is the one asked for, even when the renderer refuses it.
        EXPECT_EQ(osemu::renderer::get_graphics_config().res_option, step.res_option);
        count++;
        std::vector<Call> configs;
        ASSERT_TRUE(eventually([&] {
            configs.clear();
            for (const Call& call : calls_once(0)) {
                // Launcher frames are recorded in the same list, so the configuration calls are
                // picked out.
                if (call.kind == 'C') {
                    configs.push_back(call);
                }
            }
            return configs.size() == count;
        }));
        EXPECT_EQ(configs.back(), (Call{'C', step.seen})) << count;
    }
}

// The launcher's first frame holds the renderer while retraces go on: no
// more than four frames wait for it, the others are dropped (the retraces
// still count), and frames are drawn again once it caught up.
TEST_F(EventThreads, ARendererSlowerThanTheRetracesDropsLauncherFramesRatherThanFallingBehind) {
    recorded->hold_dummies = true;
    start();
    // The first frame has to be in the renderer's hands before more retraces run, or it would
    // count among those waiting.
    ASSERT_TRUE(eventually([] { return recorded->dummies_begun == 1; }));
    run_retraces(20);
    recorded->hold_dummies = false;
    const std::vector<Call> calls = calls_once(10);
    // The held frame and the four waiting give five frames of two calls each; the other 15 of the
    // 20 are dropped.
    const std::vector<Call> expected = {{'D', 0x80700000}, {'U', 0},          {'D', 0x80725800}, {'U', 0x00700280},
                                        {'D', 0x80700000}, {'U', 0x00725A80}, {'D', 0x80725800}, {'U', 0x00700280},
                                        {'D', 0x80700000}, {'U', 0x00725A80}};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(recorded->retraces, 20);
    clock->wake_after(clock->next_sleep());
    const std::vector<Call> resumed = calls_once(12);
    // Dropped frames do not take a turn at the buffers. The fifth frame used 0x80700000, so this
    // one uses 0x80725800; a switch at each retrace would have put the twenty-first on 0x80700000
    // again.
    EXPECT_EQ(std::vector<Call>(resumed.begin() + 10, resumed.end()),
              (std::vector<Call>{{'D', 0x80725800}, {'U', 0x00700280}}));
}

// A change made while the renderer is behind the retraces' work reaches it
// next, ahead of the frames waiting.
TEST_F(EventThreads, AConfigurationChangeIsNotQueuedBehindTheRetracesWork) {
    // Starts from the default, so the change to 2 below shows as 0 * 16 + 2 = 0x02.
    osemu::renderer::set_graphics_config(GraphicsConfig{});
    recorded->hold_dummies = true;
    start();
    ASSERT_TRUE(eventually([] { return recorded->dummies_begun == 1; }));
    // One frame is held and four wait, so the change arrives while the queue of frames is full.
    run_retraces(6);
    GraphicsConfig config;
    config.res_option = 2;
    osemu::renderer::set_graphics_config(config);
    recorded->hold_dummies = false;
    const std::vector<Call> calls = calls_once(2);
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, 'D');
    // The change comes even before the screen update that belongs to the held frame.
    EXPECT_EQ(calls[1], (Call{'C', 0x02}));
}

TEST_F(EventThreads, TargetFramerateFollowsTheRefreshRateOption) {
    recorded->refresh_rate = 144;
    start();
    // The rate is learned from the renderer after the start, so the test waits for it before
    // relying on 144.
    ASSERT_TRUE(eventually([] { return osemu::get_display_refresh_rate() == 144; }));
    const struct {
        int32_t option, manual, expected;
    } cases[] = {{0, 90, 30}, {1, 90, 144}, {2, 90, 90}};
    for (const auto& c : cases) {
        GraphicsConfig config;
        config.rr_option = c.option;
        config.rr_manual_value = c.manual;
        osemu::renderer::set_graphics_config(config);
        EXPECT_EQ(osemu::get_target_framerate(30), c.expected) << c.option;
    }
}

TEST_F(EventThreads, TheRendererShutsDownOnlyAfterItIsReleased) {
    start();
    recomp::exit_flag().store(true);
    clock->run_free();
    // Real time, in which a shutdown that came too early would show.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (const Call& call : calls_once(0)) {
        EXPECT_NE(call.kind, 'S');
    }
    recomp::release_renderer();
    osemu::join_event_threads();
    // The threads are already joined, so end() must not stop them again.
    started = false;
    EXPECT_EQ(calls_once(0).back(), (Call{'S', 0}));
}

// The texts name Vulkan alone, whatever the stored choice of API, with what
// the renderer tried and the README's line; none names another platform's
// libraries.
TEST_F(EventThreads, RendererSetupFailuresAreShownAndStopTheStart) {
    const std::string advice = "Install a Vulkan driver (mesa-vulkan-drivers gives a software one), and see \"No "
                               "Vulkan device could be used\" under Troubleshooting in the README.";
    // With a detail the text gains a "Tried:" sentence; result 4 is listed with and without one.
    // Result 5 has no text, so the message box gets nothing.
    const struct {
        int32_t result;
        const char* tried;
        std::string message;
    } cases[] = {
        {1, "", "The libraries the renderer loads from the program's folder could not be loaded. Install the program "
                "again, with everything its folder holds."},
        {2, "", "The graphics API in the settings is not supported on this platform, which draws with Vulkan only. "
                "Please select a different graphics API."},
        {3, "the Vulkan loader (libvulkan.so.1), which could not be loaded",
         "Unable to initialize Vulkan.\nNo Vulkan device could be used. Tried: the Vulkan loader (libvulkan.so.1), "
         "which could not be loaded.\n" + advice},
        {4, "the Vulkan loader (libvulkan.so.1) and the devices it found: old: Vulkan 1.2, 1.3 is needed",
         "Unable to find compatible graphics device.\nNo Vulkan device could be used. Tried: the Vulkan loader "
         "(libvulkan.so.1) and the devices it found: old: Vulkan 1.2, 1.3 is needed.\n" + advice},
        {4, "", "Unable to find compatible graphics device.\nNo Vulkan device could be used.\n" + advice},
        {5, "", ""},
    };
    for (const auto& c : cases) {
        restart();
        recorded->setup_result = c.result;
        recorded->setup_detail = c.tried;
        // Takes whatever the failing start prints off the test's output; the text is not compared.
        testing::internal::CaptureStderr();
        EXPECT_THROW(start(), std::runtime_error);
        testing::internal::GetCapturedStderr();
        std::vector<std::string> expected;
        if (!c.message.empty()) expected.push_back("An error has been encountered on startup: " + c.message);
        EXPECT_EQ(recorded->messages, expected) << c.result;
        // A failed start leaves started false, so end() would not join. Threads already begun have
        // to be gone before the next case replaces the record.
        osemu::join_event_threads();
        EXPECT_EQ(recorded->retraces, 0);
    }
}

// Once its reason is in the box (which writes it on the terminal itself)
// the end adds nothing; a renderer that failed without a reason gets the
// end's own lines.
TEST_F(EventThreads, StartUpEndsTheProgramWhenTheRendererFails) {
    recorded->setup_result = 4;
    // The installed error callback takes the message and prints nothing, so the child's standard
    // error must be empty.
    EXPECT_EXIT(osemu::init_events(rdram, {}), testing::ExitedWithCode(1), "^$");
    recorded->setup_result = 5;
    EXPECT_EXIT(osemu::init_events(rdram, {}), testing::ExitedWithCode(1),
                "^Failed to initialize the renderer\nExiting with exit status '1'\\. Function init_events, at file "
                "osemu/src/events:[0-9]+\n$");
}

TEST(RendererContext, ApiNamesAndTheMandatoryFactory) {
    using osemu::renderer::GraphicsApi;
    osemu::set_callbacks({}, {}, {}, {}, {}, {}, {}, {});
    const char* names[] = {"Auto", "D3D12", "Vulkan", "Metal", "[Unknown graphics API]"};
    // Value 4 lies past the four known names and gets the fallback text.
    for (int32_t api = 0; api < 5; api++) {
        EXPECT_EQ(osemu::renderer::get_graphics_api_name((GraphicsApi)api), names[api]);
    }
    EXPECT_EXIT(osemu::renderer::create_render_context(nullptr, {}, false), testing::ExitedWithCode(1),
                "\\[Error\\] The mandatory render callback `create_render_context` was not registered\n"
                "Exiting with exit status '1'. Function create_render_context");

    // A registered name callback answers for all values, also for 9, which has no built-in name.
    osemu::RendererCallbacks named{nullptr, [](GraphicsApi api) { return "api " + std::to_string((int)api); }};
    osemu::set_callbacks({}, named, {}, {}, {}, {}, {}, {});
    EXPECT_EQ(osemu::renderer::get_graphics_api_name(GraphicsApi::Vulkan), "api 2");
    EXPECT_EQ(osemu::renderer::get_graphics_api_name((GraphicsApi)9), "api 9");
}

TEST(RendererContext, TheNullRendererCountsWhatItIsGiven) {
    auto context = osemu::renderer::create_null_render_context(nullptr, {}, false);
    // The counts are not tied to one context, so the test compares the difference and not the
    // totals.
    const auto before = osemu::renderer::null_renderer_counts();
    OSTask task{};
    context->send_display_list(&task);
    context->send_dummy_workload(0x80700000);
    context->update_screen();
    context->update_screen();
    const auto after = osemu::renderer::null_renderer_counts();
    EXPECT_TRUE(context->is_valid());
    EXPECT_EQ(after.display_lists - before.display_lists, 1u);
    EXPECT_EQ(after.dummy_workloads - before.dummy_workloads, 1u);
    EXPECT_EQ(after.screen_updates - before.screen_updates, 2u);
}

// The event threads read the runtime's run state through the callbacks the
// runtime installs; started without them they stop the program, not hang.
TEST(RuntimeCallbacks, EventThreadsStartedWithoutThemEndTheProgramWithAMessage) {
    // The callbacks are cleared in the child process only, so later tests keep theirs. The null
    // renderer is supplied so that a missing renderer cannot be the cause of the exit, and the 20
    // s sleep bounds the wait.
    EXPECT_EXIT(
        {
            osemu::set_runtime_callbacks({});
            osemu::set_callbacks({}, {osemu::renderer::create_null_render_context, nullptr}, {}, {}, {}, {}, {}, {});
            std::vector<uint8_t> memory(4096);
            osemu::start_event_threads(memory.data(), {});
            std::this_thread::sleep_for(std::chrono::seconds(20));
        },
        testing::ExitedWithCode(1), "The console OS was started before the runtime installed its callbacks");
}

} // namespace osemu_events_test
