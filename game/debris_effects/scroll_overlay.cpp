/*
 * Creates an overlay object for one view and draws it as two tinted, scrolling layers of one
 * texture. The alpha decides whether anything is drawn at all, and the scroll value shifts both
 * layers.
 */
#include "game/debris_effects/image_passes.h"
#include "game/modes/frame_lists.h"
#include "game/kit.h"
#include "game/gfx/asset_loader.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {


// The overlay's fields after its list header.
namespace so = scroll_overlay;

} // namespace

RECOMP_FUNC void scroll_overlay_create(uint8_t* rdram, recomp_context* ctx) {
    const uint16_t view = static_cast<uint16_t>(U32(ctx->r4));
    const vaddr o = U32(fn::object_create(rdram, ctx, so::object_class, so::list_group, so::object_size, 0u, 0xFFu, 1u));
    if (o != 0) {
        // With alpha at 0 a new overlay stays invisible, and the draw skips even the texture load.
        write_u16(rdram, o + so::level, 0);
        write_u16(rdram, o + so::view, view);
        write_u16(rdram, o + so::scroll, 0);
        write_u16(rdram, o + so::alpha, 0);
        write_u8(rdram, o + so::speed, 1);
    }
    ctx->r2 = reg_of(o);
}

RECOMP_FUNC void scroll_overlay_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr start = U32(ctx->r4), o = U32(ctx->r5);
    const int16_t view = static_cast<int16_t>(U32(ctx->r6));
    // Early exits hand back the list position unchanged, so the caller can go on writing there.
    ctx->r2 = reg_of(start);
    if (read_s16(rdram, o + so::view) != view) return;
    const uint32_t alpha = static_cast<uint32_t>(read_s16(rdram, o + so::alpha));
    if (alpha == 0) return;
    // One load per draw, and only for an overlay that shows: the asset is
    // handed back two frames later by the heap's ageing.
    const vaddr texture = U32(fn::asset_load_inflate(rdram, ctx, so::texture_asset, nullptr, 3u, 0u));
    if (texture == 0) return;
    const uint32_t scroll = static_cast<uint32_t>(read_s16(rdram, o + so::scroll));
    FrameListWriter dl(rdram, start);
    dl.put(0xD7000002, 0xFFFFFFFF);
    dl.put(0xE7000000, 0);
    dl.put(0xFC12D225, 0xFFA7FFFF);
    dl.put(0xEF002C3F, 0x00504244);
    dl.put(0xFD700000, texture);
    dl.put(0xF5700000, 0x07018060);
    dl.put(0xE6000000, 0);
    dl.put(0xF3000000, 0x077FF000);
    dl.put(0xE7000000, 0);
    dl.put(0xF5681000, 0x00018060);
    dl.put(0xF2000000, 0x000FC0FC);
    dl.put(0xFB000000, 0x00FF0000 | (alpha & 0xFF));
    dl.put(0xE45003C0, 0);
    // The upper half is the texture coordinate with 5 fraction bits, so scroll counts quarter
    // texels: 4 << 19 puts 32 there, one texel.
    dl.put(0xE1000000, scroll << 19 | 0x0400);
    dl.put(0xF1000000, 0x04000400);
    // The pipe sync lets the first rectangle finish before the environment colour changes.
    dl.put(0xE7000000, 0);
    // The second layer is red over green at half the alpha, 200 giving 100. Its texture step of
    // 0x0200 is half the first layer's, so the image appears twice as large.
    dl.put(0xFB000000, 0xFF000000 | ((alpha >> 1) & 0xFF));
    dl.put(0xE45003C0, 0);
    dl.put(0xE1000000, scroll << 19);
    dl.put(0xF1000000, 0x02000200);
    ctx->r2 = reg_of(dl.position());
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(scroll_overlay_create, 0x151D26C0, 88),
    GAME_FUNC(scroll_overlay_draw, 0x151D2830, 640),
};
} // namespace

extern const FunctionTable scroll_overlay_functions = functions;

} // namespace game
