/*
 * Draws text, numbers and filled rectangles straight into the current 16-bit frame buffer of the
 * crash screen. A position packs a text cell, with the column in the low five bits and the row
 * above them. crash_text_address turns it into a pixel address, and crash_draw_char draws one
 * glyph there and returns the next cell's address, which the string loops feed back in. The colour
 * set by crash_set_colour stays in game memory and applies to later glyphs and rectangles.
 */
#include "game/crash/crash_text.h"

#include <string_view>

#include "game/kernel/kernel_remnants.h"
#include "game/frame.h"

namespace game {

namespace {
namespace data = crash_text_data;

constexpr uint32_t standard_width = 292;
constexpr uint32_t glyph_rows = 8;
constexpr uint8_t first_glyph = 0x20;
constexpr uint8_t last_glyph = 0x7F;
// Room for the longest float "%f" makes of a single (47 characters).
constexpr uint32_t float_text_size = 64;

uint32_t width(uint8_t* rdram) { return read_u32(rdram, data::frame_width); }

vaddr frame_buffer(uint8_t* rdram) {
    return read_u32(rdram, framebuffer_table + 4 * (read_u8(rdram, data::frame_index) & 1));
}

// Compares as signed numbers, so a position with its top bit set counts as negative. The lower
// limit is the first cell of the origin row, since a row is 32 positions.
bool position_in_range(uint8_t* rdram, uint32_t position) {
    const int32_t p = static_cast<int32_t>(position);
    return p >= 32 * read_s32(rdram, data::origin_row) && p <= static_cast<int32_t>(crash_last_position);
}

// Draws characters from the position's cell onward.
void draw_text(uint8_t* rdram, recomp_context* ctx, uint32_t position, std::string_view text) {
    gpr at = fn::crash_text_address(rdram, ctx, position);
    for (char c : text) at = fn::crash_draw_char(rdram, ctx, into(U32(at)), static_cast<uint8_t>(c));
}

// Writes eight digits with leading zeros and no terminator, so 0x1F becomes "0000001F". The view
// points into the caller's buffer and is valid only as long as that buffer.
std::string_view hex_text(uint32_t value, char (&out)[8]) {
    constexpr char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < 8; i++) out[i] = digits[(value >> (28 - 4 * i)) & 0xF];
    return {out, 8};
}

// Digits from dividing by the overlay's table of powers of ten.
std::string_view decimal_text(uint8_t* rdram, int32_t value, char (&out)[12]) {
    size_t n = 0;
    if (value < 0) out[n++] = '-';
    // Negating as unsigned also covers the lowest int32_t, whose magnitude 2147483648 has no
    // signed form. A sign and ten digits make 11 characters, within the 12 of the buffer.
    uint32_t magnitude = value < 0 ? 0u - U32(value) : U32(value);
    bool started = false;
    for (int i = 9; i >= 0; i--) {
        const uint32_t power = read_u32(rdram, data::powers_of_ten + 4 * static_cast<vaddr>(i));
        const uint32_t digit = power != 0 ? magnitude / power : 0;
        if (power != 0) magnitude -= digit * power;
        // Leading zeros are skipped, zeros after the first digit are kept, and the last place is
        // written regardless: -305 gives "-305" and 0 gives "0".
        if (digit != 0 || started || i == 0) {
            out[n++] = static_cast<char>('0' + digit % 10);
            started = true;
        }
    }
    return {out, n};
}

// A float's bits as "%f" prints them, or "NaN" for NaN, infinity and
// denormals; strings is one of the two groups of float-printing strings.
void draw_float(uint8_t* rdram, recomp_context* ctx, uint32_t position, uint32_t bits, vaddr strings) {
    const uint32_t exponent = (bits >> 23) & 0xFF;
    // Zero has exponent 0 too, but its mantissa is empty, so it goes on to be printed as a number.
    if (exponent == 0xFF || (exponent == 0 && (bits & 0x7FFFFF) != 0)) {
        fn::crash_print_string(rdram, ctx, position, ptr(strings));
        return;
    }
    StackFrame frame(rdram, ctx, 0x18 + float_text_size);
    const vaddr text = frame.at(0x18);
    // The single is widened to a double, as variadic "%f" expects, and passed as two words, high
    // word first.
    const uint64_t wide = __builtin_bit_cast(uint64_t, static_cast<double>(__builtin_bit_cast(float, bits)));
    fn::crash_sprintf(rdram, ctx, into(text), ptr(strings + 4), strings + 0x0C, strings + 0x10, U32(wide >> 32),
                      U32(wide));
    fn::crash_print_string(rdram, ctx, position, ptr(text));
}
} // namespace

RECOMP_FUNC void crash_set_colour(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t r = U32(ctx->r4) & 0xF8;
    const uint32_t g = U32(ctx->r5) & 0xF8;
    const uint32_t b = U32(ctx->r6) & 0xF8;
    // Packs five bits per channel and a set lowest bit. For 255, 128, 0 the parts are 0xF800,
    // 0x0400 and 0, which gives 0xFC01.
    write_u16(rdram, data::colour, static_cast<uint16_t>((r << 8) | (g << 3) | (b >> 2) | 1));
}

