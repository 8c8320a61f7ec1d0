/*
 * Drives the F9 capture and the pause of an unfocused window with hand-made SDL events and direct
 * per-retrace calls, without a real window. Key and focus events go in through the event watch;
 * the capture tick then serves the presses and writes into the data folder, where the tests look
 * for numbered files. The pause blocks its caller, so its tests run it on a second thread and end
 * it from the first. Settings, environment switches, game clock and run state belong to the whole
 * process, which is why the fixture resets them before and after each test.
 */
#include <SDL2/SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>

#include "host/hooks/capture_key.h"
#include "host/hooks/switches.h"
#include "host/settings/game_clock.h"
#include "recomp/run_state.h"
#include "settings_fixture.h"
#include "support/console_fixture.h"

namespace {

using namespace std::chrono_literals;
using recomp::config::ConfigValue;

constexpr game::vaddr health_meter_timer = 0x800D2444;

// The game's settings on a temporary data folder, a started game and the
// capture unit as at process start.
class CaptureFixture : public test::ConsoleFixture {
protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        fresh();
    }
    // Also called in the middle of a test to start a new case. The order counts: the variables are
    // cleared before the switches are read again, and the data folder, renderer link and
    // experience file are in place before the settings are initialised.
    void fresh() {
        for (const char* name : {"FENNIK_TEST_F9", "FENNIK_INPUT_SCRIPT", "FENNIK_SNAP_AT"}) unsetenv(name);
        fennik::reread_environment_switches();
        fennik::reset_settings();
        recomp::set_app_folder_path(folder.path());
        fennik::set_renderer_link(&renderer);
        // Options an earlier case changed may have been saved here, and would otherwise come back
        // with the next initialisation.
        std::filesystem::remove(folder / "accessibility.json");
        test::write_text(folder / "fennik.json", R"({"experience": "Custom"})");
        fennik::init_settings();
        fennik::reset_capture_key();
        fennik::reset_game_clock();
        recomp::exit_flag().store(false);
        recomp::game_start_state().store(1);
    }
    void TearDown() override {
        for (const char* name : {"FENNIK_TEST_F9", "FENNIK_INPUT_SCRIPT", "FENNIK_SNAP_AT"}) unsetenv(name);
        fennik::reread_environment_switches();
        fennik::reset_capture_key();
        fennik::reset_settings();
        // The renderer is a member of the fixture, so the process-wide link must not outlive it.
        fennik::set_renderer_link(nullptr);
        recomp::game_start_state().store(0);
        recomp::exit_flag().store(false);
        ConsoleFixture::TearDown();
    }

    // The watch must return 1 for the keys and window events alike, since it observes them and
    // doesn't take them away from the rest of the program.
    static void hand(SDL_Event event, int expected = 1) {
        EXPECT_EQ(fennik::capture_key_watch(nullptr, &event), expected) << "the event goes on";
    }
    static SDL_Event f9(uint8_t repeat = 0) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.repeat = repeat;
        event.key.keysym.scancode = SDL_SCANCODE_F9;
        return event;
    }
    static SDL_Event window(uint8_t id) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = id;
        return event;
    }
    // Static, so that the captureless lambdas in the pause test's table can call it.
    static void accessibility(const char* option, bool on) {
        hostui::config::get_config("accessibility").set_option_value(option, ConfigValue{on});
    }
    bool captured(int number) const {
        return std::filesystem::exists(folder / ("memory_" + std::to_string(number) + ".rdram"));
    }

    test::TempFolder folder;
    test::RecordingRenderer renderer;
};

using CaptureKey = CaptureFixture;

