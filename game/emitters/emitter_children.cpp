// The routines of attached-emitter children: two looks picked at spawn,
// motion, size and fade steps, and the two quads they are drawn with (a
// camera-facing quad leaning against the motion, a streak along the trail).
#include <cmath>

#include "game/behaviours/common/random.h"
#include "game/camera/camera_record.h"
#include "game/gfx/matrix.h"
#include "game/emitters/attached_emitter.h"
#include "game/emitters/external_routines.h"
#include "game/frame.h"
#include "game/behaviours/common/sprite_colours.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/hud/angles.h"

namespace game {

namespace {

namespace tail = emitter_child_tail;

constexpr vaddr frame_time = 0x800BE9A4, frame_ticks = 0x800BE9E4, frame_time_inverse = 0x800BE9A8;
constexpr vaddr view_yaw_sin = 0x800DD1D8, view_yaw_cos = 0x800DD1E8;
constexpr uint32_t camera_eye = 0x2F8;
constexpr vaddr largest_lean = 0x800A7B60, lean_to_angle = 0x800A7B64;
constexpr vaddr flicker_height_ease = 0x800A7B68, flicker_width_ease = 0x800A7B6C, flicker_rate_ease = 0x800A7B70;
constexpr vaddr settle_height_ease = 0x800A7B74, settle_width_ease = 0x800A7B78;

// The child's fields (object offsets).
constexpr uint32_t life = 0x1C, rate = 0x24, width = 0x2C, height = 0x30, position = 0x34, trail = 0x40;
constexpr uint32_t alpha = 0x5C, quad = 0xC0, scratch = 0x100;

struct V3 {
    float x, y, z;
};
V3 v3(uint8_t* rdram, vaddr at) { return {read_f32(rdram, at), read_f32(rdram, at + 4), read_f32(rdram, at + 8)}; }
// The tail fields are offsets from tail::at, unlike width, height, position and trail, which count
// from the start of the child. Mixing the two kinds reads the wrong memory.
float tf(uint8_t* rdram, vaddr child, uint32_t field) { return read_f32(rdram, child + tail::at + field); }
void set_tf(uint8_t* rdram, vaddr child, uint32_t field, float v) { write_f32(rdram, child + tail::at + field, v); }
int16_t th(uint8_t* rdram, vaddr child, uint32_t field) { return read_s16(rdram, child + tail::at + field); }
// Keeps the low 16 bits; th reads them back as signed, so a countdown may go below zero.
void set_th(uint8_t* rdram, vaddr child, uint32_t field, int32_t v) {
    write_u16(rdram, child + tail::at + field, static_cast<uint16_t>(v));
}

void drift(uint8_t* rdram, vaddr child, bool pull) {
    const float ft = read_f32(rdram, frame_time);
    const float damping = tf(rdram, child, tail::damping);
    // Damping multiplies x and z once per call, whatever the frame time. The vertical speed is not
    // damped but gains gravity times the frame time.
    float vx = tf(rdram, child, tail::velocity) * damping;
    float vy = tf(rdram, child, tail::velocity + 4) + tf(rdram, child, tail::gravity) * ft;
    float vz = tf(rdram, child, tail::velocity + 8) * damping;
    set_tf(rdram, child, tail::velocity, vx);
    set_tf(rdram, child, tail::velocity + 4, vy);
    set_tf(rdram, child, tail::velocity + 8, vz);
    // The step uses the speeds just updated, so gravity acts on the position in the same call.
    const float step[3] = {vx * ft, vy * ft, vz * ft};
    const float factor = tf(rdram, child, tail::trail);
    for (uint32_t i = 0; i < 3; i++) {
        const float p = read_f32(rdram, child + position + 4 * i) + step[i];
        float t = read_f32(rdram, child + trail + 4 * i) + step[i];
        write_f32(rdram, child + position + 4 * i, p);
        // Both ends have moved by the same step, so this alone changes the gap between them. With
        // p 10, t 20 and factor 0.5 the trail lands at 15; factor 0 puts it on the position and
        // factor 1 leaves the gap as it was.
        if (pull) t = p + (t - p) * factor;
        write_f32(rdram, child + trail + 4 * i, t);
    }
}

void shrink(uint8_t* rdram, vaddr child, bool both) {
    const float k = tf(rdram, child, tail::shrink);
    const float h = read_f32(rdram, child + height);
    // Takes a fixed fraction per call: height 40 with a shrink of 0.25 becomes 30, then 22.5. It
    // nears zero but never crosses it for a fraction between 0 and 1.
    write_f32(rdram, child + height, h - h * k);
    if (both) {
        const float w = read_f32(rdram, child + width);
        write_f32(rdram, child + width, w - w * k);
    }
    const int16_t l = read_s16(rdram, child + life);
    // Alpha is left alone until life drops below fade_start, then follows life directly: life 10
    // with an alpha step of 12 gives 120. The product is cut to a byte, so it has to stay within
    // 0..255 for an even fade.
    if (l < th(rdram, child, tail::fade_start)) {
        write_u8(rdram, child + alpha, static_cast<uint8_t>(l * th(rdram, child, tail::alpha_step)));
    }
}

// A bound pair's random target: b + u (a - b).
float target(uint8_t* rdram, recomp_context* ctx, vaddr child, uint32_t a, uint32_t b) {
    // The end passed as a is reached towards u = 1 and b at u = 0: with a 10, b 4 and u 0.5 the
    // target is 7.
    const float u = draw_unit(rdram, ctx);
    return tf(rdram, child, b) + u * (tf(rdram, child, a) - tf(rdram, child, b));
}

// This frame's vertex half of the view; 0 without scratch. A fresh block
// takes the sprite's own quad (texture coordinates, colours) in both halves.
vaddr vertices(uint8_t* rdram, recomp_context* ctx, vaddr child, uint32_t view) {
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr out = frame.at(0x18), fresh = frame.at(0x1C);
    // Both slots are in game memory because the call writes through game addresses. Clearing them
    // first makes a call that writes neither read as no scratch and not fresh.
    write_u32(rdram, out, 0);
    write_u8(rdram, fresh, 0);
    fn::frame_scratch_get(rdram, ctx, into(child + scratch), view, 64u, into(out), into(fresh));
    const vaddr half = read_u32(rdram, out);
    if (half == 0) return 0;
    if (read_u8(rdram, fresh) != 0) {
        const vaddr block = read_u32(rdram, child + scratch + 4 * view);
        // A half is four vertices of 16 bytes. Both are filled now because put rewrites positions
        // only, so whatever else a vertex holds has to come from this copy.
        for (uint32_t i = 0; i < 64; i += 4) {
            write_u32(rdram, block + i, read_u32(rdram, child + quad + i));
            write_u32(rdram, block + 64 + i, read_u32(rdram, child + quad + i));
        }
    }
    return half;
}

// Writes the first 6 bytes of a vertex and leaves the other 10. Coordinates are cut towards zero,
// so -3.7 becomes -3, and must fit a signed 16-bit value.
void put(uint8_t* rdram, vaddr vertex, const V3& p) {
    write_u16(rdram, vertex, static_cast<uint16_t>(trunc_w_s(p.x)));
    write_u16(rdram, vertex + 2, static_cast<uint16_t>(trunc_w_s(p.y)));
    write_u16(rdram, vertex + 4, static_cast<uint16_t>(trunc_w_s(p.z)));
}

// The cross product of d and e is at right angles to both; scaled to length w, it is the sideways
// offset from the streak's line to its edge.
V3 streak_offset(uint8_t* rdram, recomp_context* ctx, const V3& d, const V3& e, float w) {
    const V3 n{d.y * e.z - e.y * d.z, d.z * e.x - e.z * d.x, d.x * e.y - e.x * d.y};
    const float n2 = n.x * n.x + n.y * n.y + n.z * n.z;
    // The product is zero when d has no length or points along e. Returning no offset avoids
    // dividing by zero and lets that end of the streak close to a point.
    if (n2 == 0.0f) return {0, 0, 0};
    const float k = w / fast_vec3_length_of(rdram, ctx, {n.x, n.y, n.z});
    return {n.x * k, n.y * k, n.z * k};
}

} // namespace

RECOMP_FUNC void emitter_child_look_dark(uint8_t* rdram, recomp_context* ctx) {
    const vaddr templ = U32(ctx->r4);
    const vaddr flips = U32(ctx->r5), r = U32(ctx->r6), g = U32(ctx->r7);
    const vaddr b = arg_word(rdram, ctx, 4), a = arg_word(rdram, ctx, 5), half = arg_word(rdram, ctx, 6);
    // Bit 1 is set outright and bit 0 by a random draw, so the flips end up as 2 or 3 whatever
    // they held before.
    write_u8(rdram, flips, 2);
    if (draw_u32(rdram, ctx) & 1) write_u8(rdram, flips, static_cast<uint8_t>(read_u8(rdram, flips) | 1));
    // A second draw picks template 19 or 20 independently of the flip. The order of the draws
    // matters to any replay of the same random sequence.
    write_u8(rdram, templ, (draw_u32(rdram, ctx) & 1) == 0 ? 19 : 20);
    write_u8(rdram, r, 0);
    write_u8(rdram, g, 0);
    write_u8(rdram, b, 0);
    write_u8(rdram, a, 255);
    write_u16(rdram, half, 0x0301);
}

RECOMP_FUNC void emitter_child_look_tinted(uint8_t* rdram, recomp_context* ctx) {
    const vaddr templ = U32(ctx->r4);
    const vaddr flips = U32(ctx->r5), r = U32(ctx->r6), g = U32(ctx->r7);
    const vaddr b = arg_word(rdram, ctx, 4), a = arg_word(rdram, ctx, 5), half = arg_word(rdram, ctx, 6);
    StackFrame frame(rdram, ctx, 24);
    // Unlike the dark look this keeps the flips the caller passed in and may only add bit 0, so
    // the byte must be set beforehand.
    if (draw_u32(rdram, ctx) & 1) write_u8(rdram, flips, static_cast<uint8_t>(read_u8(rdram, flips) | 1));
    write_u8(rdram, templ, 22);
    // The low bit of a draw picks colour set 3 or 4; the call is given the addresses of r, g and
    // b, while alpha is fixed at 200 below.
    const uint32_t set = (draw_u32(rdram, ctx) & 1) ? 3 : 4;
    fn::random_palette_color(rdram, ctx, set, into(r), into(g), into(b));
    write_u8(rdram, a, 200);
    write_u16(rdram, half, 0x0401);
}

RECOMP_FUNC void emitter_child_drift_trail(uint8_t* rdram, recomp_context* ctx) {
    // Pulls the trail towards the position after the move, so the gap can close over time.
    drift(rdram, U32(ctx->r4), true);
    ctx->r2 = 1;
}

RECOMP_FUNC void emitter_child_drift(uint8_t* rdram, recomp_context* ctx) {
    // Without the pull both ends move alike and the trail keeps its distance and direction from
    // the position.
    drift(rdram, U32(ctx->r4), false);
    ctx->r2 = 1;
}

RECOMP_FUNC void emitter_child_shrink(uint8_t* rdram, recomp_context* ctx) {
    shrink(rdram, U32(ctx->r4), true);
    ctx->r2 = 1;
}

RECOMP_FUNC void emitter_child_shrink_height(uint8_t* rdram, recomp_context* ctx) {
    // Leaves the width alone, while height and alpha change as in emitter_child_shrink.
    shrink(rdram, U32(ctx->r4), false);
    ctx->r2 = 1;
}

// Height, width and rate each have a countdown and a target of their own. An expired countdown
// draws a new wait and a new target, and on every call the value closes part of its gap, so it
// changes smoothly although the targets jump.
RECOMP_FUNC void emitter_child_flicker(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const int32_t ticks = read_s32(rdram, frame_ticks);
    const auto countdown = [&](uint32_t field) {
        const int32_t left = static_cast<int16_t>(th(rdram, c, field) - ticks);
        set_th(rdram, c, field, left);
        // Expires below zero, not at it: a count of 5 at 2 ticks per call goes 3, 1, -1 and
        // redraws on the third call.
        return left < 0;
    };
    if (countdown(tail::height_count)) {
        set_th(rdram, c, tail::height_count, static_cast<int32_t>(draw_u32(rdram, ctx) % 6));
        // Three of the four low-bit patterns pick a height between the usual bounds; the fourth
        // picks one between height_a and height_flare.
        if (draw_u32(rdram, ctx) & 3) {
            set_tf(rdram, c, tail::height_target, target(rdram, ctx, c, tail::height_a, tail::height_b));
        } else {
            const float u = draw_unit(rdram, ctx);
            set_tf(rdram, c, tail::height_target,
                   tf(rdram, c, tail::height_a) + u * (tf(rdram, c, tail::height_flare) - tf(rdram, c, tail::height_a)));
        }
    }
    const float h = read_f32(rdram, c + height);
    // The ease is the share of the gap closed per call and is not scaled by ticks. With an ease of
    // 0.5, height 10 and target 20 give 15, then 17.5.
    write_f32(rdram, c + height, h + (tf(rdram, c, tail::height_target) - h) * read_f32(rdram, flicker_height_ease));
    if (countdown(tail::width_count)) {
        set_th(rdram, c, tail::width_count, static_cast<int32_t>(draw_u32(rdram, ctx) % 17));
        set_tf(rdram, c, tail::width_target, target(rdram, ctx, c, tail::width_a, tail::width_b));
    }
    const float w = read_f32(rdram, c + width);
    write_f32(rdram, c + width, w + (tf(rdram, c, tail::width_target) - w) * read_f32(rdram, flicker_width_ease));
    if (countdown(tail::rate_count)) {
        set_th(rdram, c, tail::rate_count, static_cast<int32_t>(draw_u32(rdram, ctx) % 15));
        set_tf(rdram, c, tail::rate_target, target(rdram, ctx, c, tail::rate_a, tail::rate_b));
    }
    const int32_t r = read_s32(rdram, c + rate);
    // The rate is an integer, so the step is cut towards zero. Rate 100, target 110 and an ease of
    // 0.25 give a step of 2.5 and a rate of 102; once the step is smaller than 1 the rate stops
    // short of its target.
    const float step = (tf(rdram, c, tail::rate_target) - static_cast<float>(r)) * read_f32(rdram, flicker_rate_ease);
    write_u32(rdram, c + rate, static_cast<uint32_t>(r + trunc_w_s(step)));
    ctx->r2 = 1;
}

RECOMP_FUNC void emitter_child_settle(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // Here the counts are flags, not timers: 0 means no target drawn yet and 1 keeps the one
    // drawn. The child must start with both at 0, or it eases towards whatever the target fields
    // hold.
    if (th(rdram, c, tail::width_count) == 0) {
        set_tf(rdram, c, tail::width_target, target(rdram, ctx, c, tail::width_a, tail::width_b));
        set_th(rdram, c, tail::width_count, 1);
    }
    if (th(rdram, c, tail::height_count) == 0) {
        set_tf(rdram, c, tail::height_target, target(rdram, ctx, c, tail::height_a, tail::height_b));
        set_th(rdram, c, tail::height_count, 1);
    }
    const float h = read_f32(rdram, c + height), w = read_f32(rdram, c + width);
    // From the first call on, size closes a share of the gap to a target that no longer changes,
    // so it settles instead of wavering as in emitter_child_flicker.
    write_f32(rdram, c + height, h + (tf(rdram, c, tail::height_target) - h) * read_f32(rdram, settle_height_ease));
    write_f32(rdram, c + width, w + (tf(rdram, c, tail::width_target) - w) * read_f32(rdram, settle_width_ease));
    ctx->r2 = 1;
}

RECOMP_FUNC void emitter_child_quad_lean(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // Masked to 0..3, since the view indexes the yaw tables and the child's scratch slots.
    const uint32_t view = static_cast<uint32_t>(static_cast<int16_t>(ctx->r5)) & 3;
    const vaddr out = vertices(rdram, ctx, c, view);
    ctx->r2 = reg_of(out);
    if (out == 0) return;
    const V3 p = v3(rdram, c + position), q = v3(rdram, c + trail);
    const float w = read_f32(rdram, c + width), h = read_f32(rdram, c + height);
    const float cs = read_f32(rdram, view_yaw_cos + 4 * view), sn = read_f32(rdram, view_yaw_sin + 4 * view);
    // Projects the vector from position to trail onto the view's sideways axis (cs, -sn), the axis
    // the corners are laid out on, and divides by the frame time, so the lean depends on speed
    // rather than on frame length.
    const float m = ((q.x - p.x) * cs - sn * (q.z - p.z)) * read_f32(rdram, frame_time_inverse);
    // The root needs the absolute value, and the sign comes back after the cap. With a lean factor
    // of 0.5, m = 16 gives -2 and m = -16 gives 2, provided the cap is not lower.
    float lean = std::sqrt(std::fabs(m)) * tf(rdram, c, tail::lean);
    const float most = read_f32(rdram, largest_lean);
    if (lean > most) lean = most;
    if (m >= 0.0f) lean = -lean;
    // The angle is kept in 256ths of a turn, so the mask wraps a negative one: -10 becomes 246,
    // the same direction.
    const uint32_t angle = static_cast<uint32_t>(trunc_w_s(lean * read_f32(rdram, lean_to_angle))) & 0xFF;
    const float ca = fn::byte_angle_cosf(rdram, ctx, angle & 0xFF);
    const float sa = fn::byte_angle_sinf(rdram, ctx, angle & 0xFF);
    // The upper corners (-w, h) and (w, h) are turned about the position, which is the middle of
    // the lower edge; k2 and k3 are their sideways parts. At angle 0 they are -w and w, giving an
    // upright quad 2w wide and h high.
    const float k2 = -(w * ca + h * sa), k3 = w * ca - h * sa;
    // Corners run lower +w, lower -w, upper -w, upper +w. This order must stay matched to the
    // vertices copied from the child's quad, whose remaining data is kept.
    put(rdram, out, {p.x + w * ca * cs, p.y + w * sa, p.z - w * ca * sn});
    put(rdram, out + 16, {p.x - w * ca * cs, p.y - w * sa, p.z + w * ca * sn});
    put(rdram, out + 32, {p.x + k2 * cs, p.y + h * ca - w * sa, p.z - k2 * sn});
    put(rdram, out + 48, {p.x + k3 * cs, p.y + h * ca + w * sa, p.z - k3 * sn});
    ctx->r2 = reg_of(out);
}

RECOMP_FUNC void emitter_child_quad_streak(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t view = static_cast<uint32_t>(static_cast<int16_t>(ctx->r5)) & 3;
    const vaddr out = vertices(rdram, ctx, c, view);
    ctx->r2 = reg_of(out);
    if (out == 0) return;
    const V3 p = v3(rdram, c + position), q = v3(rdram, c + trail);
    const float w = read_f32(rdram, c + width), h = read_f32(rdram, c + height);
    const V3 eye = v3(rdram, read_u32(rdram, camera_records) + view * camera_record::size + camera_eye);
    // Height acts here as a fraction of the trail: 1 puts the far end on the trail point, 0.5
    // halfway. At 0 both ends coincide and the offsets become zero.
    const V3 a{p.x + (q.x - p.x) * h, p.y + (q.y - p.y) * h, p.z + (q.z - p.z) * h};
    const V3 d{a.x - p.x, a.y - p.y, a.z - p.z};
    // Each end uses its own line from the eye, so the streak turns its flat side to the camera at
    // both ends, also when they lie at different depths.
    const V3 o = streak_offset(rdram, ctx, d, {p.x - eye.x, p.y - eye.y, p.z - eye.z}, w);
    // The reversed direction puts this offset on the opposite side from the first. The corners
    // therefore go round the outline, p+o, p-o, a+o2, a-o2, instead of crossing over in the
    // middle.
    const V3 o2 = streak_offset(rdram, ctx, {-d.x, -d.y, -d.z}, {a.x - eye.x, a.y - eye.y, a.z - eye.z}, w);
    const V3 corners[4] = {{p.x + o.x, p.y + o.y, p.z + o.z}, {p.x - o.x, p.y - o.y, p.z - o.z},
                           {a.x + o2.x, a.y + o2.y, a.z + o2.z}, {a.x - o2.x, a.y - o2.y, a.z - o2.z}};
    for (uint32_t i = 0; i < 4; i++) {
        put(rdram, out + 16 * i, corners[i]);
        // Clears the halfword after the position, which put leaves alone.
        write_u16(rdram, out + 16 * i + 6, 0);
    }
    ctx->r2 = reg_of(out);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(emitter_child_look_dark, 0x1518E524, 180),
    GAME_FUNC(emitter_child_look_tinted, 0x1518E5D8, 148),
    GAME_FUNC(emitter_child_quad_lean, 0x1518E73C, 980),
    GAME_FUNC(emitter_child_quad_streak, 0x1518EB10, 1092),
    GAME_FUNC(emitter_child_drift_trail, 0x1518EF54, 260),
    GAME_FUNC(emitter_child_drift, 0x1518F058, 176),
    GAME_FUNC(emitter_child_shrink, 0x1518F108, 84),
    GAME_FUNC(emitter_child_shrink_height, 0x1518F15C, 68),
    GAME_FUNC(emitter_child_flicker, 0x1518F1A0, 484),
    GAME_FUNC(emitter_child_settle, 0x1518F384, 216),
};
} // namespace

extern const FunctionTable emitter_child_functions = functions;

} // namespace game
