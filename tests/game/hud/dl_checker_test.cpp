// The display-list checker, its report and range walk, the print routines
// and the debug drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/gfx/display_list.h"
#include "game/gfx/viewports.h"
#include "game/hud/debug_draw.h"
#include "game/hud/dl_checker.h"
#include "game/kernel/fatal.h"
#include "game/kernel/scheduler.h"
#include "game/tables.h"
#include "support/display_list_decoder.h"
#include "support/game_fixture.h"
#include "support/mutator.h"

namespace {

using game::DlCommand;
using game::vaddr;
namespace cs = game::dl_check_state;
namespace dl = game::dl;

constexpr DlCommand end_list = dl::end_display_list();

// Writes display lists into console memory, runs the checker on them and reads back its verdict.
// Each reported command shows up as one call to a faked print routine, which the tests count or
// read addresses from.
class DisplayListChecker : public test::GameFixture {
protected:
    static constexpr vaddr lists = 0x80300000;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        // Points the table entries of all 256 opcodes at one routine, so a printed command counts
        // once whatever its opcode. The fake goes in after enter_game_routines, because that call
        // puts the real routine at the address.
        for (uint32_t op = 0; op < 256; op++) write_u32(cs::print_table + 4 * op, game::fn::func_15040748.address);
        neighbours.fake(game::fn::func_15040748);
    }

    // The commands of list n (0x1000 bytes apart).
    static vaddr list_at(uint32_t n) { return lists + 0x1000 * n; }
    // Writes the commands as pairs of 32-bit words, 8 bytes apart, and returns the list's start. A
    // list may hold 512 commands before it runs into the next one. No end command is added, and
    // whatever an earlier put left beyond the last command stays there.
    vaddr put(uint32_t n, std::initializer_list<DlCommand> commands) {
        vaddr a = list_at(n);
        for (const DlCommand& c : commands) {
            write_u32(a, c.w0);
            write_u32(a + 4, c.w1);
            a += 8;
        }
        return list_at(n);
    }
    // The stop a check ran into: the fatal word it stored, or 0.
    uint32_t check(vaddr list, vaddr end = 0) {
        // Cleared first, so that a word stored by an earlier check can't be taken for this one's.
        write_u32(game::run_phase, 0);
        const auto stop = stop_of([&] { call(game::dl_check, list, end); });
        if (!stop) return 0;
        EXPECT_EQ(stop->caller, game::fn::func_150403C8.address);
        return read_u32(game::run_phase);
    }
    size_t printed() { return neighbours.count(game::fn::func_15040748); }
};

// What check returns for a refused list.
constexpr uint32_t bad = 0x0C00005B;

TEST_F(DisplayListChecker, WellFormedListsPass) {
    // A list that starts with its end: nothing is looked at.
    EXPECT_EQ(check(put(0, {end_list, {0x80000000, 1}})), 0u);
    // Drawing, a pipe sync, then render state; the texture image noted.
    EXPECT_EQ(check(put(0, {dl::vertex(4, 0, lists + 0x800), dl::triangle(0, 1, 2), dl::pipe_sync(),
                            dl::combine(0xFFFFFF, 0xFFFDF6FB), {0xFD100000, 0x80123450}, end_list})),
              0u);
    EXPECT_EQ(read_u32(cs::last_image), 0x80123450u);
    EXPECT_EQ(printed(), 0u);
    // With an end address the walk stops there, whatever the end command.
    EXPECT_EQ(check(put(0, {dl::pipe_sync(), {0x80000000, 0}}), list_at(0) + 8), 0u);
}