RECOMP_FUNC void crash_text_address(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t position = U32(ctx->r4);
    const uint32_t w = width(rdram);
    const uint32_t row_part = position & 0xFFE0;
    // Rows are 8 scanlines apart at the standard width and 10 otherwise. Position 0x43 is row 2,
    // column 3: 16 scanlines down at width 292, 20 at others. The address then adds a margin of
    // two scanlines and eight pixels.
    const uint32_t lines = w == standard_width ? row_part / 4 : (row_part + row_part / 4) / 4;
    ctx->r2 = reg_of(frame_buffer(rdram) + lines * w * 2 + (position & 0x1F) * 16 + w * 4 + 16);
}

// Codes below 0x20 draw as a space, and so do codes past the font's end.
RECOMP_FUNC void crash_draw_char(uint8_t* rdram, recomp_context* ctx) {
    const vaddr cell = U32(ctx->r4);
    uint8_t code = static_cast<uint8_t>(ctx->r5);
    if (code < first_glyph || code > last_glyph) code = first_glyph;
    const vaddr glyph = data::font + (code - first_glyph) * glyph_rows;
    const uint16_t colour = read_u16(rdram, data::colour);
    const uint32_t row_bytes = width(rdram) * 2;
    for (vaddr row = 0; row < glyph_rows; row++) {
        const uint8_t bits = read_u8(rdram, glyph + row);
        for (vaddr x = 0; x < 8; x++) {
            // The highest bit is the leftmost pixel. Clear bits write the background colour, so a
            // new character fully replaces the one drawn there before.
            write_u16(rdram, cell + row * row_bytes + 2 * x, (bits & (0x80 >> x)) ? colour : crash_background);
        }
    }
    ctx->r2 = reg_of(cell + 16);
}

RECOMP_FUNC void crash_print_string(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t position = U32(ctx->r4);
    const vaddr s = U32(ctx->r5);
    if (s == 0 || !position_in_range(rdram, position)) return;
    gpr at = fn::crash_text_address(rdram, ctx, position);
    for (vaddr p = s; read_u8(rdram, p) != 0; p++) at = fn::crash_draw_char(rdram, ctx, into(U32(at)), read_u8(rdram, p));
}

RECOMP_FUNC void crash_print_value(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t position = U32(ctx->r4);
    const uint32_t mode = U32(ctx->r5);
    const uint32_t value = U32(ctx->r6);
    // The range check belongs here because draw_text makes none. A mode other than 0 (hex), 1
    // (signed decimal) or 2 (float bits) draws nothing.
    if (!position_in_range(rdram, position)) return;
    if (mode == 0) {
        char text[8];
        draw_text(rdram, ctx, position, hex_text(value, text));
    } else if (mode == 1) {
        char text[12];
        draw_text(rdram, ctx, position, decimal_text(rdram, static_cast<int32_t>(value), text));
    } else if (mode == 2) {
        draw_float(rdram, ctx, position, value, data::float_strings_second);
    }
}

RECOMP_FUNC void crash_print_float_at(uint8_t* rdram, recomp_context* ctx) {
    draw_float(rdram, ctx, U32(ctx->r4), U32(ctx->r5), data::float_strings_first);
}

RECOMP_FUNC void crash_clear_screen(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t w = width(rdram);
    const uint32_t lines = w == standard_width ? 215 : 264;
    // Eight pixels at a time, so up to seven past the count.
    const uint32_t pixels = (w * lines + 7) & ~7u;
    const vaddr fb = frame_buffer(rdram);
    for (vaddr i = 0; i < pixels; i++) write_u16(rdram, fb + 2 * i, crash_background);
}

RECOMP_FUNC void crash_fill_rect(uint8_t* rdram, recomp_context* ctx) {
    const int32_t x0 = static_cast<int16_t>(ctx->r4);
    const int32_t y0 = static_cast<int16_t>(ctx->r5);
    const int32_t x1 = static_cast<int16_t>(ctx->r6);
    const int32_t y1 = static_cast<int16_t>(ctx->r7);
    // Both corners are inclusive, so equal corners fill one pixel. Rejecting negative starts keeps
    // the unsigned address arithmetic below from wrapping.
    if (x1 < x0 || y1 < y0 || x0 < 0 || y0 < 0) return;
    const uint32_t w = width(rdram);
    const vaddr fb = frame_buffer(rdram);
    const uint16_t colour = read_u16(rdram, data::colour);
    for (int32_t y = y0; y <= y1; y++) {
        for (int32_t x = x0; x <= x1; x++) {
            // Uses the same margin as the text, so (0, 0) is the top left pixel of text cell 0.
            write_u16(rdram, fb + 2 * ((2 + U32(y)) * w + 8 + U32(x)), colour);
        }
    }
}

RECOMP_FUNC void crash_float_is_special(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t bits = ctx->f12.u32l;
    const uint32_t exponent = (bits >> 23) & 0xFF;
    // Masking off the sign makes both zeros ordinary; NaN, infinity and denormals return 1, the
    // same split draw_float makes.
    ctx->r2 = (bits & 0x7FFFFFFF) != 0 && (exponent == 0 || exponent == 0xFF) ? 1 : 0;
}

} // namespace game
