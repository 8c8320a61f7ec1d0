// One front-end frame past the input flags: the per-player tables dropping
// a block, the cut-scene frame, the timed notice, the screen of the station
// in view and the menu state held while the camera is near the centre.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "game/menus/play_menus.h"
#include "game/menus/screens.h"
#include "game/menus/setup_screens.h"
#include "menus/frontend_fixture.h"

namespace {

using game::vaddr;
namespace fe = game::frontend;
namespace fr = game::frontend_record;

// Each test plants console memory, runs one frame through frame() and checks both the memory it
// left and the calls it made to faked neighbours. SetUp leaves the front end started, so a frame
// goes past startup to the work under test, and it fakes the screen routines so that a screen
// shows up only as a recorded call. Cases in a loop share the same memory, so a case has to
// rewrite what the previous frame changed, and tests that count calls per case clear the call log
// first.
class FrontEndFrame : public test::FrontEndFixture {
protected:
    static constexpr vaddr texts = 0x80380000, notice = 0x80381000;  // the bank's string index, the notice
    // One list serves both to fake the screens and to filter the calls in screens_run(). A screen
    // missing from it would be neither faked here nor reported there.
    const test::RoutineList screens = test::routines(
        game::fn::options_screen_update, game::fn::chapter_screen_update, game::fn::slot_screen_update,
        game::fn::game_kind_screen_update, game::fn::frontend_team_page, game::fn::rules_screen_update,
        game::fn::results_page_direct, game::fn::join_screen_update, game::fn::computer_players_screen_update);