TEST_F(DisplayListChecker, MalformedCommandsStopTheGame) {
    struct Case {
        const char* what;
        std::vector<DlCommand> commands;
        bool reported;
    };
    // A vertex load holds its count and twice its end index: 0x01004004 loads 4 vertices ending at
    // index 4 / 2 = 2, so it would start at slot -2. Triangle slots are doubled too, which makes
    // the 07 in 0x05020407 invalid. The call outside memory first sets segment 5 to 0x10000000,
    // far past the 8 MiB of memory.
    const Case cases[] = {
        {"render state after drawing", {dl::triangle(0, 1, 2), dl::combine(0xFFFFFF, 0xFFFDF6FB)}, true},
        {"texture rectangle then fill colour", {{0xE4000000, 0}, {0xF7000000, 0}}, true},
        {"a vertex load before slot 0", {dl::vertex(4, 0, lists + 0x800), {0x01004004, lists + 0x800}}, true},
        {"a misaligned vertex array", {dl::vertex(4, 0, lists + 0x804)}, true},
        {"an odd triangle slot", {{0x05020407, 0}}, true},
        {"an opcode in the gap", {{0x0A000000, 0}}, true},
        {"an opcode out of range", {{0x80000000, 0}}, false},
        {"a call through an unset segment", {{0xDE000000, 0x03000010}}, true},
        {"a misaligned call", {{0xDE000000, 0x00000004}}, true},
        {"a call outside memory", {dl::move_word(6, 4 * 5, 0x10000000), {0xDE000000, 0x05000000}}, true},
        {"a call to memory's first byte", {{0xDE000000, 0x00000000}}, true},
    };
    for (const Case& c : cases) {
        // The count below must cover this case alone.
        neighbours.clear_calls();
        vaddr a = list_at(0);
        for (const DlCommand& d : c.commands) {
            write_u32(a, d.w0);
            write_u32(a + 4, d.w1);
            a += 8;
        }
        write_u32(a, end_list.w0);
        EXPECT_EQ(check(list_at(0)), bad) << c.what;
        // A report prints thirty commands; the out-of-range opcode stops the game without one.
        EXPECT_EQ(printed(), c.reported ? 30u : 0u) << c.what;
    }
    // With a pipe sync between the triangle and the combiner it passes.
    EXPECT_EQ(check(put(0, {dl::triangle(0, 1, 2), dl::pipe_sync(), dl::combine(0xFFFFFF, 0xFFFDF6FB), end_list})),
              0u);
    // A list that runs off the end of memory stops the game, not the host.
    for (vaddr a = 0x807FFFF0; a < 0x80800000; a += 4) write_u32(a, 0);
    EXPECT_EQ(check(0x807FFFF0), bad);
}

TEST_F(DisplayListChecker, NestedListsAndSegments) {
    // List n calls list n + 1 through segment 1 (set to the lists' base).
    auto chain = [&](uint32_t levels) {
        // Lists 0 to levels - 1 each call the next, list levels just ends, and list 30 sets the
        // segment and calls list 0. So chain(18) puts lists 0 to 18, 19 levels, below the starting
        // list. levels has to stay below 30, or the chain would overwrite its own start.
        for (uint32_t n = 0; n < levels; n++) put(n, {{0xDE000000, 0x01000000 + 0x1000 * (n + 1)}, end_list});
        put(levels, {end_list});
        put(30, {dl::move_word(6, 4, lists), {0xDE000000, 0x01000000}, end_list});
        return list_at(30);
    };
    EXPECT_EQ(check(chain(18)), 0u) << "19 levels below the first";
    EXPECT_EQ(read_u8(cs::depth), 0u);
    neighbours.clear_calls();
    EXPECT_EQ(check(chain(19)), bad) << "the 20th level";
    EXPECT_EQ(printed(), 30u);

    // Each check starts with a fresh segment table.
    put(1, {end_list});
    EXPECT_EQ(check(put(0, {dl::move_word(6, 4 * 3, lists), {0xDE000000, 0x03001000}, end_list})), 0u);
    // The same call passed one line up, where the list set segment 3 itself; the value must not
    // carry over.
    EXPECT_EQ(check(put(0, {{0xDE000000, 0x03001000}, end_list})), bad);
    // A move word beyond the 16 segments is left alone: neither the bytes
    // after the table nor memory 64 KiB on change.
    write_u32(cs::segments + 0xFFFC, 0x12345678);
    EXPECT_EQ(check(put(0, {dl::move_word(6, 4 * 16, lists), dl::move_word(6, 0xFFFC, lists), dl::triangle(0, 1, 2),
                            dl::pipe_sync(), end_list})),
              0u);
    // The pipe sync after the triangle leaves this at 0; a stray write past the table could show
    // here or in depth.
    EXPECT_EQ(read_u8(cs::drawn), 0u);
    EXPECT_EQ(read_u8(cs::depth), 0u);
    EXPECT_EQ(read_u32(cs::segments + 0xFFFC), 0x12345678u);
}

