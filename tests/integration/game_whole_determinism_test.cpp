// Two runs of the program on the test cartridge with the same input script,
// in lockstep (the retraces follow the console's work, not the host clock),
// must agree frame for frame: the picture the retrace shows and all of
// console memory, at every fifth game frame. The second run also takes a
// save state in the title room and loads it again a little later: its next
// frame, and every one after, must be the one the first run drew at the same
// game time. The first
// run records its sound to a WAV file, which must span the run's game time.
//
// Both runs go on at once on one private X server: in lockstep a loaded
// machine makes a run slower, never different, so they need not be alone.
// Their heaps hand out blocks filled with different bytes: memory nobody
// wrote that reaches console memory parts them in every pair of runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/test_cartridge.h"
#include "whole_game_run.h"
#include "support/needs.h"

// A namespace of its own: the program's files are built as one unit.
namespace whole_determinism {

namespace fs = std::filesystem;
namespace tc = test::test_cart;

constexpr int run_seconds = 12;
// Wall-clock bound of both runs together; they end after their retraces,
// which on one loaded core take some minutes (about 40 s for both on one
// free core).
constexpr auto run_limit = std::chrono::seconds(300);
// The save state: taken during the fade into this room, loaded again
// later. Another room needs only these three constants changed. The load's
// retrace (683) stands elsewhere than the save's (618) in the audio thread's
// two retraces a frame and in the clock's three-retrace pattern of whole
// nanoseconds, so that neither can go on from the loading run's place.
constexpr uint32_t state_room = tc::second_room;
constexpr const char* state_save_at = "10.3";
constexpr const char* state_load_at = "11.37";

using Frame = test::FrameHash;

// One of the two runs: the program as GameWholeBoot starts it (the logo
// plays, the presses skip it), and the frames its hash file lists.
struct GameRun {
    GameRun(std::string name, rhitest::Xvfb* server) : name(std::move(name)), game(server) {}
    std::string name;
    test::WholeGameRun game;
    std::vector<Frame> frames;

    fs::path state() const { return game.folder / "title.state"; }
    std::string trouble() const { return name + ": " + game.trouble(); }
};

class TwoLockstepRuns : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new rhitest::Xvfb;
        std::string reason;
        if (!server->start(reason)) {
            skip_reason = "no X server for the renderer's windows: " + reason;
            return;
        }
        first = new GameRun("first run", server);
        second = new GameRun("second run", server);
        for (GameRun* run : {first, second}) {
            if (!run->game.start(reason)) skip_reason = reason;
        }
        if (!skip_reason.empty()) return;
        first->game.heap_fill = test::first_heap_fill;
        second->game.heap_fill = test::second_heap_fill;
        first->game.launch(run_seconds, {}, test::front_end_presses(), "");
        second->game.launch(run_seconds, {}, test::front_end_presses(),
                            "FENNIK_TEST_STATE_SAVE='" + std::string(state_save_at) + ":" + second->state().string() +
                                "' FENNIK_TEST_STATE_LOAD='" + second->state().string() +
                                "' FENNIK_TEST_STATE_LOAD_AT=" + state_load_at);
        for (GameRun* run : {first, second}) {
            run->game.finish(run_limit);
            run->frames = test::read_frame_hashes(run->game.frame_hashes());
        }
    }

    static void TearDownTestSuite() {
        delete first;
        delete second;
        delete server;
        first = second = nullptr;
        server = nullptr;
    }

    void SetUp() override {
        if (!skip_reason.empty()) SKIP_FOR_MISSING_NEED(skip_reason);
        ASSERT_NE(first, nullptr);
        for (const GameRun* run : {first, second}) {
            ASSERT_FALSE(run->game.timed_out) << run->trouble();
            ASSERT_EQ(run->game.status, 0) << run->trouble();
        }
    }

    // The second run's frames before its load: those it has in common with
    // the first run.
    static size_t frames_before_load() {
        for (size_t i = 1; i < second->frames.size(); i++) {
            if (second->frames[i].ticks < second->frames[i - 1].ticks) return i;
        }
        return second->frames.size();
    }

    static inline rhitest::Xvfb* server = nullptr;
    static inline GameRun* first = nullptr;
    static inline GameRun* second = nullptr;
    static inline std::string skip_reason;
};

