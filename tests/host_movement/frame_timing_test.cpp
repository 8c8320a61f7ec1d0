// The per-game-frame steps and the "[timing]" report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/frame.h"
#include "host/hooks/aim_hooks.h"
#include "host/hooks/frame_timing.h"
#include "host/hooks/game_ram.h"
#include "host/hooks/rooms.h"
#include "host/hooks/switches.h"
#include "host/settings/event_trace.h"
#include "host/settings/game_clock.h"
#include "host/settings/test_harness.h"
#include "hostinput/players.h"
#include "movement_fixture.h"

namespace {

std::vector<int> ran;
int64_t fake_now_us = 0;
int64_t fake_cpu_us = 0;

template <int N>
void step(uint8_t*, recomp_context*) {
    ran.push_back(N);
}

class FrameTiming : public ::testing::Test {
protected:
    void SetUp() override {
        ran.clear();
        static constexpr fennik::FrameStep recorded[] = {step<1>, step<2>, step<3>, step<4>, step<5>};
        fennik::set_frame_steps(recorded);
        fennik::set_frame_timing_clock([] { return fake_now_us; }, [] { return fake_cpu_us; });
        fennik::reset_frame_timing();
        fennik::reset_game_clock();
        fake_now_us = 5'000'000;
        fake_cpu_us = 0;
    }
    void TearDown() override {
        unsetenv("FENNIK_PROBE");
        unsetenv("FENNIK_PROBE_SECONDS");
        fennik::reread_environment_switches();
        fennik::set_frame_steps({});
        fennik::set_frame_timing_clock(nullptr);
        fennik::reset_frame_timing();
        fennik::reset_game_clock();
    }
    // One game frame at `us`, the game thread having used `cpu_us` of
    // processor time by then; returns what it printed.
    std::string frame_at(int64_t us, int64_t cpu_us = 0) {
        fake_now_us = us;
        fake_cpu_us = cpu_us;
        testing::internal::CaptureStdout();
        fennik::frame_timing_hook(nullptr, &ctx);
        return testing::internal::GetCapturedStdout();
    }
    recomp_context ctx{};
};

TEST_F(FrameTiming, StepsRunInOrderAndNothingPrintsWithoutTheProbe) {
    EXPECT_EQ(frame_at(5'000'000), "");
    EXPECT_EQ(frame_at(9'000'000), "");
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4, 5, 1, 2, 3, 4, 5}));
}