    void SetUp() override {
        FrontEndFixture::SetUp();
        neighbours.fake_all(screens);
        neighbours.fake(game::fn::frontend_fade_in_step);
        // The index holds 4-byte addresses, so offset 0x23C is entry 143. The bank's own pointer
        // is not set here: a test that expects the notice printed points
        // game::frontend_bank::texts at this index itself.
        write_u32(texts + 0x23C, notice);
        started();
    }
    // The camera arrived at a station of a group that runs no screen.
    void at_station(int8_t group = 2, float flight = 1.0f) {
        // The station in view is not set here. A test whose group depends on it writes fr::in_view
        // separately.
        write_u8(record + fr::group, static_cast<uint8_t>(group));
        write_f32(record + fr::flight, flight);
    }
    // The screens run this frame, by their addresses.
    std::vector<vaddr> screens_run() {
        // Addresses come back in call order and a repeated call is listed twice, so comparing with
        // a one-element list also proves that the screen ran exactly once.
        std::vector<vaddr> run;
        for (const test::NeighbourCall& c : neighbours.calls()) {
            for (const game::RoutineShape* s : screens) {
                if (c.vram == s->address) run.push_back(c.vram);
            }
        }
        return run;
    }
    std::array<int8_t, 16> table(vaddr at) {
        std::array<int8_t, 16> out{};
        // Entries are read as signed bytes, so an empty entry stored as 0xFF compares as -1.
        for (uint32_t i = 0; i < 16; i++) out[i] = static_cast<int8_t>(read_u8(at + i));
        return out;
    }
};

TEST_F(FrontEndFrame, ARemovalCountDropsTheBlockBehindTheFirstEntries) {
    at_station();
    struct Case {
        int8_t n;
        std::array<int8_t, 16> participants;  // from entries 0, 1, ..., 15 planted as 0..15
    };
    // With count n, entry i takes entry i + n, from i = n for as long as i + n stays below 16; the
    // tail is not cleared. For n = 2, entry 2 takes 4 and entry 13 takes 15, while 14 and 15 keep
    // their values and so appear twice. For n = 7 only entries 7 and 8 move, and for n = 8 the
    // first source would be entry 16, so nothing moves.
    const Case cases[] = {
        {0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {2, {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 14, 15}},
        {7, {0, 1, 2, 3, 4, 5, 6, 14, 15, 9, 10, 11, 12, 13, 14, 15}},
        {8, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.n});
        // The frame rewrites both tables, so they are planted afresh for each case. Sides start at
        // 40 so that a side is never mistaken for a participant number.
        for (uint32_t i = 0; i < 16; i++) {
            write_u8(fe::participant_table + i, static_cast<uint8_t>(i));
            write_u8(fe::player_team_table + i, static_cast<uint8_t>(40 + i));
        }
        write_u8(fe::removal_count, static_cast<uint8_t>(c.n));
        frame();
        EXPECT_EQ(table(fe::participant_table), c.participants);
        std::array<int8_t, 16> sides{};
        for (uint32_t i = 0; i < 16; i++) sides[i] = static_cast<int8_t>(40 + c.participants[i]);
        EXPECT_EQ(table(fe::player_team_table), sides) << "the sides move with their participants";
        // The count is consumed by the frame; left set, it would drop another block on the next
        // one.
        EXPECT_EQ(read_u8(fe::removal_count), 0u);
    }
}

TEST_F(FrontEndFrame, ACutSceneFrameOnlyKeepsTheSkipByte) {
    at_station(0);
    // Station 1 of group 0 and a notice timer of 100 give an ordinary frame both a screen to run
    // and a notice to print, so their absence in a cut-scene frame means something.
    write_u8(record + fr::in_view, 1);
    write_u16(fe::notice_timer, 100);
    write_u32(game::frontend_bank::texts, texts);
    struct Case {
        uint8_t flag;
        int32_t room_timer;
        uint32_t controller;  // the one pressing a button
        uint8_t skip;
    };
    // The skip byte needs flag 1, a room timer below 1350 and a press on controller 0. Controller
    // 4 matches none of the four pads, so that case has no press at all. Flag 2 counts as an
    // ordinary frame even with an early press.
    const Case cases[] = {
        {1, 1349, 0, 1}, {1, 1350, 0, 0}, {1, 10, 1, 0}, {1, 10, 4, 0}, {2, 10, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.flag} << " timer " << c.room_timer << " pad " << c.controller);
        neighbours.clear_calls();
        write_u8(fe::cutscene_flag, c.flag);
        // A non-zero pattern, so that a cleared word can be told from an untouched one.
        write_u32(fe::cutscene_word, 0x12345678);
        write_u8(fe::cutscene_skip, 0);
        write_u32(fe::room_timer, static_cast<uint32_t>(c.room_timer));
        for (uint32_t i = 0; i < 4; i++) pad(i, 0, 0, i == c.controller ? 0x0020 : 0);
        frame();
        EXPECT_EQ(read_u8(fe::cutscene_skip), c.skip);
        const bool cut_scene = c.flag == 1;
        EXPECT_EQ(read_u32(fe::cutscene_word), cut_scene ? 0u : 0x12345678u);
        // A cut-scene frame shows no notice, posts no sound request and runs no screen.
        EXPECT_EQ(neighbours.count(game::fn::print_text), cut_scene ? 0u : 1u);
        const auto requests = neighbours.calls_to(game::fn::sound_post_request);
        EXPECT_EQ(requests.size(), cut_scene ? 0u : 1u);
        // The size check above does not stop the test, so this guard keeps requests[0] from being
        // read out of an empty list.
        if (!requests.empty()) {
            EXPECT_EQ(requests[0].words({"kind", "value"}), (std::vector<uint32_t>{4, 0})) << "kind 4, the record's group";
        }
        EXPECT_EQ(screens_run().size(), cut_scene ? 0u : 1u);
    }
}

