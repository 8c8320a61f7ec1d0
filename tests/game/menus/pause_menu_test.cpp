// The pause menu: who may open it, the close and its debounce, the cursor
// and the confirmations in one-player and multiplayer rooms, the quit with
// its save, the round restart, the short menu, and the play-time and round
// clocks.
#include <algorithm>

#include "game/audio/sound_channels.h"
#include "game/framework/save_records.h"
#include "game/hud/text_queue.h"
#include "game/menus/frontend.h"
#include "game/menus/match.h"
#include "game/menus/play_menus.h"
#include "game/menus/screen_fades.h"
#include "menus/frontend_fixture.h"

namespace {

namespace m = game::match;
namespace ps = game::pause_state;
namespace fe = game::frontend;

// Masks for the newly pressed halfword that step() hands to pad(). They are single bits, so they
// could be combined with OR, though each step here presses at most one.
constexpr uint16_t start = 0x1000, button_a = 0x8000, button_b = 0x4000;

// Each test drives pause_menu_update a frame at a time and reads the result back from game memory
// and from the recorded calls. The pause state is split in two: the routine writes ps::request,
// and ps::flag only follows when step() copies it. Tests that call the routine directly must
// therefore set or clear both bytes themselves.
class PauseMenu : public test::FrontEndFixture {
protected:
    // The menu does not run a confirmed choice at once: it stores the address of the routine in
    // fe::deferred_action, so these addresses are what the tests compare with.
    static constexpr uint32_t quit_action = game::fn::pause_quit_to_frontend.address,
                              restart_action = game::fn::game_round_start.address;
    // Read by the fade_all_views_active fake on every call, so a test can change it between frames
    // without installing the fake again.
    bool fading = false;

    void SetUp() override {
        FrontEndFixture::SetUp();
        started();
        neighbours.fake_all(game::fn::sound_play, game::fn::print_text_cont, game::fn::text_set_pen,
                            game::fn::save_request);
        // The lambda captures this, not the value, and returns its answer in r2, the result
        // register.
        neighbours.fake(game::fn::fade_all_views_active,
                        [this](uint8_t*, recomp_context* ctx) { ctx->r2 = fading ? 1 : 0; });
        // A room without special handling: the tests below show that 24 changes the fade rule and
        // 34 brings the short menu.
        write_u32(game::frontend::current_room, 12);
        // 0xFF is -1 as a signed byte, meaning no slot is chosen, so a confirmed quit saves
        // nothing unless a test picks a slot.
        write_u8(fe::chosen_slot, 0xFF);
        write_u16(0x8008FDCC, 255);
    }
    // last_view is the index of the last view, not a count: 0 is one view, 3 is four. It also
    // limits who can pause, since a controller beyond the last view is ignored.
    void room(bool multiplayer, int32_t last_view = 0) {
        write_u8(m::multiplayer_room, multiplayer ? 1 : 0);
        write_u32(m::last_view_index, static_cast<uint32_t>(last_view));
    }
    // One frame of play: the buttons newly pressed on controller c, sticks
    // centred unless given. The frame routine then copies the request.
    void step(uint32_t c = 0, uint16_t pressed = 0, int8_t x = 0, int8_t y = 0) {
        // All four pads are reset first, or a button given to another controller in an earlier
        // step would still read as pressed. Clearing the calls makes each count and text list
        // cover this frame alone.
        for (uint32_t i = 0; i < 4; i++) pad(i, 0, 0);
        pad(c, x, y, pressed);
        neighbours.clear_calls();
        call(game::pause_menu_update);
        write_u8(ps::flag, read_u8(ps::request));
    }
    // Paused by controller c and past the debounce.
    void paused(uint32_t c = 0) {
        // The opening frame sets the debounce to 10, and the ten idle frames run it out. A failed
        // ASSERT here leaves only this helper, not the calling test, so the test would carry on
        // unpaused.
        step(c, start);
        for (int i = 0; i < 10; i++) step(c);
        ASSERT_NE(read_u8(ps::flag), 0u);
    }
    // Signed, so that it compares directly with the int8_t items in the case tables.
    int8_t cursor() { return static_cast<int8_t>(read_u8(fe::menu_cursor)); }
    // The text arguments printed this frame, by format.
    std::vector<std::pair<uint32_t, uint32_t>> texts() {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        // stack[0] is the first argument passed on the stack, the value printed through the
        // format. Only print_text is collected; text continued with print_text_cont does not show
        // up here.
        for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::print_text)) out.emplace_back(c.address("format"), c.raw().stack[0]);
        return out;
    }
};

