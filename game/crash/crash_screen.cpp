/*
 * Shows a crashed thread's state on the displayed frame buffer and lets the first controller page
 * through it. crash_screen_run prepares the shared state in console memory, then loops: the
 * current screen number picks a draw routine and an input routine from two tables, and the bits
 * the input routine returns decide whether to poll again, redraw, clear first or leave. Screen,
 * menu selection, register page and scroll also live in console memory, so a screen reopens where
 * it was left. On leaving, outcome() decides whether the thread record is changed so the thread
 * can go on.
 */
#include "game/crash/crash_screen.h"

#include <algorithm>
#include <string_view>

#include "game/crash/crash_text.h"
#include "game/gfx/leaf_maths.h"
#include "game/kernel/fatal.h"
#include "game/kernel/kernel_remnants.h"
#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"

namespace game {

namespace {
namespace data = crash_screen_data;
namespace button = crash_button;
namespace input = crash_input;

// The thread record's fields the crash screen reads or writes.
namespace thread {
inline constexpr vaddr state = 0x10;
inline constexpr vaddr flags = 0x12;
inline constexpr vaddr id = 0x14;
// Registers are saved in 8-byte slots. The console is big-endian, so the low 32 bits are at slot +
// 4, here 0xF4.
inline constexpr vaddr sp_slot = 0xF0;
inline constexpr vaddr status = 0x118;
inline constexpr vaddr pc = 0x11C;
inline constexpr vaddr cause = 0x120;
inline constexpr vaddr bad_address = 0x124;
inline constexpr vaddr fpcsr = 0x12C;
inline constexpr vaddr fp_registers = 0x130;
} // namespace thread

// The exception code starts at bit 2 of the cause register: 8, a system call, shifted left by 2 is
// 0x20.
constexpr uint32_t syscall_cause = 0x20;
// Compared with the top byte of the word at run_phase, not with the whole word.
constexpr uint32_t fatal_phase = 12;
constexpr vaddr fallback_frame_buffer = 0x80350000;
constexpr uint32_t version = 163;

constexpr vaddr idle_stack = 0x8002D4B0;
constexpr vaddr main_stack = 0x8002D8B0;
// Each region's end is exclusive: the idle stack takes 0x400 bytes up to main_stack, the main
// stack 0x4000 bytes up to here.
constexpr vaddr main_stack_end = 0x800318B0;
constexpr int32_t stack_lines = 22;
// Counted in words, so the view starts at most 800 bytes above the stack pointer.
constexpr int32_t max_scroll = 200;
constexpr int32_t stick_scroll = 40;

struct Colour {
    uint8_t r, g, b;
};
constexpr Colour white{255, 255, 255};
constexpr Colour red{255, 0, 0};
constexpr Colour light_blue{128, 128, 255};
constexpr Colour register_blue{192, 192, 255};
constexpr Colour light_red{255, 128, 128};
constexpr Colour light_green{128, 255, 128};
constexpr Colour green{0, 255, 0};

// The build this overlay belongs to, shown on the main menu.
constexpr char build_date[] = __DATE__;
constexpr char build_time[] = __TIME__;

// The colour stays in force for the prints that follow, so drawing code sets it before each change
// and not for each text.
void set_colour(uint8_t* rdram, recomp_context* ctx, Colour c) {
    fn::crash_set_colour(rdram, ctx, c.r, c.g, c.b);
}

// Texts of the overlay's own: copied to the stack for the string printer.
void print_text(uint8_t* rdram, recomp_context* ctx, uint32_t row, uint32_t column, std::string_view text) {
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr s = frame.at(0x18);
    // The 0x40-byte frame leaves 0x28 bytes from offset 0x18: 39 characters and the terminating
    // zero. Longer texts are cut.
    const size_t n = std::min<size_t>(text.size(), 0x27);
    write_bytes(rdram, s, text.data(), n);
    write_u8(rdram, s + n, 0);
    fn::crash_print_string(rdram, ctx, crash_position(row, column), ptr(s));
}

void print_pointer(uint8_t* rdram, recomp_context* ctx, uint32_t row, uint32_t column, vaddr string) {
    fn::crash_print_string(rdram, ctx, crash_position(row, column), ptr(string));
}

void print_value(uint8_t* rdram, recomp_context* ctx, uint32_t row, uint32_t column, uint32_t mode, uint32_t value) {
    fn::crash_print_value(rdram, ctx, crash_position(row, column), mode, value);
}

constexpr uint32_t hex = 0;
constexpr uint32_t decimal = 1;
constexpr uint32_t as_float = 2;

vaddr shown(uint8_t* rdram) { return read_u32(rdram, data::shown_thread); }
uint32_t pressed(uint8_t* rdram) { return read_u32(rdram, data::buttons_pressed); }

// Meant for steps of one past either end: with last = 2, 3 becomes 0 and -1 becomes 2. A larger
// step would not keep its remainder.
int32_t wrap(int32_t v, int32_t last) { return v > last ? 0 : v < 0 ? last : v; }

// The third menu item and how leaving resumes the thread.
enum class Outcome { retry_code, resume, host_debug };

// Reads pc_mapped, shown_thread and fatal_trap_flag, so crash_screen_run must set them before the
// first draw. The menu label and the final action both come from here and therefore agree. The
// unmapped case is tested first and wins over a system call.
Outcome outcome(uint8_t* rdram) {
    if (read_u32(rdram, data::pc_mapped) == 0) return Outcome::retry_code;
    if (read_u32(rdram, shown(rdram) + thread::cause) == syscall_cause && read_u8(rdram, data::fatal_trap_flag) == 0) {
        return Outcome::resume;
    }
    return Outcome::host_debug;
}

Colour region_colour(vaddr address) {
    if (address >= idle_stack && address < main_stack) return light_blue;
    if (address >= main_stack && address < main_stack_end) return light_red;
    return white;
}

// Goes by the top byte alone, to make words that look like addresses stand out: 0x8002D8B0 is
// blue, 0x150A3A70 red. A plain number with the same top byte is coloured too.
Colour word_colour(uint32_t word) {
    switch (word >> 24) {
    case 0x80:
        return light_blue;
    case 0x10:
    case 0x15:
        return red;
    case 0x16:
        return light_green;
    default:
        return white;
    }
}

// Words outside the console's RAM read as 0, so no address a thread record
// holds can reach past the console's memory.
uint32_t stack_word(uint8_t* rdram, vaddr address) {
    return address >= ram_start && address < ram_end ? read_u32(rdram, address) : 0;
}

// Whether a TLB copy maps the program counter's page valid; addresses
// outside the game segment need no mapping.
bool pc_is_mapped(uint8_t* rdram, uint32_t pc) {
    if ((pc >> 24) != 0x15) return true;
    // One TLB entry maps two neighbouring 4 KB pages, and bit 12 of the address tells which. For
    // 0x150A3A70 that bit is set, so the odd page's table, entry_lo1, is used.
    const vaddr lo_table = (pc & 0x1000) ? data::tlb_entry_lo1 : data::tlb_entry_lo0;
    for (vaddr i = 0; i < 32; i++) {
        // The pair's base for 0x150A3A70 is 0x150A2000. The whole entry_hi word must equal it, so
        // an entry with low bits set does not match. Bit 1 of the entry_lo word is the valid bit.
        if (read_u32(rdram, data::tlb_entry_hi + 4 * i) == (pc & 0xFFFFE000) && (read_u32(rdram, lo_table + 4 * i) & 2)) {
            return true;
        }
    }
    return false;
}

void poll_buttons(uint8_t* rdram) {
    // The last state has to be saved before buttons_down is overwritten, since the new presses are
    // worked out from the two.
    write_u32(rdram, data::buttons_before, read_u32(rdram, data::buttons_down));
    crash_read_first_pad(rdram);
    // The pad's error byte is not looked at. A failed reading leaves the old buttons in the
    // record, which then count as still held and not as new presses.
    uint32_t down = read_u16(rdram, data::pads);
    const int8_t x = read_s8(rdram, data::pads + 2);
    const int8_t y = read_s8(rdram, data::pads + 3);
    // Pushing the stick beyond 50 either way counts as a button, so one push moves the menu by one
    // item until the stick comes back.
    if (x >= 51) down |= button::stick_right;
    if (x < -50) down |= button::stick_left;
    if (y >= 51) down |= button::stick_up;
    if (y < -50) down |= button::stick_down;
    write_u32(rdram, data::buttons_down, down);
    // Keeps only bits that went from up to down: before 011 and down 110 differ in 101, and
    // masking with down leaves 100.
    write_u32(rdram, data::buttons_pressed, (down ^ read_u32(rdram, data::buttons_before)) & down);
}

// Both tables are indexed by the same screen byte, so when an input routine changes it, the next
// draw already belongs to the new screen.
gpr run_screen_routine(uint8_t* rdram, recomp_context* ctx, vaddr table) {
    return call_address(rdram, ctx, read_u32(rdram, table + 4 * read_u8(rdram, data::screen)));
}

void draw_general_registers(uint8_t* rdram, recomp_context* ctx, vaddr t) {
    const uint32_t cause = read_u32(rdram, t + thread::cause);
    set_colour(rdram, ctx, white);
    print_text(rdram, ctx, 1, 3, "Pc");
    print_value(rdram, ctx, 1, 11, hex, read_u32(rdram, t + thread::pc));
    print_text(rdram, ctx, 2, 3, "Cause");
    print_value(rdram, ctx, 2, 11, hex, cause);
    set_colour(rdram, ctx, light_blue);
    // A cause of 0x1000002C gives code 11, coprocessor unusable; bits 28 and 29 then name the
    // coprocessor, here 1.
    const uint32_t code = (cause >> 2) & 15;
    print_pointer(rdram, ctx, 3, 11, read_u32(rdram, data::exception_names + 4 * code));
    // The coprocessor number goes into the gap of "Cpr     unusable".
    if (code == 11) print_value(rdram, ctx, 3, 15, decimal, (cause >> 28) & 3);
    set_colour(rdram, ctx, white);
    print_text(rdram, ctx, 4, 3, "Sr");
    print_value(rdram, ctx, 4, 11, hex, read_u32(rdram, t + thread::status));
    print_text(rdram, ctx, 5, 3, "Badvadr");
    print_value(rdram, ctx, 5, 11, hex, read_u32(rdram, t + thread::bad_address));
    print_text(rdram, ctx, 6, 3, "Thread");
    print_value(rdram, ctx, 6, 11, decimal, read_u32(rdram, t + thread::id));
    if (read_u8(rdram, data::fatal_trap_flag) != 0) print_text(rdram, ctx, 1, 20, "Lockup_Now");

    set_colour(rdram, ctx, register_blue);
    for (uint32_t i = 0; i < 28; i++) {
        // Three bytes per entry: two name characters and a word index into the thread record. A
        // zero first character ends the list early.
        const vaddr entry = data::register_names + 3 * i;
        const char name[3] = {static_cast<char>(read_u8(rdram, entry)), static_cast<char>(read_u8(rdram, entry + 1)), ' '};
        if (name[0] == 0) break;
        // Entries fill two columns row by row: entry 5 goes to row 11, column 19.
        const uint32_t row = 9 + i / 2;
        const uint32_t column = (i & 1) ? 19 : 3;
        print_text(rdram, ctx, row, column, std::string_view(name, 3));
        // The index counts words and the 4 added reaches the low half of the slot: an index of 60
        // would read offset 0xF4, the stack pointer's low word.
        print_value(rdram, ctx, row, column + 3, hex, read_u32(rdram, t + 4 * read_u8(rdram, entry + 2) + 4));
    }
}

void draw_float_registers(uint8_t* rdram, recomp_context* ctx, vaddr t, uint32_t first) {
    const uint32_t fpcsr = read_u32(rdram, t + thread::fpcsr);
    print_text(rdram, ctx, 0, 3, "Fpcsr:");
    print_value(rdram, ctx, 0, 10, hex, fpcsr);
    uint32_t row = 1;
    for (uint32_t bit = 12; bit <= 17; bit++) {
        // Bits 12 to 17 are the cause bits of the floating-point status. The row advances only for
        // a set bit, so names are listed without gaps; 0x8000 prints just entry 3.
        if (fpcsr & (1u << bit)) print_pointer(rdram, ctx, row++, 12, read_u32(rdram, data::fp_cause_names + 4 * (bit - 12)));
    }
    for (uint32_t i = 0; i < 16; i++) {
        const uint32_t n = first + i;
        print_text(rdram, ctx, 6 + i, 3, "fp");
        print_value(rdram, ctx, 6 + i, 5, decimal, n);
        // Shows the low word of each 8-byte slot as a single-precision value; register 16 is read
        // at 0x130 + 128 + 4.
        print_value(rdram, ctx, 6 + i, 8, as_float, read_u32(rdram, t + thread::fp_registers + 8 * n + 4));
    }
}
} // namespace

RECOMP_FUNC void crash_press_button_draw(uint8_t* rdram, recomp_context* ctx) {
    print_text(rdram, ctx, 8, 22, "PRESS BUTTON");
}

RECOMP_FUNC void crash_press_button_update(uint8_t* rdram, recomp_context* ctx) {
    if (pressed(rdram) & (button::a | button::b)) {
        write_u8(rdram, data::screen, 1);
        ctx->r2 = input::clear_and_redraw;
        return;
    }
    ctx->r2 = input::none;
}

RECOMP_FUNC void crash_main_menu_draw(uint8_t* rdram, recomp_context* ctx) {
    set_colour(rdram, ctx, white);
    print_text(rdram, ctx, 1, 12, "MAIN MENU");
    const int32_t selection = read_s8(rdram, data::menu_selection);
    for (int32_t item = 0; item < 3; item++) {
        set_colour(rdram, ctx, item == selection ? red : white);
        const uint32_t row = 3 + static_cast<uint32_t>(item);
        if (item < 2) {
            print_pointer(rdram, ctx, row, 12, read_u32(rdram, data::menu_labels + 4 * static_cast<vaddr>(item)));
            continue;
        }
        // The third item has no fixed label: it names what leaving the screen will do for this
        // crash.
        switch (outcome(rdram)) {
        case Outcome::retry_code:
            print_text(rdram, ctx, row, 12, "RETRY CODE");
            break;
        case Outcome::resume:
            print_text(rdram, ctx, row, 12, "CONTINUE");
            break;
        case Outcome::host_debug:
            print_text(rdram, ctx, row, 12, "HOSTDEBUG");
            break;
        }
    }
    set_colour(rdram, ctx, white);
    print_text(rdram, ctx, 19, 3, "Version");
    print_value(rdram, ctx, 19, 11, decimal, version);
    print_text(rdram, ctx, 20, 3, "Built");
    print_text(rdram, ctx, 20, 11, build_date);
    print_text(rdram, ctx, 20, 23, build_time);
}

RECOMP_FUNC void crash_main_menu_update(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t keys = pressed(rdram);
    int32_t selection = read_s8(rdram, data::menu_selection);
    bool moved = false;
    if (keys & button::stick_up) {
        selection = wrap(selection - 1, 2);
        moved = true;
    }
    if (keys & button::stick_down) {
        selection = wrap(selection + 1, 2);
        moved = true;
    }
    // Stored before A is handled, so a stick move and A in the same poll act on the newly selected
    // item.
    write_u8(rdram, data::menu_selection, static_cast<uint8_t>(selection));
    if (keys & button::a) {
        if (selection == 2) {
            ctx->r2 = input::leave;
            return;
        }
        // Item 0 opens screen 2 and item 1 opens screen 3.
        write_u8(rdram, data::screen, selection == 0 ? 2 : 3);
        ctx->r2 = input::clear_and_redraw;
        return;
    }
    // A move needs no clearing, because the same texts are drawn again in the same places with
    // other colours.
    ctx->r2 = moved ? input::redraw : input::none;
}

RECOMP_FUNC void crash_registers_draw(uint8_t* rdram, recomp_context* ctx) {
    const int32_t page = read_s8(rdram, data::register_page);
    if (page == 0) {
        draw_general_registers(rdram, ctx, shown(rdram));
    } else {
        // Page 1 shows registers 0 to 15, page 2 shows 16 to 31.
        draw_float_registers(rdram, ctx, shown(rdram), page == 1 ? 0 : 16);
    }
}

RECOMP_FUNC void crash_registers_update(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t keys = pressed(rdram);
    int32_t page = read_s8(rdram, data::register_page);
    // Paging goes before B, so B is ignored in a poll that also has a new C button press. With B
    // alone the page is written back unchanged and is shown again on return.
    if (keys & (button::c_right | button::c_down)) {
        page = wrap(page + 1, 2);
    } else if (keys & (button::c_left | button::c_up)) {
        page = wrap(page - 1, 2);
    } else if (keys & button::b) {
        write_u8(rdram, data::screen, 1);
    } else {
        ctx->r2 = input::none;
        return;
    }
    write_u8(rdram, data::register_page, static_cast<uint8_t>(page));
    ctx->r2 = input::clear_and_redraw;
}

RECOMP_FUNC void crash_stack_draw(uint8_t* rdram, recomp_context* ctx) {
    set_colour(rdram, ctx, green);
    print_text(rdram, ctx, 0, 11, "STACK-VIEW");
    const int32_t scroll = read_s32(rdram, data::stack_scroll);
    // Scroll counts words above the saved stack pointer: 3 starts the view 12 bytes higher.
    vaddr address = read_u32(rdram, shown(rdram) + thread::sp_slot + 4) + 4 * U32(scroll);
    // A corrupt stack pointer leaves just the title on screen. An address equal to ram_end still
    // passes; its words then show as 0 through stack_word.
    if ((address & 3) != 0 || address < ram_start || address > ram_end) return;
    // Red on the first line marks the word the stack pointer itself points to.
    set_colour(rdram, ctx, scroll == 0 ? red : region_colour(address));
    for (uint32_t line = 0; line < stack_lines; line++, address += 4) {
        const uint32_t row = 3 + line;
        const uint32_t word = stack_word(rdram, address);
        print_value(rdram, ctx, row, 1, hex, address);
        print_text(rdram, ctx, row, 9, ":");
        set_colour(rdram, ctx, word_colour(word));
        print_value(rdram, ctx, row, 13, hex, word);
        print_text(rdram, ctx, row, 23, "             ");
        set_colour(rdram, ctx, white);
        print_value(rdram, ctx, row, 23, decimal, word);
        set_colour(rdram, ctx, region_colour(address));
    }
}

RECOMP_FUNC void crash_stack_update(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t keys = pressed(rdram);
    const int8_t stick_y = read_s8(rdram, data::pads + 3);
    int32_t scroll = read_s32(rdram, data::stack_scroll);
    int32_t result = input::none;
    // The stick is tested by position, so holding it beyond 40 scrolls on every poll, while a C
    // button moves one line per press. At the top nothing changes and no redraw is asked for.
    if (stick_y > stick_scroll || (keys & button::c_up)) {
        if (scroll > 0) {
            scroll--;
            result = input::clear_and_redraw;
        }
    } else if (stick_y < -stick_scroll || (keys & button::c_down)) {
        scroll = std::min(scroll + 1, max_scroll);
        result = input::clear_and_redraw;
    }
    write_u32(rdram, data::stack_scroll, U32(scroll));
    if (keys & button::b) {
        write_u8(rdram, data::screen, 1);
        result = input::clear_and_redraw;
    }
    ctx->r2 = result;
}

// r4 is the crashed thread's record. r2 returns 1 after the record was prepared for the thread to
// go on, and 0 otherwise.
RECOMP_FUNC void crash_screen_run(uint8_t* rdram, recomp_context* ctx) {
    const vaddr given = U32(ctx->r4);
    write_u8(rdram, crash_text_data::frame_index, 0);
    if (read_u8(rdram, data::reset_pending) != 0) {
        ctx->r2 = 0;
        return;
    }
    // With either frame buffer pointer still zero, both are set to the fallback and the call
    // returns without showing anything. A later call finds them set.
    if (read_u32(rdram, framebuffer_table) == 0 || read_u32(rdram, framebuffer_table + 4) == 0) {
        write_u32(rdram, framebuffer_table, fallback_frame_buffer);
        write_u32(rdram, framebuffer_table + 4, fallback_frame_buffer);
        ctx->r2 = 0;
        return;
    }

    fn::crash_tlb_read(rdram, ctx);
    const vaddr tables[4] = {data::tlb_entry_lo0, data::tlb_entry_lo1, data::tlb_entry_hi, data::tlb_page_mask};
    // Fills entry 15 of each table copy from the four image words. This must come before
    // pc_is_mapped, which searches all 32 entries.
    for (vaddr i = 0; i < 4; i++) write_u32(rdram, tables[i] + 4 * 15, read_u32(rdram, data::tlb_entry_image + 4 * i));
    // Tests the record passed in, even when the main thread's record is shown below.
    write_u32(rdram, data::pc_mapped, pc_is_mapped(rdram, read_u32(rdram, given + thread::pc)) ? 1 : 0);

    const vaddr t = (read_u32(rdram, run_phase) >> 24) == fatal_phase ? data::main_thread_record : given;
    const vaddr shown_buffer = read_u32(rdram, read_u32(rdram, vi_current_state) + 4);
    // Picks the buffer that the video interface is displaying, so the text appears without a
    // buffer swap.
    write_u8(rdram, crash_text_data::frame_index, shown_buffer == read_u32(rdram, framebuffer_table + 4) ? 1 : 0);
    write_u32(rdram, data::shown_thread, t);
    // Both conditions are needed: a system call elsewhere can be continued, while one at the fatal
    // trap's own address must not be taken for it.
    const bool in_fatal_trap = read_u32(rdram, t + thread::cause) == syscall_cause &&
                               read_u32(rdram, t + thread::pc) == fn::fatal_error_trap.address;
    write_u8(rdram, data::fatal_trap_flag, in_fatal_trap ? 1 : 0);

    // The first screen is drawn over the game's last picture.
    int32_t result = input::none;
    // The result is a set of bits. Polling repeats until bit 0 or bit 2 is set, and bit 1 makes
    // the next pass clear the screen before drawing.
    for (bool first = true;; first = false) {
        if (!first && (result & 2)) fn::crash_clear_screen(rdram, ctx);
        run_screen_routine(rdram, ctx, data::draw_routines);
        do {
            poll_buttons(rdram);
            result = S32(run_screen_routine(rdram, ctx, data::input_routines));
        } while ((result & 5) == 0);
        if (result & input::leave) break;
    }

    switch (outcome(rdram)) {
    case Outcome::retry_code:
        // The program counter is left alone, so the instruction that failed is the one to run
        // again.
        write_u16(rdram, t + thread::state, 4);
        write_u16(rdram, t + thread::flags, 0);
        ctx->r2 = 1;
        break;
    case Outcome::resume:
        // The saved program counter points at the system call itself; without stepping over its 4
        // bytes the thread would trap again at once.
        write_u32(rdram, t + thread::pc, read_u32(rdram, t + thread::pc) + 4);
        ctx->r2 = 1;
        break;
    case Outcome::host_debug:
        ctx->r2 = 0;
        break;
    }
}

namespace {
// Also lists the routines defined in crash_controller.cpp and crash_print.cpp, which have no table
// of their own. Each row starts where the one before ends: 0x16000000 + 0x28 is the second
// address.
const GameFunction functions[] = {
    GAME_FUNC(crash_press_button_draw, 0x16000000, 0x28),
    GAME_FUNC(crash_press_button_update, 0x16000028, 0x30),
    GAME_FUNC(crash_main_menu_draw, 0x16000058, 0x1CC),
    GAME_FUNC(crash_main_menu_update, 0x16000224, 0xE0),
    GAME_FUNC(crash_empty_1, 0x16000304, 0x8),
    GAME_FUNC(crash_empty_2, 0x1600030C, 0x8),
    GAME_FUNC(crash_registers_draw, 0x16000314, 0x70),
    GAME_FUNC(crash_registers_update, 0x16000384, 0x408),
    GAME_FUNC(crash_stack_draw, 0x1600078C, 0x2D0),
    GAME_FUNC(crash_stack_update, 0x16000A5C, 0xB8),
    GAME_FUNC(crash_screen_run, 0x16000B14, 0x478),
    GAME_FUNC(crash_print_float_at, 0x16000F8C, 0xB8),
    GAME_FUNC(crash_print_value, 0x16001044, 0x26C),
    GAME_FUNC(crash_print_string, 0x160012B0, 0x88),
    GAME_FUNC(crash_set_colour, 0x16001338, 0x58),
    GAME_FUNC(crash_fill_rect, 0x16001390, 0x160),
    GAME_FUNC(crash_draw_char, 0x160014F0, 0x11C),
    GAME_FUNC(crash_text_address, 0x1600160C, 0x6C),
    GAME_FUNC(crash_clear_screen, 0x16001678, 0x88),
    GAME_FUNC(crash_controller_poll, 0x16001700, 0x130),
    GAME_FUNC(crash_controller_copy, 0x16001830, 0x8C),
    GAME_FUNC(crash_controller_request, 0x160018BC, 0xEC),
    GAME_FUNC(crash_si_dma, 0x160019A8, 0xBC),
    GAME_FUNC(crash_empty_3, 0x16001A64, 0x8),
    GAME_FUNC(crash_float_is_special, 0x16001A6C, 0x44),
    GAME_FUNC(crash_store_args, 0x16001AB0, 0x20),
    GAME_FUNC(crash_memcpy, 0x16001AD0, 0x30),
    GAME_FUNC(crash_strlen, 0x16001B00, 0x34),
    GAME_FUNC(crash_sprintf, 0x16001B34, 0x58),
    GAME_FUNC(crash_sprintf_out, 0x16001B8C, 0x28),
    GAME_FUNC(crash_printf_engine, 0x16001BB4, 0x648),
    GAME_FUNC(func_160021FC, 0x160021FC, 0x690),
    GAME_FUNC(crash_float_convert, 0x1600288C, 0x4A0),
    GAME_FUNC(crash_float_unscale, 0x16002D2C, 0xB8),
    GAME_FUNC(crash_float_digits, 0x16002DE4, 0x5C4),
    GAME_FUNC(crash_integer_convert, 0x160033A8, 0x2A8),
    GAME_FUNC(crash_tlb_read, 0x16003650, 4),
};
} // namespace

extern const FunctionTable crash_functions = functions;

} // namespace game
