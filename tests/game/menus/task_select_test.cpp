// The one-player screens: the task select list (scrolling with wrap, the
// visible rows, choosing, cancelling, the progress clear) and the
// one-player starts at a chosen task or where the save was made.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/chardraw/task_select.h"
#include "game/menus/match.h"
#include "game/scripting/task_progress.h"
#include "support/game_fixture.h"
#include "support/hook_recorder.h"

namespace {

namespace ts = game::task_select;
namespace tp = game::task_progress;

// The menu routines run on planted memory: SetUp plants one controller, tasks() plants the records
// the list is built from, and frame() runs the menu once and returns its result. The text,
// progress clear and script reset routines are fakes, so a test judges a frame by the calls they
// recorded.
class OnePlayerScreens : public test::GameFixture {
protected:
    static constexpr uint32_t text_draw = 0x150417AC, text_measure = 0x150428D4;
    static constexpr uint32_t progress_clear = 0x15017790, scripts_reset = 0x150177F8;
    static constexpr game::vaddr names = 0x80300000, bits = 0x80301000, list = 0x80302000, list_end = 0x80303000;
    static constexpr game::vaddr pad_table = 0x80304000, pad0 = 0x80304100;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        for (uint32_t a : {text_draw, progress_clear, scripts_reset}) neighbours.fake(a);
        neighbours.fake(text_measure, [](uint8_t* rdram, recomp_context* ctx) {
            game::write_u32(rdram, static_cast<game::vaddr>(ctx->r5), 40);
            game::write_u32(rdram, static_cast<game::vaddr>(ctx->r6), 10);
        });
        write_u32(tp::progress_bits, bits);
        write_u32(ts::pad_records, pad_table);
        // Two steps lead to the pad: pad_records points at a table whose first entry points at
        // pad0, where the held buttons are at 0 and the stick's x and y at 2 and 3.
        write_u32(pad_table, pad0);
        write_u32(0x800BE9E4, 1);
        write_u32(ts::screen_width, 320);
        // At 1 the timer lets the very next stick reading count; the steps expected in the repeat
        // test begin at call 0 for this reason.
        write_u16(ts::stick_timer, 1);
        call(game::task_select_reset);
    }

    // count task records with keys 0..count-1, each named by its own text.
    void tasks(uint32_t count) {
        for (uint32_t t = 0; t < count; t++) {
            const game::vaddr r = tp::task_records + tp::record_size * t;
            write_u32(r, names + 16 * t);
            write_u32(r + 4, t);
            // Letters repeat from task 26 on, which is A again, but rows() tells rows apart by the
            // address of the name, and those are 16 bytes apart.
            write_u8(names + 16 * t, static_cast<uint8_t>('A' + t % 26));
        }
    }
    // One frame with these buttons newly pressed and the stick's y.
    int32_t frame(uint16_t pressed = 0, int8_t stick_y = 0, uint16_t held = 0) {
        write_u16(ts::pad_new_buttons, pressed);
        write_u16(pad0, held);
        write_u8(pad0 + 3, static_cast<uint8_t>(stick_y));
        // The menu appends commands at the address kept in list_end, so this is put back to list
        // before each frame and the frame's first command is found at list.
        write_u32(list_end, list);
        neighbours.clear_calls();
        return static_cast<int32_t>(call(game::task_menu_draw, list_end, 0x8000, 0x1000));
    }
    // Names of the rows drawn, top to bottom, and their colours.
    std::vector<std::pair<game::vaddr, uint32_t>> rows() {
        std::vector<std::pair<game::vaddr, uint32_t>> out;
        for (const test::NeighbourCall& c : neighbours.calls_to(text_draw)) out.emplace_back(c.args[3], c.stack[0]);
        return out;
    }
    void task_191(game::vaddr lists);
    // A whole scroll step started by the stick.
    void scroll(int8_t stick_y) {
        write_u16(ts::stick_timer, 1);
        frame(0, stick_y);
        for (int i = 0; i < 10; i++) frame();
    }
};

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
    EXPECT_EQ(read_u32(list), 0xDE000000u);
    EXPECT_EQ(read_u32(list + 4), ts::setup_list);

    // Up from 0 reaches the last entry; down from the last returns to 0.
    scroll(100);
    EXPECT_EQ(read_u8(ts::selected), 29u);
    scroll(-100);
    EXPECT_EQ(read_u8(ts::selected), 0u);
    // Z held steps three at a time.
    frame(0x0004);
    // Z is absent on the frame of the press and held on the ten that follow, yet the one press
    // moves the selection from 0 to 3.
    for (int i = 0; i < 10; i++) frame(0, 0, 0x2000);
    EXPECT_EQ(read_u8(ts::selected), 3u);
}

