// The iris on the screen: black bands round a square hole, and inside the
// hole a quarter-circle mask mirrored four ways so only a circle stays
// open; a scope view adds reticle lines and images.
#include <cmath>

#include "game/frame.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/display_list.h"
#include "game/gfx/viewports.h"
#include "game/host_hooks.h"
#include "game/kernel/scheduler.h"
#include "game/menus/iris.h"
#include "game/menus/screen_rects.h"
#include "game/kit.h"

namespace game {

namespace {

namespace vr = viewport_record;

// A viewport's record address with the values drawing needs from it: half sizes stay floats for
// placing the centre, while the edges become whole pixels for the fills.
struct ViewBox {
    vaddr record;
    float half_w, half_h;
    int16_t left, top, right, bottom;
};

// Records lie vr::size bytes apart behind the pointer stored at viewports, so v must be the index
// of an existing view. The edges are truncated toward zero, so 319.9 becomes 319.
ViewBox view_box(uint8_t* rdram, uint32_t v) {
    const vaddr r = read_u32(rdram, viewports) + vr::size * v;
    auto edge = [&](uint32_t offset) { return static_cast<int16_t>(trunc_w_s(read_f32(rdram, r + offset))); };
    return {r, read_f32(rdram, r + vr::half_width), read_f32(rdram, r + vr::half_height), edge(vr::left),
            edge(vr::top), edge(vr::right), edge(vr::bottom)};
}

// The hole's centre on the screen.
struct Centre {
    float x, y;
};
// The stored centre is an offset from the view's middle, two floats (8 bytes) per view. With half
// sizes 160 and 120, a stored (10, -20) gives (170, 100).
Centre screen_centre(uint8_t* rdram, const ViewBox& box, uint32_t v) {
    const vaddr c = iris_state::centre + 8 * v;
    return {box.half_w + read_f32(rdram, c), box.half_h + read_f32(rdram, c + 4)};
}

// Truncates to a whole pixel and keeps the low 16 bits, the same form as the edges in ViewBox, so
// bands and view edges meet on whole pixels.
int16_t corner(float v) { return static_cast<int16_t>(trunc_w_s(v)); }

// Holds the list's write position while commands come both from direct puts and from routines that
// append by themselves. Those routines return the new end, and out_ is rebuilt there; without
// that, the next put would overwrite what they wrote.
class IrisWriter {
public:
    IrisWriter(uint8_t* rdram, recomp_context* ctx, vaddr list, uint32_t view)
        : rdram_(rdram), ctx_(ctx), out_(rdram, list), view_(view) {}

