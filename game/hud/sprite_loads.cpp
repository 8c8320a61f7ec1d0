// Sprite descriptors and the texture loads made from them.
#include <algorithm>

#include "game/frame.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/display_list.h"
#include "game/hud/sprites.h"
#include "game/kit.h"

namespace game {

namespace {

// Copies a sprite header into one shared descriptor, then turns that descriptor into display list
// commands that load the texels and describe the tiles. sprite_load_texture and sprite_draw both
// run sprite_desc_set and then sprite_desc_draw, so setting another sprite in between would
// replace the first. Routines that add commands take the list position in r4 and answer the next
// free one in r2. The image address and palette mode stay in memory after the load. The size
// tables hold one byte for each texel size.
uint32_t size_table(uint8_t* rdram, vaddr table, uint32_t texel_size) { return read_u8(rdram, table + texel_size); }

} // namespace

RECOMP_FUNC void sprite_begin(uint8_t* rdram, recomp_context* ctx) {
    DisplayListWriter out(rdram, U32(ctx->r4));
    out.put(dl::call_display_list(sprite_setup_dl));
    // With this byte at 0, sprite_rect_emit sets the tint colour before its rectangle.
    write_u8(rdram, sprite_tint_off, 0);
    ctx->r2 = reg_of(out.position());
}

RECOMP_FUNC void picture_setup_begin(uint8_t* rdram, recomp_context* ctx) {
    DisplayListWriter out(rdram, U32(ctx->r4));
    out.put(dl::call_display_list(picture_setup_dl));
    write_u32(rdram, sprite_image, 0);
    ctx->r2 = reg_of(out.position());
}

RECOMP_FUNC void sprite_desc_set(uint8_t* rdram, recomp_context* ctx) {
    const vaddr header = U32(ctx->r4), params = U32(ctx->r6);
    const int32_t frame = S32(ctx->r5);
    // The parameters get the address of the shared descriptor, not a copy, so placing with them
    // later reads whichever sprite was set last.
    if (params != 0) write_u32(rdram, params + sprite_params::desc, sprite_desc);
    uint32_t image = read_u32(rdram, header + sprite_header::image);
    // A small image word is an asset number; a larger one is the address of a table of words, one
    // for each frame. The frame counts in 256ths: 0x280 gives entry 2, at byte 8.
    if (image >= sprite_header::first_frame_table) image = read_u32(rdram, image + 4 * U32(frame >> 8));
    write_u32(rdram, sprite_desc + sprite_desc_field::image, image);
    write_u16(rdram, sprite_desc + sprite_desc_field::width, read_u16(rdram, header + sprite_header::width));
    write_u16(rdram, sprite_desc + sprite_desc_field::height, read_u16(rdram, header + sprite_header::height));
    write_u8(rdram, sprite_desc + sprite_desc_field::format, read_u8(rdram, header + sprite_header::format));
    write_u8(rdram, sprite_desc + sprite_desc_field::texel_size, read_u8(rdram, header + sprite_header::texel_size));
    write_u8(rdram, sprite_desc + sprite_desc_field::anim, read_u8(rdram, header + sprite_header::anim));
}

RECOMP_FUNC void sprite_desc_draw(uint8_t* rdram, recomp_context* ctx) {
    DisplayListWriter out(rdram, U32(ctx->r4));
    const vaddr desc = U32(ctx->r5);
    const uint32_t tmem = U32(ctx->r6), tile = U32(ctx->r7);
    uint32_t strip = arg_word(rdram, ctx, 4);
    const uint32_t s_fraction = arg_word(rdram, ctx, 5), wrap = arg_word(rdram, ctx, 6);
    const uint32_t s_origin = arg_word(rdram, ctx, 7), t_origin = arg_word(rdram, ctx, 8);
    const uint32_t keep = arg_word(rdram, ctx, 9);

    const uint32_t w = read_u16(rdram, desc + sprite_desc_field::width);
    const uint32_t h = read_u16(rdram, desc + sprite_desc_field::height);
    const uint32_t format = read_u8(rdram, desc + sprite_desc_field::format);
    const uint32_t z = read_u8(rdram, desc + sprite_desc_field::texel_size);
    // A sprite without animation has one strip, so the caller's strip number is dropped.
    if (read_u8(rdram, desc + sprite_desc_field::anim) == 0) strip = 0;

    const uint32_t texels = w * h;
    uint32_t units = texels + size_table(rdram, tex_size_incr, z);
    // Format 5 carries a second image of 4-bit texels, a quarter as many 16-bit units again: 32 by
    // 32 gives 1024 + 256 = 1280.
    if (format == 5) units += texels / 4;
    const int32_t load_units = S32(units) >> (size_table(rdram, tex_size_shift, z) & 31);

    vaddr image = read_u32(rdram, desc + sprite_desc_field::image);
    write_u32(rdram, sprite_image, image);
    if (image < sprite_header::first_frame_table) image = U32(fn::asset_load_inflate(rdram, ctx, image, nullptr,
                                                                                     keep, 0));
    // Strips follow each other in 16-bit units: with 256 units, strip 3 starts 1536 bytes on. A
    // failed load stays NULL_ASSET instead of becoming an address near it.
    if (image != assets::NULL_ASSET) image += 2 * U32(load_units) * strip;
    write_u32(rdram, sprite_image, image);

    const uint32_t line = z == 0 ? w / 2 : w;
    const dl::TileParams wrapping{0, wrap, dl::wrap_mask(h), 0, wrap, dl::wrap_mask(w), 0};
    // Format 5 is no hardware format: its colour image loads as format 0 and its second image gets
    // a tile of its own below.
    const uint32_t load_format = format == 5 ? 0 : format;
    const uint32_t load_size = size_table(rdram, tex_size_load, z);
    out.put(dl::pipe_sync());
    out.put(dl::texture_image(load_format, load_size, 1, image));
    // Tile 7 serves the block load; the caller's tile then describes the same texture memory for
    // drawing.
    out.put(dl::set_tile(load_format, load_size, 0, tmem, 7));
    // The command takes the last index, not the count, and its field ends at 2047: 1024 units give
    // 1023.
    out.put(dl::load_block(7, U32(std::min<int64_t>(int64_t{load_units} - 1, 2047))));
    // The line length is rounded up to whole 8-byte words: 20 bytes give 27 >> 3 = 3.
    out.put(dl::set_tile(load_format, z, (size_table(rdram, tex_size_bytes, z) * line + 7) >> 3, tmem, tile, wrapping));
    // Tile edges are in quarter texels. For width 32 and origin 256 they are 1024 and 1148, and
    // the fraction shifts both without widening the tile.
    const uint32_t uls = s_origin * 4 + s_fraction, ult = t_origin * 4;
    const uint32_t lrs = (w + s_origin - 1) * 4 + s_fraction, lrt = (h + t_origin - 1) * 4;
    out.put(dl::tile_size(tile, uls, ult, lrs, lrt));
    if (format == 5) {
        // The intensity image that follows the colour image, on the next tile.
        const uint32_t next = (tile + 1) & 7;
        out.put(dl::set_tile(4, 0, (size_table(rdram, tex_size_bytes, 0) * (line / 2) + 7) >> 3, tmem + line * h / 4,
                             next, wrapping));
        out.put(dl::tile_size(next, uls, ult, lrs, lrt));
    }
    if (format == 2) {
        // The palette follows the texels.
        const uint32_t entries = z != 0 ? 256 : 16, bits = z != 0 ? 8 : 4;
        out.put(dl::texture_image(0, 2, 1, image + w * h * bits / 8));
        out.put(dl::load_sync());
        out.put(dl::load_palette(6, entries));
        write_u32(rdram, sprite_tlut_mode, sprite_tlut_palette);
    } else {
        // Cleared for other formats, so the palette mode of an earlier sprite does not carry over.
        write_u32(rdram, sprite_tlut_mode, 0);
    }
    ctx->r2 = reg_of(out.position());
}

RECOMP_FUNC void sprite_load_texture(uint8_t* rdram, recomp_context* ctx) {
    // Saved first, because the call to sprite_desc_set puts the header in r4.
    const uint32_t list = U32(ctx->r4);
    uint32_t rest[7];
    for (unsigned i = 0; i < 7; i++) rest[i] = arg_word(rdram, ctx, 4 + i);
    fn::sprite_desc_set(rdram, ctx, ptr(U32(ctx->r5)), U32(ctx->r6), into(U32(ctx->r7)));
    fn::sprite_desc_draw(rdram, ctx, into(list), ptr(sprite_desc), rest[0], rest[1], 0, rest[2], rest[3], rest[4],
                         rest[5], rest[6]);
}

RECOMP_FUNC void sprite_draw(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t list = U32(ctx->r4);
    uint32_t rest[5];
    for (unsigned i = 0; i < 5; i++) rest[i] = arg_word(rdram, ctx, 4 + i);
    fn::sprite_desc_set(rdram, ctx, ptr(U32(ctx->r5)), U32(ctx->r6), into(U32(ctx->r7)));
    // The strip is fixed at 0 and both origins at 256, which matches the 0x2000 (256 texels in
    // 32nds) that sprite_rect_emit adds to its coordinates.
    fn::sprite_desc_draw(rdram, ctx, into(list), ptr(sprite_desc), rest[0], rest[1], 0, rest[2], rest[3], 256, 256,
                         rest[4]);
}

namespace {
// Sizes run to the next routine the game's tables name.
const GameFunction functions[] = {
    GAME_FUNC(picture_setup_begin, 0x15094F40, 0x30),
    GAME_FUNC(sprite_draw, 0x15094F70, 0x78),
    GAME_FUNC(sprite_load_texture, 0x15094FE8, 0x78),
    GAME_FUNC(sprite_desc_set, 0x15095060, 0x74),
    GAME_FUNC(sprite_desc_draw, 0x150950D4, 0x568),
    GAME_FUNC(sprite_begin, 0x15096934, 0x3C),
};
} // namespace

extern const FunctionTable sprite_load_functions = functions;

} // namespace game
