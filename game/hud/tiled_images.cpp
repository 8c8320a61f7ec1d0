// Images larger than texture memory, stored as a sheet of equal tiles (one
// asset each, in column order) and drawn as one scissored rectangle a tile.
#include <algorithm>

#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/hud/refusal_log.h"
#include "game/hud/sprites.h"
#include "game/kit.h"

namespace game {

namespace {

RefusalLog empty_sheet_refusal{"tiled image with tiles of no drawable size or a scale of 0: not drawn"};

// Truncation goes towards zero, so a negative edge gives a negative fraction: -2.25 gives -0.25.
float fraction(float v) { return v - static_cast<float>(trunc_w_s(v)); }

// The sub-pixel start of a tile's texture with shared borders, in 1/32 texel.
int32_t border_shift(float edge, float scale) { return trunc_w_s(32.0f - fraction(edge) * 32.0f * 4096.0f / scale); }

// How far a corner cut at the screen's left or top edge moves the texture:
// towards the texels that lie there, never back.
int32_t edge_cut(int16_t corner, int32_t step) {
    if (corner >= 0) return 0;
    // The corner is in quarter pixels and the step in 1/1024 texel a pixel, so the shift by 7
    // leaves 1/32 texel: corner -8 with step 1024 gives -64, two texels. The product wraps at 32
    // bits, and the clamp that follows turns a result of the wrong sign into 0.
    const int32_t v = S32(U32(corner) * U32(step)) >> 7;
    return step < 0 ? std::max(v, 0) : std::min(v, 0);
}

// Start and step of the texture in one direction: from texel 256, or
// mirrored from the far edge backwards.
struct Steps {
    int32_t start, step;
};
// A scale of 4096 is full size and gives a step of 1024, one texel a pixel. Mirrored, a tile of 64
// starts at texel 319, its last, and steps by -1024. Both branches divide by the scale, so the
// caller must rule out 0 first.
Steps texture_steps(bool mirrored, int32_t tile_size, float scale) {
    if (!mirrored) return {0x2000, trunc_w_s(4194304.0f / scale)};
    return {(tile_size + 255) * 32, static_cast<int16_t>(trunc_w_s(-4194304.0f / scale))};
}

} // namespace

// Takes x and y as the centre of the picture. Each tile adds its load and then its rectangle to
// the display list, and r2 returns the position after the last one; a total size of 0 adds
// nothing.
RECOMP_FUNC void sprite_draw_transformed(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4), sheet = U32(ctx->r5);
    const float scale_x = bits_float(ctx->r6), scale_y = bits_float(ctx->r7);
    const float x = arg_float(rdram, ctx, 4), y = arg_float(rdram, ctx, 5);
    const int32_t total_w = S32(arg_word(rdram, ctx, 6)), total_h = S32(arg_word(rdram, ctx, 7));
    const uint32_t flags = arg_word(rdram, ctx, 8);
    const int32_t s_offset = S32(arg_word(rdram, ctx, 9)), extra = S32(arg_word(rdram, ctx, 10));
    const uint32_t frame_index = arg_word(rdram, ctx, 11);

    const bool border = (flags & 1) != 0;
    const int32_t tw = read_u16(rdram, sheet + sprite_header::width), th = read_u16(rdram, sheet + sprite_header::height);
    const int32_t sw = border ? tw - 2 : tw, sh = border ? th - 2 : th;
    // Set before the check, so that a refused sheet hands the caller its list position back
    // unchanged.
    ctx->r2 = reg_of(list);
    if (sw <= 0 || sh <= 0 || scale_x == 0.0f || scale_y == 0.0f) {
        empty_sheet_refusal.report();
        return;
    }
    const Steps s = texture_steps((flags & 2) != 0, tw, scale_x);
    const Steps t = texture_steps((flags & 4) != 0, th, scale_y);
    // Rounded up so that a partial tile counts: 100 texels in tiles of 64 give (100 + 63) / 64 = 2
    // columns.
    const int32_t columns = S32(U32(total_w) + U32(sw) - 1) / sw;
    const int32_t rows = S32(U32(total_h) + U32(sh) - 1) / sh;
    // Dividing by 8192 halves the scaled size: 100 texels at scale 4096 start 50 pixels left of x.
    float left = x - static_cast<float>(total_w) * scale_x / 8192.0f;
    const float top = y - static_cast<float>(total_h) * scale_y / 8192.0f;