TEST_F(FrontEndFrame, TheNoticeFadesInHoldsUntilConfirmedAndFadesOut) {
    at_station();
    write_u32(game::frontend_bank::texts, texts);
    struct Case {
        int16_t timer;
        int32_t ticks;
        uint16_t pressed;
        int16_t after;
        int alpha;  // -1: not printed
    };
    // The ticks come off first and the opacity follows from the result. Fading out, 70 - 5 = 65 is
    // 5 above 60, so a = 5 * 8 = 40 and 30 is printed. Fading in, 182 - 1 = 181 is 1 above 180, so
    // a = 255 - 8 = 247. An unanswered 129 or 180 is put back to 140, which holds the notice. An
    // answer sets the timer to 120 after the opacity is worked out, so the START case still prints
    // 0 in that frame.
    const Case cases[] = {
        {0, 1, 0, 0, -1},         // shown once: a spent timer stays spent
        {61, 1, 0, 60, -1},       // gone below 61
        {62, 1, 0, 61, 6},        // a = 8, printed at three quarters
        {70, 5, 0, 65, 30},       // the frame's ticks: a = 40
        {100, 1, 0, 99, 192},     // full opacity while fading out
        {130, 1, 0, 140, 192},    // held at full opacity
        {181, 1, 0, 140, 192},    // fade-in done: held
        {182, 1, 0, 181, 186},    // fading in: a = 247
        {300, 1, 0, 299, 0},      // too early to see
        {150, 1, 0x8000, 120, 192},  // A: from here it fades out
        {300, 1, 0x1000, 120, 0},    // START answers it even before it shows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "timer " << c.timer << " ticks " << c.ticks);
        neighbours.clear_calls();
        write_u32(fe::frame_ticks, static_cast<uint32_t>(c.ticks));
        write_u16(fe::notice_timer, static_cast<uint16_t>(c.timer));
        pad(0, 0, 0, c.pressed);
        frame();
        EXPECT_EQ(static_cast<int16_t>(read_u16(fe::notice_timer)), c.after);
        if (c.alpha < 0) {
            EXPECT_EQ(neighbours.count(game::fn::print_text), 0u);
            continue;
        }
        const auto colour = neighbours.calls_to(game::fn::text_colour);
        const auto text = neighbours.calls_to(game::fn::print_text);
        // These must stop the test on failure, because the lines below index the first call of
        // each list.
        ASSERT_EQ(colour.size(), 1u);
        ASSERT_EQ(text.size(), 1u);
        EXPECT_EQ((std::vector<uint32_t>{colour[0].u32("r"), colour[0].u32("g"), colour[0].u32("b"), colour[0].u32("a")}),
                  (std::vector<uint32_t>{255, 50, 50, static_cast<uint32_t>(c.alpha)}));
        EXPECT_EQ((std::vector<uint32_t>{text[0].u32("x"), text[0].u32("y"), text[0].u32("flags"), text[0].address("format")}),
                  (std::vector<uint32_t>{148, 192, 0x81, notice}));
    }
}

TEST_F(FrontEndFrame, TheStationInViewRunsItsScreen) {
    struct Case {
        int8_t group, in_view, step;
        vaddr screen;  // 0: none
    };
    // Group 0 picks its screen by the station in view and group 1 by the step, whatever the
    // station: step 0 runs its screen at station 1 and step 5 at station 0. Values outside the
    // handled range, such as step 6 or -1, run nothing.
    const Case cases[] = {
        {0, 0, 3, 0},
        {0, 1, 3, game::fn::options_screen_update.address},
        {0, 2, 3, game::fn::chapter_screen_update.address},
        {0, 3, 0, game::fn::slot_screen_update.address},
        {0, 4, 0, game::fn::slot_screen_update.address},
        {0, 5, 0, game::fn::slot_screen_update.address},
        {0, 6, 0, 0},
        {0, -1, 0, 0},
        {1, 1, 0, game::fn::game_kind_screen_update.address},
        {1, 2, 1, game::fn::frontend_team_page.address},
        {1, 3, 2, game::fn::rules_screen_update.address},
        {1, 4, 3, game::fn::results_page_direct.address},
        {1, 5, 4, game::fn::join_screen_update.address},
        {1, 0, 5, game::fn::computer_players_screen_update.address},
        {1, 1, 6, 0},
        {1, 1, -1, 0},
        {2, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "group " << int{c.group} << " station " << int{c.in_view} << " step "
                                        << int{c.step});
        neighbours.clear_calls();
        at_station(c.group);
        write_u8(record + fr::in_view, static_cast<uint8_t>(c.in_view));
        write_u8(record + fr::mp_step, static_cast<uint8_t>(c.step));
        // Non-reset values, so that both the cases that reset these bytes and the cases that must
        // leave them alone are visible.
        write_u8(fe::options_page, 1);
        write_u8(fe::chosen_slot, 2);
        const vaddr camera = read_u32(fe::camera_records);
        write_u32(camera + 0x2C, 0x12345678);
        frame();
        EXPECT_EQ(screens_run(), c.screen == 0 ? std::vector<vaddr>{} : std::vector<vaddr>{c.screen});
        // Every such frame faces the first camera and tells the sound manager the group.
        EXPECT_EQ(read_u32(camera + 0x2C), 0x00080000u);
        ASSERT_EQ(neighbours.count(game::fn::sound_post_request), 1u);
        EXPECT_EQ(neighbours.last(game::fn::sound_post_request).words({"kind", "value"}),
                  (std::vector<uint32_t>{4, static_cast<uint32_t>(c.group)}));
        // Group 0 leaves the code-entry page off the options station; group 1 holds no chosen slot.
        EXPECT_EQ(read_u8(fe::options_page), c.group == 0 && c.in_view != 1 ? 0u : 1u);
        EXPECT_EQ(static_cast<int8_t>(read_u8(fe::chosen_slot)), c.group == 1 ? -1 : 2);
        // The frame copies the current step into the previous one in every group, including an
        // out-of-range -1.
        EXPECT_EQ(static_cast<int8_t>(read_u8(record + fr::mp_prev_step)), c.step);
    }
}