TEST_F(DisplayListChecker, ChecksOfSingleCommands) {
    struct Case {
        recomp_func_t* check;
        DlCommand command;
        uint32_t result;
    };
    // The checks answer 1 for a fault and 0 for none. Count 5 with end index 8 / 2 = 4 would start
    // at slot -1, while count 4 starts at slot 0. The call through segment 6 passes although this
    // test never sets that segment: an unset segment is refused by the full check, not by this
    // one.
    const Case cases[] = {
        {game::dl_check_vertex, {0x01005008, 0x80300000}, 1},   // count 5 past end index 4
        {game::dl_check_vertex, {0x01004008, 0x80300008}, 0},   // count = end index, aligned
        {game::dl_check_vertex, {0x01004008, 0x8030000C}, 1},
        {game::dl_check_tri, {0x05020407, 0}, 1},
        {game::dl_check_tri, {0x05000204, 0}, 0},
        {game::dl_check_call, {0xDE000000, 0x06000008}, 0},
        {game::dl_check_call, {0xDE000000, 0x06000002}, 1},
    };
    for (const Case& c : cases) {
        put(0, {c.command});
        EXPECT_EQ(U32(call(c.check, list_at(0))), c.result) << std::hex << c.command.w0;
    }
}

TEST_F(DisplayListChecker, TheReportPrintsTheThirtyCommandsRoundTheFault) {
    call(game::dl_error_dump, list_at(1) + 8 * 5);
    const auto calls = neighbours.calls_to(game::fn::func_15040748);
    ASSERT_EQ(calls.size(), 30u);
    // The window opens 160 bytes, or 20 commands, before the fault and closes 9 after it. With the
    // fault at command 5 of list 1 it begins 15 commands before that list, so the report takes no
    // notice of where a list starts.
    for (uint32_t i = 0; i < 30; i++) EXPECT_EQ(calls[i].address("command"), list_at(1) + 8 * 5 - 160 + 8 * i);
}

TEST_F(DisplayListChecker, EveryPrintRoutineResolvesAndChangesNothing) {
    enter_game_routines();  // the real routine where the fixture's fake stood
    // A copy of the whole 8 MiB of memory, compared at the end to catch a write anywhere in it.
    std::vector<uint8_t> before(8u << 20);
    std::memcpy(before.data(), rdram, before.size());
    size_t count = 0;
    for (const game::GameFunction& f : game::dl_print_functions) {
        recomp_func_t* found = LOOKUP_FUNC(f.vram);
        ASSERT_EQ(found, f.func) << f.name;
        // Registers are put back after each routine and are not compared; the test holds the
        // routines to leaving memory alone.
        recomp_context before_ctx = ctx;
        ctx.r4 = game::reg_of(list_at(0));
        found(rdram, &ctx);
        ctx = before_ctx;
        count++;
    }
    // Keeps the loop from passing on a table that has lost entries.
    EXPECT_EQ(count, 58u);
    EXPECT_EQ(std::memcmp(before.data(), rdram, before.size()), 0);
}

TEST_F(DisplayListChecker, TheRangeWalkPrintsFromItsMarkAndFollowsCalls) {
    // List 0: a segment, a call into list 1, a call through an unset
    // segment, two commands, its end. List 1: one command and its end.
    put(1, {dl::pipe_sync(), end_list});
    const vaddr first = put(0, {dl::move_word(6, 4 * 2, lists), {0xDE000000, 0x02001000}, {0xDE000000, 0x09000000},
                                dl::pipe_sync(), dl::pipe_sync(), end_list});
    struct Case {
        vaddr mark, last;
        std::vector<vaddr> printed;
    };
    // Both ends are printed, and a mark inside a called list works too: printing then carries on
    // in the caller after the return. The call through unset segment 9, at first + 16, is printed
    // but not followed.
    const Case cases[] = {
        {first, first + 40, {first, first + 8, list_at(1), list_at(1) + 8, first + 16, first + 24, first + 32, first + 40}},
        {first + 24, first + 32, {first + 24, first + 32}},
        {list_at(1), first + 16, {list_at(1), list_at(1) + 8, first + 16}},
        {0x80500000, first + 40, {}},  // the mark never met
    };
    for (const Case& c : cases) {
        neighbours.clear_calls();
        // Cleared so that the check below proves this walk set it, even when the move word lies
        // before the mark or the mark is never met.
        write_u32(cs::segments + 4 * 2, 0);
        call(game::func_15040A78, first, c.mark, c.last);
        std::vector<vaddr> printed;
        for (const test::DeclaredCall& n : neighbours.calls_to(game::fn::func_15040748)) printed.push_back(n.address("command"));
        EXPECT_EQ(printed, c.printed) << std::hex << c.mark;
        EXPECT_EQ(read_u32(cs::segments + 4 * 2), lists) << "segments recorded";
    }
    // A list that calls itself stops once the return stack is full.
    const vaddr self = put(2, {dl::move_word(6, 4, lists), {0xDE000000, 0x01002008}, end_list});
    neighbours.clear_calls();
    call(game::func_15040A78, self, self, self + 16);
    EXPECT_EQ(printed(), 2u + 20 * 1);
}

