// The program as users start it, with the game's own code and nothing faked,
// boots the test cartridge and runs the front end: the logo sequence of its
// first room, then, after scripted presses of A, the title room (the run:
// whole_game_run.h). The run is in lockstep: its retraces wait for the
// game, so the pictures' game times show the same moments on a loaded
// machine as on an idle one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support/call_targets.h"
#include "support/test_cartridge.h"
#include "whole_game_run.h"
#include "support/needs.h"

namespace {

namespace tc = test::test_cart;

constexpr int run_seconds = 14;
// Wall-clock bound of the whole run: the program quits after its retraces
// long before this (about 17 s on free cores, 29 s on one). In lockstep a
// loaded machine makes the run slower, not different, so the bound is wide.
constexpr auto run_limit = std::chrono::seconds(300);
// The two pages: the logo sequence early in the first room, and the title
// room's page once the presses have skipped the logo's three stages.
const char* const page_times[] = {"4", "13.5"};
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b.size() < at + 4 ? 0 : uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

class GameWholeBoot : public ::testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        if (!game.start(reason)) SKIP_FOR_MISSING_NEED("no X server for the renderer's window: " << reason);
    }

    void run() { game.run(run_seconds, {page_times[0], page_times[1]}, test::front_end_presses(), "", run_limit); }

    test::WholeGameRun game;
};

TEST_F(GameWholeBoot, TheFrontEndRunsFromTheLogoToTheTitleWithPicturesAndSound) {
    run();
    const std::string why = game.trouble();
    const std::string& out = game.out;
    const std::string& err = game.err;
    const auto& pages = game.pages;
    // The run ended by itself after its retraces, with no error of the game.
    ASSERT_FALSE(game.timed_out) << why;
    EXPECT_EQ(game.status, 0) << why;
    for (const char* bad : {"Failed to find function", "The game stopped", "[host] exception", "runtime error",
                            "ERROR: AddressSanitizer"}) {
        EXPECT_EQ(err.find(bad), std::string::npos) << bad << "\n" << why;
    }
    unsigned retraces = 0;
    const size_t quit = out.find("[host] " + std::to_string(run_seconds) + " seconds, ");
    ASSERT_NE(quit, std::string::npos) << why;
    ASSERT_EQ(std::sscanf(out.c_str() + quit + 7, "%*u seconds, %u VIs", &retraces), 1) << why;
    EXPECT_GE(retraces, 60u * run_seconds * 9 / 10) << why;
    // Game frames were drawn, about one every two retraces: the frame-hash
    // file has a line for each. (In lockstep the game's frames follow the
    // retraces however busy the machine is.)
    const std::string frames = test::read_whole_text(game.folder / "frames.txt");
    const auto frame_count = static_cast<unsigned>(std::count(frames.begin(), frames.end(), '\n'));
    EXPECT_GE(frame_count, 30u * run_seconds * 9 / 10) << why;

    // Both pictures were taken: the logo sequence in the first room, then the
    // title room, which the presses reached before the logo's own end (tick
    // 841, later than the second picture).
    ASSERT_EQ(pages.count(page_times[0]), 1u) << why;
    ASSERT_EQ(pages.count(page_times[1]), 1u) << why;
    const test::Page& logo = pages.at(page_times[0]);
    const test::Page& title = pages.at(page_times[1]);
    EXPECT_EQ(logo.room, tc::first_room) << why;
    EXPECT_EQ(logo.screen, 11u) << "the logo sequence's screen\n" << why;
    EXPECT_GT(logo.timer, 0u) << why;
    EXPECT_EQ(title.room, tc::second_room) << "the room's tick " << title.timer << "\n" << why;
    EXPECT_EQ(title.screen, 1u) << "the title room's page\n" << why;
    EXPECT_NE(out.find("[input] "), std::string::npos) << why;
    // The presses ended with the logo's room: none reached the title room.
    char entered[32];
    std::snprintf(entered, sizeof entered, "-> %02X\n", tc::second_room);
    const size_t title_entered = out.find(entered);
    ASSERT_NE(title_entered, std::string::npos) << why;
    EXPECT_EQ(out.find("[input] ", title_entered), std::string::npos) << why;
    test::WholeGameRun::keep(logo, "game_whole_boot", "page_1_logo.png");
    test::WholeGameRun::keep(title, "game_whole_boot", "page_2_title.png");
    for (const test::Page* page : {&logo, &title}) {
        SCOPED_TRACE(page->label);
        ASSERT_NE(page->width, 0u) << why;
        EXPECT_EQ(page->width, 292u);
        EXPECT_EQ(page->height, 216u);
        EXPECT_TRUE(test::has_two_colours(*page)) << "a picture of one colour\n" << why;
    }
    EXPECT_NE(logo.rgba, title.rgba) << "the two pages look the same\n" << why;

    // The routine pointers the set-up left in console memory: the game
    // data's routine tables and the routine fields of the records it filled
    // resolve through the function tables, in the logo room and in the
    // title room after the room change.
    for (const test::Page* page : {&logo, &title}) {
        SCOPED_TRACE(page->label + " s");
        const std::vector<test::StoredRoutine> stored = test::stored_routines(page->ram);
        for (const std::string& line : test::unresolved_routines(stored)) ADD_FAILURE() << line;
        std::map<std::string, size_t> kinds;
        for (const test::StoredRoutine& s : stored) kinds[s.where.substr(0, s.where.find_first_of("[0123456789:"))]++;
        std::string summary;
        for (const auto& [kind, count] : kinds) summary += "  " + kind + ": " + std::to_string(count) + "\n";
        std::printf("routine pointers at %s s: %zu\n%s", page->label.c_str(), stored.size(), summary.c_str());
        // What the test cartridge's game data and the sound set-up hold:
        // a census that found less read the wrong places.
        EXPECT_EQ(kinds["backdrop routines "], 5u) << summary;
        EXPECT_EQ(kinds["mode-start hooks "], 2u) << summary;
        EXPECT_EQ(kinds["front-end screen routines "], 9u) << summary;
        EXPECT_GE(stored.size(), 5u + 2 + 4 * 15 + 9 + 2) << summary;
        EXPECT_GE(kinds["synthesizer client "], 1u) << summary;
    }

    // The sound: the audio frames the game produced, as the device got them.
    const std::string sound = test::read_whole_text(game.folder / "sound.wav");
    const std::vector<uint8_t> wav(sound.begin(), sound.end());
    ASSERT_GE(wav.size(), 44u) << why;
    const uint32_t rate = le32(wav, 24), data_bytes = le32(wav, 40);
    EXPECT_GT(rate, 0u);
    EXPECT_GE(data_bytes, rate * 4) << "less than a second of sound\n" << why;
}

} // namespace
