/*
 * Draws a picture too large for one texture load as a grid of equal pieces centred on a point.
 * frontend_panel_draw first has panel_tiles_setup emit the tile descriptors and pass back, through
 * a stack word, how many units one piece loads. It then walks the grid column by column, inflating
 * numbered assets as the previous one runs out and emitting a load and a rectangle for each piece
 * that is available. Both routines take the display list position in their first argument and
 * return the advanced position in r2, so the caller must go on from there.
 */
#include "game/menus/panels.h"

#include <algorithm>

#include "game/frame.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/display_list.h"
#include "game/hud/sprites.h"
#include "game/menus/screen_rects.h"
#include "game/kit.h"

namespace game {

namespace {

uint32_t size_table(uint8_t* rdram, vaddr table, uint32_t texel_size) { return read_u8(rdram, table + texel_size); }

// Where a piece cut at the screen's left or top edge starts its texture.
int32_t cut_start(int32_t edge, int32_t step) {
    // The corner is in quarter pixels and wraps to 16 bits. With edge -10 and step 1024 (one texel
    // a pixel) it is -40, and the result is 40960 >> 7 = 320, which is 10 texels in 1/32 units:
    // just the hidden part.
    const int16_t corner = static_cast<int16_t>(low32(int64_t{edge} * 4));
    return corner < 0 ? -((corner * static_cast<int16_t>(step)) >> 7) : 0;
}

} // namespace

RECOMP_FUNC void panel_tiles_setup(uint8_t* rdram, recomp_context* ctx) {
    DisplayListWriter out(rdram, U32(ctx->r4));
    const vaddr header = U32(ctx->r5), units_out = U32(ctx->r6);
    const uint32_t w = read_u16(rdram, header + sprite_header::width), h = read_u16(rdram, header + sprite_header::height);
    const uint32_t format = read_u8(rdram, header + sprite_header::format);
    const uint32_t z = read_u8(rdram, header + sprite_header::texel_size);
    const int32_t units = S32(w * h + size_table(rdram, tex_size_incr, z)) >> (size_table(rdram, tex_size_shift, z) & 31);
    write_u32(rdram, units_out, U32(units));
    out.put(dl::pipe_sync());
    // Tile 7 serves the block loads and tile 0, set next, the drawing; frontend_panel_draw relies
    // on these two numbers.
    out.put(dl::set_tile(format, size_table(rdram, tex_size_load, z), 0, 0, 7));
    // The row length is in 8-byte words, rounded up: 30 texels of 2 bytes give (60 + 7) >> 3 = 8.
    out.put(dl::set_tile(format, z, (size_table(rdram, tex_size_bytes, z) * w + 7) >> 3, 0, 0,
                         {0, 2, dl::wrap_mask(h), 0, 2, dl::wrap_mask(w), 0}));
    // Extents are in quarter texels and name the last texel, so a width of 32 gives 124.
    out.put(dl::tile_size(0, 0, 0, (w - 1) * 4, (h - 1) * 4));
    ctx->r2 = reg_of(out.position());
}

RECOMP_FUNC void frontend_panel_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4), header = U32(ctx->r5);
    const int32_t centre_x = S32(ctx->r6), centre_y = S32(ctx->r7);
    const int32_t columns = S32(arg_word(rdram, ctx, 4)), rows = S32(arg_word(rdram, ctx, 5));
    const float scale = arg_float(rdram, ctx, 6);
    const int32_t offset = S32(arg_word(rdram, ctx, 7));
    StackFrame frame(rdram, ctx, 0x30);
    const vaddr units_word = frame.at(0x20), size_word = frame.at(0x24);
    // The writer starts at the position the setup returned, which keeps the tile commands ahead of
    // the pieces.
    DisplayListWriter out(rdram, U32(fn::panel_tiles_setup(rdram, ctx, into(list), ptr(header), into(units_word))));
    const int32_t units = read_s32(rdram, units_word);

    const uint32_t w = read_u16(rdram, header + sprite_header::width), h = read_u16(rdram, header + sprite_header::height);
    const uint32_t format = read_u8(rdram, header + sprite_header::format);
    const uint32_t z = read_u8(rdram, header + sprite_header::texel_size);
    // The sign of offset chooses the mode: below zero the width is left unscaled and the asset
    // number is not moved.
    const float sy = scale, sx = offset >= 0 ? scale : 1.0f;
    uint32_t asset = read_u32(rdram, header + sprite_header::image) + U32(std::max(offset, 0));
    const float kx = read_f32(rdram, layout_scale_x), ky = read_f32(rdram, layout_scale_y);
    const int32_t tw = trunc_w_s(static_cast<float>(w) * sx * kx), th = trunc_w_s(static_cast<float>(h) * sy * ky);
    // Texels per pixel in 1/1024 units: a total scale of 2 gives 512.
    const int32_t dsdx = trunc_w_s(1024.0f / (sx * kx)), dtdy = trunc_w_s(1024.0f / (sy * ky));
    // Half the grid is taken off the centre: centre 160 with three pieces of 64 starts at 160 - 96
    // = 64.
    const int32_t left = low32(int64_t{trunc_w_s(static_cast<float>(centre_x) * kx)} - (low32(int64_t{tw} * columns) >> 1));
    const int32_t top = low32(int64_t{trunc_w_s(static_cast<float>(centre_y) * ky)} - (low32(int64_t{th} * rows) >> 1));
    const uint32_t piece_bytes = (U32(units) << z) >> 1;

    bool open = false;
    vaddr read_at = 0;
    uint32_t remaining = 0;
    for (int32_t c = 0; c < columns && rows > 0; c++) {
        for (int32_t r = 0; r < rows; r++) {
            const int32_t x = low32(left + int64_t{c} * tw), y = low32(top + int64_t{r} * th);
            if (!open) {
                // Cleared first, so a load that writes no size leaves remaining at 0 and the next
                // piece moves on to the next asset.
                write_u32(rdram, size_word, 0);
                read_at = U32(fn::asset_load_inflate(rdram, ctx, asset, into(size_word), 3, 0));
                remaining = read_u32(rdram, size_word);
                open = true;
            }
            if (read_at != assets::NULL_ASSET) {
                out.put(dl::pipe_sync());
                out.put(dl::texture_image(format, size_table(rdram, tex_size_load, z), 1, read_at));
                // The load names its last unit, not a count, and 2047 is the highest accepted.
                out.put(dl::load_block(7, U32(std::min<int64_t>(int64_t{units} - 1, 2047))));
                dl::texture_rectangle(out, 0, low32(int64_t{x} * 4), low32(int64_t{y} * 4),
                                      low32((int64_t{x} + tw) * 4), low32((int64_t{y} + th) * 4), cut_start(x, dsdx),
                                      cut_start(y, dtdy), dsdx, dtdy);
            }
            // The next piece: more of this asset while it holds more than
            // texture memory, else the next asset. A piece of an asset that
            // could not be loaded stays unavailable, so the rest of that
            // asset is skipped as well.
            if (remaining > texture_memory_bytes) {
                if (read_at != 0 && read_at != assets::NULL_ASSET) read_at += piece_bytes;
                // Unsigned, so a piece must not be larger than texture memory or this would wrap.
                remaining -= piece_bytes;
            } else {
                asset++;
                open = false;
            }
        }
    }
    out.put(dl::pipe_sync());
    ctx->r2 = reg_of(out.position());
}

namespace {
// Sizes run to the next routine the game's tables name.
const GameFunction functions[] = {
    GAME_FUNC(panel_tiles_setup, 0x151ED29C, 0x194),
    GAME_FUNC(frontend_panel_draw, 0x151ED430, 0x4DC),
};
} // namespace

extern const FunctionTable panel_functions = functions;

} // namespace game