TEST_F(DisplayListChecker, SeededListsEndInAPassOrAStop) {
    const std::vector<DlCommand> pieces = {
        dl::pipe_sync(), dl::triangle(0, 1, 2), {0x05010203, 0}, dl::combine(0xFFFFFF, 0), {0xE4000000, 0},
        dl::move_word(6, 4, lists), dl::move_word(6, 0x7FFC, lists), {0xDE000000, 0x01000000},
        {0xDE000000, 0x01000800}, {0xDE000000, 0x0F000000}, {0xDE000000, 0x7FFFFFF8}, dl::vertex(4, 0, lists),
        {0x01005008, 0}, {0x0B000000, 0}, {0x44000000, 0}, {0xFD100000, 0x80100000}, end_list,
    };
    // The fixed seed gives the same lists on each run, so a failing round can be repeated.
    test::Mutator random(32204);
    for (int round = 0; round < 300; round++) {
        // Fills the 0x1000 bytes of list 0. Calls through segment 1 land on its start or its
        // middle, so lists that call themselves turn up, as do lists with no end command.
        for (uint32_t i = 0; i < 0x200; i++) {
            const DlCommand& c = pieces[random.below(pieces.size())];
            write_u32(lists + 8 * i, c.w0);
            write_u32(lists + 8 * i + 4, c.w1);
        }
        const uint32_t result = check(lists);
        ASSERT_TRUE(result == 0 || result == bad) << std::hex << result;
        // Nothing is compared here: the walk passes by coming back from a list that may be
        // malformed or call itself.
        call(game::func_15040A78, lists, lists, lists + 8 * random.below(0x200));
    }
}

// Debug drawing.