    // The header each tile loads with, on the stack.
    StackFrame frame(rdram, ctx, 0x30);
    const vaddr header = frame.at(0x20);
    // A frame takes columns * rows images in a row, so with 2 columns and 3 rows frame 2 starts 12
    // images in.
    write_u32(rdram, header + sprite_header::image,
              read_u32(rdram, sheet + sprite_header::image) + frame_index * U32(columns) * U32(rows));
    write_u8(rdram, header + sprite_header::anim, 1);
    write_u8(rdram, header + sprite_header::format, read_u8(rdram, sheet + sprite_header::format));
    write_u8(rdram, header + sprite_header::texel_size, read_u8(rdram, sheet + sprite_header::texel_size));
    write_u16(rdram, header + sprite_header::width, static_cast<uint16_t>(tw));
    const int32_t margin = border ? 2 : 0;
    // The top row takes what the other rows leave.
    const int32_t first = total_h - (rows - 1) * sh;

    vaddr position = list;
    for (int32_t c = 0; c < columns; c++) {
        // Set again for each column, because the rows under the top one leave the full height
        // here. A total of 100 in tiles of 64 makes the top row 36 high.
        write_u16(rdram, header + sprite_header::height, static_cast<uint16_t>(first + margin));
        float row_top = top;
        float row_height = static_cast<float>(first) * scale_y / 4096.0f;
        int32_t column_width = sw;
        // The last column takes the remaining width, and the header needs no reset since no column
        // follows.
        if (c == columns - 1) {
            column_width = total_w - (columns - 1) * sw;
            write_u16(rdram, header + sprite_header::width, static_cast<uint16_t>(column_width + margin));
        }
        const float right = left + static_cast<float>(column_width) * scale_x / 4096.0f;
        // With a border, a left edge on a whole pixel skips 32 units, the one border texel; an
        // edge at 10.5 with scale 4096 skips only 16.
        const int32_t s_start = low32(int64_t{s.start} + s_offset + (border ? border_shift(left, scale_x) : 0));
        const int16_t ulx = static_cast<int16_t>(low32(int64_t{trunc_w_s(left)} * 4));
        // The extra pixels widen a tile to the right only; the next column still starts at the
        // unwidened edge.
        const int16_t lrx = static_cast<int16_t>(low32((int64_t{trunc_w_s(right)} + extra) * 4));
        for (int32_t r = 0; r < rows; r++) {
            const float bottom = row_top + row_height;
            const int32_t t_start = low32(int64_t{t.start} + (border ? border_shift(row_top, scale_y) : 0));
            position = U32(fn::sprite_draw(rdram, ctx, into(position), ptr(header), 0, nullptr, 0, 0, 0, 2, 3));
            // Runs on across columns without a reset, which is why the tiles must be stored in
            // column order.
            write_u32(rdram, header + sprite_header::image, read_u32(rdram, header + sprite_header::image) + 1);
            const int16_t uly = static_cast<int16_t>(low32(int64_t{trunc_w_s(row_top)} * 4));
            const int16_t lry = static_cast<int16_t>(low32(int64_t{trunc_w_s(bottom)} * 4));
            DisplayListWriter out(rdram, position);
            dl::texture_rectangle(out, 0, ulx, uly, lrx, lry, low32(int64_t{s_start} - edge_cut(ulx, s.step)),
                                  low32(int64_t{t_start} - edge_cut(uly, t.step)), s.step, t.step);
            position = out.position();
            if (r == 0) {
                write_u16(rdram, header + sprite_header::height, static_cast<uint16_t>(th));
                row_height = static_cast<float>(sh) * scale_y / 4096.0f;
            }
            // The next row starts from the same float edge, so both truncate to the same pixel and
            // no gap opens.
            row_top = bottom;
        }
        left = right;
    }
    ctx->r2 = reg_of(position);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(sprite_draw_transformed, 0x1509629C, 0x698),
};
} // namespace

extern const FunctionTable tiled_image_functions = functions;

} // namespace game