// Each row changes the conditions for opening. In the first, 0b0110 has controllers 1 and 2
// pressing and the lower one wins; in the second, out mask 0x2 removes controller 1, so 2 opens
// the menu.
TEST_F(PauseMenu, TheLowestControllerStillInPlayOpensIt) {
    struct Case {
        int32_t last_view;
        uint16_t out;
        uint32_t pressing;  // controllers pressing START, as bits
        bool fading, debounce;
        int32_t opener;     // -1: stays closed
    } cases[] = {
        {3, 0x0, 0b0110, false, false, 1},
        {3, 0x2, 0b0110, false, false, 2},   // controller 1 is out of the round
        {3, 0x6, 0b0110, false, false, -1},
        {0, 0x0, 0b0010, false, false, -1},  // one view: controller 1 has none
        {3, 0x0, 0b1000, true, false, -1},   // every view under a fade
        {3, 0x0, 0b0001, false, true, -1},   // just closed
    };
    for (const Case& c : cases) {
        room(true, c.last_view);
        write_u8(ps::request, 0);
        write_u8(ps::flag, 0);
        // A value no controller has, so a match below proves that the routine wrote the byte.
        write_u8(ps::controller, 0xEE);
        write_u8(ps::debounce, c.debounce ? 5 : 0);
        write_u16(m::players_out, c.out);
        fading = c.fading;
        // Each stick gets its own x, 40 to 43, which lets the stick_x check tell whose pad was
        // taken. The shift binds tighter than the mask: for 0b0110 and i = 2, the shift gives 1
        // and START is pressed.
        for (uint32_t i = 0; i < 4; i++) pad(i, static_cast<int8_t>(40 + i), 0, (c.pressing >> i & 1) != 0 ? start : 0);
        call(game::pause_menu_update);
        EXPECT_EQ(read_u8(ps::request), c.opener >= 0 ? 1u : 0u) << c.pressing << " out " << c.out;
        if (c.opener >= 0) {
            EXPECT_EQ(read_u8(ps::controller), static_cast<uint32_t>(c.opener));
            EXPECT_EQ(read_u8(ps::rumble_stop), 1u);
            EXPECT_EQ(static_cast<int8_t>(read_u8(ps::stick_x)), 40 + c.opener);
            // Opening arms the debounce too, not just closing, which is why paused() has to wait
            // ten frames.
            EXPECT_EQ(read_u8(ps::debounce), 10u);
        }
    }
}

// Room 24's cut scene at stage 1 may be paused under a fade; any cut scene
// holding the pause (byte 0x800C3683) blocks it.
TEST_F(PauseMenu, ACutSceneDecidesWhetherAFadeBlocksPausing) {
    // The fade exception needs all three of a cut scene, room 24 and stage 1: rows two to four
    // each miss one and stay closed. The hold byte counts only during a cut scene, as the last row
    // sets it without one and still opens.
    struct Case {
        uint8_t cutscene;
        int32_t room;
        uint8_t stage, hold;
        bool fading, opens;
    } const cases[] = {
        {1, 24, 1, 0, true, true},  {1, 24, 0, 0, true, false}, {1, 12, 1, 0, true, false},
        {0, 24, 1, 0, true, false}, {1, 24, 1, 1, false, false}, {0, 12, 0, 1, false, true},
    };
    room(false, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.cutscene} << " room " << c.room << " stage " << int{c.stage} << " hold "
                                        << int{c.hold} << " fading " << c.fading);
        write_u8(ps::request, 0);
        write_u8(ps::flag, 0);
        // A row that opens the menu leaves the debounce running, which would block the next row
        // whatever its conditions.
        write_u8(ps::debounce, 0);
        write_u8(fe::cutscene_flag, c.cutscene);
        write_u32(fe::current_room, static_cast<uint32_t>(c.room));
        write_u8(0x800C35E8, c.stage);
        write_u8(0x800C3683, c.hold);
        fading = c.fading;
        pad(0, 0, 0, start);
        call(game::pause_menu_update);
        EXPECT_EQ(read_u8(ps::request), c.opens ? 1u : 0u);
    }
}

