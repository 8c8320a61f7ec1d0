/*
 * Drives the harness clock, the controller-read counter and the diagnostic probes, and compares
 * what they print. Probe tests first place values in emulated memory and registers, then capture
 * standard output around one call. The two kinds of switch differ: the continue and goto probes
 * look at their variable on each call, while the pause probe keeps what it read until
 * reread_environment_switches runs. The pause probe also carries state between calls, a frame
 * number and a count of scenes drawn, so the order of stages in a test matters.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "game/host_hooks.h"
#include "harness_fixture.h"
#include "host/host_state.h"

namespace {

class GameClock : public test::HarnessFixture {
protected:
    // Setting the variable alone is not enough, because the pause switch is cached; the reread
    // makes it take effect.
    static void pause_probe_on() {
        setenv("FENNIK_PROBE_PAUSE", "1", 1);
        fennik::reread_environment_switches();
    }
    std::string stage(int number) {
        ::testing::internal::CaptureStdout();
        fennik::pause_probe(rdram, &ctx, number);
        return ::testing::internal::GetCapturedStdout();
    }
};

TEST_F(GameClock, CountsTheHarnessRetracesApartFromTheHookCounterAndIdlesWithoutVariables) {
    set_up({});
    EXPECT_EQ(fennik::vi_seconds(), 0.0);
    const uint32_t hook_count = fennik::host_vi_count.load();
    // With no variable set a tick only counts, with or without memory.
    EXPECT_EQ(ticks(45, nullptr), "");
    EXPECT_EQ(ticks(45), "");
    // Both runs of 45 count, with and without memory: 90 ticks at 60 a second are 1.5 s. The next
    // advance returns the new total, 91.
    EXPECT_DOUBLE_EQ(fennik::vi_seconds(), 1.5);
    EXPECT_EQ(fennik::host_vi_count.load(), hook_count);
    EXPECT_EQ(fennik::advance_game_clock(), 91u);
}

TEST_F(GameClock, ControllerReadsAreStampedAndCountedUntilTaken) {
    EXPECT_EQ(fennik::controller_read_time_us(), 0);
    std::vector<std::thread> callbacks;
    // Four threads of 250 stamps must give exactly 1000, so an increment lost between threads
    // would fail the count.
    for (int t = 0; t < 4; t++) {
        callbacks.emplace_back([] {
            for (int i = 0; i < 250; i++) fennik::controller_read_stamp();
        });
    }
    for (std::thread& thread : callbacks) thread.join();
    const int64_t newest = fennik::controller_read_time_us();
    EXPECT_GT(newest, 0);
    EXPECT_EQ(fennik::take_controller_read_count(), 1000u);
    // Taking the count also clears it, so a second take with no read in between gives 0.
    EXPECT_EQ(fennik::take_controller_read_count(), 0u);
    fennik::controller_read_stamp();
    EXPECT_GE(fennik::controller_read_time_us(), newest);
    EXPECT_EQ(fennik::take_controller_read_count(), 1u);
}

TEST_F(GameClock, ContinueAndGotoProbesPrintWhileTheProbeVariableIsSetAtEachCall) {
    fennik::install_diagnostic_hooks();
    ctx.r2 = game::reg_of(0x25);
    ctx.r29 = game::reg_of(0x807FFE00);
    // This is the stack slot at r29 + 0x28, where the continue probe finds the a0 it prints; the
    // room comes from r2.
    write_u32(0x807FFE28, 0x1D);
    ctx.r4 = game::reg_of(0x3);
    ctx.r5 = game::reg_of(0x1D);
    ctx.r6 = game::reg_of(0xFFFFFFFF);
    ctx.r7 = game::reg_of(0x80);
    const auto probes = [&] {
        ::testing::internal::CaptureStdout();
        game::hooks::continue_probe(rdram, &ctx);
        game::hooks::goto_probe(rdram, &ctx);
        return ::testing::internal::GetCapturedStdout();
    };
    EXPECT_EQ(probes(), "");
    // An empty value still counts as set; what matters is whether the variable exists.
    setenv("FENNIK_PROBE", "", 1);
    EXPECT_EQ(probes(), "[continue] room=00000025 (asked with a0=0000001D)\n"
                        "[goto] a0=00000003 a1=0000001D a2=FFFFFFFF a3=00000080\n");
    unsetenv("FENNIK_PROBE");
    EXPECT_EQ(probes(), "");
    // The hooks are globals and would stay installed for later tests, so they are cleared here.
    game::hooks::continue_probe.install(nullptr);
    game::hooks::goto_probe.install(nullptr);
    game::hooks::camera_flags_test.install(nullptr);
}

TEST_F(GameClock, APauseFrameEndIsQuietOnlyWhenNothingIsPausedAndASceneWasDrawn) {
    pause_probe_on();
    struct Case {
        uint8_t counter, flag;
        int scenes;
        bool printed;
    };
    // A frame end is quiet only with counter 0, flag 0 and at least one scene. The third case has
    // nothing paused but no scene either, so it prints.
    const Case cases[] = {
        {0, 0, 1, false}, {0, 0, 2, false}, {0, 0, 0, true}, {1, 0, 1, true}, {0, 1, 1, true}, {3, 1, 0, true},
    };
    write_u32(0x800BE9F0, 0x1D);
    uint32_t frame = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "counter " << int(c.counter) << " flag " << int(c.flag) << " scenes "
                                        << c.scenes);
        write_u8(0x80082F90, c.counter);
        write_u8(0x800BEAC0, c.flag);
        // A drawn scene prints only while something is paused, but counts always.
        for (int i = 0; i < c.scenes; i++) {
            EXPECT_EQ(stage(4).empty(), c.counter == 0 && c.flag == 0);
        }
        const std::string line = "[pause] frame " + std::to_string(frame) + " end: scenes " +
                                 std::to_string(c.scenes) + " counter " + std::to_string(c.counter) + " flag " +
                                 std::to_string(c.flag) + " idx 0 buf 00000000 room 1D\n";
        // Stage 0 closes the frame: the scene count starts again and the frame number moves on
        // even when nothing was printed, so the third case reports frame 2.
        EXPECT_EQ(stage(0), c.printed ? line : "");
        frame++;
    }
}

TEST_F(GameClock, EachPauseStagePrintsItsStateAndNothingWithoutTheVariable) {
    pause_probe_on();
    write_u8(0x80082F90, 2);
    write_u8(0x800BEAC0, 1);
    write_u8(0x800BE9C0, 1);
    write_u32(0x800BE9C4, 0x80300000);
    write_u8(0x800BE575, 7);
    write_u32(0x800BAAEC, 0x80380000);
    write_u32(0x800BAAF0, 0x803A0000);
    ctx.r4 = game::reg_of(0x80123450);
    ctx.r5 = game::reg_of(0x80300000);
    // No stage 0 has run, so all these lines say frame 0. This call also counts the one scene that
    // the Start line reports further down.
    EXPECT_EQ(stage(4), "[pause] frame 0 scene drawn: counter 2 flag 1 idx 1 fbs 80380000 803A0000\n");
    EXPECT_EQ(stage(1), "[pause] frame 0 background: counter 2 flag 1 byte575 7 idx 1 buf 80300000\n");
    EXPECT_EQ(stage(2), "[pause] frame 0 copy drawn from 80300000 (dl 80123450)\n");
    EXPECT_EQ(stage(3), "[pause] frame 0 blur 80123450\n");
    ::testing::internal::CaptureStdout();
    fennik::start_press_probe();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[pause] frame 0 Start newly pressed (scenes so far 1)\n");

    // Read once and kept: unsetting it later changes nothing, a fresh read does.
    unsetenv("FENNIK_PROBE_PAUSE");
    EXPECT_NE(stage(0), "");
    fennik::reread_environment_switches();
    for (int number : {0, 1, 5}) EXPECT_EQ(stage(number), "");
}

} // namespace
