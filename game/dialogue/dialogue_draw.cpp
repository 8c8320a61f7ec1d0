// Dialogue box drawing: a translucent black shadow pass of the body and
// tail (or of the body and bubbles), a colour pass of the same sprites, then
// the current line's rows of text. The box is dropped whole for the frame
// when the frame's display list passes its limit.
#include "game/dialogue/dialogue_box.h"
#include "game/frame.h"
#include "game/modes/frame_lists.h"
#include "game/hud/glyphs.h"
#include "game/hud/sprites.h"
#include "game/hud/trig.h"
#include "game/modes/sprite_objects.h"

namespace game {

namespace {

namespace box = dialogue_box_record;
namespace rec = message_record;
namespace mf = message_flag;
namespace dd = dialogue_data;

namespace k = dialogue_data;
// The sprite instance record the loads and draws share (its width and
// height are the draw's scales).
namespace instance = billboard_params;

// Room for 83 characters and a terminator. It is also a multiple of four, which keeps the size
// words that draw_text places straight after the row aligned.
inline constexpr uint32_t row_bytes = 84;

// Carries the display list end and one shared sprite instance through both passes. Each call that
// appends commands moves end_ on, so calls must run in drawing order. Scales, alpha and flips stay
// in the instance until something overwrites them.
class BoxPainter {
public:
    BoxPainter(uint8_t* rdram, recomp_context* ctx, vaddr end, vaddr b, vaddr sprite)
        : rdram_(rdram), ctx_(ctx), end_(end), box_(b), sprite_(sprite) {}

    float k(vaddr at) const { return read_f32(rdram_, at); }
    float f(RecordField<float> field) const { return load(rdram_, box_, field); }
    vaddr end() const { return end_; }
    bool full() const { return frame_list_beyond_limit(rdram_, end_); }