TEST_F(PauseMenu, OnlyThePausingControllerDrivesTheMenuAndStartClosesIt) {
    // Two views, because controller 1 could not open the menu with only one.
    room(true, 1);
    paused(1);
    step(0, start);  // the other player's START is not the menu's
    EXPECT_EQ(read_u8(ps::close_timer), 0u);
    step(1, start);
    EXPECT_EQ(read_u8(ps::close_timer), 5u);
    // The request clears on the fourth frame after the close; START keeps
    // failing to pause until ten frames have passed.
    int cleared_at = 0, reopened_at = 0;
    for (int f = 1; f <= 12 && reopened_at == 0; f++) {
        // Sampled before the step, because the request is still set for the first frames after the
        // close. Without it, frame 1 would already count as a reopening.
        const bool was_clear = read_u8(ps::request) == 0;
        step(1, start);
        if (cleared_at == 0 && read_u8(ps::request) == 0) cleared_at = f;
        if (was_clear && read_u8(ps::request) != 0) reopened_at = f;
    }
    EXPECT_EQ(cleared_at, 4);
    EXPECT_EQ(reopened_at, 10);
}

TEST_F(PauseMenu, TheStickMovesTheCursorOncePerCrossing) {
    room(true, 0);
    paused();
    std::string path;
    // The seventh and eighth moves go from up to left with no centred frame between, and both
    // count: a push along the other axis is a crossing of its own.
    const int8_t moves[][2] = {{50, 0}, {60, 0}, {0, 0}, {0, -50}, {0, -60}, {0, 0}, {0, 50}, {-50, 0},
                               {0, 0}, {30, 0}, {31, 0}, {0, 0}, {0, -30}, {0, -31}, {0, -40}, {0, 0}, {0, 31},
                               {-30, 0}, {-31, 0}};
    for (const auto& mv : moves) {
        step(0, 0, mv[0], mv[1]);
        path += std::to_string(cursor());
    }
    // Right to 1, held; down to 2, held; up to 1; left back to 0. Then at
    // the edges: 31 and -31 cross, 30 and -30 do not, and from -31 on
    // the stick is held.
    EXPECT_EQ(path, "11122210" "00111222110");
}

