/*
 * Draws two bars that slide in from the top and bottom of view 0, each finished by a 30-pixel
 * strip of an edge image. An external float sets how far they have come, and at 0 the display list
 * is returned unchanged. The fills come first, then each image is loaded and drawn in turn. The
 * list position passes through each step, because the fill routine returns a new end from which
 * writing must go on.
 */
#include "game/menus/letterbox.h"

#include "game/frame.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/display_list.h"
#include "game/gfx/viewports.h"
#include "game/host_hooks.h"
#include "game/menus/screen_rects.h"
#include "game/kit.h"

namespace game {

namespace {

namespace vr = viewport_record;

constexpr float edge_pixels = 30.0f;
// 546 in 5.10: 30 pixels show 16 texel rows of the edge image.
constexpr int32_t edge_step_t = 0x222;

// The bars' amount, 0.0 to 1.0.
float amount(uint8_t* rdram) {
    // The word holds the address of the driving float; a zero address counts as no bars. Otherwise
    // the scaled value is clamped, so the bars never pass their full size.
    const vaddr source = read_u32(rdram, letterbox_source);
    if (source == 0) return 0.0f;
    float a = read_f32(rdram, source) * read_f32(rdram, letterbox_data::source_scale);
    if (a < 0.0f) a = 0.0f;
    if (a > 1.0f) a = 1.0f;
    return a;
}

// Loads an edge image: 4-bit intensities, 128 × 64, clamped.
void load_edge(uint8_t* rdram, recomp_context* ctx, DisplayListWriter& out, vaddr image_word) {
    out.put(0xFD900000, U32(fn::asset_load_inflate(rdram, ctx, read_u32(rdram, image_word), nullptr, 3, 0)));
    out.put(0xF5900000, 0x07000000);
    out.put(0xF3000000, 0x077FF000);
    out.put(0xF5801000, 0x0009C270);
    out.put(0xF2002002, 0x001FE0FE);
}

// Appends one rectangle cut to view 0 and returns the list's new end.
vaddr fill(uint8_t* rdram, recomp_context* ctx, vaddr at, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return U32(fn::fill_rect_clipped(rdram, ctx, into(at), x0, y0, x1, y1, 0));
}

vaddr draw(uint8_t* rdram, recomp_context* ctx, vaddr list) {
    const float a = amount(rdram);
    if (a == 0.0f) return list;
    DisplayListWriter out(rdram, list);
    out.put(dl::pipe_sync());
    out.put(0xF7000000, 0x00010001);
    out.put(dl::geometry_mode(0xE0FFFE, 0));
    out.put(dl::geometry_mode(0xFFFFFF, 0x00200004));
    out.put(dl::other_mode(0x302C0F, 0x00000004));

    const vaddr view = read_u32(rdram, viewports);
    auto edge = [&](uint32_t offset) { return static_cast<int16_t>(trunc_w_s(read_f32(rdram, view + offset))); };
    const int16_t left = edge(vr::left), top = edge(vr::top), right = edge(vr::right), bottom = edge(vr::bottom);
    const float height = read_f32(rdram, view + vr::height);
    const float top_share = read_f32(rdram, letterbox_data::top_share);
    const float bottom_start = read_f32(rdram, letterbox_data::bottom_start);
    // The extra 30 pixels hide the edge strip as well when the amount nears 0. With top 0, height
    // 240 and a share of 0.125, an amount of 0.5 puts the bar's end at 0 and 1.0 puts it at 30.
    const int32_t ytop =
        trunc_w_s((read_f32(rdram, view + vr::top) - edge_pixels) + (height * top_share + edge_pixels) * a);
    // The mirror image from below: with bottom 240 and bottom_start 0.875, an amount of 1.0 gives
    // 270 - 60 = 210.
    const int32_t ybot = trunc_w_s((read_f32(rdram, view + vr::bottom) + edge_pixels) -
                                   (height * (1.0f - bottom_start) + edge_pixels) * a);
    const int16_t y1 = static_cast<int16_t>(ytop), y2 = static_cast<int16_t>(ybot);
    out = DisplayListWriter(rdram, fill(rdram, ctx, out.position(), left, top, right, y1));
    out = DisplayListWriter(rdram, fill(rdram, ctx, out.position(), left, y2, right, bottom));

    out.put(dl::pipe_sync());
    out.put(0xD7000002, 0xFFFFFFFF);
    out.put(dl::other_mode(0x002CFF, 0x005011C4));
    out.put(dl::combine(0xFFFFFF, 0xFFFFF3F9));
    // Both images are loaded with the same commands into the same place, so the top strip must be
    // drawn before the bottom image is loaded.
    load_edge(rdram, ctx, out, letterbox_data::top_edge_image);
    // Spreads 128 texels over the view's width, with 10 fraction bits: a width of 320 gives 409.
    const int32_t ds = trunc_w_s(128.0f / read_f32(rdram, view + vr::width) * 1024.0f);
    auto quarter = [](int32_t v) { return low32(int64_t{v} * 4); };
    clipped_texture_rectangle(out, quarter(left), quarter(y1), quarter(right), quarter(low32(int64_t{ytop} + 30)), 0,
                              0, ds, edge_step_t);
    load_edge(rdram, ctx, out, letterbox_data::bottom_edge_image);
    // This strip ends where the bottom bar begins and reaches 30 pixels up, while the top strip
    // hangs below its bar.
    clipped_texture_rectangle(out, quarter(left), quarter(static_cast<int16_t>(ybot - 30)), quarter(right),
                              quarter(y2), 0, 0, ds, edge_step_t);
    out.put(dl::geometry_mode(0xFFFFFF, 0x00000001));
    return out.position();
}

} // namespace

// r2 is set before the second hook and again after it, so the caller receives the end that draw
// returned.
RECOMP_FUNC void letterbox_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4);
    hooks::hud_dl_mark_start(rdram, ctx);
    const vaddr end = draw(rdram, ctx, list);
    ctx->r2 = reg_of(end);
    hooks::hud_dl_rewrite(rdram, ctx);
    ctx->r2 = reg_of(end);
}

namespace {
// Sizes run to the next routine the game's tables name.
const GameFunction functions[] = {
    GAME_FUNC(letterbox_draw, 0x15181EE0, 0x790),
};
} // namespace

extern const FunctionTable letterbox_functions = functions;

} // namespace game
