// The one-player screens: the task select list (scrolling with wrap, the
// visible rows, choosing, cancelling, the progress clear), the one-player
// starts at a chosen task or where the save was made, and the save-slot
// screen.
#include <bit>

#include "game/characters/player_stats.h"
#include "game/framework/save_records.h"
#include "game/framework/script_progress.h"
#include "game/hud/glyphs.h"
#include "game/hud/text_queue.h"
#include "game/menus/match.h"
#include "game/modes/game_modes.h"
#include "game/scripting/task_progress.h"
#include "menus/one_player_fixture.h"

namespace {

using test::OnePlayerScreens;
namespace ts = test::ts;
namespace tp = test::tp;

// With 30 entries and 19 rows the list is a ring. Row 9 is the selection, so row 0 is entry (0 - 9
// + 30) mod 30 = 21. A name takes 16 bytes, so the text address alone tells which entry a row
// shows.
TEST_F(OnePlayerScreens, TheListShowsNineteenRowsCentredOnTheSelectionAndWraps) {
    tasks(30);
    write_u8(ts::selected, 0);
    EXPECT_EQ(frame(), ts::still_open);
    const auto drawn = rows();
    ASSERT_EQ(drawn.size(), 19u);
    EXPECT_EQ(drawn.front().first, names + 16 * 21);  // nine rows above entry 0: 21..29
    EXPECT_EQ(drawn[9].first, names);
    EXPECT_EQ(drawn[9].second, 255u);  // the selected row is red
    EXPECT_EQ(drawn[8].second, 255u);
    // The list opens with a display list call, opcode 0xDE, to the shared set-up list. The rows
    // depend on the render state it sets, so it has to come first.
    EXPECT_EQ(read_u32(list), 0xDE000000u);
    EXPECT_EQ(read_u32(list + 4), ts::setup_list);

    // Up from 0 reaches the last entry; down from the last returns to 0.
    scroll(100);
    EXPECT_EQ(read_u8(ts::selected), 29u);
    scroll(-100);
    EXPECT_EQ(read_u8(ts::selected), 0u);
    // Z held steps three at a time.
    frame(0x0004);
    // The third argument of frame() is the buttons held, the first the buttons newly pressed. The
    // step begins with a plain press. Ten frames with Z (0x2000) held then end on entry 3, where
    // single steps would have gone one entry in nine ticks.
    for (int i = 0; i < 10; i++) frame(0, 0, 0x2000);
    EXPECT_EQ(read_u8(ts::selected), 3u);
}

// A press on the frame a scroll step completes starts the next step at
// once, in either direction; the stick's repeat likewise.
TEST_F(OnePlayerScreens, APressAsAStepEndsStartsTheNextStep) {
    // The three rows cover a step forward, a step back and a stick repeat that reverses the
    // running direction. scroll_dir has the opposite sign to the change of the selection: -1 goes
    // from entry 5 to 6 and on to 7, while +1 goes from 5 to 4 and on to 3.
    tasks(30);
    struct Row {
        uint16_t start, again;
        int8_t stick;
        int32_t dir;
        uint8_t after_one, after_two;
    } rows[] = {{0x0004, 0x0004, 0, -1, 6, 7}, {0x0008, 0x0008, 0, 1, 4, 3}, {0x0004, 0, 60, 1, 6, 5}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "press 0x" << std::hex << r.again << " stick " << std::dec << int(r.stick));
        write_u8(ts::selected, 5);
        // Clears what the previous row left under way, since each row ends with list state that
        // would otherwise carry over into the next.
        call(game::task_select_reset);
        frame(r.start);
        // The frame with the press only starts the step. These eight calls are its first eight
        // ticks, and the selection changes on the ninth, in the call below.
        for (int i = 0; i < 8; i++) frame();
        // The stick moves the list only when its repeat timer runs out. With 1 left it does so on
        // the next frame, so the third row's stick takes effect on the very tick that ends the
        // step.
        write_u16(ts::stick_timer, 1);
        frame(r.again, r.stick);  // the ninth tick: 11.25 reaches the end
        EXPECT_EQ(read_u8(ts::selected), r.after_one);
        EXPECT_EQ(static_cast<int32_t>(read_u32(ts::scroll_dir)), r.dir) << "the next step under way";
        // An offset of zero together with a direction that is set means the new step has begun but
        // not yet moved. Any overshoot of the old step is dropped, not carried over.
        EXPECT_EQ(read_f32(ts::scroll_offset), 0.0f);
        // The second step needs nine ticks as well, and no press, because it is already under way.
        for (int i = 0; i < 9; i++) frame();
        EXPECT_EQ(read_u8(ts::selected), r.after_two);
    }
}