TEST_F(FrontEndFrame, AConfirmWaitsForTheCameraToArrive) {
    write_u8(record + fr::in_view, 1);
    std::vector<uint16_t> seen;
    // The input word is captured while the screen runs, since that is the value the screen acts
    // on. This fake replaces the plain one from SetUp.
    neighbours.fake(game::fn::options_screen_update,
                    [&](uint8_t*, recomp_context*) { seen.push_back(read_u16(record + fr::input)); });
    for (float flight : {0.5f, 0.99f, 1.0f}) {
        at_station(0, flight);
        pad(0, 0, 0, 0x8000);
        frame();
        pad(0, 0, 0, 0);
    }
    // Three entries show that the screen already runs at flight 0.5; only the confirm is withheld
    // until the flight reaches 1.0.
    EXPECT_EQ(seen, (std::vector<uint16_t>{0, 0, game::menu_input::confirm}));
}

TEST_F(FrontEndFrame, NearTheCentreTheMenuStateHoldsItsResetValues) {
    // At full flight this group and station would run the options screen, so the empty screen list
    // below is due to the flight alone.
    at_station(0, 0.25f);
    write_u8(record + fr::in_view, 1);
    write_u8(fe::screen_fade_request, 3);
    write_u8(fe::screen_alpha, 10);
    write_u8(record + fr::mp_step, 4);
    write_u8(record + fr::kind_cursor, 2);
    write_u8(fe::joined_count, 3);
    // Every entry is planted away from its reset value: participant 0 starts as 1 rather than 0,
    // and no side starts as 0.
    for (uint32_t i = 0; i < 16; i++) {
        write_u8(fe::participant_table + i, static_cast<uint8_t>(i + 1));
        write_u8(fe::player_team_table + i, static_cast<uint8_t>(i + 2));
    }
    write_u8(fe::menu_cursor, 5);
    write_u8(fe::option_list_cursor, 9);
    write_f32(fe::option_scroll, 1.5f);
    write_f32(fe::option_scroll_speed, 2.5f);
    write_f32(fe::option_arrow_phase, 3.5f);
    write_u8(fe::option_arrow_row, 7);
    frame();
    EXPECT_TRUE(screens_run().empty());
    EXPECT_EQ(static_cast<int8_t>(read_u8(fe::screen_fade_request)), -1);
    EXPECT_EQ(read_u8(fe::screen_alpha), 255u);
    EXPECT_EQ(read_u8(record + fr::mp_prev_step), 4u) << "the step of the frame before the reset";
    EXPECT_EQ(read_u8(record + fr::mp_step), 0u);
    EXPECT_EQ(read_u8(record + fr::kind_cursor), 0u);
    EXPECT_EQ(read_u8(fe::joined_count), 1u);
    // The reset leaves one player: controller 0 in the first entry and -1, empty, in the other
    // fifteen, which agrees with the joined count of 1.
    std::array<int8_t, 16> participants;
    participants.fill(-1);
    participants[0] = 0;
    EXPECT_EQ(table(fe::participant_table), participants);
    EXPECT_EQ(table(fe::player_team_table), (std::array<int8_t, 16>{}));
    EXPECT_EQ(read_u8(fe::menu_cursor), 0u);
    EXPECT_EQ(read_u8(fe::option_list_cursor), 0u);
    EXPECT_EQ((std::vector<float>{read_f32(fe::option_scroll), read_f32(fe::option_scroll_speed),
                                  read_f32(fe::option_arrow_phase)}),
              (std::vector<float>{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(read_u8(fe::option_arrow_row), 0u);
    // The texts' opacity follows the flight from its half-way point.
    struct Alpha {
        float flight;
        uint32_t alpha;
    };
    // The opacity is (flight - 0.5) * 2 * 255, held at 0 below half-way: 0.75 gives 127.5, rounded
    // to 128, and 0.9 gives 204. Group 2 keeps screens out of these frames.
    for (const Alpha& a : {Alpha{0.25f, 0}, Alpha{0.5f, 0}, Alpha{0.75f, 128}, Alpha{0.9f, 204}, Alpha{1.0f, 255}}) {
        at_station(2, a.flight);
        frame();
        EXPECT_EQ(read_u8(fe::alpha), a.alpha) << a.flight;
    }
}

} // namespace
