/*
 * Adds rectangle and texture-load commands to a display list. The three functions in the table at
 * the end take their arguments as the game passes them, the first four in r4 to r7 and the rest
 * through arg_word, and hand back the advanced list position in r2, which the caller must continue
 * from. The other public routines take a writer directly and move it on. Corners are in quarter
 * pixels by the time they reach a command, and a command relies on the colour, mode and tile state
 * set earlier in the list.
 */
#include "game/menus/screen_rects.h"

#include <algorithm>
#include <utility>

#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/gfx/viewports.h"
#include "game/kit.h"

namespace game {

namespace {

// The viewports word holds the address of the record array, not the records themselves, so the
// base is read again on each call.
vaddr view_record(uint8_t* rdram, uint32_t view) { return read_u32(rdram, viewports) + viewport_record::size * view; }

// Unlike std::clamp, this has a defined result even when low is above high.
int32_t clamp_into(int32_t v, int32_t low, int32_t high) {
    if (v < low) return low;
    return v > high ? high : v;
}

} // namespace

RECOMP_FUNC void viewport_fill_rect(uint8_t* rdram, recomp_context* ctx) {
    DisplayListWriter out(rdram, U32(ctx->r4));
    // The masks keep a stray high bit of one component from spilling into its neighbour when the
    // colour is packed below.
    const uint32_t alpha = U32(ctx->r5) & 0xFF, red = U32(ctx->r6) & 0xFF, green = U32(ctx->r7) & 0xFF;
    const uint32_t blue = arg_word(rdram, ctx, 4) & 0xFF;
    const vaddr record = view_record(rdram, arg_word(rdram, ctx, 5));
    // The edge is made whole before it is multiplied, so the result lies on a pixel: 160.0 gives
    // 640 quarter pixels.
    auto edge = [&](uint32_t offset) { return float_to_unsigned(read_f32(rdram, record + offset)) * 4; };
    out.put(dl::pipe_sync());
    // Colour and alpha from the primitive colour in both cycles.
    out.put(dl::combine(0xFFFFFF, 0xFFFDF6FB));
    // Alpha arrives first but is packed last: red 255, green 128, blue 0 and alpha 64 give
    // 0xFF800040.
    out.put(dl::prim_color(0, 0, red << 24 | green << 16 | blue << 8 | alpha));
    // One cycle, blended over the frame ("input × alpha + memory × (1 − alpha)").
    out.put(dl::other_mode(0x002CFF, 0x00504344));
    out.put(dl::fill_rect(edge(viewport_record::left), edge(viewport_record::top), edge(viewport_record::right),
                          edge(viewport_record::bottom)));
    ctx->r2 = reg_of(out.position());
}

// Sets no colour or mode, so the fill uses whatever the list has set before. A rectangle wholly
// outside the viewport adds no command.
RECOMP_FUNC void fill_rect_clipped(uint8_t* rdram, recomp_context* ctx) {
    DisplayListWriter out(rdram, U32(ctx->r4));
    int32_t x0 = S32(ctx->r5), y0 = S32(ctx->r6), x1 = S32(ctx->r7), y1 = S32(arg_word(rdram, ctx, 4));
    const vaddr record = view_record(rdram, arg_word(rdram, ctx, 5));
    auto edge = [&](uint32_t offset) { return trunc_w_s(read_f32(rdram, record + offset)); };
    const int32_t left = edge(viewport_record::left), top = edge(viewport_record::top);
    const int32_t right = edge(viewport_record::right), bottom = edge(viewport_record::bottom);
    // The overlap test and the clamps take x0 and y0 as the near corner, so the corners must be
    // put in order first.
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    // The comparisons are strict, so a rectangle that merely touches an edge is dropped. With a
    // viewport from 0 to 320, 320 to 400 draws nothing, while -20 to 50 is cut to 0 to 50.
    if (y0 < bottom && top < y1 && x0 < right && left < x1) {
        x0 = clamp_into(x0, left, right);
        x1 = clamp_into(x1, left, right);
        y0 = clamp_into(y0, top, bottom);
        y1 = clamp_into(y1, top, bottom);
        out.put(dl::fill_rect(U32(x0) * 4, U32(y0) * 4, U32(x1) * 4, U32(y1) * 4));
    }
    ctx->r2 = reg_of(out.position());
}

RECOMP_FUNC void hud_texrect(uint8_t* rdram, recomp_context* ctx) {
    DisplayListWriter out(rdram, U32(ctx->r4));
    int32_t x0 = S32(ctx->r5), y0 = S32(ctx->r6), x1 = S32(ctx->r7), y1 = S32(arg_word(rdram, ctx, 4));
    const uint32_t tile = arg_word(rdram, ctx, 5);
    int32_t s = S32(arg_word(rdram, ctx, 6)), t = S32(arg_word(rdram, ctx, 7));
    int32_t dsdx = S32(arg_word(rdram, ctx, 8)), dtdy = S32(arg_word(rdram, ctx, 9));
    const float sx = read_f32(rdram, layout_scale_x), sy = read_f32(rdram, layout_scale_y);
    if (sx != 1.0f) {
        auto scaled = [](int32_t v, float k) { return trunc_w_s(static_cast<float>(v) * k); };
        x0 = scaled(x0, sx);
        x1 = scaled(x1, sx);
        y0 = scaled(y0, sy);
        y1 = scaled(y1, sy);
        // The texture steps shrink as the rectangle grows, so that it still spans the same texels:
        // at scale 2.0 a step of 1024 becomes 512.
        dsdx = trunc_w_s(static_cast<float>(dsdx) / sx);
        dtdy = trunc_w_s(static_cast<float>(dtdy) / sy);
    }
    // A rectangle cut at the left or top edge starts its texture further in.
    const int16_t left = static_cast<int16_t>(x0), top = static_cast<int16_t>(y0);
    // Corner (2 fraction bits) times step (10) has 12, and the shift by 7 leaves the 5 that s
    // uses. A left of -40, ten pixels out, with step 1024 gives -320, so s moves on by ten texels.
    if (left < 0) s = low32(int64_t{s} - (low32(int64_t{left} * dsdx) >> 7));
    if (top < 0) t = low32(int64_t{t} - (low32(int64_t{top} * dtdy) >> 7));
    dl::texture_rectangle(out, tile, x0, y0, x1, y1, s, t, dsdx, dtdy);
    ctx->r2 = reg_of(out.position());
}

// The width must be at least 1, as width - 1 would wrap. The pipe sync after the load has to stay
// ahead of the second tile description, which replaces the one the load used.
void score_texture_load(DisplayListWriter& out, vaddr image, uint32_t width, bool leading_sync) {
    if (leading_sync) out.put(dl::pipe_sync());
    out.put(0xFD180000, image);
    out.put(0xF5180000, 0x07094250);
    out.put(dl::load_sync());
    // The last texel index is capped at 2047, reached at width 64; width 32 gives 1023.
    out.put(0xF3000000, 0x07000000 | std::min(32 * width - 1, 2047u) << 12);
    out.put(dl::pipe_sync());
    // Row length is two bytes a texel rounded up to 8-byte words: width 32 gives 8, width 33 gives
    // 9.
    out.put(0xF5180000 | ((2 * width + 7) >> 3) << 9, 0x00094250);
    out.put(0xF2000000, (4 * (width - 1)) << 12 | 0x7C);
}

// The second load reads from 0x800 bytes past the start of the sheet, so both parts must stay
// together in memory in this order.
void score_icon_sheet_load(DisplayListWriter& out, vaddr sheet) {
    out.put(0xFD500000, sheet);
    out.put(0xF5500000, 0x07098260);
    out.put(dl::load_sync());
    out.put(0xF3000000, 0x073FF000);
    out.put(dl::pipe_sync());
    out.put(0xF5400800, 0x00098260);
    out.put(0xF2000000, 0x000FC0FC);
    out.put(0xFD100000, sheet + 0x800);
    out.put(dl::load_sync());
    out.put(0xF0000000, 0x0603C000);
}

namespace {
// How far a start moves for an edge clipped at the screen's side.
int32_t clipped_start(int32_t start, int32_t corner, int32_t step) {
    if (static_cast<int16_t>(corner) >= 0) return start;
    // Same arithmetic as in hud_texrect, with the step narrowed to 16 bits too: corner -16 and
    // step 1024 move a start of 0 to 128, four texels.
    return start - ((static_cast<int16_t>(corner) * static_cast<int16_t>(step)) >> 7);
}
} // namespace

// Draws with tile 0 and passes the corners on unchanged; just the texture starts are adjusted.
void clipped_texture_rectangle(DisplayListWriter& out, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry,
                               int32_t s, int32_t t, int32_t dsdx, int32_t dtdy) {
    dl::texture_rectangle(out, 0, ulx, uly, lrx, lry, clipped_start(s, ulx, dsdx), clipped_start(t, uly, dtdy),
                          dsdx, dtdy);
}

namespace {
// Sizes run to the next routine the game's tables name.
const GameFunction functions[] = {
    GAME_FUNC(viewport_fill_rect, 0x1517F08C, 0x314),
    GAME_FUNC(fill_rect_clipped, 0x1517F9F4, 0x1A8),
    GAME_FUNC(hud_texrect, 0x151E86E4, 0x2BC),
};
} // namespace

// A const at namespace scope is local to its source by default; extern makes the table visible to
// others.
extern const FunctionTable screen_rect_functions = functions;

} // namespace game