TEST_F(OnePlayerScreens, ConfirmingADoneTaskDoesNothingAndBCancels) {
    tasks(5);
    // Progress is kept one bit to a task with the lowest bit first, so task 2 is 1 << 2 in byte 0.
    write_bytes(bits, {0b00000100});  // task 2 done
    struct Case {
        uint8_t selected;
        uint16_t pressed;
        int32_t result;
    } cases[] = {{1, 0x1000, 1}, {2, 0x1000, ts::still_open}, {3, 0x8000, ts::cancelled}, {3, 0x4000, ts::cancelled}};
    // 0x1000 confirms: row 1 returns 1, while the done task on row 2 leaves the list open. Both
    // 0x8000 and 0x4000 leave with the cancelled result, whatever the selection.
    for (const Case& c : cases) {
        write_u8(ts::selected, c.selected);
        EXPECT_EQ(frame(c.pressed), c.result) << int(c.selected);
    }
}

// A done task on the selected row shows the blink text in phase 1, placed by
// the width of the task's name, so the row does not shift as it blinks.
TEST_F(OnePlayerScreens, TheBlinkTextOfADoneTaskSitsWhereItsNameDoes) {
    tasks(5);
    write_bytes(bits, {0b00000100});  // task 2 done
    // Gives the blink text a width of 100 and each name 40, so that the two ways of centring
    // differ. Centred by the name the row starts at 160 - 40 / 2 = 140, centred by the blink text
    // it would start at 110.
    neighbours.fake(game::fn::text_measure, [this](uint8_t*, recomp_context*) {
        const test::DeclaredCall m = neighbours.last(game::fn::text_measure);
        write_u32(m.address("width"), m.address("text") == ts::blink_text ? 100 : 40);
        write_u32(m.address("height"), 10);
        write_u32(m.address("raise"), 3);
    });
    write_u8(ts::selected, 2);
    for (const uint8_t phase : {0, 1}) {
        write_u8(ts::blink_phase, phase);
        write_u8(ts::blink_timer, 30);
        frame();
        // The position is compared inside the search loop, so a text that was not drawn at all
        // would pass unnoticed. This flag turns that case into a failure.
        bool seen = false;
        for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::func_150417AC)) {
            if (c.address("text") != (phase == 1 ? ts::blink_text : names + 16 * 2)) continue;
            seen = true;
            EXPECT_EQ(std::bit_cast<float>(c.f32("x")), 160.0f - 20.0f) << "phase " << int(phase);
        }
        EXPECT_TRUE(seen) << "phase " << int(phase);
        // The rows stand a name's height apart.
        std::vector<float> rows;
        for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::func_150417AC)) {
            // Tasks 3 and 4 are neighbours and not done, so they show their names in both phases,
            // and their distance is one row: the faked height of 10.
            if (c.address("text") == names + 16 * 3 || c.address("text") == names + 16 * 4) rows.push_back(c.f32("y"));
        }
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1] - rows[0], 10.0f);
        // The search above goes through all recorded calls, so the first phase's calls must not be
        // left for the second.
        neighbours.clear_calls();
    }
}

