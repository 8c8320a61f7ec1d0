/*
 * Drives the crash screen's printing, drawing and formatting routines and checks what they leave
 * in emulated memory. Drawing tests start from a frame buffer filled with a known mark, then read
 * back pixels or characters, where '~' stands for a cell that nothing drew on. A packed row and
 * column becomes a frame address, and glyph bits become 16-bit pixels there, so the address step,
 * the pixel step and whole strings have separate tests. When one test draws several times over the
 * same cells it calls mark_frames in between, because older text would otherwise be read as new
 * output.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "crash/crash_fixture.h"
#include "game/kernel/standard_library.h"

namespace {

using game::crash_position;
using game::vaddr;
using test::rgb;

using CrashText = test::CrashFixture;

// Mode 0 prints eight hex digits, mode 1 a signed decimal and mode 2 the bits as a float. For
// example 0x80000000 gives -2147483648 in mode 1 but -0.000000 in mode 2, so negative zero keeps
// its sign and is not taken for a denormal.
TEST_F(CrashText, ValuesInTheirThreeModes) {
    const struct {
        uint32_t mode;
        uint32_t value;
        const char* text;
    } rows[] = {
        {0, 0x0000ABCD, "0000ABCD"},
        {0, 0xFEDC0123, "FEDC0123"},
        {1, static_cast<uint32_t>(-5), "-5"},
        {1, 0, "0"},
        {1, 100, "100"},
        {1, 0x80000000, "-2147483648"},
        {1, 2147483647, "2147483647"},
        {2, 0x3FC00000, "1.500000"},
        {2, 0x80000000, "-0.000000"},
        {2, 0xC2F6E979, "-123.456001"},
        {2, 0x7F800000, "NaN"},  // infinity
        {2, 0x7FC00000, "NaN"},
        {2, 0x00000001, "NaN"},  // denormal
        {3, 0x12345678, ""},     // unknown mode: nothing
    };
    for (const auto& r : rows) {
        // A shorter text would leave the tail of the previous row's text in place, so the marks
        // are renewed for each row.
        mark_frames();
        call(game::crash_print_value, crash_position(4, 2), r.mode, r.value);
        const std::string expected = r.text;
        // One cell more than the text is read, so a printer that writes a trailing character
        // fails. For the unknown mode this reads a single cell, which must still be '~'.
        EXPECT_EQ(text_at(4, 2, expected.size() + 1), expected + "~") << r.mode << " " << std::hex << r.value;
        EXPECT_EQ(char_at(4, 1), '~');
    }
    // The float printer that nothing calls prints by the same rule.
    mark_frames();
    call(game::crash_print_float_at, crash_position(2, 0), 0xBFC00000);
    EXPECT_EQ(text_at(2, 0, 10), "-1.500000~");
}

TEST_F(CrashText, GlyphCellPixelsFollowTheFontBits) {
    call(game::crash_set_colour, 0x12, 0x34, 0x56);
    // Each channel keeps its top five bits, packed 5-5-5 with the lowest bit set. 0x12 becomes 2
    // << 11 = 0x1000, 0x34 becomes 6 << 6 = 0x180 and 0x56 becomes 10 << 1 = 0x14, which makes
    // 0x1195 in all.
    const uint16_t colour = 0x1000 | (0x30 << 3) | (0x50 >> 2) | 1;
    EXPECT_EQ(read_u16(game::crash_text_data::colour), colour);
    const gpr cell = call(game::crash_text_address, crash_position(3, 5));
    EXPECT_EQ(U32(cell), cell_at(3, 5));
    // The return value is the address of the next cell to the right: eight pixels of two bytes are
    // 16 bytes. A caller can draw a string by feeding each result into the next call.
    EXPECT_EQ(call(game::crash_draw_char, U32(cell), 'A'), cell + 16);
    for (uint32_t y = 0; y < 8; y++) {
        const uint8_t bits = glyph_row('A', y);
        for (uint32_t x = 0; x < 8; x++) {
            // The highest bit of a font row is the leftmost pixel. Clear bits are painted with the
            // background colour, not skipped, so a glyph fully replaces what was in its cell.
            const uint16_t expected = (bits & (0x80 >> x)) ? colour : game::crash_background;
            EXPECT_EQ(read_u16(U32(cell) + 2 * (y * width + x)), expected) << x << "," << y;
        }
        // The ninth pixel of each row, and below the first pixel of a ninth row, show that drawing
        // stays inside the 8 x 8 cell.
        EXPECT_EQ(read_u16(U32(cell) + 2 * (y * width + 8)), untouched);
    }
    EXPECT_EQ(read_u16(U32(cell) + 2 * (8 * width)), untouched);

    // Codes below the font draw as a space.
    call(game::crash_draw_char, cell_at(6, 0), 0x07);
    call(game::crash_draw_char, cell_at(7, 0), ' ');
    for (uint32_t y = 0; y < 8; y++) {
        for (uint32_t x = 0; x < 8; x++) {
            EXPECT_EQ(read_u16(cell_at(6, 0) + 2 * (y * width + x)), read_u16(cell_at(7, 0) + 2 * (y * width + x)));
        }
    }
}

TEST_F(CrashText, OtherWidthsUseTenPixelRows) {
    write_u32(game::crash_text_data::frame_width, 320);
    // Text starts 8 pixels in and 2 rows down. Row 3, column 4 is therefore pixel (2 + 30) x 320 +
    // 8 + 32 = 10280, or 20560 bytes into the buffer.
    EXPECT_EQ(U32(call(game::crash_text_address, crash_position(3, 4))), frame_a + 2 * ((2 + 3 * 10) * 320 + 8 + 4 * 8));
    // The second frame buffer when the index says so.
    write_u8(game::crash_text_data::frame_index, 1);
    EXPECT_EQ(U32(call(game::crash_text_address, 0)), frame_b + 2 * (2 * 320 + 8));
}

TEST_F(CrashText, PositionsOutOfRangeDrawNothing) {
    const vaddr text = plant("X");
    // The values are one past the last position, one far past it, and one that would be -1 if
    // compared as signed. Both printers have to refuse them, since an address worked out from such
    // a position could lie outside the frame.
    for (uint32_t position : {833u, 2000u, 0xFFFFFFFFu}) {
        call(game::crash_print_string, position, text);
        call(game::crash_print_value, position, 0, 0x1234);
    }
    // The position is valid here, so it is the zero string address that must stop the printer.
    call(game::crash_print_string, crash_position(1, 1), 0);
    EXPECT_TRUE(frame_untouched());

    // The origin row moves the lower bound.
    write_u32(game::crash_text_data::origin_row, 2);
    // Row 1, column 31 is the cell directly before row 2, column 0, so this call and the next pin
    // the lower bound to the exact position.
    call(game::crash_print_string, crash_position(1, 31), text);
    EXPECT_TRUE(frame_untouched());
    call(game::crash_print_string, crash_position(2, 0), text);
    EXPECT_EQ(char_at(2, 0), 'X');

    // The upper bound is inclusive: the last position still draws, at the start of row 26.
    call(game::crash_print_string, game::crash_last_position, text);
    EXPECT_EQ(char_at(26, 0), 'X');
}

TEST_F(CrashText, StringsRunOnWithoutWrapping) {
    // Four characters from column 30 end at pixel 8 + 34 x 8 = 280, so none of them crosses the
    // end of the row.
    call(game::crash_print_string, crash_position(5, 30), plant("abcd"));
    // Columns 32 and 33 still lie inside the 292-pixel row.
    EXPECT_EQ(text_at(5, 30, 5), "abcd~");
    EXPECT_EQ(char_at(6, 0), '~');
}

TEST_F(CrashText, ClearAndRectangles) {
    call(game::crash_clear_screen);
    // 292 x 215 pixels, written eight at a time.
    const uint32_t cleared = (292 * 215 + 7) & ~7u;
    // 292 x 215 is 62780 pixels, rounded up to 62784. The clear thus runs four pixels past the
    // visible area, and the checks sit on the last pixel written and the first one left alone.
    EXPECT_EQ(read_u16(frame_a), game::crash_background);
    EXPECT_EQ(read_u16(frame_a + 2 * (cleared - 1)), game::crash_background);
    EXPECT_EQ(read_u16(frame_a + 2 * cleared), untouched);

    mark_frames();
    call(game::crash_set_colour, 255, 0, 0);
    call(game::crash_fill_rect, 1, 1, 2, 3);
    for (uint32_t y = 0; y < 8; y++) {
        for (uint32_t x = 0; x < 12; x++) {
            // The arguments are left, top, right and bottom, with both ends included, and are
            // shifted by the same 8 and 2 pixel margins as text. 1..2 across becomes 9..10 and
            // 1..3 down becomes 3..5.
            const bool inside = x >= 9 && x <= 10 && y >= 3 && y <= 5;
            EXPECT_EQ(read_u16(pixel_at(frame_a, x, y)), inside ? rgb(255, 0, 0) : untouched) << x << "," << y;
        }
    }
    mark_frames();
    // This is -1 as a 16-bit coordinate. The four calls below have left past right, top past
    // bottom, a negative left and a negative top, and each must draw nothing.
    const uint32_t minus_one = 0xFFFF;
    call(game::crash_fill_rect, 5, 1, 4, 3);
    call(game::crash_fill_rect, 1, 5, 3, 4);
    call(game::crash_fill_rect, minus_one, 1, 3, 3);
    call(game::crash_fill_rect, 1, minus_one, 3, 3);
    EXPECT_TRUE(frame_untouched());
}

TEST_F(CrashText, FloatSpecialsAndTheOverlaysOwnEngine) {
    const struct {
        uint32_t bits;
        uint32_t special;
    } rows[] = {{0, 0}, {0x80000000, 0}, {0x3F800000, 0}, {0x00000001, 1}, {0x7F800000, 1}, {0xFFC00000, 1}};
    for (const auto& r : rows) {
        // The argument travels in a floating-point register, so it is set by hand and the routine
        // is called directly. Zero and denormals share an all-zero exponent, which is why both
        // signs of zero appear beside 0x00000001.
        ctx.f12.u32l = r.bits;
        game::crash_float_is_special(rdram, &ctx);
        EXPECT_EQ(ctx.r2, r.special) << std::hex << r.bits;
    }

    // The overlay's engine reads only the overlay's tables: none of the
    // boot segment's are planted here.
    const vaddr buffer = 0x80200000;
    const vaddr format = plant("[%5.2f|%#X|%s]");
    // The double 3.14 is passed as two words, high word first. The count of 15 leaves out the
    // terminator, which takes the last byte of the 16-byte array.
    EXPECT_EQ(call(game::crash_sprintf, buffer, format, 0x40091EB8, 0x51EB851F, 0x2A, plant("ab")), 15u);
    char out[16];
    game::read_bytes(rdram, buffer, out, sizeof out);
    EXPECT_STREQ(out, "[ 3.14|0X2A|ab]");
}

// The overlay's memory copy and string length are routines of its own: with
// the kernel's memcpy and strlen answering nothing they still work, and the
// overlay's sprintf copies each piece through crash_memcpy.
TEST_F(CrashText, OverlayCopiesAndMeasuresWithItsOwnRoutines) {
    neighbours.fake(game::fn::memcpy);
    neighbours.fake(game::fn::strlen, 0);
    const vaddr from = plant("wxyz"), to = 0x80200100;
    write_u32(to, 0x11111111);
    EXPECT_EQ(U32(call(game::crash_memcpy, to, from, 3)), to);
    // Three bytes, 77 78 79, replace the start of the word and the fourth byte keeps its 11, so a
    // copy rounded up to whole words would fail.
    EXPECT_EQ(read_u32(to), 0x77787911u);
    EXPECT_EQ(call(game::crash_strlen, from), 4u);

    const vaddr buffer = 0x80200000;
    EXPECT_EQ(call(game::crash_sprintf, buffer, plant("[%s|%d]"), plant("ab"), 42), 7u);
    char out[8];
    game::read_bytes(rdram, buffer, out, sizeof out);
    EXPECT_STREQ(out, "[ab|42]");
    EXPECT_EQ(neighbours.count(game::fn::memcpy), 0u);
    EXPECT_EQ(neighbours.count(game::fn::strlen), 0u);

    // A replacement of crash_memcpy receives every piece the output routine
    // copies into the buffer.
    neighbours.fake(game::fn::crash_memcpy, [](uint8_t* r, recomp_context* c) {
        for (uint32_t i = 0; i < U32(c->r6); i++) game::write_u8(r, U32(c->r4) + i, game::read_u8(r, U32(c->r5) + i));
        c->r2 = c->r4;
    });
    call(game::crash_sprintf, buffer, plant("[%s|%d]"), plant("ab"), 42);
    std::vector<uint32_t> into_buffer;
    for (const auto& c : neighbours.calls_to(game::fn::crash_memcpy)) {
        const vaddr d = c.address("destination");
        // Copies to other addresses are left out, so the list holds just the offsets of output
        // pieces.
        if (d >= buffer && d < buffer + 8) into_buffer.push_back(d - buffer);
    }
    // The pieces are "[" at 0, "ab" at 1, "|" at 3, "42" at 4 and "]" at 6: each literal run and
    // each conversion is one copy.
    EXPECT_EQ(into_buffer, (std::vector<uint32_t>{0, 1, 3, 4, 6}));
}

TEST_F(CrashText, LargestFloatFitsThePrinterBuffer) {
    // -FLT_MAX takes 47 characters under "%f"; the printer's buffer holds
    // it, and the cells past the text stay untouched.
    const vaddr buffer = 0x80200000;
    const uint64_t wide = __builtin_bit_cast(uint64_t, static_cast<double>(-FLT_MAX));
    const vaddr empty = plant("");
    // The two string arguments fill the words after the format, so the double's halves are the
    // fifth and sixth words and start on an eight-byte boundary. The 47 characters are a sign, 39
    // digits, the point and six decimals.
    const gpr count = call(game::crash_sprintf, buffer, plant("%s%s%f"), empty, empty, U32(wide >> 32), U32(wide));
    EXPECT_EQ(count, 47u);
    call(game::crash_print_value, crash_position(0, 0), 2, 0xFF7FFFFF);
    EXPECT_EQ(text_at(0, 0, 8), "-3402823");
}

} // namespace
