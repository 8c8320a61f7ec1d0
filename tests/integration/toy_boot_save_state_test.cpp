#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "osemu/clock.h"
#include "osemu/thread_report.h"
#include "recomp/save_states.h"
#include "toy_boot_fixture.h"

namespace {

using ToyBootSaveState = test::ToyBootFixture;

constexpr game::vaddr timer_a = 0x80102000;
constexpr game::vaddr timer_b = 0x80102040;
constexpr game::vaddr timer_queue = 0x80102100;
constexpr game::vaddr timer_slots = 0x80102140;
constexpr game::vaddr scratch = 0x80102200;
constexpr uint32_t retraces_between = 10;

// What the report hook saw, kept for the test's thread to check once the hook
// has finished with it.
struct Trial {
    std::atomic<int> stage{0};
    std::string error;
    std::vector<uint8_t> state;
    recomp::ParsedSaveState parsed{};
    uint32_t retraces_at_save = 0;
    recomp_context main_at_save{};
    uint64_t count_before_load = 0;
    uint64_t count_after_load = 0;
    bool ram_restored = false;
    recomp_context main_after_load{};
    bool f_odd_rebuilt = false;
    std::vector<int32_t> timers_after_load;
};
Trial trial;

recomp_context* main_context(uint8_t* rdram) {
    for (const osemu::ThreadReportEntry& entry : osemu::get_thread_report(rdram)) {
        if (entry.id == toy::main_thread_id) return entry.recomp_context;
    }
    return nullptr;
}

uint64_t counts_of_seconds(int64_t seconds) {
    return osemu::duration_to_count(seconds * 1'000'000'000);
}

// Runs where the toy's threads report an idle wait, as the host's save-state
// feature does: once the toy has settled into its retrace loop it arms a
// timer and saves; then it changes what retraces leave alone (a word, the main
// thread's registers, the armed timers) and, some retraces later, loads.
// Refusals (the game is busy) are retried at the next report point.
void at_report_point(uint8_t* rdram) {
    switch (trial.stage.load()) {
    case 0:
        if (game::read_u32(rdram, toy::result::done) != 1) return;
        osemu::message_queue_create(rdram, (int32_t)timer_queue, (int32_t)timer_slots, 1);
        osemu::timer_set(rdram, (int32_t)timer_a, counts_of_seconds(60), 0, (int32_t)timer_queue, 1);
        trial.stage = 1;
        [[fallthrough]];
    case 1: {
        if (!recomp::write_save_state(rdram, trial.state, trial.error)) return;
        recomp::parse_save_state(trial.state, trial.parsed, trial.error);
        trial.retraces_at_save = game::read_u32(rdram, toy::result::retraces);
        recomp_context* main = main_context(rdram);
        trial.main_at_save = *main;
        game::write_u32(rdram, scratch, 0xDEADBEEF);
        main->r16 ^= 0x5555;
        main->f20.u64 ^= 0x4000000000000000;
        main->hi += 7;
        osemu::timer_stop(rdram, (int32_t)timer_a);
        osemu::timer_set(rdram, (int32_t)timer_b, counts_of_seconds(60), 0, (int32_t)timer_queue, 2);
        trial.stage = 2;
        return;
    }
    case 2: {
        if (game::read_u32(rdram, toy::result::retraces) < trial.retraces_at_save + retraces_between) return;
        trial.count_before_load = osemu::get_count();
        if (recomp::load_save_state(rdram, trial.state, trial.error) != recomp::save_state_loaded) return;
        trial.count_after_load = osemu::get_count();
        trial.ram_restored = std::memcmp(rdram, trial.parsed.ram, trial.parsed.ram_size) == 0;
        const recomp_context* main = main_context(rdram);
        trial.main_after_load = *main;
        trial.f_odd_rebuilt = main->f_odd == (main->fr_mode ? &main->f1.u32l : &main->f0.u32h);
        osemu::lock_timers();
        trial.timers_after_load = osemu::save_timer_state().timers;
        osemu::unlock_timers();
        osemu::set_thread_report_enabled(false);
        trial.stage = 3;
        return;
    }
    default:
        return;
    }
}

TEST_F(ToyBootSaveState, LoadAtTheIdlePointRestoresMemoryContextsClockAndTimers) {
    osemu::set_thread_report_callback(at_report_point);
    osemu::set_thread_report_enabled(true);
    boot();
    const bool finished = eventually([] { return trial.stage.load() == 3; });
    bool running_after_load = finished && eventually([&] {
        return console_word(toy::result::retraces) >= trial.retraces_at_save + 3;
    });
    osemu::set_thread_report_enabled(false);
    shut_down();

    ASSERT_TRUE(finished) << "stopped at stage " << trial.stage.load() << ": " << trial.error;
    EXPECT_TRUE(running_after_load) << "the toy's main thread goes on after the load";
    EXPECT_TRUE(trial.ram_restored);
    EXPECT_EQ(trial.parsed.timers, std::vector<uint32_t>{timer_a});
    EXPECT_EQ(trial.timers_after_load, std::vector<int32_t>{(int32_t)timer_a});

    const recomp_context& saved = trial.main_at_save;
    const recomp_context& loaded = trial.main_after_load;
    EXPECT_EQ(loaded.r16, saved.r16);
    EXPECT_EQ(loaded.r29, saved.r29);
    EXPECT_EQ(loaded.r31, saved.r31);
    EXPECT_EQ(loaded.f20.u64, saved.f20.u64);
    EXPECT_EQ(loaded.hi, saved.hi);
    EXPECT_EQ(loaded.lo, saved.lo);
    EXPECT_EQ(loaded.fr_mode, saved.fr_mode);
    EXPECT_TRUE(trial.f_odd_rebuilt);

    // The clock went back to the state's count: the load took a moment, while
    // the retraces before it took many.
    const uint64_t saved_count = (uint64_t)trial.parsed.count;
    EXPECT_GE(trial.count_before_load - saved_count, counts_of_seconds(1) * retraces_between / 60 / 2);
    EXPECT_GE(trial.count_after_load, saved_count);
    EXPECT_LT(trial.count_after_load - saved_count, (trial.count_before_load - saved_count) / 2);
}

} // namespace