TEST_F(OnePlayerScreens, LAndRClearTheProgressOncePerSixtyTicks) {
    tasks(5);
    write_u8(ts::selected, 1);
    size_t clears = 0;
    for (int tick = 0; tick < 60; tick++) {
        // Held the whole time, with confirm: the pad is locked out.
        EXPECT_EQ(frame(0x0030 | 0x1000), ts::still_open) << tick;
        // The counts of the single ticks are added up. A total of 1 after 60 ticks with L and R
        // (0x0020 and 0x0010) held means that holding them does not clear the progress again while
        // the timer runs.
        clears += neighbours.count(game::fn::game_progress_clear);
        // The message shows while the timer runs: not on the frame it ends.
        EXPECT_EQ(rows().front().first == ts::clear_text, tick < 59) << tick;
    }
    EXPECT_EQ(clears, 1u);
    EXPECT_EQ(read_u32(ts::clear_timer), 0u);
    // The timer is back at zero, so the same buttons clear again at once, and the room scripts are
    // reset together with the progress.
    frame(0x0030);
    EXPECT_EQ(neighbours.count(game::fn::game_progress_clear), 1u);
    EXPECT_EQ(neighbours.count(game::fn::room_scripts_reset), 1u);
}

TEST_F(OnePlayerScreens, TheStickRepeatsEveryFiveFramesAndIsConsumed) {
    const game::vaddr out = 0x80305000;
    std::string steps;
    // Eleven frames show three repeats of the vertical axis, on frames 0, 5 and 10. The horizontal
    // axis reads -50 on the first frame and gives -1, then 10, which is too small to count as a
    // direction.
    for (int f = 0; f < 11; f++) {
        write_u8(pad0 + 2, static_cast<uint8_t>(f == 0 ? -50 : 10));
        // The stick has to be written again on each pass because the call sets it to zero, which
        // is what keeps one reading from being used twice.
        write_u8(pad0 + 3, static_cast<uint8_t>(60));
        call(game::stick_repeat_dir, 0, out, out + 2);
        steps += std::to_string(static_cast<int16_t>(read_u16(out))) + "/" +
                 std::to_string(static_cast<int16_t>(read_u16(out + 2))) + " ";
    }
    EXPECT_EQ(steps, "-1/1 0/0 0/0 0/0 0/0 0/1 0/0 0/0 0/0 0/0 0/1 ");
    EXPECT_EQ(read_u8(pad0 + 3), 0u);
}

// Task 191's record: room 12, entrance 3, prerequisites 5 and 7.
} // namespace

// This member is defined outside the unnamed namespace because a class member can only be defined
// in a namespace that encloses its class.
void test::OnePlayerScreens::task_191(game::vaddr lists) {
    const game::vaddr r = tp::task_records + tp::record_size * 191;
    write_u32(r, lists + 0x40);  // a name
    write_u32(r + 4, 191);
    write_u16(r + 8, 12);
    write_u16(r + 10, 3);
    write_u32(r + 12, lists);
    write_u32(r + 16, lists + 0x20);
    // All three entries are filled with the end mark first. Writing 5 and 7 over two of them
    // leaves the third to end the list.
    for (game::vaddr at : {lists, lists + 2, lists + 4}) write_u16(at, 0xFFFF);
    write_u16(lists, 5);
    write_u16(lists + 2, 7);
    // The second list is empty: its end mark comes first.
    write_u16(lists + 0x20, 0xFFFF);
}