TEST_F(PauseMenu, ConfirmationsQuitRestartOrGoBack) {
    // Item 1 means quit in a one-player room but restart in a multiplayer one, where quit is item
    // 2. Only the one-player quit saves, and only with a slot of 0 or more.
    struct Case {
        bool multiplayer;
        int8_t item;  // the cursor the confirmation was opened from
        int8_t slot;
        bool yes;
        uint32_t action;  // deferred action, 0: none
        bool saved, restart;
    } cases[] = {
        {false, 1, 2, true, quit_action, true, false},
        {false, 1, -1, true, quit_action, false, false},  // no slot chosen: nothing saved
        {false, 1, 2, false, 0, false, false},
        {true, 1, 0, true, restart_action, false, true},
        {true, 2, 0, true, quit_action, false, false},
        {true, 2, 0, false, 0, false, false},
    };
    for (const Case& c : cases) {
        room(c.multiplayer, 0);
        write_u8(fe::screen, 0);
        write_u32(fe::deferred_action, 0);
        write_u8(m::round_restart_flag, 0);
        write_u8(record + game::frontend_record::mp_step, 0);
        // Any nonzero value would do; it lets the check after a yes see that the byte was cleared.
        write_u8(m::participant_kinds, 9);
        write_u8(fe::chosen_slot, static_cast<uint8_t>(c.slot));
        paused();
        write_u8(fe::menu_cursor, static_cast<uint8_t>(c.item));
        step(0, button_a);
        // An open question is itself a cursor value: 3 when asked from item 1, 4 from item 2.
        // Going back therefore has to restore the item it came from.
        const int8_t question = c.item == 1 ? 3 : 4;
        ASSERT_EQ(cursor(), question);
        EXPECT_EQ(sounds(), std::vector<uint32_t>{1280});
        // START does nothing while the question shows; the stick picks yes.
        step(0, start);
        EXPECT_EQ(cursor(), question);
        EXPECT_EQ(read_u8(ps::close_timer), 0u);
        // The question starts on no, so the rows without this push answer no with the same A
        // press. The third row follows two yes answers, which shows that the earlier choice is not
        // kept.
        if (c.yes) step(0, 0, 50);
        step(0, button_a);
        EXPECT_EQ(read_u32(fe::deferred_action), c.action) << c.multiplayer << int(c.item);
        // step() cleared the calls, so this counts only saves requested in the frame of the
        // answer.
        EXPECT_EQ(neighbours.count(game::fn::save_request), c.saved ? 1u : 0u);
        if (c.saved) {
            EXPECT_EQ(neighbours.calls_to(game::fn::save_request)[0].u32("slot"), static_cast<uint32_t>(c.slot));
        }
        EXPECT_EQ(read_u8(m::round_restart_flag), c.restart ? 1u : 0u);
        EXPECT_EQ(sounds(), std::vector<uint32_t>{1280});
        if (c.yes) {
            EXPECT_EQ(read_u8(fe::screen), fe::fade_out_screen);
            EXPECT_EQ(read_u8(fe::fade_speed), 8u);
            EXPECT_EQ(cursor(), 0);
            EXPECT_EQ(read_u8(m::participant_kinds), 0u);
            // Restart and quit both set the step to 4 in multiplayer rooms; the one-player quit
            // leaves it at 0.
            EXPECT_EQ(read_u8(record + game::frontend_record::mp_step), c.multiplayer ? 4u : 0u);
        } else {
            EXPECT_EQ(cursor(), c.item);
            EXPECT_EQ(read_u8(fe::screen), 0u);
        }
        // Neither answer closes the menu through its timer, so the pause is cleared by hand.
        // Otherwise the next row's START would reach an open menu instead of opening one.
        write_u8(ps::request, 0);
        write_u8(ps::flag, 0);
    }
}

// B steps back one level at a time: the first press returns to the item, silently and without
// starting the close timer, and only the second starts it.
TEST_F(PauseMenu, BLeavesTheQuestionAndClosesTheMenuFromAnItem) {
    room(false);
    paused();
    write_u8(fe::menu_cursor, 1);
    step(0, button_a);
    ASSERT_EQ(cursor(), 3);
    step(0, button_b);
    EXPECT_EQ(cursor(), 1);
    EXPECT_TRUE(sounds().empty());
    EXPECT_EQ(read_u8(ps::close_timer), 0u);
    step(0, button_b);
    EXPECT_EQ(read_u8(ps::close_timer), 5u);
}

// Room 34 gives the short menu. It prints a single text, ignores the stick, and closes on A, B or
// START alike, with no question in between.
TEST_F(PauseMenu, TheShortMenuHoldsTheCursorAtResume) {
    for (uint16_t button : {button_a, button_b, start}) {
        room(false);
        write_u32(game::frontend::current_room, 34);
        paused();
        step(0, 0, 50);
        EXPECT_EQ(cursor(), 0);
        EXPECT_EQ(texts(), (std::vector<std::pair<uint32_t, uint32_t>>{{0x800AB7DC, 13}}));
        step(0, button);
        EXPECT_EQ(read_u8(ps::close_timer), 5u) << button;
        // Twelve idle frames outlast both the delayed clearing of the request and the debounce, so
        // the next button's paused() can open the menu again.
        for (int i = 0; i < 12; i++) step();
    }
}

