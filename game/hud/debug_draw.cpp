/*
 * Draws debugging aids in two ways: markers go straight into the frame buffers in memory, while
 * text becomes display list commands. The text routines take the list's write position and return
 * the position after what they added, so a caller has to pass each result on to the next call. For
 * a string, each byte is looked up in the font's character set and the resulting glyph number is
 * drawn as one textured rectangle. The setup commands have to come before the glyphs in the list,
 * as the glyph commands load no image themselves.
 */
#include "game/hud/debug_draw.h"

#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/gfx/viewports.h"
#include "game/kernel/scheduler.h"
#include "game/kit.h"

namespace game {

namespace {

constexpr uint16_t red = 0xF800;

// Writes the 8 × 8 marker at columns 200 + x on, rows 225 to 232, into both
// colour buffers (outline colour on the border, inside colour within) and
// 0 into the depth buffer; pixels off the frame buffer are left out.
void paint_marker(uint8_t* rdram, int32_t x, uint16_t inside) {
    const int32_t width = read_s32(rdram, screen_width), height = read_s32(rdram, screen_height);
    const vaddr colour[2] = {read_u32(rdram, framebuffer_table), read_u32(rdram, framebuffer_table + 4)};
    const vaddr depth = read_u32(rdram, zbuffer_address);
    for (int32_t row = 225; row <= 232; row++) {
        for (int32_t dx = 0; dx < 8; dx++) {
            // Added in 64 bits and then cut to 32, so an extreme x wraps instead of overflowing a
            // signed int.
            const int32_t column = low32(int64_t{x} + 200 + dx);
            if (column < 0 || column >= width || row >= height) continue;
            const bool border = row == 225 || row == 232 || dx == 0 || dx == 7;
            // Byte offset of a 16-bit pixel, shared by the colour and depth buffers. At width 320,
            // row 225 and column 200 give pixel 72200, byte 144400.
            const uint32_t at = 2 * U32(low32(int64_t{row} * width + column));
            for (const vaddr buffer : colour) {
                // A zero address in the table means no buffer to paint; the other one is still
                // painted.
                if (buffer != 0) write_u16(rdram, buffer + at, border ? red : inside);
            }
            if (depth != 0) write_u16(rdram, depth + at, 0);
        }
    }
}

} // namespace

RECOMP_FUNC void debug_mark_block(uint8_t* rdram, recomp_context* ctx) {
    paint_marker(rdram, S32(ctx->r4), red);
}

RECOMP_FUNC void debug_marker_outline(uint8_t* rdram, recomp_context* ctx) {
    paint_marker(rdram, S32(ctx->r4), 0);
}

// The console counted to 0x18000000 here; the host has no use for the wait.
RECOMP_FUNC void debug_pause(uint8_t* rdram, recomp_context* ctx) {}

RECOMP_FUNC void debug_font_setup(uint8_t* rdram, recomp_context* ctx) {
    DisplayListWriter out(rdram, U32(ctx->r4));
    static constexpr DlCommand setup[] = {
        {0xD7000002, 0xFFFFFFFF}, {0xE7000000, 0},          {0xFCFFFFFF, 0xFFFCF279},
        {0xEF002C0F, 0x0055204C}, {0xFD90003F, debug_font::image}, {0xFD900000, debug_font::image},
        {0xF5900000, 0x07000000}, {0xE6000000, 0},          {0xF3000000, 0x077FF200},
        {0xE7000000, 0},          {0xF5800800, 0x00000000}, {0xF2000000, 0x000FC1FC},
    };
    for (const DlCommand& c : setup) out.put(c);
    ctx->r2 = reg_of(out.position());
}

RECOMP_FUNC void debug_print(uint8_t* rdram, recomp_context* ctx) {
    vaddr list = U32(ctx->r4);
    int32_t x = S32(ctx->r5);
    const int32_t y = S32(ctx->r6);
    // Stops at the zero byte. The pen moves 8 pixels for each byte, also for one the font lacks,
    // which leaves a gap.
    for (vaddr p = U32(ctx->r7); read_u8(rdram, p) != 0; p++, x += 8) {
        const uint32_t glyph = U32(fn::debug_char_index(rdram, ctx, read_u8(rdram, p)));
        list = U32(fn::debug_glyph_draw(rdram, ctx, into(list), x, y, glyph));
    }
    ctx->r2 = reg_of(list);
}

// A linear search; a character not found gives debug_font::glyphs, one past the last glyph, which
// debug_glyph_draw rejects.
RECOMP_FUNC void debug_char_index(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t c = static_cast<uint8_t>(ctx->r4);
    uint32_t i = 0;
    while (i < debug_font::glyphs && read_u8(rdram, debug_font::charset + i) != c) i++;
    ctx->r2 = i;
}

RECOMP_FUNC void debug_glyph_draw(uint8_t* rdram, recomp_context* ctx) {
    DisplayListWriter out(rdram, U32(ctx->r4));
    const int32_t x = S32(ctx->r5), y = S32(ctx->r6), glyph = S32(ctx->r7);
    // A character the font lacks (glyph 80) would sample below the image:
    // it draws nothing.
    if (glyph >= 0 && glyph < static_cast<int32_t>(debug_font::glyphs)) {
        // Rectangle corners are in quarter pixels within 12 bits: 10 becomes 40, and -2 becomes
        // 0xFF8, so a negative value cannot spill into the neighbouring fields.
        auto quarter = [](int32_t v) { return U32(low32(int64_t{v} * 4)) & 0xFFF; };
        out.put(0xE4000000 | quarter(x + 8) << 12 | quarter(y + 12), quarter(x) << 12 | quarter(y));
        // Glyphs lie 8 to a row in cells of 8 × 12 texels, with texture coordinates in 1/32 texel.
        // Glyph 9 is column 1, row 1: 256 and 384.
        out.put(0xE1000000, U32((glyph % 8) * 8 * 32) << 16 | U32((glyph / 8) * 12 * 32));
        out.put(0xF1000000, 0x04000400);
    }
    ctx->r2 = reg_of(out.position());
}

namespace {
// Sizes run to the next routine the game's tables name.
const GameFunction functions[] = {
    GAME_FUNC(debug_mark_block, 0x15040D9C, 0x230),
    GAME_FUNC(debug_marker_outline, 0x15040FCC, 0x2D0),
    GAME_FUNC(debug_pause, 0x1504129C, 0x24),
    GAME_FUNC(debug_font_setup, 0x150412C0, 0x13C),
    GAME_FUNC(debug_print, 0x150413FC, 0x84),
    GAME_FUNC(debug_char_index, 0x15041480, 0x88),
    GAME_FUNC(debug_glyph_draw, 0x15041508, 0xD8),
};
} // namespace

extern const FunctionTable debug_draw_functions = functions;

} // namespace game