TEST_F(FrameTiming, TheProbeReportsOnTheFirstFrameTwoSecondsAfterTheFirst) {
    setenv("FENNIK_PROBE", "1", 1);
    fennik::reread_environment_switches();
    // Four controller reads, the newest at t0 on the steady clock.
    for (int i = 0; i < 4; i++) fennik::controller_read_stamp();
    const int64_t t0 = fennik::controller_read_time_us();
    // The thread's processor time starts at 40 ms: only what the window's
    // frames used counts.
    for (int64_t us : {0, 500'000, 1'000'000, 1'999'999}) EXPECT_EQ(frame_at(t0 + us, 40'000 + us / 100), "") << us;
    EXPECT_EQ(frame_at(t0 + 2'000'000, 52'500),
              "[timing] frames/s 2.5  controller reads/s 2.0  newest read's age at frame end 1100.0 ms  game thread CPU "
              "2.50 ms/frame\n");
    EXPECT_EQ(ran.size(), 25u) << "the steps still run";
    EXPECT_EQ(frame_at(t0 + 3'999'999, 60'000), "") << "a new window starts at the report";
    const std::string second = frame_at(t0 + 4'000'000, 62'500);
    EXPECT_NE(second.find("game thread CPU 5.00 ms/frame"), std::string::npos) << second;
}

// A benchmark measuring a short span of the game asks for shorter windows:
// the report comes that long after the window's first frame, and a room
// change reports a window of half that or longer. Out of range reads the
// nearest bound.
TEST_F(FrameTiming, TheProbesWindowFollowsItsSecondsSwitch) {
    setenv("FENNIK_PROBE", "1", 1);
    setenv("FENNIK_PROBE_SECONDS", "0.25", 1);
    fennik::reread_environment_switches();
    EXPECT_EQ(frame_at(1'000'000), "");
    EXPECT_EQ(frame_at(1'249'999), "");
    EXPECT_NE(frame_at(1'250'000).find("[timing] frames/s 12.0 "), std::string::npos);
    EXPECT_EQ(frame_at(1'300'000), "");
    testing::internal::CaptureStdout();
    fennik::close_frame_timing_window();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a window of less than half the report's closed";
    EXPECT_EQ(frame_at(2'000'000), "");
    EXPECT_EQ(frame_at(2'125'000), "");
    testing::internal::CaptureStdout();
    fennik::close_frame_timing_window();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[timing] frames/s 16.0 "), std::string::npos)
        << "a window of half the report's not closed with a report";

    setenv("FENNIK_PROBE_SECONDS", "0", 1);
    fennik::reread_environment_switches();
    EXPECT_EQ(frame_at(3'000'000), "");
    EXPECT_EQ(frame_at(3'099'999), "");
    EXPECT_NE(frame_at(3'100'000).find("[timing]"), std::string::npos) << "not held at the shortest window, 0.1 s";
}

// The transition set-up tells the host of every room it enters: after a
// room change, whose hook has said it, nothing more; a warp's entry, which
// comes without one, gets the room line and closes the window there.
TEST_F(FrameTiming, AnEntryWithoutARoomChangeNamesTheRoomAndClosesTheWindow) {
    setenv("FENNIK_PROBE", "1", 1);
    fennik::reread_environment_switches();
    std::vector<uint8_t> rdram(8u << 20);
    const auto captured = [&](auto step) {
        testing::internal::CaptureStdout();
        step();
        return testing::internal::GetCapturedStdout();
    };
    const auto enter = [&](int64_t us, uint32_t room) {
        fake_now_us = us;
        game::write_u32(rdram.data(), fennik::game_ram::current_room, room);
        return captured([&] { fennik::note_room_entered(rdram.data(), &ctx); });
    };
    const int64_t t0 = 10'000'000;
    ctx.r6 = 0x21;
    EXPECT_EQ(captured([&] { fennik::skip_intro_on_room_change(rdram.data(), &ctx); }), "[room] 00 -> 21\n");
    EXPECT_EQ(enter(t0, 0x21), "") << "the room change said it";
    EXPECT_EQ(frame_at(t0, 1'000), "");
    EXPECT_EQ(frame_at(t0 + 1'500'000, 40'000), "");
    const std::string warp = enter(t0 + 1'600'000, 0x01);
    EXPECT_EQ(warp.rfind("[timing] ", 0), 0u) << warp;
    EXPECT_NE(warp.find("ms/frame\n[room] 21 -> 01\n"), std::string::npos) << warp;
    EXPECT_EQ(enter(t0 + 1'700'000, 0x01), "");
    fennik::trace_room = 0;
}

// A room change closes the window: no report mixes two rooms' frames. A
// window of a second or more is reported then, a shorter one dropped.
TEST_F(FrameTiming, ARoomChangeClosesTheWindowReportingItFromOneSecond) {
    setenv("FENNIK_PROBE", "1", 1);
    fennik::reread_environment_switches();
    std::vector<uint8_t> rdram(8u << 20);
    const auto change_room_at = [&](int64_t us, uint32_t room) {
        fake_now_us = us;
        ctx.r6 = room;
        testing::internal::CaptureStdout();
        fennik::skip_intro_on_room_change(rdram.data(), &ctx);
        return testing::internal::GetCapturedStdout();
    };
    const int64_t t0 = 10'000'000;
    EXPECT_EQ(frame_at(t0, 1'000), "");
    EXPECT_EQ(frame_at(t0 + 500'000, 40'000), "");
    EXPECT_EQ(change_room_at(t0 + 999'999, 0x21), "[room] 00 -> 21\n") << "under a second: dropped";
    EXPECT_EQ(frame_at(t0 + 1'000'000, 50'000), "");
    EXPECT_EQ(frame_at(t0 + 2'000'000, 51'000), "");
    EXPECT_EQ(frame_at(t0 + 2'500'000, 59'000), "");
    // Three frames over 1.5 s, 9 ms of processor time between the first and the change.
    const std::string closed = change_room_at(t0 + 2'500'000, 0x1D);
    EXPECT_EQ(closed.rfind("[timing] frames/s 2.0 ", 0), 0u) << closed;
    EXPECT_NE(closed.find("game thread CPU 3.00 ms/frame\n[room] 00 -> 1D\n"), std::string::npos)
        << "the room's report, then the room line\n"
        << closed;
    // The next window starts at the next frame, not at the first one's time.
    EXPECT_EQ(frame_at(t0 + 3'000'000, 60'000), "");
    EXPECT_EQ(frame_at(t0 + 4'000'000, 61'000), "") << "two seconds from the first frame, but not from the change";
    EXPECT_NE(frame_at(t0 + 5'000'000, 62'000), "");
}

// The program's own steps, each of three made to print: the position track
// first, the shotgun's step in the middle, the frame-end pause line last.
class RealFrameSteps : public test::MovementFixture {
protected:
    void SetUp() override {
        MovementFixture::SetUp();
        for (const char* name : switches) setenv(name, "1", 1);
        fennik::reread_environment_switches();
        fennik::test_harness_setup();
        hostinput::set_single_player_mode(true);
    }
    void TearDown() override {
        for (const char* name : switches) unsetenv(name);
        fennik::reread_environment_switches();
        fennik::reset_test_harness();
        fennik::reset_aim_hooks();
        hostinput::set_single_player_mode(false);
        MovementFixture::TearDown();
    }
    static constexpr const char* switches[] = {"FENNIK_TEST_TRACK", "FENNIK_CAM_TRACE", "FENNIK_PROBE_PAUSE"};
    recomp_context ctx{};
};

TEST_F(RealFrameSteps, TheTrackTheShotgunStepAndTheFrameEndRunInThatOrder) {
    hostui::config::get_config("general").set_option_value("aim_move_while_shooting",
                                                          recomp::config::ConfigValue{uint32_t{1}});
    constexpr uint32_t weapon = 0x80260000, state = 0x80270000;
    write_u32(0x800CC5EC, weapon);
    write_u8(weapon + 0x78, 0x3B);
    write_u16(weapon + 0x19E, 40);
    write_u16(0x800CC356, 546); // a shot, moving, past its wait of 48
    write_f32(0x800CC314, 6.0f);
    write_u32(0x800CC5A0, state);
    write_u16(state + 6, 546);
    testing::internal::CaptureStdout();
    fennik::frame_timing_hook(rdram, &ctx);
    const std::string out = testing::internal::GetCapturedStdout();
    const size_t track = out.find("[track]"), shot = out.find("[shoot]"), frame_end = out.find("[pause] frame 0 end");
    ASSERT_NE(track, std::string::npos) << out;
    ASSERT_NE(shot, std::string::npos) << out;
    ASSERT_NE(frame_end, std::string::npos) << out;
    EXPECT_LT(track, shot) << out;
    EXPECT_LT(shot, frame_end) << out;
}

} // namespace