TEST_F(CaptureKey, WithoutTheMarkerPressesAreConsumedAndNothingIsWritten) {
    hand(f9());
    fennik::capture_tick(rdram);
    // The first tick has already looked for the marker and found none, so one created now comes
    // too late for the second press. Only a reset of the capture unit makes it look again.
    test::write_text(folder / "capture_enabled", "");
    hand(f9());
    fennik::capture_tick(rdram);
    EXPECT_FALSE(captured(1)) << "the marker is looked up once, at the first capture";
    EXPECT_FALSE(std::filesystem::exists(folder / "camera_1.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder / "events_1.txt"));
}

TEST_F(CaptureKey, AFolderThatCannotBeAskedCountsAsNoMarker) {
    const auto loop = folder / "loop";
    // A link to itself can't be resolved, so asking for the marker under it fails with an error,
    // which is different from a plain "not there".
    std::filesystem::create_symlink(loop, loop);
    recomp::set_app_folder_path(loop);
    hand(f9());
    testing::internal::CaptureStdout();
    fennik::capture_tick(rdram);
    const std::string printed = testing::internal::GetCapturedStdout();
    recomp::set_app_folder_path(folder.path());
    EXPECT_NE(printed.find("[capture] couldn't look for " + (loop / "capture_enabled").string()), std::string::npos)
        << printed;
    EXPECT_FALSE(captured(1));
}

TEST_F(CaptureKey, PressesInOneRetraceAreServedOnePerRetraceWithMemoryAndTraces) {
    test::write_text(folder / "capture_enabled", "");
    hand(f9());
    hand(f9());
    hand(f9(1));  // a repeat is no press
    hand(f9());
    write_u32(0x80001000, 0x11111111);
    fennik::capture_tick(rdram);
    EXPECT_TRUE(captured(1));
    EXPECT_FALSE(captured(2));
    // Memory changes between the first and second capture and not after that, so the second file
    // must equal the memory at the end of the test and the first must differ from it.
    write_u32(0x80001000, 0x22222222);
    fennik::capture_tick(rdram);
    fennik::capture_tick(rdram);
    // Three presses are waiting, as the repeat doesn't count, so this fourth tick has nothing left
    // to serve.
    fennik::capture_tick(rdram);
    EXPECT_TRUE(captured(3));
    EXPECT_FALSE(captured(4));

    const std::string memory = test::read_text(folder / "memory_2.rdram");
    ASSERT_EQ(memory.size(), 8'388'608u);
    EXPECT_EQ(std::memcmp(memory.data(), rdram, memory.size()), 0) << "the memory as the runtime holds it";
    EXPECT_NE(test::read_text(folder / "memory_1.rdram"), memory) << "each capture is taken at its retrace";
    for (int n = 1; n <= 3; n++) {
        EXPECT_TRUE(std::filesystem::exists(folder / ("camera_" + std::to_string(n) + ".txt"))) << n;
        EXPECT_TRUE(std::filesystem::exists(folder / ("events_" + std::to_string(n) + ".txt"))) << n;
    }
}

TEST_F(CaptureKey, TheTimedTestCapturesOnceAtItsGameTime) {
    EXPECT_EQ(fennik::test_f9_seconds(), -1.0);
    struct Case {
        const char* value;
        int first_retrace;  // of the capture; 0 never
    };
    // Zero and negative times switch the timed capture off. Five seconds at 60 retraces each come
    // to retrace 300.
    for (const Case& c : {Case{"0", 0}, Case{"-2", 0}, Case{"5", 300}}) {
        SCOPED_TRACE(c.value);
        // The reset lets the timed capture fire again, has the marker looked up anew and starts
        // the numbers at 1. The old file must go too, or it would be taken for this case's
        // capture.
        fennik::reset_capture_key();
        fennik::reset_game_clock();
        std::filesystem::remove(folder / "memory_1.rdram");
        test::write_text(folder / "capture_enabled", "");
        setenv("FENNIK_TEST_F9", c.value, 1);
        fennik::reread_environment_switches();
        int first = 0;
        // Running to 600, twice the time of the one capture expected, leaves room for a wrong
        // second one to show.
        for (int retrace = 1; retrace <= 600; retrace++) {
            // The clock moves before the tick looks at it, so the tick of retrace 300 already sees
            // five seconds; the other way round it would be 301.
            fennik::advance_game_clock();
            fennik::capture_tick(rdram);
            if (first == 0 && captured(1)) first = retrace;
        }
        EXPECT_EQ(first, c.first_retrace);
        EXPECT_FALSE(captured(2));
    }
}

TEST_F(CaptureKey, AlwaysShowHudHoldsTheHealthMeterTimer) {
    write_u32(health_meter_timer, 17);
    fennik::capture_tick(rdram);
    EXPECT_EQ(read_u32(health_meter_timer), 17u);
    // The option is turned on with no reset in between, and the very next tick must follow it,
    // replacing 17 with 240.
    accessibility("always_show_hud", true);
    fennik::capture_tick(rdram);
    EXPECT_EQ(read_u32(health_meter_timer), 240u);
}

class UnfocusedPause : public CaptureFixture {
protected:
    // A future from an async launch waits for its thread when it is destroyed, so a pause that
    // never ended would hang the test and not merely fail it. Each test therefore brings the focus
    // back before it is done.
    static std::future<void> pause_in_background() { return std::async(std::launch::async, fennik::pause_while_unfocused); }
    static bool ends_within(std::future<void>& stop, std::chrono::milliseconds span) {
        return stop.wait_for(span) == std::future_status::ready;
    }
};

TEST_F(UnfocusedPause, FocusEventsKeepTheFlag) {
    EXPECT_TRUE(fennik::window_focused());
    hand(window(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_FALSE(fennik::window_focused());
    hand(window(SDL_WINDOWEVENT_MOVED));
    hand(window(SDL_WINDOWEVENT_HIDDEN));
    EXPECT_FALSE(fennik::window_focused()) << "other window events leave it";
    hand(window(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_TRUE(fennik::window_focused());
}

TEST_F(UnfocusedPause, TheRetraceWaitsInTheBackgroundUntilFocusReturns) {
    auto stop = pause_in_background();
    EXPECT_TRUE(ends_within(stop, 1s)) << "nothing waits while focused";

    hand(window(SDL_WINDOWEVENT_FOCUS_LOST));
    // The new future replaces one that has already finished, so the assignment doesn't block.
    stop = pause_in_background();
    EXPECT_FALSE(ends_within(stop, 150ms));
    const auto gained = std::chrono::steady_clock::now();
    hand(window(SDL_WINDOWEVENT_FOCUS_GAINED));
    ASSERT_TRUE(ends_within(stop, 2s));
    // The limit is ten times the 20 ms sleep, which leaves room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - gained, 200ms) << "about one 20 ms sleep";
}

// What ends a stop at once, or never lets one start.
TEST_F(UnfocusedPause, ScriptedRunsQuitsTheLauncherAndTheOptionEndIt) {
    struct Case {
        const char* what;
        void (*before)();  // set before the retrace
        void (*during)();  // while it waits; null when it must never wait
    };
    // The first three conditions hold before the retrace, so the pause must not start; the last
    // three arise while it is waiting and must end it.
    const Case cases[] = {
        {"an input script", [] { setenv("FENNIK_INPUT_SCRIPT", "", 1); }, nullptr},
        {"a timed snapshot", [] { setenv("FENNIK_SNAP_AT", "3", 1); }, nullptr},
        {"the option off", [] { accessibility("pause_unfocused", false); }, nullptr},
        {"a quit", [] {}, [] { recomp::exit_flag().store(true); }},
        {"back to the launcher", [] {}, [] { recomp::game_start_state().store(0); }},
        {"the option turned off", [] {}, [] { accessibility("pause_unfocused", false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        hand(window(SDL_WINDOWEVENT_FOCUS_LOST));
        c.before();
        // Two of the cases set a variable, and the switches have to be read again for it to count.
        fennik::reread_environment_switches();
        auto stop = pause_in_background();
        if (c.during != nullptr) {
            EXPECT_FALSE(ends_within(stop, 100ms));
            c.during();
        }
        EXPECT_TRUE(ends_within(stop, 1s));
        // The window is still unfocused, so it was the case's own condition that ended the pause
        // and not a return of focus.
        EXPECT_FALSE(fennik::window_focused());
        hand(window(SDL_WINDOWEVENT_FOCUS_GAINED));  // frees a stop that did not end
    }
}

} // namespace