namespace {

TEST_F(OnePlayerScreens, AnEmptyEntryContinuesAtTask191WithItsPrerequisitesDone) {
    neighbours.fake_all(game::fn::func_1501C730, game::fn::progress_table_load, game::fn::func_15085710);
    task_191(0x80306000);
    write_u32(0x800E9D00, 0x200);  // the life bonus code
    write_u8(0x8008FF04, 4);
    // Four players and rule options are leftovers of a multiplayer set-up. A one-player start has
    // to put them back to 1 and 0, or the task would run under those rules.
    write_u8(game::match::player_count, 4);
    write_u16(game::match::rule_options, 0x201);
    std::vector<std::pair<uint32_t, uint32_t>> probed;
    // The hook looks into the middle of the call, where the room is in r2 and the task number in
    // the stack frame at 0x28. The list of pairs also shows that this point is reached exactly
    // once.
    test::HookRecorder probe(game::hooks::continue_probe, [&](uint8_t* rd, recomp_context* ctx) {
        probed.emplace_back(static_cast<uint32_t>(ctx->r2), game::read_u32(rd, static_cast<game::vaddr>(ctx->r29) + 0x28));
    });
    call(game::game_continue_task);
    EXPECT_EQ(probed, (std::vector<std::pair<uint32_t, uint32_t>>{{12, 191}}));
    EXPECT_EQ(read_u32(0x800BE9F4), 12u);
    EXPECT_EQ(read_u8(0x800DD2C0), 3u);
    // Both prerequisites lie in byte 0: 1 << 5 is 0x20 and 1 << 7 is 0x80, together 0xA0.
    EXPECT_EQ(read_u8(bits), 0b10100000u);  // tasks 5 and 7
    EXPECT_EQ(read_u32(0x800BE3E4), 0u);
    ASSERT_EQ(neighbours.count(game::fn::func_15085710), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::func_15085710)[0].u32("operation"), 9u);
    EXPECT_EQ(neighbours.calls_to(game::fn::func_15085710)[0].u32("value"), 0u);
    EXPECT_EQ(read_u8(game::match::player_count), 1u);
    EXPECT_EQ(read_u16(game::match::rule_options), 0u);
    // With the code bit set the start has 51 lives. The resume test below, which does not set it,
    // expects 3.
    EXPECT_EQ(read_u8(game::match::start_lives), 51u);
    EXPECT_EQ(read_u8(game::match::start_mode), 1u);
    EXPECT_EQ(read_u8(0x800D2E40), 1u);
    ASSERT_EQ(neighbours.count(game::fn::func_1501C730), 1u);
    const test::DeclaredCall c = neighbours.calls_to(game::fn::func_1501C730)[0];
    // The words are mode, room, entrance and two more. Room 12 and entrance 3 come from the task's
    // record.
    EXPECT_EQ(test::declared_words(c.raw(), 5), (std::vector<uint32_t>{6, 12, 3, 0, 1}));
}

TEST_F(OnePlayerScreens, ResumeEntersTheSavedRoomAndLeavesTheProgress) {
    neighbours.fake(game::fn::func_1501C730);
    write_bytes(bits, {0x5A});
    // These two bytes are the saved room and entrance. They must come back as the second and third
    // words of the start call.
    write_u8(0x800BE3DF, 21);
    write_u8(0x800BE3E0, 2);
    // Set to 1 beforehand so that the write of 0 shows. Continuing at a task leaves 1 in this byte
    // and resuming leaves 0.
    write_u8(0x800D2E40, 1);
    call(game::game_resume_saved);
    EXPECT_EQ(read_u8(bits), 0x5Au);
    EXPECT_EQ(read_u8(0x800D2E40), 0u);
    EXPECT_EQ(read_u8(game::match::start_lives), 3u);
    EXPECT_EQ(read_u8(game::match::team_size), 1u);
    ASSERT_EQ(neighbours.count(game::fn::func_1501C730), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::func_1501C730)[0].words({"mode", "room", "entrance", "fourth", "fifth"}),
              (std::vector<uint32_t>{6, 21, 2, 0, 1}));
    EXPECT_EQ(neighbours.count(game::fn::game_progress_clear), 0u);
}

