// Lockstep: the retrace and the console timers wait for the console to be
// idle, game time jumps to their moments exactly, and RSP tasks end before
// sp_task_start returns. The test thread plays the console: it marks the
// idle loop's wait and takes the messages as a console thread would.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "osemu/callbacks.h"
#include "osemu/clock.h"
#include "osemu/events.h"
#include "osemu/lockstep.h"
#include "osemu/messages.h"
#include "osemu/renderer_context.h"
#include "osemu/threads.h"
#include "osemu/vi.h"
#include "recomp/run_state.h"
#include "support/console_fixture.h"

namespace osemu_lockstep_test {

constexpr game::vaddr queue = 0x80300000;
constexpr game::vaddr slots = 0x80300200;
constexpr game::vaddr timer = 0x80310000;
constexpr game::vaddr task_record = 0x80310100;
constexpr game::vaddr mode = 0x80320000;
constexpr game::vaddr received_word = 0x80300300;

constexpr uint32_t retrace_message = 0x55;
constexpr uint32_t timer_message = 0x77;
// Game time of retrace n (from 0), as the driver computes it.
constexpr int64_t retrace_at(int64_t n) { return n * 1'000'000'000 / 60; }

struct Seen {
    std::mutex mutex;
    std::vector<int64_t> retrace_times; // game time at each retrace's host work
    std::vector<int64_t> pending_at_retrace;
};
Seen* seen = nullptr;
// What the renderer was handed: the frames drawn without the game and the
// screen updates.
std::atomic<int> dummy_workloads{0}, screen_updates{0};

void on_retrace() {
    std::lock_guard lock(seen->mutex);
    seen->retrace_times.push_back(osemu::game_clock_now());
    seen->pending_at_retrace.push_back(osemu::pending_external_messages());
}

class QuietRenderer final : public osemu::renderer::RendererContext {
public:
    bool is_valid() override { return true; }
    bool update_config(const osemu::renderer::GraphicsConfig&, const osemu::renderer::GraphicsConfig&) override { return true; }
    void enable_present_early() override {}
    // A task that takes a while: the game must not go on meanwhile.
    void send_display_list(OSTask*) override { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }
    void send_dummy_workload(uint32_t) override { dummy_workloads++; }
    void update_screen() override { screen_updates++; }
    void shutdown() override {}
    uint32_t get_display_refresh_rate() const override { return 60; }
    float get_resolution_scale() const override { return 1.0f; }
};

std::unique_ptr<osemu::renderer::RendererContext> make_renderer(uint8_t*, recomp::WindowHandle, bool) {
    return std::make_unique<QuietRenderer>();
}

bool run_task(uint8_t*, OSTask*) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return true;
}

template <typename Predicate>
bool eventually(Predicate predicate) {
    for (int i = 0; i < 5000; i++) {
        if (predicate()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// The accounting alone: idle only while the idle loop waits and every posted
// message has been taken.
class LockstepAccounting : public test::ConsoleFixture {
protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        osemu::mark_game_thread();
        osemu::drain_external_messages();
        osemu::reset_lockstep_accounting();
        osemu::message_queue_create(rdram, (int32_t)queue, (int32_t)slots, 16);
    }
    void TearDown() override {
        osemu::drain_external_messages();
        osemu::reset_lockstep_accounting();
        ConsoleFixture::TearDown();
    }
};

TEST_F(LockstepAccounting, IdleOnlyWhileTheIdleLoopWaitsWithNothingOnItsWay) {
    EXPECT_FALSE(osemu::lockstep_console_idle()) << "no idle wait yet";
    osemu::lockstep_idle_begin();
    EXPECT_TRUE(osemu::lockstep_console_idle());
    // Posted: on its way until a console thread has taken it.
    osemu::post_external_message((int32_t)queue, 1, false, false);
    EXPECT_FALSE(osemu::lockstep_console_idle());
    osemu::deliver_external_messages(rdram);
    EXPECT_TRUE(osemu::lockstep_console_idle());
    // The idle loop's own wait ends its idle state as it takes a message.
    osemu::post_external_message((int32_t)queue, 2, false, false);
    osemu::wait_for_external_message_blocking(rdram);
    EXPECT_FALSE(osemu::lockstep_console_idle());
    osemu::lockstep_idle_begin();
    EXPECT_TRUE(osemu::lockstep_console_idle());
    // Messages thrown away (a new run of the event threads) count as taken.
    osemu::post_external_message((int32_t)queue, 3, false, false);
    EXPECT_FALSE(osemu::lockstep_console_idle());
    osemu::drain_external_messages();
    EXPECT_TRUE(osemu::lockstep_console_idle());
}

// The event threads and the Timer Thread in lockstep, the game started.
class LockstepEvents : public test::ConsoleFixture {
protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        owned = std::make_unique<Seen>();
        seen = owned.get();
        osemu::mark_game_thread();
        osemu::drain_external_messages();
        osemu::reset_vi_state();
        recomp::exit_flag().store(false);
        recomp::game_start_state().store(game_started ? 1 : 0);
        dummy_workloads = 0;
        screen_updates = 0;
        osemu::set_lockstep(true);
        osemu::EventsCallbacks events;
        events.vi_callback = on_retrace;
        osemu::set_callbacks({nullptr, run_task}, {make_renderer, nullptr}, {}, {}, {}, events, {}, {});
        osemu::message_queue_create(rdram, (int32_t)queue, (int32_t)slots, 16);
        for (int i = 0; i < 20; i++) write_u32(mode + 4 * i, 0x100 + i);
        osemu::vi_set_mode(rdram, (int32_t)mode);
        osemu::vi_set_event(rdram, (int32_t)queue, retrace_message, 1);
        osemu::start_timer_thread(rdram);
        osemu::start_event_threads(rdram, {});
    }

    void TearDown() override {
        recomp::exit_flag().store(true);
        recomp::release_renderer();
        osemu::join_event_threads();
        osemu::lock_timers();
        osemu::load_timer_state({});
        osemu::unlock_timers();
        osemu::stop_timer_thread();
        osemu::drain_external_messages();
        osemu::set_lockstep(false);
        recomp::game_start_state().store(0);
        recomp::exit_flag().store(false);
        seen = nullptr;
        owned.reset();
        ConsoleFixture::TearDown();
    }

    size_t retraces() {
        std::lock_guard lock(seen->mutex);
        return seen->retrace_times.size();
    }
    int64_t retrace_time(size_t i) {
        std::lock_guard lock(seen->mutex);
        return seen->retrace_times.at(i);
    }

    // Takes what has arrived, as a console thread would at its next message
    // operation: busy meanwhile (its receive delivers what comes in the
    // meantime too), then back to the idle loop's wait when it was there.
    std::vector<uint32_t> take() {
        const bool was_idle = idle;
        set_idle(false);
        osemu::deliver_external_messages(rdram);
        std::vector<uint32_t> messages;
        while (osemu::message_receive(rdram, (int32_t)queue, (int32_t)received_word, 0) == 0) {
            messages.push_back(read_u32(received_word));
        }
        set_idle(was_idle);
        return messages;
    }

    void set_idle(bool on) {
        idle = on;
        if (on) {
            osemu::lockstep_idle_begin();
        } else {
            osemu::lockstep_idle_end();
        }
    }

    // Waits a little and says whether nothing more happened meanwhile.
    bool stays(size_t retrace_count) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        return retraces() == retrace_count && osemu::pending_external_messages() == 0;
    }

    std::unique_ptr<Seen> owned;
    bool idle = false;
    bool game_started = true;
};

// In the launcher, before the game starts: the renderer gets a frame to draw
// the menus over at every retrace of the host's clock, while game time stands
// at 0 and no retrace counts (the game's first comes at game time 0).
class LockstepLauncher : public LockstepEvents {
protected:
    void SetUp() override {
        game_started = false;
        LockstepEvents::SetUp();
    }
};

TEST_F(LockstepLauncher, TheLauncherIsDrawnWhileGameTimeWaitsForTheStart) {
    set_idle(true);
    ASSERT_TRUE(eventually([] { return dummy_workloads.load() >= 6 && screen_updates.load() >= 6; }))
        << dummy_workloads.load() << " frames, " << screen_updates.load() << " screen updates";
    EXPECT_EQ(osemu::game_clock_now(), 0);
    EXPECT_EQ(retraces(), 0u);
    EXPECT_EQ(osemu::pending_external_messages(), 0);
    // Started: the first retrace falls at game time 0 and no frame is drawn
    // without the game any more.
    recomp::game_start_state().store(1);
    ASSERT_TRUE(eventually([&] { return retraces() >= 1; }));
    EXPECT_EQ(retrace_time(0), 0);
    const int frames = dummy_workloads.load();
    ASSERT_TRUE(eventually([&] { return osemu::pending_external_messages() == 1; }));
    EXPECT_EQ(take(), std::vector<uint32_t>{retrace_message});
    ASSERT_TRUE(eventually([&] { return retraces() >= 2; }));
    EXPECT_EQ(dummy_workloads.load(), frames);
}

// A start given up before the console ever ran (the mods refused, back to
// the launcher): the retrace driver, which waited for a console that never
// came, draws the launcher's frames again, and game time stays at 0.
TEST_F(LockstepLauncher, AStartGivenUpBeforeTheConsoleRanGivesTheLauncherItsFramesAgain) {
    recomp::game_start_state().store(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    recomp::game_start_state().store(0);
    const int frames = dummy_workloads.load();
    ASSERT_TRUE(eventually([&] { return dummy_workloads.load() >= frames + 6; }))
        << dummy_workloads.load() - frames << " frames after the start was given up";
    EXPECT_EQ(osemu::game_clock_now(), 0);
    EXPECT_EQ(retraces(), 0u);
}

TEST_F(LockstepEvents, EachRetraceWaitsForTheConsoleAndFallsAtItsOwnGameTime) {
    // The console has not waited yet: no retrace, however long it takes.
    EXPECT_TRUE(stays(0));
    set_idle(true);
    for (size_t n = 0; n < 4; n++) {
        ASSERT_TRUE(eventually([&] { return osemu::pending_external_messages() == 1; })) << n;
        // The retrace's host work ran with the console at rest, before the
        // retrace message was on its way.
        ASSERT_EQ(retraces(), n + 1);
        EXPECT_EQ(retrace_time(n), retrace_at(static_cast<int64_t>(n)));
        {
            std::lock_guard lock(seen->mutex);
            EXPECT_EQ(seen->pending_at_retrace.at(n), 0);
        }
        // Until the console takes the message, the next retrace waits.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(retraces(), n + 1);
        EXPECT_EQ(take(), std::vector<uint32_t>{retrace_message});
    }
    ASSERT_TRUE(eventually([&] { return retraces() == 5; }));
    EXPECT_EQ(retrace_time(4), retrace_at(4));
}

TEST_F(LockstepEvents, ATimerDueBeforeTheRetraceFiresFirstAndOnlyWhileTheConsoleWaits) {
    set_idle(true);
    ASSERT_TRUE(eventually([&] { return osemu::pending_external_messages() == 1; }));
    ASSERT_EQ(take(), std::vector<uint32_t>{retrace_message});
    // Busy again before the next retrace comes: the console sets a timer of
    // 25 counts, a deadline that has passed already once rounded to the
    // clock's microseconds. The Timer Thread must leave it to the driver.
    ASSERT_TRUE(eventually([&] { return retraces() == 2; }));
    set_idle(false);
    ASSERT_EQ(take(), std::vector<uint32_t>{retrace_message});
    const uint64_t set_at = osemu::get_count();
    osemu::timer_set(rdram, (int32_t)timer, 25, 0, (int32_t)queue, timer_message);
    EXPECT_TRUE(stays(2)) << "a timer fired while the console was busy";
    // Idle: the timer, due long before the next retrace, comes first, at its
    // deadline's time; the retrace waits until the console has taken it.
    set_idle(true);
    ASSERT_TRUE(eventually([&] { return osemu::pending_external_messages() == 1; }));
    EXPECT_EQ(retraces(), 2u);
    EXPECT_GE(osemu::get_count(), set_at);
    EXPECT_LT(osemu::game_clock_now(), retrace_at(2));
    EXPECT_EQ(take(), std::vector<uint32_t>{timer_message});
    ASSERT_TRUE(eventually([&] { return osemu::pending_external_messages() == 1; }));
    // Busy again after taking it, so the next retrace waits.
    set_idle(false);
    EXPECT_EQ(take(), std::vector<uint32_t>{retrace_message});
    EXPECT_EQ(retrace_time(2), retrace_at(2));

    // A timer a millisecond after the retrace: time stops there first.
    osemu::timer_set(rdram, (int32_t)timer, osemu::counts_per_second / 1000, 0, (int32_t)queue, timer_message);
    set_idle(true);
    ASSERT_TRUE(eventually([&] { return osemu::pending_external_messages() == 1; }));
    // Read while the message waits: once it is taken the console idles
    // again and time may go on to the next retrace at once.
    const int64_t at_timer = osemu::game_clock_now();
    EXPECT_EQ(take(), std::vector<uint32_t>{timer_message});
    EXPECT_NEAR(static_cast<double>(at_timer), static_cast<double>(retrace_at(2)) + 1e6, 2e3);
    ASSERT_TRUE(eventually([&] { return osemu::pending_external_messages() == 1; }));
    EXPECT_EQ(take(), std::vector<uint32_t>{retrace_message});
}

// Graphics tasks on the Gfx Thread and others on the SP Task Thread: both
// have ended, their completion messages posted, when the call returns.
TEST_F(LockstepEvents, ATaskEndsBeforeItsSubmissionReturns) {
    osemu::event_message_set(rdram, 4, (int32_t)queue, 1);
    osemu::event_message_set(rdram, 9, (int32_t)queue, 2);
    for (const uint32_t type : {1u, 2u}) {
        SCOPED_TRACE(type);
        for (int i = 0; i < 16; i++) write_u32(task_record + 4 * i, 0);
        write_u32(task_record, type);
        osemu::sp_task_start(rdram, (int32_t)task_record);
        EXPECT_EQ(osemu::pending_external_messages(), type == 1 ? 2 : 1);
        EXPECT_EQ(take(), type == 1 ? (std::vector<uint32_t>{1, 2}) : (std::vector<uint32_t>{1}));
    }
}

} // namespace osemu_lockstep_test