TEST_F(OnePlayerScreens, ConfirmingADoneTaskDoesNothingAndBCancels) {
    tasks(5);
    write_bytes(bits, {0b00000100});  // task 2 done
    struct Case {
        uint8_t selected;
        uint16_t pressed;
        int32_t result;
    } cases[] = {{1, 0x1000, 1}, {2, 0x1000, ts::still_open}, {3, 0x8000, ts::cancelled}, {3, 0x4000, ts::cancelled}};
    for (const Case& c : cases) {
        write_u8(ts::selected, c.selected);
        EXPECT_EQ(frame(c.pressed), c.result) << int(c.selected);
    }
}

TEST_F(OnePlayerScreens, LAndRClearTheProgressOncePerSixtyTicks) {
    tasks(5);
    write_u8(ts::selected, 1);
    size_t clears = 0;
    // Entry 1 is not done, so confirm alone would return 1; still_open on each tick shows that the
    // lockout swallows it.
    for (int tick = 0; tick < 60; tick++) {
        // Held the whole time, with confirm: the pad is locked out.
        EXPECT_EQ(frame(0x0030 | 0x1000), ts::still_open) << tick;
        // frame() drops earlier calls, so the total over the 60 ticks has to be summed here.
        clears += neighbours.count(progress_clear);
        // The message shows while the timer runs: not on the frame it ends.
        EXPECT_EQ(rows().front().first == ts::clear_text, tick < 59) << tick;
    }
    EXPECT_EQ(clears, 1u);
    EXPECT_EQ(read_u32(ts::clear_timer), 0u);
    // With the timer at 0 the same two buttons clear again, and the counts below are of this frame
    // only.
    frame(0x0030);
    EXPECT_EQ(neighbours.count(progress_clear), 1u);
    EXPECT_EQ(neighbours.count(scripts_reset), 1u);
}

TEST_F(OnePlayerScreens, TheStickRepeatsEveryFiveFramesAndIsConsumed) {
    const game::vaddr out = 0x80305000;
    std::string steps;
    // Eleven calls cover steps at 0, 5 and 10. The x of -50 counts as -1 at call 0, while 10 is
    // too small to count at calls 5 and 10; y, 60 each time, gives 1 at every step.
    for (int f = 0; f < 11; f++) {
        write_u8(pad0 + 2, static_cast<uint8_t>(f == 0 ? -50 : 10));
        write_u8(pad0 + 3, static_cast<uint8_t>(60));
        call(game::stick_repeat_dir, 0, out, out + 2);
        steps += std::to_string(static_cast<int16_t>(read_u16(out))) + "/" +
                 std::to_string(static_cast<int16_t>(read_u16(out + 2))) + " ";
    }
    EXPECT_EQ(steps, "-1/1 0/0 0/0 0/0 0/0 0/1 0/0 0/0 0/0 0/0 0/1 ");
    // 60 was written just before the last call, which made a step, so a 0 here shows that the call
    // took the reading away.
    EXPECT_EQ(read_u8(pad0 + 3), 0u);
}

// Task 191's record: room 12, entrance 3, prerequisites 5 and 7.
void OnePlayerScreens::task_191(game::vaddr lists) {
    const game::vaddr r = tp::task_records + tp::record_size * 191;
    write_u32(r, lists + 0x40);  // a name
    write_u32(r + 4, 191);
    write_u16(r + 8, 12);
    write_u16(r + 10, 3);
    write_u32(r + 12, lists);
    write_u32(r + 16, lists + 0x20);
    // Each list is halfwords closed by 0xFFFF. Filling three first and then overwriting two leaves
    // 5, 7, 0xFFFF; the second list, at 0x20, is empty because its first halfword is the end mark.
    for (game::vaddr at : {lists, lists + 2, lists + 4}) write_u16(at, 0xFFFF);
    write_u16(lists, 5);
    write_u16(lists + 2, 7);
    write_u16(lists + 0x20, 0xFFFF);
}