TEST_F(PauseMenu, TheMultiplayerMenuListsItsItemsAboveTheOnePlayerOnes) {
    room(true, 1);
    paused();
    write_u8(fe::menu_cursor, 2);
    step();
    // Gives the y position and first stack argument of the first text with this format; a y of -1
    // means it was not printed this frame.
    auto at = [&](uint32_t format) {
        for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::print_text)) {
            if (c.address("format") == format) return std::pair<int32_t, uint32_t>(static_cast<int32_t>(c.u32("y")), c.raw().stack[0]);
        }
        return std::pair<int32_t, uint32_t>(-1, 0);
    };
    EXPECT_EQ(at(0x800AB7E0), (std::pair<int32_t, uint32_t>(79, 26)));
    EXPECT_EQ(at(0x800AB7E4), (std::pair<int32_t, uint32_t>(79, 12)));
    EXPECT_EQ(at(0x800AB7F0), (std::pair<int32_t, uint32_t>(63, 33)));
    EXPECT_EQ(at(0x800AB7F4), (std::pair<int32_t, uint32_t>(94, 15)));  // the highlighted quit
    EXPECT_EQ(neighbours.count(game::fn::print_text_cont), 0u);
    step(0, button_a);
    // A further frame after the press, so the texts checked are those of a frame that began with
    // the question open.
    step();
    ASSERT_EQ(cursor(), 4);
    EXPECT_EQ(neighbours.calls_to(game::fn::print_text_cont).at(0).address("format"), 0x800AB7ECu);
    EXPECT_EQ(at(0x800AB7F8), (std::pair<int32_t, uint32_t>(79, 31)));
    EXPECT_EQ(at(0x800AB7FC), (std::pair<int32_t, uint32_t>(79, 30)));
}

// The menu's texts take the low byte of the overlay's alpha halfword; in a
// one-player room (base 5) the question follows the pen at (148, 90) and the
// quit item stands at (83, 120), on the pen set there.
TEST_F(PauseMenu, TheTextsTakeTheOverlaysLowByteAndTheOnePlayerPens) {
    room(false);
    // The two bytes differ, so taking the high one would give 0x3C instead of 0xA7. The fixture's
    // 255 could not tell a masked read from an unmasked one.
    write_u16(0x8008FDCC, 0x3CA7);
    paused();
    write_u8(fe::menu_cursor, 1);
    auto pens = [&] {
        // The coordinates are halfwords; the int16_t cast drops the upper bits and restores the
        // sign.
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::text_set_pen)) {
            out.emplace_back(static_cast<int16_t>(c.u32("x")), static_cast<int16_t>(c.u32("y")));
        }
        return out;
    };
    // An empty result means the text was not printed, and so fails against any expected position.
    auto placed = [&](uint32_t format) {
        for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::print_text)) {
            if (c.address("format") == format) return c.words({"x", "y", "flags"});
        }
        return std::vector<uint32_t>{};
    };
    step();
    ASSERT_EQ(neighbours.count(game::fn::text_colour), 1u);
    EXPECT_EQ(neighbours.last(game::fn::text_colour).words({"r", "g", "b", "a"}),
              (std::vector<uint32_t>{255, 255, 255, 0xA7}));
    EXPECT_EQ(pens(), (std::vector<std::pair<int32_t, int32_t>>{{148, 90}, {83, 120}}));
    EXPECT_EQ(texts(), (std::vector<std::pair<uint32_t, uint32_t>>{{0x800AB7E0, 26}, {0x800AB7E4, 12}, {0x800AB7F4, 15}}));
    EXPECT_EQ(placed(0x800AB7E0), (std::vector<uint32_t>{148, 120, 1}));
    EXPECT_EQ(placed(0x800AB7E4), (std::vector<uint32_t>{213, 120, 1}));
    EXPECT_EQ(placed(0x800AB7F4), (std::vector<uint32_t>{83, 120, 1}));
    // The quit question goes on at the first pen.
    step(0, button_a);
    step();
    ASSERT_EQ(cursor(), 3);
    EXPECT_EQ(pens(), (std::vector<std::pair<int32_t, int32_t>>{{148, 90}, {83, 120}}));
    ASSERT_EQ(neighbours.count(game::fn::print_text_cont), 1u);
    EXPECT_EQ(neighbours.last(game::fn::print_text_cont).address("format"), 0x800AB7ECu);
    EXPECT_EQ(neighbours.last(game::fn::print_text_cont).raw().args[1], 51u);
}

