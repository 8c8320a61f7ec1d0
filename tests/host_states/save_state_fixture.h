/*
 * Lets a test drive the save-state unit by hand, with no game running. The unit is given callbacks
 * that read one shared fake_runtime, so a test scripts the answers there, presses keys, passes
 * idle points, moves the clock and then reads the log and the counters. Set-up clears the
 * variables, the clock and the scripted answers before it starts the unit afresh; tear-down waits
 * for the writer threads first, as they write into the test's folder.
 */
#pragma once
// Save states against a stand-in runtime: a game that is busy or refuses a
// given number of times before it takes or restores a state, a clock the
// test moves, the data folder in a temporary folder, and the started game.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "host/hooks/save_states.h"
#include "host/settings/game_clock.h"
#include "recomp/app_folders.h"
#include "recomp/run_state.h"
#include "recomp/save_states.h"
#include "recomp/version.h"
#include "support/console_fixture.h"
#include "support/temp_folder.h"

namespace test {

struct FakeStateRuntime {
    int busy_calls = 0;        // quiescence answers "no" this many more times
    int capture_refusals = 0;  // captures refused this many more times
    std::vector<uint8_t> captured = {1, 2, 3, 4};
    std::deque<int> restore_results;  // then "loaded" for ever
    std::string restore_error = "a thread is about to run";
    std::vector<uint8_t> restored;
    bool compatible = true;
    int captures = 0;
    int64_t now_ns = 1'000'000'000'000;
};
inline FakeStateRuntime fake_runtime;

// The callbacks capture nothing and look at fake_runtime when they run, so a test may replace or
// change it at any point without installing them again.
inline fennik::SaveStateRuntime fake_state_runtime() {
    fennik::SaveStateRuntime runtime;
    runtime.quiescent = [] {
        if (fake_runtime.busy_calls == 0) return true;
        fake_runtime.busy_calls--;
        return false;
    };
    runtime.capture = [](uint8_t*, std::vector<uint8_t>& image, std::string& error) {
        if (fake_runtime.capture_refusals > 0) {
            fake_runtime.capture_refusals--;
            error = "a thread is about to run";
            return false;
        }
        // Counts captures that succeeded; a refusal returns above and leaves both the count and
        // the image as they were.
        fake_runtime.captures++;
        image = fake_runtime.captured;
        return true;
    };
    runtime.restore = [](uint8_t*, std::span<const uint8_t> image, std::string& error) {
        int result = recomp::save_state_loaded;
        // Answers are used up from the front: with {1, 1, 0} the first two calls are refused, the
        // third loads, and so does each call after it.
        if (!fake_runtime.restore_results.empty()) {
            result = fake_runtime.restore_results.front();
            fake_runtime.restore_results.pop_front();
        }
        if (result == recomp::save_state_loaded) {
            fake_runtime.restored.assign(image.begin(), image.end());
        } else {
            error = fake_runtime.restore_error;
        }
        return result;
    };
    runtime.compatible = [](std::span<const uint8_t>) { return fake_runtime.compatible; };
    runtime.running_threads = [](uint8_t*) { return std::string("game's thread 3\n"); };
    runtime.state_threads = [](std::span<const uint8_t>) { return std::string("state's thread 3\n"); };
    runtime.steady_ns = [] { return fake_runtime.now_ns; };
    return runtime;
}

class SaveStateFixture : public ConsoleFixture {
protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        // A variable left set by an earlier test would start a timed save or load here, since
        // tear-down doesn't unset these.
        for (const char* name : {"FENNIK_TEST_STATE_SAVE", "FENNIK_TEST_STATE_LOAD", "FENNIK_TEST_STATE_LOAD_AT"}) unsetenv(name);
        fennik::reset_game_clock();
        recomp::set_app_folder_path(folder.path());
        recomp::set_project_version(recomp::Version{1, 2, 0, "-dev"});
        fake_runtime = FakeStateRuntime{};
        start_over();
        recomp::game_start_state().store(1);
    }
    // The save-state unit as at process start, on the stand-in runtime.
    static void start_over() {
        fennik::reset_savestates();
        fennik::set_savestate_runtime(fake_state_runtime());
    }
    void TearDown() override {
        wait_for_writers();
        fennik::reset_savestates();
        recomp::game_start_state().store(0);
        ConsoleFixture::TearDown();
    }

    static void wait_for_writers() {
        // Waits at most about five seconds (1000 times 5 ms), so a stuck writer fails the test
        // rather than hanging it.
        for (int i = 0; i < 1000 && fennik::savestate_writers_running() > 0; i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // A failed ASSERT leaves this helper, not the test that called it.
        ASSERT_EQ(fennik::savestate_writers_running(), 0);
    }

    static SDL_Event key(SDL_Keycode sym, uint8_t repeat = 0) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.repeat = repeat;
        event.key.keysym.sym = sym;
        return event;
    }
    static void press(SDL_Keycode sym) {
        // Calls the watch directly, so a press reaches it whether or not the set-up has handed it
        // to SDL.
        SDL_Event event = key(sym);
        EXPECT_EQ(fennik::savestate_key_watch(nullptr, &event), 0) << "the key goes on to the game";
    }

    // The game thread passes its idle point this many times.
    void idle_points(int count = 1) {
        // Goes straight to the callback, so it works even where none was installed.
        for (int i = 0; i < count; i++) fennik::savestate_runtime_callback(rdram);
    }

    void enable_marker() { write_text(folder / "savestates_enabled", ""); }

    std::string log() const { return read_text(folder / "savestates_log.txt"); }
    static int occurrences(const std::string& text, const std::string& part) {
        int count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) count++;
        return count;
    }

    TempFolder folder;
};

} // namespace test