TEST_F(DisplayListChecker, DebugFontGlyphsAndText) {
    const char font[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    game::write_bytes(rdram, game::debug_font::charset, font, sizeof font - 1);
    // The charset has 80 places; the 36 letters and digits come first and the rest are filled, so
    // '?' is absent and yields 80, one past the last index.
    for (uint32_t i = sizeof font - 1; i < 80; i++) write_u8(game::debug_font::charset + i, '-');
    EXPECT_EQ(U32(call(game::debug_char_index, 'J')), 9u);
    EXPECT_EQ(U32(call(game::debug_char_index, '?')), 80u);

    struct Case {
        uint32_t glyph;
        uint32_t start;
    };
    // Glyphs are 8 by 12 texels, 8 to a row, and texture starts count in 1/32 texel. Glyph 79 = 9
    // * 8 + 7 is in column 7, row 9, so it starts at 56 and 108.
    for (const Case& c : {Case{0, 0}, Case{9, (8 * 32) << 16 | 12 * 32}, Case{79, (56 * 32) << 16 | 108 * 32}}) {
        const vaddr end = U32(call(game::debug_glyph_draw, lists, 10, 20, c.glyph));
        ASSERT_EQ(end, lists + 24);
        // Rectangle corners are in quarter pixels: 72 / 4 = 18 and 128 / 4 = 32, which is the
        // position (10, 20) plus the glyph's 8 by 12.
        EXPECT_EQ(read_u32(lists), 0xE4000000u | (72 << 12) | 128);
        EXPECT_EQ(read_u32(lists + 4), (40u << 12) | 80);
        EXPECT_EQ(read_u32(lists + 12), c.start) << c.glyph;
        EXPECT_EQ(read_u32(lists + 20), 0x04000400u);
    }
    EXPECT_EQ(U32(call(game::debug_glyph_draw, lists, 10, 20, 80)), lists) << "a glyph the font lacks";

    constexpr vaddr text = 0x80350000;
    game::write_bytes(rdram, text, "AB?C", 5);
    const vaddr end = U32(call(game::debug_print, lists, 100, 50, text));
    std::vector<uint32_t> columns;
    for (vaddr a = lists; a < end; a += 24) columns.push_back((read_u32(a + 4) >> 12) / 4);
    // The '?' draws nothing but still takes its 8 pixels, so C lands at 124 and not at 116.
    EXPECT_EQ(columns, (std::vector<uint32_t>{100, 108, 124}));

    EXPECT_EQ(U32(call(game::debug_font_setup, lists)), lists + 12 * 8);
    const uint32_t setup[12][2] = {
        {0xD7000002, 0xFFFFFFFF}, {0xE7000000, 0},          {0xFCFFFFFF, 0xFFFCF279},
        {0xEF002C0F, 0x0055204C}, {0xFD90003F, 0x80084930}, {0xFD900000, 0x80084930},
        {0xF5900000, 0x07000000}, {0xE6000000, 0},          {0xF3000000, 0x077FF200},
        {0xE7000000, 0},          {0xF5800800, 0},          {0xF2000000, 0x000FC1FC},
    };
    for (uint32_t i = 0; i < 12; i++) {
        EXPECT_EQ(read_u32(lists + 8 * i), setup[i][0]) << i;
        EXPECT_EQ(read_u32(lists + 8 * i + 4), setup[i][1]) << i;
    }
}

TEST_F(DisplayListChecker, DebugMarkersPaintBothBuffersWithinTheirRows) {
    // A buffer takes 320 * 240 * 2 = 0x25800 bytes, so at 0x40000 apart the three don't overlap.
    constexpr vaddr colour_a = 0x80400000, colour_b = 0x80440000, depth = 0x80480000;
    constexpr int32_t width = 320, height = 240;
    write_u32(game::screen_width, width);
    write_u32(game::screen_height, height);
    write_u32(game::framebuffer_table, colour_a);
    write_u32(game::framebuffer_table + 4, colour_b);
    write_u32(game::zbuffer_address, depth);
    auto fill = [&](uint16_t v) {
        for (vaddr b : {colour_a, colour_b, depth}) {
            for (int32_t i = 0; i < width * height; i++) write_u16(b + 2 * i, v);
        }
    };
    auto pixel = [&](vaddr b, int32_t x, int32_t y) { return read_u16(b + 2 * (y * width + x)); };
    fill(0x1234);
    call(game::debug_marker_outline, 0);
    // Goes one pixel beyond the 8 by 8 square on each side, to show that its surroundings keep the
    // fill value. Depth is cleared under the border as well as inside.
    for (int32_t y = 224; y <= 233; y++) {
        for (int32_t x = 199; x <= 208; x++) {
            const bool in = x >= 200 && x <= 207 && y >= 225 && y <= 232;
            const bool border = in && (x == 200 || x == 207 || y == 225 || y == 232);
            EXPECT_EQ(pixel(colour_a, x, y), border ? 0xF800 : in ? 0 : 0x1234) << x << "," << y;
            EXPECT_EQ(pixel(colour_b, x, y), pixel(colour_a, x, y));
            EXPECT_EQ(pixel(depth, x, y), in ? 0 : 0x1234);
        }
    }
    fill(0x1234);
    call(game::debug_mark_block, 0);
    // This pixel is inside the square, where the outline marker leaves 0, so it tells the filled
    // block from the outline.
    EXPECT_EQ(pixel(colour_a, 203, 228), 0xF800u);
    // Near the right edge the square is cut at the row's end: nothing
    // spills into the next row.
    fill(0x1234);
    // The argument moves the square right: it starts at 200 + 116 = 316 and would reach 323.
    // Columns 320 to 323 of row 225 would be pixels 0 to 3 of row 226 in memory, and the last two
    // checks read both ends of that stretch.
    call(game::debug_mark_block, width - 204);
    EXPECT_EQ(pixel(colour_a, width - 1, 225), 0xF800u);
    EXPECT_EQ(pixel(colour_a, 0, 226), 0x1234u);
    EXPECT_EQ(pixel(colour_a, 3, 226), 0x1234u);
}

} // namespace