// The checks of one pair of runs, each a part of the one case below: ctest
// runs every case in a program of its own, and the pair of runs is the
// suite's set-up.
class GameWholeDeterminism : public TwoLockstepRuns {
protected:
    // Every fifth frame, from the boot through the logo room, the presses, the
    // room change and the fade into the title room, until the second run loads
    // its state.
    void every_fifth_frame_agrees() {
        const size_t common = frames_before_load();
        // About 30 game frames a second; the load comes at 11.37 s of retraces.
        ASSERT_GE(first->frames.size(), 30u * run_seconds * 9 / 10) << first->trouble();
        ASSERT_GE(common, 30u * 10) << second->trouble();
        size_t compared = 0;
        std::map<uint32_t, size_t> rooms;
        for (size_t i = 4; i < common && i < first->frames.size(); i += 5) {
            const Frame& a = first->frames[i];
            const Frame& b = second->frames[i];
            SCOPED_TRACE("frame " + std::to_string(a.number) + ", tick " + std::to_string(a.ticks));
            ASSERT_EQ(a.number, b.number);
            EXPECT_EQ(a.ticks, b.ticks);
            EXPECT_EQ(a.room, b.room);
            EXPECT_EQ(a.picture, b.picture) << "the pictures differ";
            ASSERT_EQ(a.ram, b.ram) << "console memory differs (the first difference stops the comparison)";
            rooms[a.room]++;
            compared++;
        }
        EXPECT_GE(compared, 60u);
        // Both rooms of the front end were compared, and the pictures changed
        // along the way (the logo room's page, the fade, the title's page).
        EXPECT_GT(rooms[tc::first_room], 0u);
        EXPECT_GT(rooms[tc::second_room], 0u);
        std::map<unsigned long long, size_t> pictures;
        for (size_t i = 0; i < common; i++) pictures[second->frames[i].picture]++;
        EXPECT_GE(pictures.size(), 3u);
    }

    // The state taken in the title room and loaded 1.07 s later: the frame after
    // the load is the first run's frame of the same game tick, picture and all
    // console memory, though the two runs' host sides (retrace counts, input
    // script times, threads) went on differently.
    void a_loaded_state_draws_the_next_frame() {
        EXPECT_NE(second->game.out.find("[savestate] saved after"), std::string::npos) << second->trouble();
        ASSERT_NE(second->game.out.find("[savestate] loaded"), std::string::npos) << second->trouble();
        const size_t load = frames_before_load();
        ASSERT_LT(load, second->frames.size()) << "no frame after the load\n" << second->trouble();
        const Frame& after = second->frames[load];
        EXPECT_EQ(after.room, state_room) << second->trouble();
        const Frame* same = nullptr;
        for (const Frame& f : first->frames) {
            if (f.ticks == after.ticks) same = &f;
        }
        ASSERT_NE(same, nullptr) << "the first run has no frame of tick " << after.ticks;
        EXPECT_EQ(after.picture, same->picture) << "tick " << after.ticks;
        EXPECT_EQ(after.ram, same->ram) << "tick " << after.ticks;
        // The loaded frame is not simply the picture of the moment before the
        // load: the fade into the room goes on between the two times.
        EXPECT_NE(after.picture, second->frames[load - 1].picture);

        // And the loaded run goes on as the first: every later frame, all of
        // console memory with it. The audio thread paces itself by the sound
        // queued (its stack and buffers drift from the first run's when the
        // queue of before the load is kept).
        size_t later = 0;
        for (size_t i = load + 1; i < second->frames.size(); i++) {
            const Frame& b = second->frames[i];
            const Frame* a = nullptr;
            for (const Frame& f : first->frames) {
                if (f.ticks == b.ticks) a = &f;
            }
            if (a == nullptr) continue;
            SCOPED_TRACE("after the load, tick " + std::to_string(b.ticks));
            EXPECT_EQ(a->picture, b.picture);
            ASSERT_EQ(a->ram, b.ram) << "console memory differs (the first difference stops the comparison)";
            later++;
        }
        EXPECT_GE(later, 10u) << "frames after the load to compare";
    }

    // The sound output follows game time, not the host's: the first run's
    // recording holds as many seconds as the run has retraces, however long the
    // run took on the machine. (The front end this run stays in is silent:
    // the test cartridge's music plays from room 1 on.)
    void the_sound_spans_the_game_time() {
        const std::string wav = test::read_whole_text(first->game.sound());
        ASSERT_GE(wav.size(), 44u) << first->trouble();
        const auto le32 = [&](size_t at) {
            return uint32_t{static_cast<uint8_t>(wav[at])} | uint32_t{static_cast<uint8_t>(wav[at + 1])} << 8 |
                   uint32_t{static_cast<uint8_t>(wav[at + 2])} << 16 | uint32_t{static_cast<uint8_t>(wav[at + 3])} << 24;
        };
        const uint32_t rate = le32(24), data_bytes = le32(40);
        ASSERT_GT(rate, 0u);
        std::printf("the recording holds %.3f s of a %d s run\n", static_cast<double>(data_bytes) / (4.0 * rate),
                    run_seconds);
        EXPECT_EQ(wav.size(), 44u + data_bytes);
        EXPECT_NEAR(static_cast<double>(data_bytes) / (4.0 * rate), static_cast<double>(run_seconds), 0.1);
    }
};

TEST_F(GameWholeDeterminism, TwoRunsAgreeFrameForFrameALoadedStateGoesOnAsTheRunThatNeverSavedAndTheSoundKeepsGameTime) {
    {
        SCOPED_TRACE("every fifth frame");
        every_fifth_frame_agrees();
    }
    {
        SCOPED_TRACE("the save state");
        a_loaded_state_draws_the_next_frame();
    }
    {
        SCOPED_TRACE("the sound");
        the_sound_spans_the_game_time();
    }
}

} // namespace whole_determinism