TEST_F(OnePlayerScreens, AnEmptySlotStaysOnContinueAndStartsANewGame) {
    slot_screen(1, 0, true);
    // The cursor starts on the erase choice, which an empty slot does not offer. The frame puts it
    // back on 0 and plays 1581 in place of the 1280 of an accepted choice.
    write_u8(game::frontend::menu_cursor, 1);
    slot_frame(game::menu_input::right);
    EXPECT_EQ(cursor(), 0u);
    EXPECT_EQ(sounds(), std::vector<uint32_t>{1581});
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_play).at(0).words({"volume", "pan", "pitch", "fx"}),
              (std::vector<uint32_t>{18000, 64, 0, 0}))
        << "centred, without effects";
    slot_frame(game::menu_input::confirm);
    EXPECT_EQ(read_u8(game::frontend::screen), game::frontend::fade_out_screen);
    // Confirming only starts the fade and stores the address of the action to run later. The load
    // is requested at once, with -1 as the index because an empty slot has no record.
    EXPECT_EQ(read_u32(game::frontend::deferred_action), game::fn::game_resume_saved.address);
    EXPECT_EQ(read_u8(game::frontend::chosen_slot), 1u);
    ASSERT_EQ(neighbours.count(game::fn::load_request), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::load_request)[0].u32("index"), 0xFFFFFFFFu);
    EXPECT_EQ(sounds(), std::vector<uint32_t>{1280});
}

// A used slot is drawn in its own colour at the front end's alpha and
// continues from its record index, leaving the resume marks for the load.
TEST_F(OnePlayerScreens, AUsedSlotContinuesFromItsRecordInItsColour) {
    const std::array<std::array<uint32_t, 3>, 3> colours = {{{32, 85, 255}, {120, 255, 22}, {255, 55, 55}}};
    for (uint32_t s = 0; s < 3; s++) {
        SCOPED_TRACE(s);
        slot_screen(s, 32000, false);
        write_u8(game::frontend::alpha, 180);
        write_u8(game::frontend::fade_speed, 8);
        write_u8(game::frontend::chosen_slot, 0xFF);
        // The marks and the byte below get values other than their cleared ones, so that the
        // expected 0xFFFF and 0 can only come from this confirm.
        write_u16(0x800BE3DC, 0x1234);
        write_u8(0x80082BC0, 1);
        slot_frame(game::menu_input::confirm);
        const auto colour = calls(game::fn::text_colour);
        // The slot's own colour is set first, then white, so that text drawn afterwards does not
        // keep the slot's colour. Both take the front end's alpha.
        ASSERT_EQ(colour.size(), 2u);
        EXPECT_EQ(colour[0], (std::vector<uint32_t>{colours[s][0], colours[s][1], colours[s][2], 180}));
        EXPECT_EQ(colour[1], (std::vector<uint32_t>{255, 255, 255, 180}));
        std::vector<float> scales;
        for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::text_set_scale)) scales.push_back(c.f32("scale"));
        EXPECT_EQ(scales, (std::vector<float>{0.75f, 1.0f})) << "the capped counter in smaller text, then back";
        EXPECT_EQ(read_u8(game::frontend::screen), game::frontend::fade_out_screen);
        EXPECT_EQ(read_u32(game::frontend::deferred_action), game::fn::game_resume_saved.address);
        EXPECT_EQ(read_u8(game::frontend::fade_speed), 3u);
        EXPECT_EQ(read_u8(game::frontend::chosen_slot), s);
        EXPECT_EQ(read_u16(0x800BE3DC), 0xFFFFu);
        EXPECT_EQ(read_u8(0x80082BC0), 0u);
        ASSERT_EQ(neighbours.count(game::fn::load_request), 1u);
        EXPECT_EQ(neighbours.calls_to(game::fn::load_request)[0].u32("index"), 5u) << "the summary's record index";
        EXPECT_EQ(sounds(), std::vector<uint32_t>{1280});
    }
}