TEST_F(OnePlayerScreens, AnEmptyEntryContinuesAtTask191WithItsPrerequisitesDone) {
    static constexpr uint32_t mode_request = 0x1501C730, table_load = 0x1509CF28, stats_change = 0x15085710;
    for (uint32_t a : {mode_request, table_load, stats_change}) neighbours.fake(a);
    task_191(0x80306000);
    write_u32(0x800E9D00, 0x200);  // the life bonus code
    write_u8(0x8008FF04, 4);
    write_u8(game::match::player_count, 4);
    write_u16(game::match::rule_options, 0x201);
    std::vector<std::pair<uint32_t, uint32_t>> probed;
    // Takes the room from r2 and the task from the stack word 0x28 above r29 at the moment of the
    // hook; comparing the whole vector also checks that it runs once.
    test::HookRecorder probe(game::hooks::continue_probe, [&](uint8_t* rd, recomp_context* ctx) {
        probed.emplace_back(static_cast<uint32_t>(ctx->r2), game::read_u32(rd, static_cast<game::vaddr>(ctx->r29) + 0x28));
    });
    call(game::game_continue_task);
    EXPECT_EQ(probed, (std::vector<std::pair<uint32_t, uint32_t>>{{12, 191}}));
    EXPECT_EQ(read_u32(0x800BE9F4), 12u);
    EXPECT_EQ(read_u8(0x800DD2C0), 3u);
    EXPECT_EQ(read_u8(bits), 0b10100000u);  // tasks 5 and 7
    EXPECT_EQ(read_u32(0x800BE3E4), 0u);
    ASSERT_EQ(neighbours.count(stats_change), 1u);
    EXPECT_EQ(neighbours.calls_to(stats_change)[0].args[1], 9u);
    EXPECT_EQ(neighbours.calls_to(stats_change)[0].args[2], 0u);
    EXPECT_EQ(read_u8(game::match::player_count), 1u);
    EXPECT_EQ(read_u16(game::match::rule_options), 0u);
    // 51, where the resume test, which writes no life bonus code, gets 3.
    EXPECT_EQ(read_u8(game::match::start_lives), 51u);
    EXPECT_EQ(read_u8(game::match::start_mode), 1u);
    EXPECT_EQ(read_u8(0x800D2E40), 1u);
    ASSERT_EQ(neighbours.count(mode_request), 1u);
    const test::NeighbourCall c = neighbours.calls_to(mode_request)[0];
    // Mode 6 with the room and entrance of the task record, the mode for which the mode request
    // tests expect transition 2.
    EXPECT_EQ((std::array<uint32_t, 4>{c.args[0], c.args[1], c.args[2], c.args[3]}), (std::array<uint32_t, 4>{6, 12, 3, 0}));
    EXPECT_EQ(c.stack[0], 1u);
}

TEST_F(OnePlayerScreens, ResumeEntersTheSavedRoomAndLeavesTheProgress) {
    static constexpr uint32_t mode_request = 0x1501C730;
    neighbours.fake(mode_request);
    write_bytes(bits, {0x5A});
    write_u8(0x800BE3DF, 21);
    write_u8(0x800BE3E0, 2);
    // Starts at 1 so that the 0 expected below has to be written by the call.
    write_u8(0x800D2E40, 1);
    call(game::game_resume_saved);
    EXPECT_EQ(read_u8(bits), 0x5Au);
    EXPECT_EQ(read_u8(0x800D2E40), 0u);
    EXPECT_EQ(read_u8(game::match::start_lives), 3u);
    EXPECT_EQ(read_u8(game::match::team_size), 1u);
    ASSERT_EQ(neighbours.count(mode_request), 1u);
    EXPECT_EQ(neighbours.calls_to(mode_request)[0].args[1], 21u);
    EXPECT_EQ(neighbours.calls_to(mode_request)[0].args[2], 2u);
    EXPECT_EQ(neighbours.count(progress_clear), 0u);
}

} // namespace
