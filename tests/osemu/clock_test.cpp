/*
 * Checks the count, time base, sleeps and timers of the console OS against a host clock that the
 * tests move by hand. One fixture needs only that clock; the other also runs the Timer Thread and
 * a console queue. A timer test arms timers, moves time through the advance() helper and compares
 * the messages that came out, so each expectation is tied to an exact span. Clock, timers and
 * thread are state outside the fixtures, so each fixture undoes what it set up. Timer state is
 * saved and loaded between lock_timers and unlock_timers.
 */
#include <gtest/gtest.h>

#include <thread>

#include "osemu/clock.h"
#include "osemu/messages.h"
#include "osemu/threads.h"
#include "support/console_fixture.h"
#include "support/manual_clock.h"

namespace clock_test {

using namespace std::chrono_literals;

class GameClock : public ::testing::Test {
protected:
    void SetUp() override { osemu::set_host_clock(&clock); }
    // The clock is a member of the fixture, so the pointer handed over in SetUp has to be
    // withdrawn before the fixture is destroyed.
    void TearDown() override { osemu::set_host_clock(nullptr); }
    test::ManualClock clock;
};

TEST_F(GameClock, CountFollowsGameTime) {
    struct Case {
        std::chrono::nanoseconds elapsed;
        uint64_t count;
    };
    std::chrono::nanoseconds at{0};
    // Elapsed time is cut to whole microseconds before it is converted: 999 ns would be 46.8
    // counts but gives 0, while 1 us is 46.875 counts and gives 46.
    for (const Case& c : {Case{0ns, 0}, Case{999ns, 0}, Case{1us, 46}, Case{1ms, 46'875}, Case{1s, 46'875'000},
                          Case{10s, 468'750'000}}) {
        // The cases hold times since the start, so the clock moves by the difference to the case
        // before.
        clock.advance(c.elapsed - at);
        at = c.elapsed;
        EXPECT_EQ(osemu::get_count(), c.count) << c.elapsed.count() << " ns";
        EXPECT_EQ(osemu::clock_get_count(), c.count);
    }
    // The way back yields microseconds: 46,875,000 counts are one second.
    EXPECT_EQ(osemu::count_to_duration(46'875'000), 1'000'000u);
}

TEST_F(GameClock, SpeedScalesGameTimeFromTheMomentItChanges) {
    clock.advance(1s);
    osemu::set_time_speed(4);
    EXPECT_EQ(osemu::get_time_speed(), 4u);
    clock.advance(1s);
    // One second at speed 1 plus one at speed 4 makes 5 game seconds; the second already passed is
    // not scaled again.
    EXPECT_EQ(osemu::get_count(), 5 * osemu::counts_per_second);
    // This time ignores the speed: two host seconds, in nanoseconds.
    EXPECT_EQ(osemu::time_since_start(), 2'000'000'000);
    // Deadlines are found at the new rate.
    const auto in_host_time = osemu::count_to_time_point(9 * osemu::counts_per_second) - clock.now();
    // The count stands at 5 game seconds, so 4 are left to the ninth, and at speed 4 they take 1
    // host second.
    EXPECT_EQ(in_host_time, 1s);

    // A speed of 0 is taken as 1, so game time goes on: 5 + 1 = 6 seconds.
    osemu::set_time_speed(0);
    EXPECT_EQ(osemu::get_time_speed(), 1u);
    clock.advance(1s);
    EXPECT_EQ(osemu::get_count(), 6 * osemu::counts_per_second);
}

TEST_F(GameClock, TimeBaseCountsFromWhereItWasSet) {
    clock.advance(3s);
    osemu::clock_set_time(1000);
    EXPECT_EQ(osemu::clock_get_time(), 1000u);
    clock.advance(1ms);
    EXPECT_EQ(osemu::clock_get_time(), 1000u + 46'875);
    // Setting the count has no effect on what get_count returns; it still holds the full 3 s and 1
    // ms.
    osemu::clock_set_count(0);
    EXPECT_EQ(osemu::get_count(), 3 * osemu::counts_per_second + 46'875);
}

TEST_F(GameClock, LoadedStateContinuesFromTheSavedCount) {
    clock.advance(2s);
    osemu::clock_set_time(5);
    osemu::lock_timers();
    const osemu::TimerSaveState saved = osemu::save_timer_state();
    osemu::unlock_timers();
    clock.advance(7s);
    // Moves the time base off 5, so that the 5 expected below can come only from the loaded state.
    osemu::clock_set_time(0);

    osemu::lock_timers();
    osemu::load_timer_state(saved);
    osemu::unlock_timers();
    // The 7 s between save and load are not counted, although the host clock keeps them.
    EXPECT_EQ(osemu::get_count(), 2 * osemu::counts_per_second);
    EXPECT_EQ(osemu::clock_get_time(), 5u);
    clock.advance(1ms);
    EXPECT_EQ(osemu::get_count(), 2 * osemu::counts_per_second + 46'875);
}

TEST_F(GameClock, SleepUntilRoundsUpToWholeMilliseconds) {
    std::thread sleeper([&] {
        osemu::sleep_until(clock.now() - 1ms); // past: at once
        osemu::sleep_until(clock.now() + 1200us);
    });
    // The deadline in the past asks for no sleep, so the one recorded sleep is the second: 1.2 ms
    // becomes 2 ms, which never wakes the caller early.
    EXPECT_EQ(clock.wait_for_sleeps(1), (std::vector<std::chrono::nanoseconds>{2ms}));
    // Time may move only once the sleep is recorded. Moved earlier, the sleeper could take its
    // deadline from the later time, and join would wait forever.
    clock.advance(2ms);
    sleeper.join();
}

// Timers with the Timer Thread running on the manual clock. Messages arrive
// in a console queue through the test thread, which counts as a game thread.
class Timers : public test::ConsoleFixture {
protected:
    static constexpr int32_t queue = (int32_t)0x80300000;
    // Sixteen slots of four bytes end at 0x80300140, below 0x80300200, where advance() receives.
    static constexpr int32_t slots = (int32_t)0x80300100;
    static constexpr int32_t timer_a = (int32_t)0x80310000;
    static constexpr int32_t timer_b = (int32_t)0x80310040;

    void SetUp() override {
        ConsoleFixture::SetUp();
        // The clock is in place before the Timer Thread starts, so the thread runs on manual time
        // from its first pass.
        osemu::set_host_clock(&clock);
        osemu::mark_game_thread();
        osemu::set_external_message_retry_mask({true, true, true, false, false, false, true});
        osemu::message_queue_create(rdram, queue, slots, 16);
        osemu::start_timer_thread(rdram);
    }
    void TearDown() override {
        // Loading an empty state drops timers a test left armed. The clock is withdrawn only after
        // the thread that reads it has stopped.
        osemu::lock_timers();
        osemu::load_timer_state({});
        osemu::unlock_timers();
        osemu::stop_timer_thread();
        osemu::drain_external_messages();
        osemu::set_host_clock(nullptr);
        ConsoleFixture::TearDown();
    }

    // Moves time on and collects what the Timer Thread sent meanwhile.
    std::vector<uint32_t> advance(std::chrono::nanoseconds span) {
        clock.advance(span);
        // The thread must have finished its pass before messages are delivered, or one it is about
        // to send would be missed.
        osemu::wait_for_timer_thread_idle();
        osemu::deliver_external_messages(rdram);
        std::vector<uint32_t> messages;
        // The last argument 0 asks for no waiting: an empty queue gives a nonzero result, which
        // ends the loop.
        while (osemu::message_receive(rdram, queue, (int32_t)0x80300200, 0) == 0) {
            messages.push_back(read_u32(0x80300200));
        }
        return messages;
    }

    test::ManualClock clock;
};

using Messages = std::vector<uint32_t>;

TEST_F(Timers, PeriodicTimerFiresAtItsInterval) {
    // With a countdown of 0 the first deadline is one interval away. 46,875 counts are 1 ms, and
    // 999 us are only 46,828.
    osemu::timer_set(rdram, timer_a, 0, 46'875, queue, 1);
    EXPECT_EQ(advance(999us), Messages{});
    EXPECT_EQ(advance(1us), Messages{1});
    EXPECT_EQ(advance(999us), Messages{});
    EXPECT_EQ(advance(1us), Messages{1});
    // A late pass fires once and counts the next period from then.
    EXPECT_EQ(advance(2ms), Messages{1});
    EXPECT_EQ(advance(999us), Messages{});
    EXPECT_EQ(advance(1us), Messages{1});
}

// The countdown sets the first deadline, the interval every later one.
TEST_F(Timers, CountdownFirstThenTheInterval) {
    osemu::timer_set(rdram, timer_a, 2 * 46'875, 46'875, queue, 3);
    EXPECT_EQ(advance(1ms), Messages{});
    EXPECT_EQ(advance(1ms), Messages{3});
    EXPECT_EQ(advance(999us), Messages{});
    EXPECT_EQ(advance(1us), Messages{3});
    EXPECT_EQ(advance(1ms), Messages{3});
}

TEST_F(Timers, OneShotWithoutCountdownFiresAtOnceAndIsRemoved) {
    // With neither countdown nor interval the deadline is the current count, so a pass fires it
    // without time moving.
    osemu::timer_set(rdram, timer_a, 0, 0, queue, 5);
    EXPECT_EQ(advance(0ns), Messages{5});
    EXPECT_EQ(advance(1s), Messages{});
    osemu::lock_timers();
    EXPECT_TRUE(osemu::save_timer_state().timers.empty());
    osemu::unlock_timers();
}

TEST_F(Timers, EqualDeadlinesFireInAddressOrder) {
    // Armed at the same count, the higher address first.
    osemu::timer_set(rdram, timer_b, 46'875, 0, queue, 2);
    osemu::timer_set(rdram, timer_a, 46'875, 0, queue, 1);
    // Arming order would give 2, 1; the tie goes to the lower address, timer_a.
    EXPECT_EQ(advance(1ms), (Messages{1, 2}));
}

TEST_F(Timers, RearmingReplacesTheDeadline) {
    osemu::timer_set(rdram, timer_a, 46'875, 0, queue, 1);
    // The second call replaces deadline and message together: nothing comes at 1 ms, and message 2
    // comes at 3 ms.
    osemu::timer_set(rdram, timer_a, 3 * 46'875, 0, queue, 2);
    EXPECT_EQ(advance(1ms), Messages{});
    EXPECT_EQ(advance(2ms), Messages{2});
    osemu::lock_timers();
    EXPECT_TRUE(osemu::save_timer_state().timers.empty());
    osemu::unlock_timers();
}

TEST_F(Timers, StoppedTimerNeverFires) {
    osemu::timer_set(rdram, timer_a, 46'875, 46'875, queue, 1);
    osemu::timer_set(rdram, timer_b, 2 * 46'875, 0, queue, 2);
    EXPECT_EQ(osemu::timer_stop(rdram, timer_a), 0);
    // Stopping a timer that is no longer armed gives 0 as well.
    EXPECT_EQ(osemu::timer_stop(rdram, timer_a), 0);
    EXPECT_EQ(advance(5ms), Messages{2});
}

// After a load the count goes on from the saved one, and the saved timers
// fire at their counts as in the run that saved them.
TEST_F(Timers, ALoadedStateFiresItsTimersAtTheirSavedCounts) {
    osemu::timer_set(rdram, timer_a, 3 * 46'875, 0, queue, 4);
    EXPECT_EQ(advance(1ms), Messages{});
    osemu::lock_timers();
    const osemu::TimerSaveState saved = osemu::save_timer_state();
    osemu::unlock_timers();
    EXPECT_EQ(advance(5ms), Messages{4});

    osemu::lock_timers();
    osemu::load_timer_state(saved);
    osemu::unlock_timers();
    // The saved count is 46,875 and the deadline 140,625. 1999 us add 93,703 counts, which makes
    // 140,578, still short; the last microsecond reaches the deadline.
    EXPECT_EQ(advance(1999us), Messages{});
    EXPECT_EQ(osemu::get_count(), 46'875u + 93'703u);
    EXPECT_EQ(advance(1us), Messages{4});
}

TEST_F(Timers, FasterClockFiresSooner) {
    osemu::set_time_speed(4);
    // One game second at speed 4 is 250 ms of host time, for the first deadline and for the period
    // after it.
    osemu::timer_set(rdram, timer_a, 0, osemu::counts_per_second, queue, 1);
    EXPECT_EQ(advance(249ms), Messages{});
    EXPECT_EQ(advance(1ms), Messages{1});
    EXPECT_EQ(advance(250ms), Messages{1});
}

} // namespace clock_test
