/*
 * Lays out the screen for one or more views and writes the display list commands and derived
 * values that depend on that layout. viewports_setup allocates the records for a layout and has
 * viewport_init fill each one with its box, angles and RSP viewports. The scissor, projection,
 * angle and cull plane routines then find a record by view index, so setup has to run before them.
 * Apart from the records, the light routines blend a direction for each view towards its camera's
 * angles.
 */
#include "game/gfx/viewports.h"

#include <cmath>

#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/modes/frame_lists.h"
#include "game/gfx/matrix.h"
#include "game/gfx/view_setup.h"
#include "game/host_hooks.h"
#include "game/kit.h"
#include "game/hud/angles.h"
#include "game/hud/trig.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/framework/level_resets.h"

namespace game {

using namespace viewport_record;

namespace {

// The base is read from console memory on each call because viewports_setup stores a new block
// there; a record address kept from before a setup is stale.
vaddr record_of(uint8_t* rdram, int32_t index) {
    return read_u32(rdram, viewports) + static_cast<uint32_t>(index) * viewport_record::size;
}

int32_t word_at(uint8_t* rdram, vaddr table, int32_t index) {
    return read_s32(rdram, table + 4 * static_cast<uint32_t>(index));
}

float sine(uint8_t* rdram, recomp_context* ctx, float x) { return fn::sinf(rdram, ctx, x); }
float cosine(uint8_t* rdram, recomp_context* ctx, float x) { return fn::cosf(rdram, ctx, x); }

// One addition or subtraction of 360 brings an angle near [0, 360) into it.
float wrap_once(float a) {
    if (a < 0.0f) return a + 360.0f;
    if (a >= 360.0f) return a - 360.0f;
    return a;
}

} // namespace

// The second word is handed on to view_set_ortho, which has no use for it.
RECOMP_FUNC void viewports_setup(uint8_t* rdram, recomp_context* ctx) {
    const int32_t layout = S32(ctx->r4);
    const uint32_t projection = U32(ctx->r5);
    write_u32(rdram, last_view_index, U32(layout));
    // Layout 0 needs one record. Another layout needs one per view and a full-size one at the end:
    // layout 1 gives 1 + 2 = 3, views 0 and 1 and then record 2, filled from the layout 0 sizes.
    const uint32_t n = layout == 0 ? 1 : U32(layout) + 2;
    write_u32(rdram, viewports, U32(fn::heap_alloc(rdram, ctx, n * viewport_record::size, 1, 1, 0)));
    write_u32(rdram, viewport_vp_copies, U32(fn::heap_alloc(rdram, ctx, n * 16, 1, 1, 0)));
    if (layout == 1) {
        // Finds the factor that narrows the views of layout 1 to a multiple of 4 pixels. With f =
        // 158 and a step of 0.8, 126.4 truncates to 126, then drops to 124, so the factor is 124 /
        // 158. viewport_init reads it, so it must be stored before the loop below.
        const float f = static_cast<float>(word_at(rdram, view_sizes_w, 1)) - 2.0f;
        int32_t v = TRUNC_W_S(f * read_f32(rdram, two_view_width_step));
        v -= v % 4;
        write_f32(rdram, two_view_width_factor, static_cast<float>(v) / f);
    }
    fn::level_view_setup(rdram, ctx, read_u32(rdram, current_room));
    for (int32_t i = 0; i <= layout; i++) fn::viewport_init(rdram, ctx, i, layout, 0x3FF, 0);
    if (layout != 0) fn::viewport_init(rdram, ctx, layout + 1, 0, 0x3FF, 0);
    write_u8(rdram, viewport_layout_changed, 1);
    write_u8(rdram, frame_lists_stale, 1);
    write_u8(rdram, frame_clear_flag, 0);
    fn::view_set_ortho(rdram, ctx, projection);
}

// Sizes and base angles go into the record first because viewport_fit_angles reads them back from
// there. The box edges are clamped late, after the values derived from the true size.
RECOMP_FUNC void viewport_init(uint8_t* rdram, recomp_context* ctx) {
    const int32_t i = S32(ctx->r4);
    const int32_t layout = S32(ctx->r5);
    const int32_t z = S32(ctx->r6);
    const int16_t flag = static_cast<int16_t>(ctx->r7);
    const vaddr r = record_of(rdram, i);
    auto set = [&](uint32_t off, float v) { write_f32(rdram, r + off, v); };
    auto get = [&](uint32_t off) { return read_f32(rdram, r + off); };

    float w = static_cast<float>(word_at(rdram, view_sizes_w, layout));
    float h = static_cast<float>(word_at(rdram, view_sizes_h, layout));
    if (layout != 0) {
        w -= 2.0f;  // a two-pixel seam between views
        h -= 2.0f;
    }
    set(width, w);
    set(height, h);
    set(cone_base_x, read_f32(rdram, view_fov_defaults + 4 * static_cast<uint32_t>(layout)));
    set(cone_base_y, 2.0f);
    if (layout == 1) {
        const float factor = read_f32(rdram, two_view_width_factor);
        w *= factor;
        set(width, w);
        set(base_angle_h, read_f32(rdram, two_view_base_angle) * factor);
    } else {
        set(base_angle_h, read_f32(rdram, base_angle_h_default));
    }
    set(base_angle_v, 50.0f);
    set(angle_h, get(base_angle_h));
    set(angle_v, get(base_angle_v));
    set(aspect, w / h);
    const float hw = w * 0.5f, hh = h * 0.5f;
    set(half_width, hw);
    set(half_height, hh);

    // A row has five centres of two 16-bit words, so 20 bytes a layout and 4 a view. The extra
    // full-size record of layout 3 reads row 0 at i = 4, the row's last centre.
    const vaddr centre = view_centres + 20 * static_cast<uint32_t>(layout) + 4 * static_cast<uint32_t>(i);
    const float cx = static_cast<float>(read_s16(rdram, centre));
    const float cy = static_cast<float>(read_s16(rdram, centre + 2));
    set(centre_x, cx);
    set(centre_y, cy);
    set(left, cx - hw);
    set(top, cy - hh);
    set(right, hw + cx);
    set(bottom, hh + cy);

    if (flag != 0) {
        fn::viewport_fit_angles(rdram, ctx, i, layout);
    } else {
        const float w0 = static_cast<float>(word_at(rdram, view_sizes_w, 0));
        const float h0 = static_cast<float>(word_at(rdram, view_sizes_h, 0));
        // The widths cancel in x3 * x4 and leave h / h0, so both scales are equal apart from
        // rounding. A view of half the full height gets 0.5 for both, whatever its width.
        const float x1 = w / h, x2 = w0 / h0, x3 = w / w0, x4 = x2 / x1;
        set(scale_x, x3 * x4);
        set(scale_y, h / h0);
    }

    // The result is the tangent of half the base angle over half the width: a pixel offset from
    // the centre times this factor is the slope of the ray through that pixel.
    const float a = (get(base_angle_h) * 0.5f) * read_f32(rdram, tan_factor_x_radians);
    const float sa = sine(rdram, ctx, a), ca = cosine(rdram, ctx, a);
    set(tan_factor_x, sa / (hw * ca));
    const float b = (get(base_angle_v) * 0.5f) * read_f32(rdram, tan_factor_y_radians);
    const float sb = sine(rdram, ctx, b), cb = cosine(rdram, ctx, b);
    set(tan_factor_y, sb / (hh * cb));

    // The RSP viewport is 5 pixels larger than the box on every side; the
    // scissor cuts the picture at the box.
    const int16_t vp[8] = {
        static_cast<int16_t>(TRUNC_W_S((w + 10.0f) * 2.0f)), static_cast<int16_t>(TRUNC_W_S((h + 10.0f) * 2.0f)),
        static_cast<int16_t>(z >> 1), 0,
        static_cast<int16_t>(TRUNC_W_S(cx * 4.0f)), static_cast<int16_t>(TRUNC_W_S(cy * 4.0f)),
        static_cast<int16_t>(z >> 1), 0,
    };
    // The scale words are in quarter pixels: w = 100 gives (100 + 10) * 2 = 220, or 55 pixels, the
    // half width plus 5. view_project_point adds the same 5, so the two must change together.
    const vaddr copy = read_u32(rdram, viewport_vp_copies) + 16 * static_cast<uint32_t>(i);
    for (int k = 0; k < 8; k++) write_u16(rdram, copy + 2 * k, static_cast<uint16_t>(vp[k]));
    // Both parity slots take the viewport: the current one from the copy,
    // the other from the current one.
    const uint32_t parity = read_u8(rdram, frame_parity) & 1;
    const vaddr current = r + rsp_viewports + 16 * parity, other = r + rsp_viewports + 16 * (parity ^ 1);
    fn::bcopy(rdram, ctx, ptr(copy), into(current), 16u);
    fn::bcopy(rdram, ctx, ptr(current), into(other), 16u);

    set(view_scale, 1.0f);
    // This must come before the clamp, which uses the same limits: a clamped box would pass
    // wherever it had been.
    write_u8(rdram, r + fits_screen, static_cast<uint8_t>(fn::viewport_fits_screen(rdram, ctx, i)));
    fn::screen_rect_clamp(rdram, ctx, into(r + left), into(r + top), into(r + right), into(r + bottom));
    fn::view_set_angles_saved(rdram, ctx, i, 0.0f, 0.0f, get(view_scale));
    write_u8(rdram, viewport_order + static_cast<uint32_t>(i), static_cast<uint8_t>(i));
}

RECOMP_FUNC void viewport_fits_screen(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = record_of(rdram, S32(ctx->r4));
    const float sw = static_cast<float>(read_s32(rdram, screen_width));
    const float sh = static_cast<float>(read_s32(rdram, screen_height));
    const bool off = read_f32(rdram, r + left) < 2.0f || read_f32(rdram, r + right) > sw - 2.0f ||
                     read_f32(rdram, r + top) < 0.0f || read_f32(rdram, r + bottom) > sh;
    ctx->r2 = off ? 0 : 1;
}

// Takes pointers to left, top, right and bottom and rewrites a value only when it is out of range.
// A box wholly off screen collapses onto the border: with a width of 320, edges at 330 and 400
// both become 318.
RECOMP_FUNC void screen_rect_clamp(uint8_t* rdram, recomp_context* ctx) {
    const float sw = static_cast<float>(read_s32(rdram, screen_width));
    const float sh = static_cast<float>(read_s32(rdram, screen_height));
    auto clamp = [&](vaddr p, float lo, float hi) {
        const float v = read_f32(rdram, p);
        if (v < lo) write_f32(rdram, p, lo);
        else if (v > hi) write_f32(rdram, p, hi);
    };
    clamp(U32(ctx->r4), 2.0f, sw - 2.0f);
    clamp(U32(ctx->r5), 0.0f, sh);
    clamp(U32(ctx->r6), 2.0f, sw - 2.0f);
    clamp(U32(ctx->r7), 0.0f, sh);
}

// Finds the distance at which the base angles span the layout's table size, then the angles that
// the record's own half sizes cover at that distance. view_set_perspective gets the differences
// from the base angles, not the angles themselves.
RECOMP_FUNC void viewport_fit_angles(uint8_t* rdram, recomp_context* ctx) {
    const int32_t i = S32(ctx->r4);
    const int32_t layout = S32(ctx->r5);
    const vaddr r = record_of(rdram, i);
    const float k = read_f32(rdram, fit_angles_radians);
    const float base_h = read_f32(rdram, r + base_angle_h), base_v = read_f32(rdram, r + base_angle_v);
    const float a = base_h * k, b = base_v * k;
    const float tan_a = sine(rdram, ctx, a) / cosine(rdram, ctx, a);
    const float tan_b = sine(rdram, ctx, b) / cosine(rdram, ctx, b);
    const float fx = static_cast<float>(word_at(rdram, view_sizes_w, layout)) / (2.0f * tan_a);
    const float fy = static_cast<float>(word_at(rdram, view_sizes_h, layout)) / (2.0f * tan_b);
    const float dx = fn::atan2f_positive(rdram, ctx, read_f32(rdram, r + half_width), fx) *
                         read_f32(rdram, fit_angles_degrees_x) - base_h;
    const float dy = fn::atan2f_positive(rdram, ctx, read_f32(rdram, r + half_height), fy) *
                         read_f32(rdram, fit_angles_degrees_y) - base_v;
    fn::view_set_perspective(rdram, ctx, i, dx, dy, 1.0f, 0.0f);
}

// View 0xFF selects the whole screen less 2 pixels at the left and right. A bottom limit of 0
// means none; another value can shorten the box but not extend it. The new list position is
// returned.
RECOMP_FUNC void gfx_set_scissor(uint8_t* rdram, recomp_context* ctx) {
    FrameListWriter dl(rdram, U32(ctx->r4));
    const int16_t v = static_cast<int16_t>(ctx->r5);
    const int32_t bottom_limit = S32(arg_word(rdram, ctx, 4));
    const uint32_t mode = arg_word(rdram, ctx, 5) & 3;
    dl.put(dl::pipe_sync());
    auto quarter = [](float px) { return U32(TRUNC_W_S(px * 4.0f)); };
    if (v == 0xFF) {
        const float sw = static_cast<float>(read_s32(rdram, screen_width));
        const float sh = static_cast<float>(read_s32(rdram, screen_height));
        dl.put(dl::scissor(mode, 8, 0, quarter(sw - 2.0f), quarter(sh)));
    } else {
        const vaddr r = record_of(rdram, v);
        float box_bottom = read_f32(rdram, r + bottom);
        if (bottom_limit != 0 && static_cast<float>(bottom_limit) < box_bottom) {
            box_bottom = static_cast<float>(bottom_limit);
        }
        // The clamp works on the box in this routine's frame.
        StackFrame frame(rdram, ctx, 0x20);
        // The box is copied so that the limit and the clamp leave the record as it was. It starts
        // at 0x10 because o32 gives the called routine the 16 bytes below for its register
        // arguments.
        write_f32(rdram, frame.at(0x10), read_f32(rdram, r + left));
        write_f32(rdram, frame.at(0x14), read_f32(rdram, r + top));
        write_f32(rdram, frame.at(0x18), read_f32(rdram, r + right));
        write_f32(rdram, frame.at(0x1C), box_bottom);
        fn::screen_rect_clamp(rdram, ctx, into(frame.at(0x10)), into(frame.at(0x14)), into(frame.at(0x18)),
                              into(frame.at(0x1C)));
        dl.put(dl::scissor(mode, quarter(read_f32(rdram, frame.at(0x10))), quarter(read_f32(rdram, frame.at(0x14))),
                           quarter(read_f32(rdram, frame.at(0x18))), quarter(read_f32(rdram, frame.at(0x1C)))));
    }
    ctx->r2 = reg_of(dl.position());
}

RECOMP_FUNC void gfx_set_framebuffer(uint8_t* rdram, recomp_context* ctx) {
    FrameListWriter dl(rdram, U32(ctx->r4));
    const uint32_t parity = read_u8(rdram, frame_parity);
    dl.put(dl::color_image(dl::fmt_rgba, dl::size_16b, U32(read_s32(rdram, screen_width)),
                           read_u32(rdram, framebuffer_table + 4 * parity)));
    ctx->r2 = reg_of(dl.position());
}

// Writes just the rectangle, so colour and mode come from earlier commands. Left and top are only
// raised, right and bottom only lowered: on a 320-pixel screen 0 to 320 becomes 2 to 318.
RECOMP_FUNC void gfx_fill_rect(uint8_t* rdram, recomp_context* ctx) {
    FrameListWriter dl(rdram, U32(ctx->r4));
    int32_t x0 = S32(ctx->r5), y0 = S32(ctx->r6), x1 = S32(ctx->r7), y1 = S32(arg_word(rdram, ctx, 4));
    const int32_t sw = read_s32(rdram, screen_width), sh = read_s32(rdram, screen_height);
    if (x0 < 3) x0 = 2;
    if (y0 < 1) y0 = 0;
    if (x1 >= sw - 2) x1 = sw - 2;
    if (y1 >= sh) y1 = sh;
    // Pixel coordinates keep 10 bits before they become 10.2 fields.
    auto quarter = [](int32_t px) { return (U32(px) & 0x3FF) << 2; };
    dl.put(dl::fill_rect(quarter(x0), quarter(y0), quarter(x1), quarter(y1)));
    ctx->r2 = reg_of(dl.position());
}

// The coordinates arrive as raw float bits in integer registers, as o32 passes them after an
// integer first argument.
RECOMP_FUNC void view_project_point(uint8_t* rdram, recomp_context* ctx) {
    const int16_t v = static_cast<int16_t>(ctx->r4);
    const uint32_t x = U32(ctx->r5), y = U32(ctx->r6), z = U32(ctx->r7);
    const vaddr out_x = arg_word(rdram, ctx, 4), out_y = arg_word(rdram, ctx, 5), out_z = arg_word(rdram, ctx, 6);
    const vaddr r = record_of(rdram, v);
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr p = frame.at(0x30);
    fn::mtx_xform_point_w(rdram, ctx, ptr(view_proj_matrices + 64 * static_cast<uint32_t>(v)), bits_float(x),
                          bits_float(y), bits_float(z), into(p), into(p + 4), into(p + 8), into(p + 12));
    const float px = read_f32(rdram, p), py = read_f32(rdram, p + 4), pz = read_f32(rdram, p + 8);
    const float q = 1.0f / read_f32(rdram, p + 12);
    // With half_width 155, centre_x 160 and px / w = 0.5 this gives (155 + 5) * 0.5 + 160 = 240.
    // The y line subtracts because screen y grows downwards.
    write_f32(rdram, out_x, ((read_f32(rdram, r + half_width) + 5.0f) * px) * q + read_f32(rdram, r + centre_x));
    write_f32(rdram, out_y, read_f32(rdram, r + centre_y) - ((read_f32(rdram, r + half_height) + 5.0f) * py) * q);
    const vaddr vp = r + rsp_viewports + 16 * read_u8(rdram, frame_parity);
    // These are the depth scale and offset. The 0x3FF from viewports_setup makes both 511, so pz /
    // w from -1 to 1 maps to 0 to 1022, and times 32 to 0 to 32704.
    const float scale_z = static_cast<float>(read_s16(rdram, vp + 4));
    const float trans_z = static_cast<float>(read_s16(rdram, vp + 12));
    write_f32(rdram, out_z, (trans_z + (pz * q) * scale_z) * 32.0f);
}

// Builds inward plane normals from angle_h and angle_v, not the base angles, so it has to run
// again when those change. At 90 degrees across, the side normals are (0.707, 0, -0.707) and
// (-0.707, 0, -0.707); the point (0, 0, -1) straight ahead gives +0.707 against both.
RECOMP_FUNC void viewport_cull_planes_setup(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = record_of(rdram, S32(ctx->r4));
    const float a = -(read_f32(rdram, r + angle_h) * 0.5f) * read_f32(rdram, cull_planes_radians_h);
    const float ca = cosine(rdram, ctx, a), sa = sine(rdram, ctx, a);
    const float side[6] = {ca, 0.0f, sa, -ca, 0.0f, sa};
    const float b = (read_f32(rdram, r + angle_v) * 0.5f) * read_f32(rdram, cull_planes_radians_v);
    const float cb = cosine(rdram, ctx, b), sb = sine(rdram, ctx, b);
    const float vertical[6] = {0.0f, -cb, -sb, 0.0f, cb, -sb};
    for (int k = 0; k < 6; k++) {
        write_f32(rdram, r + plane_left + 4 * k, side[k]);
        write_f32(rdram, r + plane_bottom + 4 * k, vertical[k]);
    }
    // The hook finds the record in s0, as the routine holds it there.
    const gpr saved_s0 = ctx->r16;
    ctx->r16 = reg_of(r);
    hooks::cull_widen_planes_hook(rdram, ctx);
    ctx->r16 = saved_s0;
}

// Moves the stored pitch and yaw a fraction k of the way to the camera's angles; k = 1 jumps there
// at once. During a pause the stored values and direction stay as they are.
RECOMP_FUNC void view_light_dir_update(uint8_t* rdram, recomp_context* ctx) {
    if (read_u8(rdram, game_paused) != 0) return;
    const uint32_t v = U32(ctx->r4);
    const vaddr cam = read_u32(rdram, camera_records) + camera_record_size * v;
    float k;
    if (read_u32(rdram, cam + 0x698) != 0) k = read_f32(rdram, light_blend_slow);
    else if (read_u32(rdram, camera_timers) != 0) k = 1.0f;
    else k = read_f32(rdram, light_blend_normal);

    // Pitch is blended by plain subtraction, so the target has to be in -180 to 180: 350 becomes
    // -10, and a blend from 5 goes down 15 degrees instead of up 345.
    float target_pitch = wrap_once(read_f32(rdram, cam + 0x388));
    if (target_pitch > 180.0f) target_pitch -= 360.0f;
    const float target_yaw = read_f32(rdram, cam + 0x380);
    const vaddr pitch_at = view_light_pitch + 4 * v, yaw_at = view_light_yaw + 4 * v;

    const float pitch = read_f32(rdram, pitch_at);
    write_f32(rdram, pitch_at, pitch + (target_pitch - pitch) * k);
    float yaw = read_f32(rdram, yaw_at);
    // Yaw goes by the signed angle difference, since from 350 to 10 is 20 degrees forward across
    // the wrap.
    yaw = wrap_once(yaw + k * fn::angle_delta_deg(rdram, ctx, yaw, target_yaw));
    write_f32(rdram, yaw_at, yaw);
    // The smoothed yaw never trails the camera by more than 90 degrees.
    const float d = fn::angle_delta_deg(rdram, ctx, yaw, target_yaw);
    // For a yaw of 0 and a target of 120, d is 120 and the yaw is pulled up to 120 - 90 = 30.
    if (std::fabs(d) > 90.0f) write_f32(rdram, yaw_at, wrap_once(target_yaw - 90.0f * (d < 0.0f ? -1.0f : 1.0f)));

    const float P = read_f32(rdram, pitch_at) * read_f32(rdram, light_pitch_radians);
    const float Y = read_f32(rdram, yaw_at) * read_f32(rdram, light_yaw_radians);
    const float sin_y = sine(rdram, ctx, Y), cos_y = cosine(rdram, ctx, Y);
    const float sin_p = sine(rdram, ctx, P), cos_p = cosine(rdram, ctx, P);
    // Three bytes a view, with no padding. The vector has unit length, so each part times 127 fits
    // a signed byte; zero yaw and pitch give (0, 0, 127).
    const vaddr dirs = view_light_dirs + 3 * v;
    write_u8(rdram, dirs + 0, static_cast<uint8_t>(TRUNC_W_S((sin_y * cos_p) * 127.0f)));
    write_u8(rdram, dirs + 1, static_cast<uint8_t>(TRUNC_W_S(-sin_p * 127.0f)));
    write_u8(rdram, dirs + 2, static_cast<uint8_t>(TRUNC_W_S((cos_y * cos_p) * 127.0f)));
}

RECOMP_FUNC void view_light_dir_step(uint8_t* rdram, recomp_context* ctx) {
    fn::view_light_dir_update(rdram, ctx, U32(ctx->r4));
}

namespace {
// Sizes run to the next routine of the block where it is known.
const GameFunction functions[] = {
    GAME_FUNC(viewports_setup, 0x1501A220, 0x270),
    GAME_FUNC(gfx_set_scissor, 0x1501A490, 0x1F0),
    GAME_FUNC(gfx_set_framebuffer, 0x1501A680, 0x4C),
    GAME_FUNC(gfx_fill_rect, 0x1501A6CC, 0x98),
    GAME_FUNC(view_project_point, 0x1501A764, 0x15C),
    GAME_FUNC(viewport_init, 0x1501A8C0, 0x5D4),
    GAME_FUNC(viewport_fits_screen, 0x1501AE94, 0xB0),
    GAME_FUNC(screen_rect_clamp, 0x1501AF44, 0x15C),
    GAME_FUNC(viewport_fit_angles, 0x1501B0A0, 0x18C),
    GAME_FUNC(viewport_cull_planes_setup, 0x1501B22C, 0xF4),
    GAME_FUNC(view_light_dir_update, 0x1501B320, 0x320),
    GAME_FUNC(view_light_dir_step, 0x1501B640, 0),
};
} // namespace

// A const at namespace scope has internal linkage unless declared extern, which lets other source
// files link to the table.
extern const FunctionTable viewport_functions = functions;

} // namespace game