// Time is in ticks, 60 to the second. In the first row 3725 - 2 leaves 3723, which is 62 whole
// seconds and shows as 1 and 2. With 1 tick left and 4 elapsed the clock stops at 0 rather than
// going negative, and is still drawn.
TEST_F(PauseMenu, TheRoundClockStandsWhilePausedAndStopsAtZero) {
    struct Case {
        int8_t limit;
        int32_t views, left, real;
        bool paused;
        int32_t after;
        int32_t shown_y;  // -1: no clock
    } cases[] = {
        {5, 0, 3725, 2, false, 3723, 198},
        {5, 2, 3725, 2, false, 3723, 100},
        {5, 0, 3725, 2, true, 3725, -1},
        {5, 0, 1, 4, false, 0, 198},
        {5, 0, 0, 4, false, 0, 198},
        {2, 0, 3725, 2, false, 3725, -1},  // below three minutes: no timed round
    };
    for (const Case& c : cases) {
        room(true, c.views);
        write_u8(m::menu_options + m::opt_time_limit, static_cast<uint8_t>(c.limit));
        write_u32(m::round_time_left, static_cast<uint32_t>(c.left));
        write_u32(0x800BEA08, static_cast<uint32_t>(c.real));
        write_u8(ps::request, c.paused ? 1 : 0);
        write_u8(ps::flag, c.paused ? 1 : 0);
        write_u8(ps::debounce, 3);
        // The routine is called directly here, so the previous row's clock has to be dropped by
        // hand, or a row expecting none would find it.
        neighbours.clear_calls();
        call(game::pause_menu_update);
        EXPECT_EQ(static_cast<int32_t>(read_u32(m::round_time_left)), c.after) << c.left;
        std::vector<uint32_t> clock;
        for (const test::DeclaredCall& k : neighbours.calls_to(game::fn::print_text)) {
            // The two stack arguments are minutes and seconds; the format address picks the clock
            // out from any menu texts.
            if (k.address("format") == 0x800AB7D4) clock = {k.u32("x"), k.u32("y"), k.u32("flags"), k.raw().stack[0], k.raw().stack[1]};
        }
        if (c.shown_y < 0) {
            EXPECT_TRUE(clock.empty()) << c.left;
        } else {
            const uint32_t s = static_cast<uint32_t>(c.after / 60);
            EXPECT_EQ(clock, (std::vector<uint32_t>{135, static_cast<uint32_t>(c.shown_y), 0x80, s / 60, s % 60}));
        }
    }
}

TEST_F(PauseMenu, PlayTimeCountsUnpausedTicksOutsideScript199) {
    room(false);
    write_u32(fe::frame_ticks, 2);
    write_u8(ps::debounce, 50);  // nobody pauses here
    // 30 frames of 2 ticks make 60, exactly one second, so the accumulator ends back at 0.
    for (int i = 0; i < 30; i++) step();
    EXPECT_EQ(read_u32(ps::play_seconds), 1u);
    EXPECT_EQ(read_u8(ps::play_tick_acc), 0u);
    write_u32(0x800D2E48, 199);
    for (int i = 0; i < 30; i++) step();
    write_u32(0x800D2E48, 0);
    // Both bytes are set because the loop below bypasses step(), which would otherwise do the
    // copying.
    write_u8(ps::flag, 1);
    write_u8(ps::request, 1);
    for (int i = 0; i < 30; i++) {
        call(game::pause_menu_update);
    }
    // Either excluded stretch would add a full 60 ticks if it were counted, so the seconds would
    // rise above 1 while the accumulator still read 0. The seconds are the check that catches it.
    EXPECT_EQ(read_u32(ps::play_seconds), 1u);
    EXPECT_EQ(read_u8(ps::play_tick_acc), 0u);
}

} // namespace
