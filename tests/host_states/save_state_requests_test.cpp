/*
 * Drives save and load requests from the key press or timed variable to the file, the log and the
 * window's notice. A key or a retrace tick makes a request, an idle point tries to carry it out,
 * and a saved image then goes to a writer that puts it in a file. So the tests press or tick
 * first, pass idle points next, and wait for writers before they look at a file. Retry, time-out
 * and slot rules are checked through the tries and messages in the log, with the fake clock in
 * place of real waiting.
 */
#include <pthread.h>

#include <cstdlib>
#include <filesystem>

#include "host/hooks/rooms.h"
#include "host/hooks/switches.h"
#include "osemu/lockstep.h"
#include "osemu/thread_report.h"
#include "save_state_fixture.h"

namespace {

class SaveStateRequests : public test::SaveStateFixture {
protected:
    void TearDown() override {
        // The switches are read from the environment into the program, so the variable goes first
        // and the re-read after it; otherwise the skip would stay on for the next test.
        unsetenv("FENNIK_SKIP_INTRO");
        fennik::reread_environment_switches();
        fennik::reset_rooms();
        SaveStateFixture::TearDown();
    }

    void set_up_with_marker() {
        // The marker has to exist before the set-up, which is when it is looked for.
        enable_marker();
        fennik::savestates_setup();
    }
    // A state file of this program in the slot, holding `image`.
    void put_state(int slot, const std::vector<uint8_t>& image) {
        // Written in the calling thread: the tests press F7 right after this without waiting for a
        // writer.
        fennik::savestate_write({fennik::savestate_slot_path(slot), image});
    }
    static void advance_seconds(double seconds) { test::fake_runtime.now_ns += static_cast<int64_t>(seconds * 1e9); }
    static void retraces_until(double seconds) {
        // The clock moves in steps of one retrace, so the slack of a nanosecond keeps rounding
        // from adding a step when the time is already reached. The tick follows each step, as
        // timed saves and loads are noticed there.
        while (fennik::vi_seconds() + 1e-9 < seconds) {
            fennik::advance_game_clock();
            fennik::savestate_test_tick();
        }
    }
    std::string slot_text(int slot) const { return fennik::savestate_slot_path(slot).string(); }
};

TEST_F(SaveStateRequests, F5WritesOneStateWhateverThePressesWhileItIsPending) {
    set_up_with_marker();
    press(SDLK_F5);
    press(SDLK_F5);
    // The first idle point takes the state; the other two find nothing pending, so the second
    // press has added no request.
    idle_points(3);
    wait_for_writers();
    EXPECT_EQ(test::fake_runtime.captures, 1);
    std::vector<uint8_t> image;
    std::string version, error;
    ASSERT_TRUE(fennik::savestate_read(fennik::savestate_slot_path(1), image, version, error)) << error;
    EXPECT_EQ(image, test::fake_runtime.captured);
    EXPECT_EQ(occurrences(log(), "saved after 1 tries (game time 0.00)"), 1) << log();
    const std::string file_size = std::to_string(std::filesystem::file_size(fennik::savestate_slot_path(1)));
    EXPECT_NE(log().find("written " + slot_text(1) + " (" + file_size + " bytes)"), std::string::npos) << log();
    EXPECT_EQ(fennik::savestate_notice_showing(), "Slot 1 saved") << "the window's notice";

    // Finished: the next press is served again.
    press(SDLK_F5);
    idle_points();
    EXPECT_EQ(test::fake_runtime.captures, 2);
}

// A writer that cannot start drops the image with a message; the request is
// over all the same.
TEST_F(SaveStateRequests, AWriterThatCannotStartIsReported) {
    set_up_with_marker();
    pthread_attr_t usual;
    ASSERT_EQ(pthread_getattr_default_np(&usual), 0);
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    pthread_attr_setstacksize(&huge, size_t{1} << 46);  // no thread can have such a stack
    // Threads started without attributes of their own take these defaults, so the writer's start
    // fails inside the next idle point.
    ASSERT_EQ(pthread_setattr_default_np(&huge), 0);
    press(SDLK_F5);
    idle_points();
    // Put back before the checks, because the defaults are process-wide and the second save needs
    // a writer that starts.
    pthread_setattr_default_np(&usual);
    pthread_attr_destroy(&huge);
    pthread_attr_destroy(&usual);

    EXPECT_NE(log().find("couldn't start the writer for " + slot_text(1)), std::string::npos) << log();
    EXPECT_EQ(fennik::savestate_notice_showing().rfind("Slot 1 not saved: ", 0), 0u)
        << fennik::savestate_notice_showing();
    EXPECT_EQ(fennik::savestate_writers_running(), 0);
    press(SDLK_F5);
    idle_points();
    wait_for_writers();
    // Two, because the first image was captured before its writer failed to start.
    EXPECT_EQ(test::fake_runtime.captures, 2);
    EXPECT_TRUE(std::filesystem::exists(fennik::savestate_slot_path(1)));
}

TEST_F(SaveStateRequests, F6CyclesThroughNineSlotsAndLaterKeysUseTheSlot) {
    set_up_with_marker();
    // From slot 1 nine presses go 2, 3 and so on to 9, then back to 1; the log names each slot
    // once.
    for (int press_number = 1; press_number <= 9; press_number++) press(SDLK_F6);
    EXPECT_EQ(fennik::savestate_current_slot(), 1);
    for (int slot : {2, 3, 4, 5, 6, 7, 8, 9, 1}) {
        EXPECT_EQ(occurrences(log(), "slot " + std::to_string(slot) + "\n"), 1) << log();
    }
    EXPECT_EQ(fennik::savestate_notice_showing(), "Slot 1");
    press(SDLK_F6);
    press(SDLK_F5);
    idle_points();
    wait_for_writers();
    EXPECT_TRUE(std::filesystem::exists(fennik::savestate_slot_path(2)));
    EXPECT_FALSE(std::filesystem::exists(fennik::savestate_slot_path(1)));
}

TEST_F(SaveStateRequests, F7LoadsTheSlotAndEndsARunningIntroSkip) {
    set_up_with_marker();
    put_state(1, {5, 6, 7});
    test::fake_runtime.compatible = false;
    // An intro skip waiting for the opening room.
    setenv("FENNIK_SKIP_INTRO", "1", 1);
    fennik::reread_environment_switches();
    ctx.r6 = 0x25;
    fennik::skip_intro_on_room_change(rdram, &ctx);
    ASSERT_NE(fennik::skip_intro_state(), fennik::SkipIntroState::idle);

    // The file is read at the press: the log has the line before an idle point has passed. The
    // state itself is restored at the idle point below.
    press(SDLK_F7);
    EXPECT_NE(log().find("read " + slot_text(1) + ": from version 1.2.0-dev, another build"), std::string::npos)
        << log();
    idle_points();
    EXPECT_EQ(test::fake_runtime.restored, (std::vector<uint8_t>{5, 6, 7})) << "another build is still tried";
    EXPECT_NE(log().find("loaded " + slot_text(1) + " after 1 tries"), std::string::npos) << log();
    EXPECT_EQ(fennik::savestate_notice_showing(), "Slot 1 loaded");
    EXPECT_EQ(fennik::skip_intro_state(), fennik::SkipIntroState::done);
}

// What the game's answers lead to: each case ends with its message, and the
// request is over afterwards (another save is served).
TEST_F(SaveStateRequests, LoadAnswersEndOrRetryTheRequest) {
    struct Case {
        const char* what;
        std::deque<int> results;
        std::string expected;
        int reports;
        std::string notice;  // what the window tells
    };
    const std::string path = slot_text(1);
    const std::vector<Case> cases = {
        {"restored after two refusals", {1, 1, 0}, "loaded " + path + " after 3 tries", 1, "Slot 1 loaded"},
        {"not a usable state", {2}, "load " + path + ": it's cut short or damaged", 0,
         "Slot 1 not loaded: it's cut short or damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case begins with the unit reset; the second expects no refusal report, so the first
        // case's must be gone from the log.
        start_over();
        set_up_with_marker();
        test::fake_runtime = {};
        test::fake_runtime.restore_results = c.results;
        test::fake_runtime.restore_error = c.results.back() == 2 ? "it's cut short or damaged" : "a thread waits";
        put_state(1, {1});
        press(SDLK_F7);
        // One idle point for each scripted answer: three for the refused load, one for the damaged
        // state, which is not tried again.
        idle_points(static_cast<int>(c.results.size()));
        EXPECT_NE(log().find(c.expected), std::string::npos) << log();
        EXPECT_EQ(fennik::savestate_notice_showing(), c.notice);
        // Two refusals leave a single report with the thread lists, the state's threads before the
        // game's.
        EXPECT_EQ(occurrences(log(), "load " + path + " not now: a thread waits\nstate's thread 3\ngame's thread 3\n"),
                  c.reports)
            << log();
        press(SDLK_F5);
        idle_points();
        EXPECT_EQ(test::fake_runtime.captures, 1);
        wait_for_writers();
    }
}

TEST_F(SaveStateRequests, F7OnAnEmptySlotLeavesTheGameAlone) {
    set_up_with_marker();
    press(SDLK_F7);
    idle_points();
    EXPECT_NE(log().find("no state at " + slot_text(1)), std::string::npos) << log();
    EXPECT_EQ(fennik::savestate_notice_showing().rfind("Slot 1 not loaded: ", 0), 0u)
        << fennik::savestate_notice_showing();
    EXPECT_TRUE(test::fake_runtime.restored.empty());
    press(SDLK_F5);
    idle_points();
    EXPECT_EQ(test::fake_runtime.captures, 1) << "nothing was left pending";
}

TEST_F(SaveStateRequests, ABusyGameIsRetriedUntilTheTimeOut) {
    set_up_with_marker();
    // More than the test can use up, so the game stays busy until this is set to 0.
    test::fake_runtime.busy_calls = 1'000'000;
    press(SDLK_F5);
    idle_points(10);
    // 4.9 seconds are still inside the limit; the 0.1 added below makes 5.0, which is already too
    // late. The tries are 10, then 1, then 1, hence the 12 in the message.
    advance_seconds(4.9);
    idle_points();
    EXPECT_EQ(log().find("gave up"), std::string::npos) << log();
    advance_seconds(0.1);
    idle_points();
    EXPECT_NE(log().find("save " + slot_text(1) + ": gave up after 12 tries: the game was busy"), std::string::npos)
        << log();
    EXPECT_EQ(fennik::savestate_notice_showing(), "Slot 1 not saved: the game was busy");
    idle_points(5);
    EXPECT_EQ(occurrences(log(), "gave up"), 1) << "the request is over";

    // A refused capture is retried like a busy game.
    test::fake_runtime.busy_calls = 0;
    test::fake_runtime.capture_refusals = 2;
    press(SDLK_F5);
    idle_points(3);
    EXPECT_NE(log().find("saved after 3 tries"), std::string::npos) << log();
}

TEST_F(SaveStateRequests, TimedTestVariablesSaveOnceAndLoadWithALongerTimeOut) {
    const auto saved = folder / "timed" / "test.state";
    setenv("FENNIK_TEST_STATE_SAVE", ("12.5:" + saved.string()).c_str(), 1);
    fennik::savestates_setup();
    // One retrace short of the time nothing is saved. The save comes at 12.5, and running on to 14
    // shows that it isn't repeated.
    retraces_until(12.5 - 1.0 / 60);
    idle_points();
    EXPECT_EQ(test::fake_runtime.captures, 0);
    retraces_until(12.5);
    idle_points();
    retraces_until(14);
    idle_points();
    wait_for_writers();
    EXPECT_EQ(test::fake_runtime.captures, 1);
    EXPECT_TRUE(std::filesystem::exists(saved));
    EXPECT_NE(log().find("saved after 1 tries (game time 12.50)"), std::string::npos) << log();

    start_over();
    unsetenv("FENNIK_TEST_STATE_SAVE");
    setenv("FENNIK_TEST_STATE_LOAD", saved.string().c_str(), 1);
    fennik::savestates_setup();
    // Busy again, so that the load is never carried out and its time-out can be measured: at 29.9
    // seconds it is still pending, at 30.0 it ends after its second try. A save by key gives up
    // after 5.
    test::fake_runtime.busy_calls = 1'000'000;
    fennik::savestate_test_tick();
    advance_seconds(29.9);
    idle_points();
    EXPECT_EQ(log().find("gave up"), std::string::npos) << log();
    advance_seconds(0.1);
    idle_points();
    EXPECT_NE(log().find("load " + saved.string() + ": gave up after 2 tries"), std::string::npos) << log();
}

// A load later in the run (FENNIK_TEST_STATE_LOAD_AT) waits for its game time
// and for the state the run saved itself to be written, then loads it once.
TEST_F(SaveStateRequests, ALoadLaterInTheRunWaitsForItsTimeAndTheStateBeingWritten) {
    const auto saved = folder / "later" / "test.state";
    test::fake_runtime.captured = {9, 8, 7, 6, 5};
    setenv("FENNIK_TEST_STATE_SAVE", ("1:" + saved.string()).c_str(), 1);
    setenv("FENNIK_TEST_STATE_LOAD", saved.string().c_str(), 1);
    setenv("FENNIK_TEST_STATE_LOAD_AT", "2", 1);
    fennik::savestates_setup();
    retraces_until(1);
    idle_points();
    EXPECT_EQ(test::fake_runtime.captures, 1);
    // Stops one retrace before the load's time and waits for the file, so the missing read can
    // only be due to the time.
    retraces_until(2 - 1.0 / 60);
    idle_points();
    wait_for_writers();
    EXPECT_EQ(log().find("read "), std::string::npos) << "loaded before its time\n" << log();
    retraces_until(2);
    idle_points();
    EXPECT_NE(log().find("loaded " + saved.string() + " after 1 tries"), std::string::npos) << log();
    EXPECT_EQ(test::fake_runtime.restored, test::fake_runtime.captured);
    retraces_until(3);
    idle_points();
    EXPECT_EQ(occurrences(log(), "loaded "), 1) << log();
    unsetenv("FENNIK_TEST_STATE_LOAD_AT");
}

// In lockstep the state's file is written while the console waits, so the
// run's load of it comes at the retrace it was asked for, the very next one
// here, however long the write takes (a large image, a busy machine).
TEST_F(SaveStateRequests, InLockstepALoadRightAfterTheSaveComesAtItsTime) {
    const auto saved = folder / "lockstep" / "test.state";
    // 32 MiB, so that a write left to a thread of its own would hardly be over at the next check.
    test::fake_runtime.captured.assign(32u << 20, 0x6B);
    setenv("FENNIK_TEST_STATE_SAVE", ("1:" + saved.string()).c_str(), 1);
    setenv("FENNIK_TEST_STATE_LOAD", saved.string().c_str(), 1);
    // At 60 retraces a second, 1.01 lies between the one at 1.00 and the one at 1.0167, so the
    // load is due at the retrace right after the save's.
    setenv("FENNIK_TEST_STATE_LOAD_AT", "1.01", 1);
    osemu::set_lockstep(true);
    fennik::savestates_setup();
    retraces_until(1);
    idle_points();
    // No wait comes before this: in lockstep the idle point returns with the file written.
    EXPECT_EQ(fennik::savestate_writers_running(), 0);
    retraces_until(1.01);
    idle_points();
    EXPECT_NE(log().find("loaded " + saved.string() + " after 1 tries"), std::string::npos) << log();
    EXPECT_EQ(test::fake_runtime.restored, test::fake_runtime.captured);
    osemu::set_lockstep(false);
    unsetenv("FENNIK_TEST_STATE_LOAD_AT");
}

// Without the marker the keys in play tell at the top of the window that
// save states are off and how to turn them on (the watch is SDL's from the
// set-up on); they save, load and change nothing, and before play they tell
// nothing either.
TEST_F(SaveStateRequests, WithoutTheMarkerTheKeysSayHowToTurnStatesOn) {
    fennik::savestates_setup();
    const std::string off = "Save states are off: to turn them on, put a file named savestates_enabled in " +
                            folder.path().string() + " and start again";
    EXPECT_EQ(fennik::savestates_off_notice(), off);
    // SDL_PushEvent runs the event watches before it returns, so the notice can be read at once.
    const auto pushed = [](SDL_Keycode sym) {
        SDL_Event event = key(sym);
        SDL_PushEvent(&event);
        return fennik::savestate_notice_showing();
    };
    recomp::game_start_state().store(0);
    for (SDL_Keycode k : {SDLK_F5, SDLK_F6, SDLK_F7}) EXPECT_EQ(pushed(k), "") << "before play";
    recomp::game_start_state().store(1);
    EXPECT_EQ(pushed(SDLK_F8), "");
    for (SDL_Keycode k : {SDLK_F5, SDLK_F6, SDLK_F7}) {
        fennik::savestate_notice("");
        EXPECT_EQ(pushed(k), off) << SDL_GetKeyName(k);
    }
    idle_points();
    EXPECT_EQ(test::fake_runtime.captures, 0);
    EXPECT_EQ(fennik::savestate_current_slot(), 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "savestates")) << "nothing written";
}

// Without the marker and test variables no callback is installed and the
// keys do nothing more; a value without a colon asks for nothing either; keys before
// the game has started are ignored; an unreadable data folder counts as no
// marker, with a message.
TEST_F(SaveStateRequests, NothingHappensUnlessStatesAreAskedForAndTheGameRuns) {
    static int sentinel_runs;
    sentinel_runs = 0;
    const auto install_sentinel = [] {
        osemu::set_thread_report_callback([](uint8_t*) { sentinel_runs++; });
    };
    // Sends one idle wait through the report callback and looks whether the sentinel counted it. A
    // set-up that installed the save-state callback would have replaced the sentinel, and the
    // count would stay.
    const auto still_sentinel = [&] {
        osemu::set_thread_report_enabled(true);
        const int before = sentinel_runs;
        osemu::report_idle_wait(rdram);
        osemu::set_thread_report_enabled(false);
        return sentinel_runs == before + 1;
    };

    install_sentinel();
    // A time with no path. Running to 20 below passes the 12.5 and must save nothing.
    setenv("FENNIK_TEST_STATE_SAVE", "12.5", 1);
    fennik::savestates_setup();
    EXPECT_TRUE(still_sentinel());
    for (SDL_Keycode k : {SDLK_F5, SDLK_F6, SDLK_F7}) press(k);
    retraces_until(20);
    idle_points();
    EXPECT_EQ(test::fake_runtime.captures, 0);
    EXPECT_EQ(fennik::savestate_current_slot(), 1);

    start_over();
    install_sentinel();
    set_up_with_marker();
    EXPECT_FALSE(still_sentinel()) << "the marker installs the save-state callback";
    recomp::game_start_state().store(0);
    for (SDL_Keycode k : {SDLK_F5, SDLK_F6, SDLK_F7}) press(k);
    // A held key, as SDL repeats it. F6 shows it best, since a served press would change the slot
    // at once.
    SDL_Event repeated = key(SDLK_F6, 1);
    fennik::savestate_key_watch(nullptr, &repeated);
    recomp::game_start_state().store(1);
    fennik::savestate_key_watch(nullptr, &repeated);
    idle_points();
    EXPECT_EQ(test::fake_runtime.captures, 0);
    EXPECT_EQ(fennik::savestate_current_slot(), 1);

    start_over();
    install_sentinel();
    const auto loop = folder / "loop";
    // A link to itself makes each look-up beneath it fail with an error, unlike a missing file,
    // which would just mean no marker.
    std::filesystem::create_symlink(loop, loop);
    recomp::set_app_folder_path(loop);
    testing::internal::CaptureStdout();
    fennik::savestates_setup();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(still_sentinel());
    EXPECT_NE(printed.find("[savestate] couldn't look for " + (loop / "savestates_enabled").string()),
              std::string::npos)
        << printed;
    recomp::set_app_folder_path(folder.path());
    osemu::set_thread_report_callback(nullptr);
}

} // namespace