// 32000 stands for a full counter and is printed as 1000000, two lines lower at y 53. One less is
// printed as it is at y 51. The value is the first argument after the format, which is stack word
// 0.
TEST_F(OnePlayerScreens, TheCounterAtItsCapShowsAsAMillion) {
    struct Case {
        int32_t counter;
        uint32_t shown, y;
    } cases[] = {{32000, 1000000, 53}, {31999, 31999, 51}, {0, 0, 51}};
    for (const Case& c : cases) {
        slot_screen(0, c.counter, false);
        slot_frame(0);
        const test::DeclaredCall first = neighbours.calls_to(game::fn::print_text).at(0);
        EXPECT_EQ(first.u32("y"), c.y) << c.counter;
        EXPECT_EQ(first.raw().stack[0], c.shown) << c.counter;
        // The play time: 3723 s is 1:02:03.
        const test::DeclaredCall time = neighbours.calls_to(game::fn::print_text).at(1);
        EXPECT_EQ((std::array<uint32_t, 3>{time.raw().stack[0], time.raw().stack[1], time.raw().stack[2]}), (std::array<uint32_t, 3>{1, 2, 3}));
    }
}

// The cursor doubles as the state: 0 is continue, 1 erase, 2 the question on no, 3 the question on
// yes. Entering the question always lands on no, so confirming twice in a row erases nothing.
TEST_F(OnePlayerScreens, EraseAsksFirstAndBOnlyLeavesTheQuestion) {
    slot_screen(2, 500, false);
    write_u8(game::frontend::startup_step, 5);
    slot_frame(game::menu_input::right);
    EXPECT_EQ(cursor(), 1u);
    slot_frame(game::menu_input::back);  // on the choices B stays for the screen's back
    // The press is left in the record for the code that handles leaving the screen. Inside the
    // question the same press is set to zero, otherwise one press would close the question and the
    // screen together.
    EXPECT_EQ(read_u16(record + game::frontend_record::input), game::menu_input::back);
    slot_frame(game::menu_input::confirm);
    EXPECT_EQ(cursor(), 2u);  // the question, answered no
    slot_frame(game::menu_input::back);
    EXPECT_EQ(cursor(), 1u);
    EXPECT_EQ(read_u16(record + game::frontend_record::input), 0u);
    EXPECT_EQ(neighbours.count(game::fn::save_erase_request), 0u);
    // Answering no goes back to the erase choice with the entered sound.
    slot_frame(game::menu_input::confirm);
    slot_frame(game::menu_input::confirm);
    EXPECT_EQ(cursor(), 1u);
    EXPECT_EQ(neighbours.count(game::fn::save_erase_request), 0u);
    ASSERT_EQ(neighbours.count(game::fn::sound_play), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_play)[0].u32("id"), 1280u);

    slot_frame(game::menu_input::confirm);
    // From no, left moves to yes, and only a confirm there sends the erase request.
    slot_frame(game::menu_input::left);
    EXPECT_EQ(cursor(), 3u);
    slot_frame(game::menu_input::confirm);
    EXPECT_EQ(cursor(), 0u);
    ASSERT_EQ(neighbours.count(game::fn::save_erase_request), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::save_erase_request)[0].u32("slot"), 2u);
    EXPECT_EQ(neighbours.count(game::fn::game_progress_clear), 1u);
    // Summaries are 16 bytes each, so slot 2 starts at 32. The word at 8 is its record index, and
    // -1 marks the slot empty.
    EXPECT_EQ(read_u32(0x800BE3F8 + 32 + 8), 0xFFFFFFFFu);
    EXPECT_EQ(read_u8(game::frontend::startup_step), 0u);  // the slots are read again
    EXPECT_EQ(read_u8(0x800BE3DF), 41u);
    // Shown empty at once.
    slot_frame(0);
    EXPECT_EQ(neighbours.count(game::fn::print_text_cont), 0u);
}

} // namespace