    void put(DlCommand c) { out_.put(c); }
    void put(uint32_t w0, uint32_t w1) { out_.put(w0, w1); }
    // One fill cut to the view.
    void fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        out_ = DisplayListWriter(rdram_, U32(fn::fill_rect_clipped(rdram_, ctx_, into(out_.position()), x0, y0, x1, y1,
                                                                   view_)));
    }
    void circle(int32_t size, int32_t texels, float ox, float oy) {
        out_ = DisplayListWriter(rdram_, U32(fn::iris_circle_draw(rdram_, ctx_, into(out_.position()), size, texels, ox,
                                                                  oy, view_)));
    }
    // The address of an image of the iris's image table.
    vaddr image(uint32_t entry) {
        // The entry is a byte offset into a table of words, not an index: 4 names the second word
        // and 8 the third.
        return U32(fn::asset_load_inflate(rdram_, ctx_, read_u32(rdram_, iris_data::images + entry), nullptr, 3, 0));
    }
    vaddr position() const { return out_.position(); }

private:
    uint8_t* rdram_;
    recomp_context* ctx_;
    DisplayListWriter out_;
    uint32_t view_;
};

// Reticle lines through the view's middle and, in mode 1, four brackets 60
// pixels round the hole's centre: a black pass one pixel wider, then white.
void scope_lines(IrisWriter& w, const ViewBox& box, Centre c, uint8_t mode) {
    w.put(dl::pipe_sync());
    w.put(dl::other_mode(0x002C0F, 0x0F0A4004));
    w.put(dl::combine(0xFFFFFF, 0xFFFDF6FB));
    w.put(dl::prim_color(0, 0, 0x000000FF));
    // Both lines run from one pixel before the middle to one after it. With half_h at 120, the
    // horizontal one goes from 119 to 121.
    const int32_t h1 = trunc_w_s(box.half_h - 1.0f), h2 = trunc_w_s(box.half_h + 1.0f);
    const int32_t w1 = trunc_w_s(box.half_w - 1.0f), w2 = trunc_w_s(box.half_w + 1.0f);
    const int32_t x = trunc_w_s(c.x), y = trunc_w_s(c.y);
    // p counts the passes and also widens the rectangles: pass 0 uses the sizes as written, and
    // pass 1 moves their edges by one pixel.
    for (int32_t p = 0; p < 2; p++) {
        w.fill(box.left - p, h1 - p, box.right + p, h2 + p);
        w.fill(w1 - p, box.top - p, w2 + p, box.bottom + p);
        if (mode == 1) {
            w.fill(x - 60 - p, y - 60 - p, x - 30 + p, y - 58 + p);
            w.fill(x - 60 - p, y - 60 - p, x - 58 + p, y - 30 + p);
            w.fill(x + 58 - p, y - 30 - p, x + 60 + p, y - 60 + p);
            w.fill(x + 30 - p, y - 58 - p, x + 60 + p, y - 60 + p);
            w.fill(x + 60 - p, y + 60 - p, x + 58 + p, y + 30 + p);
            w.fill(x + 60 - p, y + 60 - p, x + 30 + p, y + 58 + p);
            w.fill(x - 60 - p, y + 60 - p, x - 58 + p, y + 30 + p);
            w.fill(x - 60 - p, y + 60 - p, x - 30 + p, y + 58 + p);
        }
        // The mode and colour change once, between the passes, so what is set here holds for the
        // whole second pass. The sync comes first because the mode must not change while earlier
        // fills are still being drawn.
        if (p == 0) {
            w.put(dl::pipe_sync());
            w.put(dl::other_mode(0x002C0F, 0x00504244));
            w.put(0xF7000000, 0);
            w.put(dl::prim_color(0, 0, 0xFFFFFF00));
        }
    }
}

// The closure to draw: the view's own, or the script's external drive.
float closure_of(uint8_t* rdram, uint32_t v) {
    // Without the external drive, each view has its own closure float and its centre is left
    // alone.
    if (read_u8(rdram, iris_external) == 0) return read_f32(rdram, iris_state::closure + 4 * v);
    // The external drive without a running cutscene gives 1.0, which draw turns into a fully
    // covered view.
    if (read_u8(rdram, cutscene_flag) != 1) return 1.0f;
    const float scale = read_f32(rdram, iris_data::external_scale);
    // Each source word holds the address of a float, so the value is two reads away.
    auto source = [&](vaddr word) { return read_f32(rdram, read_u32(rdram, word)); };
    float c = source(iris_external_closure) * scale;
    if (c < 0.0f) c = 0.0f;
    if (c > 1.0f) c = 1.0f;
    // View 0's size times the source, then times the scale, in that order.
    const vaddr view0 = read_u32(rdram, viewports);
    // Besides returning the closure, this stores the centre that screen_centre reads later, so
    // closure_of has to run before it. A width of 320, a source of 0.5 and a scale of 0.5 store
    // 80. The y value is negated, so a positive source moves the hole up.
    write_f32(rdram, iris_state::centre + 8 * v, read_f32(rdram, view0 + vr::width) * source(iris_external_x) * scale);
    write_f32(rdram, iris_state::centre + 8 * v + 4,
              -(read_f32(rdram, view0 + vr::height) * source(iris_external_y) * scale));
    return c;
}

// Appends the iris for view v and returns the list's new end. A closure of exactly 0 returns the
// list untouched, with no setup commands; 1 or more covers the view; values between leave a hole.
vaddr draw(uint8_t* rdram, recomp_context* ctx, vaddr list, uint32_t v) {
    const float c = closure_of(rdram, v);
    if (c == 0.0f) return list;
    IrisWriter w(rdram, ctx, list, v);
    const ViewBox box = view_box(rdram, v);
    w.put(dl::call_display_list(iris_data::setup_dl));
    w.put(dl::pipe_sync());
    w.put(0xF7000000, 0x00010001);
    w.put(dl::prim_color(0, 0, 0x000000FF));
    w.put(dl::combine(0xFFFFFF, 0xFFFDF6FB));
    w.put(dl::other_mode(0x000CFF, 0x0F0A4004));
    w.put(dl::geometry_mode(0xE0FFFE, 0));
    w.put(dl::geometry_mode(0xFFFFFF, 0x00200004));
    if (c >= 1.0f) {
        // Rectangle coordinates are in quarter pixels, hence the factor 4: an edge at 320 becomes
        // 1280.
        auto edge = [&](uint32_t offset) { return float_to_unsigned(read_f32(rdram, box.record + offset)) * 4; };
        w.put(dl::fill_rect(edge(vr::left), edge(vr::top), edge(vr::right), edge(vr::bottom)));
    } else {
        // s is half the side of the square hole and also the size of one circle quarter, so bands
        // and mask share one measure. It is 400 plus a part that grows with the closure; if
        // size_per_closure were -400, a closure of 0.5 would give 200.
        const int16_t s = static_cast<int16_t>(trunc_w_s(read_f32(rdram, iris_data::size_per_closure) * c + 400.0f));
        const float sf = static_cast<float>(s);
        const Centre at = screen_centre(rdram, box, v);
        // The bands above and below span the full width; the two side bands fill only the height
        // between them. With the centre at (160, 120) and s at 50, the hole is 110 to 210 across
        // and 70 to 170 down. Neighbouring bands use the same corner expressions, so rounding
        // leaves no gap between them.
        w.fill(box.left, box.top, box.right, corner(at.y - sf));
        w.fill(box.left, corner(at.y + sf), box.right, box.bottom);
        w.fill(box.left, corner(at.y - sf), corner(at.x - sf), corner(at.y + sf));
        w.fill(corner(at.x + sf), corner(at.y - sf), box.right, corner(at.y + sf));
        const uint8_t scope = read_u8(rdram, iris_state::scope + v);
        // The lines reach across the view, so they go into the list before the circle, whose mask
        // is then drawn over them.
        if (scope != 0) scope_lines(w, box, at, scope);

        w.put(dl::pipe_sync());
        w.put(dl::combine(0xFFFFFF, 0xFFFFF3F9));
        w.put(0xD7000002, 0xFFFFFFFF);
        w.put(0xFD900000, w.image(4));
        w.put(0xF5900000, 0x07000000);
        w.put(0xF3000000, 0x077FF000);
        w.put(0xF5881000, 0x00098260);
        w.put(0xF2002002, 0x000FE0FE);
        w.put(dl::other_mode(0x002CFF, 0x005011C4));
        w.circle(s, 64, 0.0f, 0.0f);

        // Both scope modes add a second image at half the hole's size, so it grows and shrinks
        // with the iris.
        if (scope != 0) {
            w.put(dl::pipe_sync());
            w.put(0xFD700000, w.image(8));
            w.put(0xF5700000, 0x07000000);
            w.put(0xF3000000, 0x077FF000);
            w.put(0xF5681000, 0x00098260);
            w.circle(s / 2, 64, 0.0f, 0.0f);
            if (scope == 2) {
                // Mode 2 also cycles through three images: frames 0, 1 and 2 read table offsets
                // 12, 16 and 20. Each is drawn twice, with the x and y offsets swapped, so its
                // quarters stand apart from the centre.
                const vaddr frame_at = iris_state::scope_frame + v;
                const uint8_t frame = read_u8(rdram, frame_at);
                w.put(dl::combine(0xFFFFFF, 0xFFFCF279));
                w.put(0xFD100000, w.image(12 + 4 * frame));
                w.put(0xF5100000, 0x07000000);
                w.put(0xF3000000, 0x073FF000);
                w.put(0xF5101000, 0x00094250);
                w.circle(s / 4, 32, 32.0f, 28.0f);
                w.circle(s / 4, 32, 28.0f, 32.0f);
                // The frame advances once per draw of this view, not by elapsed time, and returns
                // to 0 after 2.
                write_u8(rdram, frame_at, frame >= 2 ? 0 : frame + 1);
            }
        }
    }
    w.put(dl::geometry_mode(0xFFFFFF, 0x00000001));
    return w.position();
}

} // namespace

