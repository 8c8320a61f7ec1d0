/*
 * Exercises the crash screen in emulated console memory: its full run, its separate draw and
 * update routines, and its controller polling. A test plants a thread record, then either scripts
 * controller readings and calls run(), or sets the screen's state itself and calls one routine
 * directly. Results are read back as text and colours from the frame buffer, from the state words
 * under data, and from the thread record. That state lives in memory and carries over from one
 * call to the next within a test, so loops that need a fresh start reset it by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "crash/crash_fixture.h"
#include "game/kernel/fatal.h"
#include "game/kernel/segment_library.h"
#include "game/kernel/standard_library.h"
#include "game/sections/console_library.h"

namespace {

using game::vaddr;
using test::rgb;
namespace data = game::crash_screen_data;
namespace button = game::crash_button;

// rgb keeps the top five bits of each channel and sets the lowest bit of the pixel, so white is
// 0xFFFF and light_blue, from 128, 128, 255, is 0x843F. Comparisons need these packed values, not
// the 8-bit channels.
constexpr uint16_t white = test::rgb(255, 255, 255);
constexpr uint16_t red = test::rgb(255, 0, 0);
constexpr uint16_t light_blue = test::rgb(128, 128, 255);
constexpr uint16_t light_red = test::rgb(255, 128, 128);
constexpr uint16_t light_green = test::rgb(128, 255, 128);

// Adds the crash screen's own tables to the planted console: routine addresses, labels, exception
// names and the register list. Each test gets a fresh set, with frame_a as the picture on screen
// and an empty controller script.
class CrashScreen : public test::CrashFixture {
protected:
    static constexpr vaddr faulted = 0x80220000;
    static constexpr vaddr video_state = 0x80210000;

    void SetUp() override {
        CrashFixture::SetUp();
        // The two tables run in parallel, and their four entries match the values data::screen
        // takes in these tests: 0 the button prompt, 1 the main menu, 2 the registers, 3 the
        // stack. Changing the order of one without the other would pair a picture with the wrong
        // input handling.
        const vaddr draw[4] = {0x16000000, 0x16000058, 0x16000314, 0x1600078C};
        const vaddr input[4] = {0x16000028, 0x16000224, 0x16000384, 0x16000A5C};
        for (vaddr i = 0; i < 4; i++) {
            write_u32(data::draw_routines + 4 * i, draw[i]);
            write_u32(data::input_routines + 4 * i, input[i]);
        }
        // Just two labels are planted. The third menu line depends on how the thread stopped and
        // reads CONTINUE, HOSTDEBUG or RETRY CODE in the tests below.
        write_u32(data::menu_labels, plant("REGISTERS"));
        write_u32(data::menu_labels + 4, plant("STACK"));
        // Indexed by the exception code, which starts at bit 2 of the cause word: 0x20 >> 2 is 8,
        // "Syscall". The wide gap in entry 11 leaves room for the coprocessor number, drawn as
        // "Cpr 2   unusable".
        const char* exceptions[16] = {"Interupt",         "TLB Modification", "TLB Refill (l/i)", "TLB Refill (s)",
                                      "Addr Error (l/i)", "Addr Error (s)",   "Bus Error (i)",    "Bus Error (data)",
                                      "Syscall",          "Brk Point",        "Reserved Inst",    "Cpr     unusable",
                                      "Arithmetic ovflo", "Trap",             "---",              "Floating point"};
        for (vaddr i = 0; i < 16; i++) write_u32(data::exception_names + 4 * i, plant(exceptions[i]));
        // Entry i belongs to bit 12 + i of the floating-point status word, so bit 12 names
        // "Inexact op" and bit 15 names "Div by 0".
        const char* fp_causes[6] = {"Inexact op", "Underflow", "Overflow", "Div by 0", "Invalid op", "Unimplemented op"};
        for (vaddr i = 0; i < 6; i++) write_u32(data::fp_cause_names + 4 * i, plant(fp_causes[i]));
        const std::pair<const char*, uint16_t> registers[28] = {
            {"v0", 0x28}, {"v1", 0x30}, {"a0", 0x38}, {"a1", 0x40}, {"a2", 0x48}, {"a3", 0x50}, {"t0", 0x58},
            {"t1", 0x60}, {"t2", 0x68}, {"t3", 0x70}, {"t4", 0x78}, {"t5", 0x80}, {"t6", 0x88}, {"t7", 0x90},
            {"t8", 0xD8}, {"t9", 0xE0}, {"s0", 0x98}, {"s1", 0xA0}, {"s2", 0xA8}, {"s3", 0xB0}, {"s4", 0xB8},
            {"s5", 0xC0}, {"s6", 0xC8}, {"s7", 0xD0}, {"s8", 0xF8}, {"sp", 0xF0}, {"gp", 0xE8}, {"ra", 0x100}};
        // An entry takes three bytes: two letters and the register's offset in the thread record
        // divided by four. The division makes the largest offset fit a byte, as 0x100 for ra
        // becomes 0x40.
        for (vaddr i = 0; i < 28; i++) {
            write_bytes(data::register_names + 3 * i,
                        {static_cast<uint8_t>(registers[i].first[0]), static_cast<uint8_t>(registers[i].first[1]),
                         static_cast<uint8_t>(registers[i].second / 4)});
        }
        // A zero where the next name would start closes the list after its 28 entries.
        write_u8(data::register_names + 3 * 28, 0);
        write_u32(data::pc_mapped, 1);
        write_u32(game::vi_current_state, video_state);
        // The picture on screen is found through two steps, the state pointer and then the word at
        // offset 4. A test that wants the other frame buffer rewrites this word.
        write_u32(video_state + 4, frame_a);
    }

    // A thread record: every saved register's low word is 0x1000 + its slot.
    void make_thread(vaddr t, uint32_t pc, uint32_t cause, uint32_t sp = 0x80400000) {
        // The high words are all ones, so a page that showed the wrong half of a register would
        // print FFFFFFFF. This loop also fills the stack pointer's slot at 0xF0, which is why sp
        // is written after it, into the low word at 0xF4.
        for (vaddr slot = 0x28; slot < 0x108; slot += 8) write_u64(t + slot, 0xFFFFFFFF00001000ull + slot);
        write_u32(t + 0xF4, sp);
        // The values at 0x10 and 0x12 let a test see whether the thread was touched: RETRY CODE
        // turns them into 4 and 0, while the fatal trap path must leave 2 and 0x55.
        write_u16(t + 0x10, 2);
        write_u16(t + 0x12, 0x55);
        write_u32(t + 0x14, 7);
        write_u32(t + 0x118, 0xFF03);
        write_u32(t + 0x11C, pc);
        write_u32(t + 0x120, cause);
        write_u32(t + 0x124, 0x80123456);
    }

    // Gives 1 when the user leaves by CONTINUE or RETRY CODE, and 0 after a pending reset, a
    // missing frame buffer or the fatal trap. If the script runs out first, ScriptEnded passes
    // through the call and the picture and state stay as they were for the test to read.
    uint32_t run(vaddr thread) {
        return U32(call(game::crash_screen_run, thread));
    }

    // For tests that call a draw routine directly; a full run chooses the shown thread itself.
    void show(vaddr thread) { write_u32(data::shown_thread, thread); }

    // Plants the newly pressed buttons without a controller reading. The results seen below are 0
    // for nothing done, 1 for a moved menu selection, 3 for a change of screen, page or stack
    // view, and 4 for leaving. The stick position is not set here, so a test that depends on it
    // must plant it.
    int32_t update(recomp_func_t* routine, uint32_t pressed) {
        write_u32(data::buttons_pressed, pressed);
        return static_cast<int32_t>(call(routine));
    }

    // Constructing the pad installs it as the controller services and destroying it puts the
    // previous ones back, so the script is in force for the whole test.
    test::ScriptedPad pad;
};

TEST_F(CrashScreen, PendingResetReturnsAtOnce) {
    make_thread(faulted, 0x80001000, 0x20);
    // Without this flag the same thread would get the prompt. With it the run must return before
    // the first poll and the first pixel, leaving the program counter alone.
    write_u8(data::reset_pending, 1);
    EXPECT_EQ(run(faulted), 0u);
    EXPECT_TRUE(frame_untouched(frame_a));
    EXPECT_TRUE(frame_untouched(frame_b));
    EXPECT_TRUE(pad.reads.empty());
    EXPECT_EQ(read_u32(faulted + 0x11C), 0x80001000u);
}

TEST_F(CrashScreen, MissingFrameBufferFallsBackAndReturns) {
    make_thread(faulted, 0x80001000, 0x20);
    // One empty entry is enough: both entries are then replaced by 0x80350000, including the one
    // that was still good, and the run ends without polling the controller.
    write_u32(game::framebuffer_table + 4, 0);
    EXPECT_EQ(run(faulted), 0u);
    EXPECT_EQ(read_u32(game::framebuffer_table), 0x80350000u);
    EXPECT_EQ(read_u32(game::framebuffer_table + 4), 0x80350000u);
    EXPECT_TRUE(pad.reads.empty());
}

TEST_F(CrashScreen, SyscallElsewhereContinuesPastTheTrap) {
    make_thread(faulted, 0x80001000, 0x20);
    pad.unplugged();           // no controller: nothing happens
    pad.press(0, 100, 100);    // the stick alone does nothing on the prompt
    pad.tap(button::a);        // to the main menu
    // Each move needs its release, which stick() adds, because the menu acts on newly pressed
    // directions. Holding the stick down for two readings would count as a single move.
    pad.stick(0, -100);        // selection 1
    pad.stick(0, -100);        // selection 2
    pad.press(button::a);      // leave
    EXPECT_EQ(run(faulted), 1u);
    // The program counter still points at the syscall when the thread stops, so CONTINUE moves it
    // one instruction on, from 0x80001000 to 0x80001004. Left as it was, the thread would trap
    // again at once.
    EXPECT_EQ(read_u32(faulted + 0x11C), 0x80001004u);
    EXPECT_EQ(read_u16(faulted + 0x10), 2u);
    EXPECT_EQ(text_at(1, 12, 9), "MAIN MENU");
    EXPECT_EQ(text_at(5, 12, 9), "CONTINUE ");
    EXPECT_EQ(colour_at(5, 12), red);
    EXPECT_EQ(colour_at(3, 12), white);
    EXPECT_EQ(text_at(3, 12, 9), "REGISTERS");
    EXPECT_EQ(text_at(19, 3, 11), "Version 163");
    // The build's date and time: "Mmm dd yyyy" and "hh:mm:ss".
    EXPECT_EQ(text_at(20, 3, 5), "Built");
    // Only positions that hold for any build time are checked. With the date starting at column
    // 11, column 14 is the space after the month and 21 the last digit of the year; with the time
    // starting at column 23, its colons fall at 25 and 28.
    EXPECT_EQ(char_at(20, 14), ' ');
    EXPECT_NE(char_at(20, 21), ' ');
    EXPECT_EQ(text_at(20, 25, 4).substr(0, 1) + char_at(20, 28), "::");
}

TEST_F(CrashScreen, PromptIsDrawnOverTheLastPicture) {
    make_thread(faulted, 0x80001000, 0x20);
    pad.unplugged();
    // The one reading is spent without effect and the next poll throws, which freezes the prompt
    // on screen for the checks below.
    EXPECT_THROW(run(faulted), test::ScriptedPad::ScriptEnded);
    EXPECT_EQ(text_at(8, 22, 12), "PRESS BUTTON");
    EXPECT_EQ(colour_at(8, 22), 0xFFFF);
    // '~' marks a pixel still holding the fixture's filler: the prompt paints its own cells and
    // does not clear the picture around them.
    EXPECT_EQ(char_at(8, 21), '~');
    EXPECT_EQ(char_at(0, 0), '~');
    // The poll that finds the script empty is recorded before it throws, so one scripted reading
    // gives two reads.
    EXPECT_EQ(pad.reads.size(), 2u);
}

TEST_F(CrashScreen, FatalTrapNeverContinues) {
    // Stopped in the fatal trap, its page mapped valid by the TLB image:
    // "HOSTDEBUG", and the thread is left alone.
    make_thread(faulted, 0x150AD770, 0x20);
    write_u32(data::tlb_entry_image + 4, 0x2);          // EntryLo1 valid (pc bit 12 is set)
    // An entry maps a pair of 4 KB pages, so its address is the program counter with the low 13
    // bits cleared: 0x150AD770 becomes 0x150AC000. Both words are needed, or the trap's page would
    // count as unmapped and the menu would offer RETRY CODE.
    write_u32(data::tlb_entry_image + 8, 0x150AC000);   // EntryHi
    pad.tap(button::b);
    pad.tap(button::a);  // registers
    pad.tap(button::b);
    // The selection is still 0 after coming back from the registers, so one step up reaches the
    // last line without passing the stack entry.
    pad.stick(0, 100);   // up from 0 wraps to 2
    pad.press(button::a);
    EXPECT_EQ(run(faulted), 0u);
    EXPECT_EQ(read_u8(data::fatal_trap_flag), 1);
    EXPECT_EQ(text_at(5, 12, 10), "HOSTDEBUG ");
    EXPECT_EQ(read_u32(faulted + 0x11C), 0x150AD770u);
    EXPECT_EQ(read_u16(faulted + 0x10), 2u);
    EXPECT_EQ(read_u16(faulted + 0x12), 0x55u);
}

TEST_F(CrashScreen, StickDirectionsJoinTheButtons) {
    make_thread(faulted, 0x80001000, 0x20);
    // The stick counts as a direction from 51 on, while 50 is still rest, and positive y is up.
    // The last row shows that both axes can join the real buttons in one word.
    const struct {
        uint16_t buttons;
        int8_t x, y;
        uint32_t down;
    } rows[] = {
        {0, 51, 0, button::stick_right}, {0, 50, 0, 0}, {0, -50, 0, 0}, {0, -51, 0, button::stick_left},
        {0, 0, 51, button::stick_up},    {0, 0, 50, 0}, {0, 0, -50, 0}, {0, 0, -51, button::stick_down},
        {0x8001, 127, -128, 0x8001 | button::stick_right | button::stick_down},
    };
    for (const auto& r : rows) {
        pad.press(r.buttons, r.x, r.y);
        EXPECT_THROW(run(faulted), test::ScriptedPad::ScriptEnded);
        EXPECT_EQ(read_u32(data::buttons_down), r.down) << int(r.x) << "," << int(r.y);
    }
    // A missing controller keeps the last reading.
    pad.unplugged();
    EXPECT_THROW(run(faulted), test::ScriptedPad::ScriptEnded);
    EXPECT_EQ(read_u32(data::buttons_down), 0x8001 | button::stick_right | button::stick_down);
    // Nothing is newly pressed when the reading merely repeats what was already down, so the held
    // word and the pressed word part ways here.
    EXPECT_EQ(read_u32(data::buttons_pressed), 0u);
}

TEST_F(CrashScreen, UnmappedGameCodeRetries) {
    const struct {
        uint32_t pc;
        uint32_t cause;
    } rows[] = {{0x150AD770, 0x20}, {0x15001000, 0x24}};
    for (const auto& r : rows) {
        make_thread(faulted, r.pc, r.cause);
        // The previous row left the main menu open with selection 2 and A held down. Without this
        // reset the next row's script would start from there, and its first A would not count as a
        // new press.
        write_u8(data::screen, 0);
        write_u8(data::menu_selection, 0);
        write_u32(data::buttons_down, 0);
        mark_frames();
        pad.tap(button::a);
        pad.stick(0, 100);  // wraps to 2
        pad.press(button::a);
        EXPECT_EQ(run(faulted), 1u) << std::hex << r.pc;
        EXPECT_EQ(read_u32(data::pc_mapped), 0u);
        EXPECT_EQ(text_at(5, 12, 10), "RETRY CODE");
        EXPECT_EQ(read_u16(faulted + 0x10), 4u);
        EXPECT_EQ(read_u16(faulted + 0x12), 0u);
        // Unlike CONTINUE, the retry keeps the program counter, so the same instruction runs
        // again.
        EXPECT_EQ(read_u32(faulted + 0x11C), r.pc);
    }
}

TEST_F(CrashScreen, SecondEntryStartsWhereTheFirstEnded) {
    make_thread(faulted, 0x80001000, 0x20);
    pad.tap(button::a);
    pad.stick(0, -100);
    pad.stick(0, -100);
    pad.press(button::a);
    EXPECT_EQ(run(faulted), 1u);
    // Back on the menu with "CONTINUE" selected; the previous A is still down.
    pad.press(button::a);
    // The release is what makes the following A count: the first reading repeats the A held since
    // the last run and selects nothing.
    pad.press(0);
    pad.press(button::a);
    EXPECT_EQ(run(faulted), 1u);
    // The second run adds its own 4 to the 0x80001004 left by the first.
    EXPECT_EQ(read_u32(faulted + 0x11C), 0x80001008u);
}

TEST_F(CrashScreen, DrawsIntoTheFrameBufferOnScreen) {
    make_thread(faulted, 0x80001000, 0x20);
    write_u32(video_state + 4, frame_b);
    pad.tap(button::a);
    pad.stick(0, -100);
    pad.stick(0, -100);
    pad.press(button::a);
    EXPECT_EQ(run(faulted), 1u);
    EXPECT_TRUE(frame_untouched(frame_a));
    EXPECT_EQ(text_at(1, 12, 9, frame_b), "MAIN MENU");
}

TEST_F(CrashScreen, FatalRunPhaseShowsTheMainThread) {
    make_thread(faulted, 0x80001000, 0x20, 0x80400000);
    make_thread(data::main_thread_record, 0x15012340, 0x24, 0x80410000);
    write_u32(data::main_thread_record + 0x11C, 0x80005678);
    write_u32(0x80400000, 0x11111111);
    write_u32(0x80410000, 0x22222222);
    // A fatal code in the run phase makes the screen show the main thread's record in place of the
    // thread passed in. The two records differ in program counter and in the word at their stack
    // pointer, so either page reveals which one is drawn.
    write_u32(game::run_phase, game::fatal_word(game::FatalCode::HEAP_RAN_OUT_OF_MEMORY));
    pad.tap(button::a);
    pad.tap(button::a);  // registers
    EXPECT_THROW(run(faulted), test::ScriptedPad::ScriptEnded);
    EXPECT_EQ(read_u32(data::shown_thread), data::main_thread_record);
    EXPECT_EQ(text_at(1, 11, 8), "80005678");
    EXPECT_EQ(read_u32(data::pc_mapped), 1u);  // decided from the thread passed in

    show(data::main_thread_record);
    write_u32(data::stack_scroll, 0);
    call(game::crash_stack_draw);
    EXPECT_EQ(text_at(3, 13, 8), "22222222");
}

TEST_F(CrashScreen, MainMenuSelectionWrapsBothWays) {
    // Selections run from 0 to 2 and wrap at both ends. Moving is handled before A, as the last
    // row shows: down takes selection 1 to 2 and A then acts on 2, giving 4 instead of opening the
    // stack view.
    const struct {
        int8_t selection;
        uint32_t pressed;
        int32_t result;
        int8_t after;
        uint8_t screen;
    } rows[] = {
        {0, button::stick_up, 1, 2, 1},   {2, button::stick_down, 1, 0, 1}, {1, button::stick_up, 1, 0, 1},
        {1, 0, 0, 1, 1},                  {1, button::stick_left, 0, 1, 1}, {0, button::a, 3, 0, 2},
        {1, button::a, 3, 1, 3},          {2, button::a, 4, 2, 1},          {1, button::stick_down | button::a, 4, 2, 1},
    };
    for (const auto& r : rows) {
        write_u8(data::screen, 1);
        write_u8(data::menu_selection, static_cast<uint8_t>(r.selection));
        EXPECT_EQ(update(game::crash_main_menu_update, r.pressed), r.result) << int(r.selection) << " " << r.pressed;
        EXPECT_EQ(static_cast<int8_t>(read_u8(data::menu_selection)), r.after);
        EXPECT_EQ(read_u8(data::screen), r.screen);
    }
    // The prompt does not take just any button: C-up leaves it waiting, while B opens the main
    // menu.
    write_u8(data::screen, 0);
    EXPECT_EQ(update(game::crash_press_button_update, button::c_up), 0);
    EXPECT_EQ(update(game::crash_press_button_update, button::b), 3);
    EXPECT_EQ(read_u8(data::screen), 1);
}

TEST_F(CrashScreen, RegisterPagesWrapBothWays) {
    // C-right and C-down go to the next page, C-left and C-up to the one before, wrapping between
    // 2 and 0. B returns to the main menu and keeps the page; A has no effect here.
    const struct {
        int8_t page;
        uint32_t pressed;
        int32_t result;
        int8_t after;
        uint8_t screen;
    } rows[] = {
        {0, button::c_right, 3, 1, 2}, {2, button::c_down, 3, 0, 2}, {0, button::c_left, 3, 2, 2},
        {1, button::c_up, 3, 0, 2},    {1, button::b, 3, 1, 1},      {1, button::a, 0, 1, 2},
    };
    for (const auto& r : rows) {
        write_u8(data::screen, 2);
        write_u8(data::register_page, static_cast<uint8_t>(r.page));
        EXPECT_EQ(update(game::crash_registers_update, r.pressed), r.result) << int(r.page) << " " << r.pressed;
        EXPECT_EQ(static_cast<int8_t>(read_u8(data::register_page)), r.after);
        EXPECT_EQ(read_u8(data::screen), r.screen);
    }
}

TEST_F(CrashScreen, StackScrollStopsAtBothEnds) {
    // The scroll stays within 0 and 200 and moves one step per call, however far the stick is
    // pushed: -100 takes 199 to 200. The ends answer differently: scrolling up at 0 gives 0, yet
    // down at 200 gives 3 with the value unchanged. In the last row B still leaves the view while
    // the stick is up.
    const struct {
        int32_t scroll;
        int8_t stick_y;
        uint32_t pressed;
        int32_t result;
        int32_t after;
        uint8_t screen;
    } rows[] = {
        {0, 0, button::c_up, 0, 0, 3},      {0, 41, 0, 0, 0, 3},          {5, 41, 0, 3, 4, 3},
        {5, 40, 0, 0, 5, 3},                {5, -41, 0, 3, 6, 3},         {200, 0, button::c_down, 3, 200, 3},
        {199, -100, 0, 3, 200, 3},          {5, 0, button::b, 3, 5, 1},   {0, 60, button::b, 3, 0, 1},
    };
    for (const auto& r : rows) {
        write_u8(data::screen, 3);
        write_u32(data::stack_scroll, static_cast<uint32_t>(r.scroll));
        // This is port 0's vertical stick position, read directly instead of through the pressed
        // word. Its threshold is 41, lower than the 51 that turns the stick into a menu direction.
        write_u8(data::pads + 3, static_cast<uint8_t>(r.stick_y));
        EXPECT_EQ(update(game::crash_stack_update, r.pressed), r.result) << r.scroll << " " << int(r.stick_y);
        EXPECT_EQ(static_cast<int32_t>(read_u32(data::stack_scroll)), r.after);
        EXPECT_EQ(read_u8(data::screen), r.screen);
    }
}

TEST_F(CrashScreen, StackLinesAndTheirColours) {
    make_thread(faulted, 0x80001000, 0x20, 0x8002D8AC);
    show(faulted);
    const uint32_t words[5] = {0x80001234, 0x15000000, 0x16000010, 0x00000005, 0xFFFFFFFE};
    for (vaddr i = 0; i < 5; i++) write_u32(0x8002D8B0 + 4 * i, words[i]);
    // One scroll step is one word, so the first line lies at 0x8002D8AC + 4 = 0x8002D8B0, where
    // the words were planted.
    write_u32(data::stack_scroll, 1);
    call(game::crash_stack_draw);
    EXPECT_EQ(text_at(0, 11, 10), "STACK-VIEW");
    EXPECT_EQ(colour_at(0, 11), rgb(0, 255, 0));
    EXPECT_EQ(text_at(3, 1, 9), "8002D8B0:");
    EXPECT_EQ(colour_at(3, 1), light_red);  // inside the main thread's stack
    const uint16_t word_colours[5] = {light_blue, red, light_green, white, white};
    // The decimal column is signed: 0x80001234 prints as -2147478988 and 0xFFFFFFFE as -2.
    const char* decimals[5] = {"-2147478988", "352321536", "369098768", "5", "-2"};
    for (uint32_t i = 0; i < 5; i++) {
        EXPECT_EQ(colour_at(3 + i, 13), word_colours[i]) << i;
        EXPECT_EQ(text_at(3 + i, 23, std::string(decimals[i]).size()), decimals[i]);
        EXPECT_EQ(colour_at(3 + i, 23), white);
    }
    // Rows 3 to 24 hold 22 lines, so the last address is 0x8002D8B0 + 21 * 4 = 0x8002D904 and row
    // 25 stays unpainted.
    EXPECT_EQ(text_at(24, 1, 8), "8002D904");
    EXPECT_EQ(char_at(25, 1), '~');

    // The first address is red at scroll 0; the idle thread's stack is light
    // blue; a line's address takes its colour from the line before.
    mark_frames();
    make_thread(faulted, 0x80001000, 0x20, 0x8002D8A8);
    write_u32(data::stack_scroll, 0);
    call(game::crash_stack_draw);
    EXPECT_EQ(colour_at(3, 1), red);
    EXPECT_EQ(colour_at(4, 1), light_blue);  // the address before lay in the idle stack
    EXPECT_EQ(colour_at(5, 1), light_blue);
    // Row 5 shows 8002D8B0, the first address of the main thread's stack, but the colour changes
    // one line later, on row 6 with 8002D8B4.
    EXPECT_EQ(colour_at(6, 1), light_red);
}

TEST_F(CrashScreen, StackViewBounds) {
    show(faulted);
    // A stack pointer is accepted from the start of RAM up to and including 0x80800000, and must
    // be a multiple of four. The rejected rows are one word too high, below RAM, and off by two
    // bytes; the title is drawn for them too, but no lines.
    const struct {
        uint32_t sp;
        bool lines;
    } rows[] = {{0x80800000, true}, {0x80800004, false}, {0x7FFFFFF0, false}, {0x80400002, false}};
    for (const auto& r : rows) {
        mark_frames();
        make_thread(faulted, 0x80001000, 0x20, r.sp);
        write_u32(data::stack_scroll, 0);
        call(game::crash_stack_draw);
        EXPECT_EQ(text_at(0, 11, 10), "STACK-VIEW");
        EXPECT_EQ(char_at(3, 1) != '~', r.lines) << std::hex << r.sp;
    }
    // Words past the console's RAM read as 0.
    mark_frames();
    make_thread(faulted, 0x80001000, 0x20, 0x80800000);
    call(game::crash_stack_draw);
    EXPECT_EQ(text_at(3, 1, 8), "80800000");
    EXPECT_EQ(text_at(3, 13, 8), "00000000");
    EXPECT_EQ(text_at(3, 23, 2), "0 ");
}

TEST_F(CrashScreen, GeneralRegisterPage) {
    // Code 11 in bits 2 to 6 and coprocessor 2 in bits 28 and 29 combine to 0x2000002C, which the
    // page prints both as a number and as a name.
    make_thread(faulted, 0x80001000, (11 << 2) | (2u << 28));
    show(faulted);
    write_u8(data::register_page, 0);
    // Clearing first turns the filler into background, so a cell the page leaves empty reads as '
    // ' and not as '~'.
    call(game::crash_clear_screen);
    call(game::crash_registers_draw);
    EXPECT_EQ(text_at(1, 3, 16), "Pc      80001000");
    EXPECT_EQ(text_at(2, 3, 16), "Cause   2000002C");
    EXPECT_EQ(text_at(3, 11, 16), "Cpr 2   unusable");
    EXPECT_EQ(colour_at(3, 11), light_blue);
    EXPECT_EQ(text_at(4, 3, 16), "Sr      0000FF03");
    EXPECT_EQ(text_at(5, 3, 16), "Badvadr 80123456");
    EXPECT_EQ(text_at(6, 3, 9), "Thread  7");
    EXPECT_EQ(char_at(1, 20), ' ');
    // Two registers share a row from row 9 on, in table order: entry 14, t8, falls on row 9 + 14 /
    // 2 = 16, and the 28 entries end on row 22. Values are the low words, 0x1000 plus the slot.
    EXPECT_EQ(text_at(9, 3, 27), "v0 00001028     v1 00001030");
    EXPECT_EQ(text_at(16, 3, 27), "t8 000010D8     t9 000010E0");
    EXPECT_EQ(text_at(17, 3, 27), "s0 00001098     s1 000010A0");
    EXPECT_EQ(text_at(22, 3, 27), "gp 000010E8     ra 00001100");
    EXPECT_EQ(colour_at(9, 6), rgb(192, 192, 255));

    // Cause codes of 16 and more name the exception of the low four bits;
    // a thread stopped in the fatal trap is marked.
    write_u32(faulted + 0x120, 17 << 2);
    write_u8(data::fatal_trap_flag, 1);
    call(game::crash_clear_screen);
    call(game::crash_registers_draw);
    EXPECT_EQ(text_at(3, 11, 16), "TLB Modification");
    EXPECT_EQ(text_at(1, 20, 10), "Lockup_Now");
}

TEST_F(CrashScreen, FloatRegisterPages) {
    make_thread(faulted, 0x80001000, 0x20);
    show(faulted);
    // Bits 12 and 15 raise two causes, listed from row 1 without gaps for those not raised. The
    // low bits 0x3 name nothing and just appear in the number, 00009003.
    write_u32(faulted + 0x12C, (1u << 12) | (1u << 15) | 0x3);
    // Register i holds 0.5 * i as a single in the low word, with a filler above it that would give
    // a wrong number if the upper half were read. Page 1 shows 0 to 15 and page 2 shows 16 to 31,
    // both starting at row 6.
    for (vaddr i = 0; i < 32; i++) write_u64(faulted + 0x130 + 8 * i, 0xAAAAAAAA00000000ull | __builtin_bit_cast(uint32_t, 0.5f * i));
    write_u8(data::register_page, 1);
    call(game::crash_set_colour, 0, 0, 255);
    call(game::crash_clear_screen);
    call(game::crash_registers_draw);
    EXPECT_EQ(text_at(0, 3, 15), "Fpcsr: 00009003");
    EXPECT_EQ(text_at(1, 12, 10), "Inexact op");
    EXPECT_EQ(text_at(2, 12, 8), "Div by 0");
    EXPECT_EQ(char_at(3, 12), ' ');
    EXPECT_EQ(text_at(6, 3, 13), "fp0  0.000000");
    EXPECT_EQ(text_at(9, 3, 13), "fp3  1.500000");
    EXPECT_EQ(text_at(21, 3, 13), "fp15 7.500000");
    EXPECT_EQ(colour_at(9, 8), rgb(0, 0, 255));  // the colour left by the last draw

    write_u8(data::register_page, 2);
    call(game::crash_clear_screen);
    call(game::crash_registers_draw);
    EXPECT_EQ(text_at(6, 3, 13), "fp16 8.000000");
    EXPECT_EQ(text_at(21, 3, 14), "fp31 15.500000");
}

TEST_F(CrashScreen, ControllerPollAnswersFromTheControllerServices) {
    uint32_t clock = 0;
    neighbours.fake(game::fn::clock_get_count_recomp, [&](uint8_t*, recomp_context* c) {
        // The clock must advance on every reading or the poll's waits would not end. At 100,000
        // ticks a call, the number of calls also measures how long each wait lasts.
        clock += 100000;
        c->r2 = game::reg_of(clock);
    });
    write_u8(game::console_library::controller_count, 3);
    write_u8(game::console_library::controller_last_command, 0);
    pad.press(0x8001, 10, -20);
    pad.ports[2] = {true, 0x0020, -128, 127};
    EXPECT_EQ(call(game::crash_controller_poll), 0u);
    EXPECT_EQ(read_u8(game::console_library::controller_last_command), 1);
    // Waits: 200,000 ticks after the request, 800,000 after the reply.
    EXPECT_EQ(neighbours.count(game::fn::clock_get_count_recomp), 3u + 9u);
    // The buffer holds eight bytes per port, so with three controllers the closing 0xFE comes at
    // offset 24.
    EXPECT_EQ(read_u8(game::console_library::controller_buffer + 8 * 3), 0xFE);

    // A pad record is six bytes long: buttons, stick x, stick y and an error byte at offset 4.
    // This marker in port 1's buttons shows that the copy sets just the error for an empty port
    // and keeps the old reading.
    write_u16(data::pads + 6, 0x7777);
    call(game::crash_controller_copy);
    EXPECT_EQ(read_u16(data::pads), 0x8001u);
    EXPECT_EQ(static_cast<int8_t>(read_u8(data::pads + 2)), 10);
    EXPECT_EQ(static_cast<int8_t>(read_u8(data::pads + 3)), -20);
    EXPECT_EQ(read_u8(data::pads + 4), 0);
    EXPECT_EQ(read_u8(data::pads + 6 + 4), 8);  // port 1: nothing plugged in
    EXPECT_EQ(read_u16(data::pads + 6), 0x7777u);
    EXPECT_EQ(read_u16(data::pads + 12), 0x0020u);
    EXPECT_EQ(static_cast<int8_t>(read_u8(data::pads + 14)), -128);

    // The request stays with the interface: the next poll only fetches.
    neighbours.clear_calls();
    pad.press(0x4000);
    EXPECT_EQ(call(game::crash_controller_poll), 0u);
    EXPECT_EQ(neighbours.count(game::fn::clock_get_count_recomp), 9u);
    call(game::crash_controller_copy);
    EXPECT_EQ(read_u16(data::pads), 0x4000u);

    // An address two bytes into the buffer is off the word boundary, and the transfer is refused
    // with -1.
    EXPECT_EQ(static_cast<int32_t>(call(game::crash_si_dma, 0, game::console_library::controller_buffer + 2)), -1);
}

} // namespace