    // Copying the writer's position back into end_ matters: without it the next sprite would be
    // written over these three commands.
    void modes() {
        FrameListWriter out(rdram_, end_);
        out.put(0xE7000000, 0);
        out.put(0xFC30B261, 0xFF67FFFF);
        out.put(0xEF002C0F, read_u32(rdram_, dd::render_mode_words) | read_u32(rdram_, dd::render_mode_words + 4) | 4);
        end_ = out.position();
    }
    // Scales are stored as 16-bit integers, cut toward zero, so 1024.9 becomes 1024.
    void scales(float x, float y) {
        store(rdram_, sprite_, instance::width, trunc_w_s(x));
        store(rdram_, sprite_, instance::height, trunc_w_s(y));
    }
    // Integer halving of whatever scales() stored last, so 1025 becomes 512. A second call would
    // halve again; scales() must run before the next full-size piece.
    void halve_scales() {
        for (RecordField<int16_t> scale : {instance::width, instance::height}) {
            store(rdram_, sprite_, scale, load(rdram_, sprite_, scale) / 2);
        }
    }
    void alpha(uint32_t a) { store(rdram_, sprite_, instance::alpha, a); }
    // Flip bits from the tail angle: vertical unless 0 < angle < limit,
    // horizontal inside (low, high).
    void flips(float angle, vaddr v_limit, vaddr h_low, vaddr h_high) {
        // Both tests are strict: an angle of exactly 0 gives the vertical bit. The two bits
        // combine to a value from 0 to 3.
        const uint8_t v = (0.0f < angle && angle < k(v_limit)) ? 0 : 2;
        const uint8_t h = (k(h_low) < angle && angle < k(h_high)) ? 1 : 0;
        store(rdram_, sprite_, instance::flip, v | h);
    }
    void no_flips() { store(rdram_, sprite_, instance::flip, 0); }
    void load_sprite(vaddr header) {
        end_ = U32(fn::sprite_draw(rdram_, ctx_, into(end_), ptr(header), 0u, into(sprite_), 0u, 0u, 0u, 2u, 3u));
    }
    void draw(float x, float y) {
        end_ = U32(fn::sprite_draw_scaled(rdram_, ctx_, into(end_), into(sprite_), x, y));
    }

private:
    uint8_t* rdram_;
    recomp_context* ctx_;
    vaddr end_;
    vaddr box_;
    vaddr sprite_;
};

// Callers pass s as opacity + 1, from 2 to 256, so full opacity changes nothing: 255 * 256 >> 8 is
// 255. With opacity 127, 255 becomes 127.
uint32_t faded(uint32_t alpha, uint32_t s) { return (alpha * s) >> 8; }
// A piece alpha scaled to the shadow's 64.
uint32_t shadow_piece(uint8_t piece, uint32_t s) { return faded(piece * 64u / 255u, s); }

} // namespace

namespace {

// The draw handler's body: the new end, or `given` to drop the box.
vaddr draw_box(uint8_t* rdram, recomp_context* ctx, vaddr given, vaddr b) {
    const uint32_t opacity = read_u8(rdram, dd::overlay_opacity);
    // Returning the given end adds nothing to the frame: the caller carries on from where it was.
    if (load(rdram, b, box::visible) == 0 || opacity == 0) return given;
    const vaddr record = load(rdram, b, box::record);
    const uint32_t flags = load(rdram, record, rec::flags);
    // A dark box loses its body and tail shadow, is coloured black at a lower alpha, and changes
    // the colour and x of its text.
    const bool dark = flags & mf::dark, bubble = flags & mf::bubble_style;
    const uint32_t s = opacity + 1;

    StackFrame frame(rdram, ctx, instance::size);
    // The painter points into the stack frame's sprite instance, so the frame must outlive it.
    BoxPainter paint(rdram, ctx, given, b, frame.at(0));
    // Progress p multiplies every scale and the offsets of body and tail, so at 0 the box
    // collapses onto the draw point (ax, ay) and at 1 it has its full size.
    const float w = paint.f(box::width), h = paint.f(box::height), p = paint.f(box::progress);
    const float angle = paint.f(box::tail_angle), ax = paint.f(box::draw_x), ay = paint.f(box::draw_y);
    // Offsets 6 and 8 of a sprite header are used as its width and height. The body's two are
    // divisors below, so they must not be 0.
    const float wb = read_u16(rdram, dd::body_sprite + 6), hb = read_u16(rdram, dd::body_sprite + 8);
    const float wt = read_u16(rdram, dd::tail_sprite + 6), ht = read_u16(rdram, dd::tail_sprite + 8);
    auto piece = [&](uint32_t i) { return load(rdram, b, box::piece_alpha[i]); };

    // These bytes are global, not part of the instance: black holds until the colour pass writes
    // the record's colour.
    for (uint32_t i = 0; i < 3; i++) write_u8(rdram, dd::sprite_prim_rgb + i, 0);
    paint.no_flips();
    paint.alpha(faded(64, s));
    // The extra 1 in each dimension makes the shadow slightly larger than the body before the
    // scale constants apply.
    paint.scales((2.0f * w + 1.0f) / wb * paint.k(k::shadow_scale_x) * p, (h + 1.0f) / hb * paint.k(k::shadow_scale_y) * p);
    // A quarter of the scaled tail's width and half its height. With w 128, wb 64, wt 32 and p 1,
    // tx is 128 / 64 * 32 * 0.25 = 16; at p 0.5 it is 8.
    const float tx = w / wb * wt * 0.25f * p, ty = h / hb * ht * 0.5f * p;
    // The body sits around the tail's point: the tail angle plus a constant picks the direction,
    // and half the box size sets the distance.
    const float body_x = fn::cosf(rdram, ctx, angle + paint.k(k::body_x_angle)) * w * 0.5f *
                         paint.k(k::body_x_scale) * p + ax - tx;
    const float body_y = fn::sinf(rdram, ctx, angle + paint.k(k::body_y_angle)) * h * 0.5f *
                         paint.k(k::body_y_scale) * p + ay - ty;
    store(rdram, b, box::body_x, body_x);
    store(rdram, b, box::body_y, body_y);

    // The shadow pass.
    paint.modes();
    // In bubble style each piece fades by its own alpha: 0 for the body, 1 for the large bubble, 2
    // for the small one.
    if (bubble) paint.alpha(shadow_piece(piece(0), s));
    paint.load_sprite(bubble ? dd::bubble_body_sprite : dd::body_sprite);
    if (!dark) paint.draw(body_x + 5.0f, body_y - 5.0f);
    paint.flips(angle, k::shadow_flip_v, k::shadow_flip_h_low, k::shadow_flip_h_high);
    // Giving back the old end abandons all commands written so far, but body_x, body_y and the
    // bubble position stay stored in the box.
    if (paint.full()) return given;
    if (bubble) {
        // A starting box puts its bubble at the anchor, so the easing below does not set out from
        // an earlier position.
        if (load(rdram, b, box::state) == dialogue_state::start) store(rdram, b, box::bubble_x, paint.f(box::anchor_x));
        paint.alpha(shadow_piece(piece(1), s));
        paint.load_sprite(dd::bubble_sprite);
        const bool right = angle > paint.k(k::bubble_side);
        const float target = right ? ax + tx : ax - tx;
        const float ease = paint.k(right ? k::bubble_ease_right : k::bubble_ease_left);
        // Moves a fixed fraction of the remaining distance per draw: from 100 toward 120 with an
        // ease of 0.25 gives 105, then 108.75. This is done in the shadow pass alone; the colour
        // pass reads the stored value, so both agree and the step is taken once.
        const float bubble_x = paint.f(box::bubble_x) + (target - paint.f(box::bubble_x)) * ease;
        store(rdram, b, box::bubble_x, bubble_x);
        paint.draw(bubble_x, ay - ty);
        // Must follow the large bubble's draw, as the small bubble reuses the same instance at
        // half its scales.
        paint.halve_scales();
        paint.alpha(shadow_piece(piece(2), s));
        paint.load_sprite(dd::bubble_sprite);
        paint.draw(angle > paint.k(k::small_bubble_side) ? ax - 2.5f : ax + 2.5f, ay - 2.5f);
    } else {
        paint.load_sprite(dd::tail_sprite);
        if (!dark) {
            // The tail moves to the side the angle picks, with the 2.5 shift pulling its shadow
            // back toward the draw point.
            if (angle > paint.k(k::shadow_tail_side)) paint.draw(ax + tx - 2.5f, ay - ty - 2.5f);
            else paint.draw(ax - tx + 2.5f, ay - ty - 2.5f);
        }
    }
    if (paint.full()) return given;

    // The colour pass.
    for (uint32_t i = 0; i < 3; i++) write_u8(rdram, dd::sprite_prim_rgb + i, dark ? 0 : load(rdram, record, rec::colour[i]));
    paint.no_flips();
    paint.alpha(faded(dark ? 0x55 : 0xFF, s));
    paint.modes();
    paint.flips(angle, k::colour_flip_v, k::colour_flip_h_low, k::colour_flip_h_high);
    // Sets the scales afresh, which also undoes the halving left by a bubble's shadow.
    paint.scales(w / wb * paint.k(k::tail_scale_x) * p, h / hb * paint.k(k::tail_scale_y) * p);
    if (bubble) {
        paint.alpha(faded(piece(1), s));
        paint.load_sprite(dd::bubble_sprite);
        paint.draw(paint.f(box::bubble_x), ay - ty);
        paint.halve_scales();
        paint.alpha(faded(piece(2), s));
        paint.load_sprite(dd::bubble_sprite);
        // The small bubble sits exactly on the draw point, so its shadow shows 2.5 to one side.
        paint.draw(ax, ay);
    } else {
        const bool alternate = flags & mf::alternate_tail;
        paint.load_sprite(alternate ? dd::alternate_tail_sprite : dd::tail_sprite);
        const bool right = angle > paint.k(alternate ? k::alternate_tail_side : k::tail_side);
        paint.draw(right ? ax + tx : ax - tx, ay - ty);
    }
    // The body comes after the tail or bubbles and so covers them where they overlap. Its scales
    // must be set again here, since the tail's or the halved ones are still in place.
    paint.scales(2.0f * w / wb * paint.k(k::body_scale_x) * p, h / hb * paint.k(k::body_scale_y) * p);
    if (bubble) paint.alpha(faded(piece(0), s));
    paint.load_sprite(bubble ? dd::bubble_body_sprite : dd::body_sprite);
    // Whole coordinates, cut toward zero, for the colour body; the shadow used the fractional
    // ones.
    paint.draw(static_cast<float>(trunc_w_s(body_x)), static_cast<float>(trunc_w_s(body_y)));
    if (paint.full()) return given;

    // Zero colour arguments make a dark box's text black unless its white flag is set. If the text
    // runs past the limit, the drawer returns the end passed here, so the box stays and just its
    // text is lost.
    return U32(fn::dialogue_box_draw_text(rdram, ctx, into(paint.end()), ptr(b), 0u, 0u, 0u,
                                          faded(load(rdram, b, box::text_alpha), s)));
}

// The text drawer's body: the new end, or `given` to drop the text.
vaddr draw_text(uint8_t* rdram, recomp_context* ctx, vaddr given, vaddr b, const uint32_t (&rgb)[3], uint32_t alpha) {
    const uint32_t flags = load(rdram, load(rdram, b, box::record), rec::flags);

    FrameListWriter out(rdram, given);
    // The setup list goes ahead of all rows; a drop back to the given end discards it with them.
    out.put(0xDE000000, dd::text_setup_dl);
    vaddr end = out.position();
    const float half_w = load(rdram, b, box::half_line_w);
    // The stored text position is the centre of the block, so half its size is taken off to reach
    // the left edge and the starting y.
    const float x0 = load(rdram, b, box::text_x) - half_w;
    float y = load(rdram, b, box::text_y) - load(rdram, b, box::half_line_h);

    // The row buffer comes first, then the words that text_measure fills with width, height and
    // depth.
    StackFrame frame(rdram, ctx, row_bytes + 16);
    const vaddr row = frame.at(0), sizes = frame.at(row_bytes);
    vaddr p = load(rdram, b, box::line_text);
    while (in_ram(p) && read_u8(rdram, p) == 10) p++;
    uint32_t length = 0;
    for (bool first = true;; first = false) {
        // One row: its bytes up to a break or the end; past 83 they are cut,
        // so the row and its terminator always fit the buffer.
        uint8_t c;
        for (;;) {
            // Tested before each row is drawn, but not after the last one.
            if (frame_list_beyond_limit(rdram, end)) return given;
            // An address outside RAM reads as a terminator, so a bad text pointer ends the loop
            // after one empty row.
            c = in_ram(p) ? read_u8(rdram, p) : 0;
            p++;
            if (c == 0 || c == 10) break;
            // Bytes past the 83rd are still consumed, so a 90-byte row loses its last 7 and the
            // next row starts correctly.
            if (length < row_bytes - 1) write_u8(rdram, row + length++, c);
        }
        write_u8(rdram, row + length, 0);
        fn::text_measure(rdram, ctx, ptr(row), into(sizes), into(sizes + 4), into(sizes + 8));
        const int32_t rw = read_s32(rdram, sizes), rh = read_s32(rdram, sizes + 4), depth = read_s32(rdram, sizes + 8);
        // Rows advance by the previous depth plus this row's height: depth 4 and height 12 put the
        // second row 16 further on.
        if (!first) y += static_cast<float>(rh);
        // The 1 removed here is added back in x. With text_x 160, half_w 60 and rw 80, x0 is 100,
        // dx 19 and x 120, which is text_x less half the row.
        const float dx = (flags & mf::centre_rows) ? half_w - static_cast<float>(rw >> 1) - 1.0f : 0.0f;
        uint32_t r = 0, g = 0, bl = 0;
        float x = x0 + dx + 1.0f;
        if (flags & mf::white_text) {
            r = g = bl = 255;
        } else if (flags & mf::dark) {
            // The caller's colour applies to dark boxes without the white flag, and their text
            // starts 1 further left.
            r = rgb[0], g = rgb[1], bl = rgb[2];
            x = x0 + dx;
        }
        end = U32(fn::func_150417AC(rdram, ctx, into(end), x, y, ptr(row), r, g, bl, alpha, 4096.0f, 4096.0f, length));
        // The buffer is reused, so the next row must start again from its first byte.
        length = 0;
        y += static_cast<float>(depth);
        if (c == 0) return end;
    }
}

} // namespace

RECOMP_FUNC void dialogue_box_draw(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = reg_of(draw_box(rdram, ctx, U32(ctx->r4), U32(ctx->r5)));
}

RECOMP_FUNC void dialogue_box_draw_text(uint8_t* rdram, recomp_context* ctx) {
    // The first four arguments arrive in r4 to r7 and the rest on the stack. Masking keeps the low
    // byte of each colour and of alpha.
    const uint32_t rgb[3] = {U32(ctx->r6) & 0xFF, U32(ctx->r7) & 0xFF, arg_word(rdram, ctx, 4) & 0xFF};
    const uint32_t alpha = arg_word(rdram, ctx, 5) & 0xFF;
    ctx->r2 = reg_of(draw_text(rdram, ctx, U32(ctx->r4), U32(ctx->r5), rgb, alpha));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(dialogue_box_draw, 0x1516B6BC, 0x11BC),
    GAME_FUNC(dialogue_box_draw_text, 0x1516C934, 0x324),
};
} // namespace

// The extern gives the table external linkage, which a const at namespace scope otherwise lacks.
extern const FunctionTable dialogue_draw_functions = functions;

} // namespace game