// Takes the list in r4 and the view in r5. r2 holds the list's end while the second hook runs and
// is set again afterwards, so the caller gets that end whatever the hook leaves in the register.
RECOMP_FUNC void iris_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4);
    const uint32_t v = U32(ctx->r5);
    hooks::hud_panel_mark_start(rdram, ctx);
    const vaddr end = draw(rdram, ctx, list, v);
    ctx->r2 = reg_of(end);
    hooks::hud_panel_rewrite(rdram, ctx);
    ctx->r2 = reg_of(end);
}

// Draws an image of m by m texels as four mirrored quarters, each n pixels square, round view v's
// centre. ox and oy push the quarters away from the centre; at 0 they meet there.
RECOMP_FUNC void iris_circle_draw(uint8_t* rdram, recomp_context* ctx) {
    DisplayListWriter out(rdram, U32(ctx->r4));
    const int32_t n = S32(ctx->r5), m = S32(ctx->r6);
    const float ox = bits_float(ctx->r7), oy = arg_float(rdram, ctx, 4);
    const uint32_t v = arg_word(rdram, ctx, 5);
    const Centre c = screen_centre(rdram, view_box(rdram, v), v);
    const float size = static_cast<float>(n);
    // Texels per pixel with 10 fraction bits: 64 texels over 128 pixels give 512, half a texel per
    // pixel.
    const int32_t d = static_cast<int32_t>(float_to_unsigned(static_cast<float>(m) / size * 1024.0f) & 0xFFFF);
    // x1 and y1 start the quarters right of and below the centre, x2 and y2 those left of and
    // above it. With the centre at 160, a size of 50 and no offset, x1 is 160 and x2 is 110.
    const float x1 = c.x + ox, y1 = c.y + oy, x2 = c.x - ox - size, y2 = c.y - oy - size;
    // The position is cut to a whole pixel before scaling, and the lost part goes into the texture
    // coordinate through fraction. Multiplying in 64 bits avoids signed overflow for far-off
    // positions.
    auto quarter = [](float v) { return low32(int64_t{trunc_w_s(v)} * 4); };
    // The part of a pixel in 32nds: 10.75 gives 344, and its low five bits are 24.
    auto fraction = [](float v) { return trunc_w_s(v * 32.0f) & 31; };
    // The texture holds the upper-left quarter with the circle's centre at
    // its lower-right corner; negative steps mirror it into the others.
    const int32_t s_far = 32 * m + fraction(x1), t_far = 32 * m + fraction(y1);
    const int32_t s_near = 31 - fraction(x2), t_near = 31 - fraction(y2);
    struct Quadrant {
        float x0, y0, x1, y1;
        int32_t s, t, ds, dt;
    };
    // In order: lower right, upper left, upper right, lower left. A quarter starting at the centre
    // begins at the texture's far side and steps back; one ending there begins at the near side
    // and steps forward.
    const Quadrant quadrants[] = {
        {x1, y1, x1 + size, y1 + size, s_far, t_far, -d, -d},
        {x2, y2, c.x - ox, c.y - oy, s_near, t_near, d, d},
        {x1, y2, x1 + size, c.y - oy, s_far, t_near, -d, d},
        {x2, y1, c.x - ox, y1 + size, s_near, t_far, d, -d},
    };
    for (const Quadrant& q : quadrants) {
        clipped_texture_rectangle(out, quarter(q.x0), quarter(q.y0), quarter(q.x1), quarter(q.y1), q.s, q.t, q.ds,
                                  q.dt);
    }
    ctx->r2 = reg_of(out.position());
}

namespace {
// Sizes run to the next routine the game's tables name.
const GameFunction functions[] = {
    GAME_FUNC(iris_circle_draw, 0x1517FB9C, 0x9E4),
    GAME_FUNC(iris_draw, 0x15180580, 0xF7C),
};
} // namespace

extern const FunctionTable iris_draw_functions = functions;

} // namespace game
