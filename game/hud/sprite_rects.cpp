// Placing a loaded sprite on the screen or in the world, and its texture
// rectangle.
#include <algorithm>

#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/gfx/matrix.h"
#include "game/gfx/view_setup.h"
#include "game/gfx/viewports.h"
#include "game/host_hooks.h"
#include "game/hud/external_routines.h"
#include "game/hud/projection.h"
#include "game/hud/refusal_log.h"
#include "game/hud/sprites.h"
#include "game/kernel/segment_library.h"
#include "game/kit.h"

namespace game {

namespace {

namespace vr = viewport_record;

// Turns a loaded sprite and its parameters into one texture rectangle. sprite_screen_place leaves
// scale, corner, depth and size in seven shared floats and sprite_rect_emit reads them back, so
// each rectangle needs its own placement first, with no other sprite placed in between.
// sprite_draw_at runs both steps; sprite_draw_at_world first projects the position held in the
// parameters, and sprite_world_prepare stops after placing, leaving the rectangle to a later call.
// The parameters must already point at a descriptor. Routines that add commands answer the next
// list position in r2.
RefusalLog small_scale_refusal{"sprite rectangle with a scale below one texel per pixel: not drawn"};

vaddr current_view_record(uint8_t* rdram) {
    return read_u32(rdram, viewports) + vr::size * read_u32(rdram, current_viewport);
}

// Where a point of the world lies on the current view's screen.
struct ScreenPoint {
    bool visible;
    float x, y, depth, w;
};

ScreenPoint project_world(uint8_t* rdram, recomp_context* ctx, vaddr params) {
    StackFrame frame(rdram, ctx, 0x38);
    // The call takes eight argument words, 0x20 bytes, so its four results lie just above them in
    // the frame.
    const vaddr out = frame.at(0x20);
    auto coordinate = [&](uint32_t i) {
        return static_cast<float>(read_s16(rdram, params + sprite_params::position + 2 * i));
    };
    const gpr visible = fn::viewport_project_point(rdram, ctx, coordinate(0), coordinate(1), coordinate(2),
                                                   into(out), into(out + 4), into(out + 8), into(out + 12), sprite_world_limit);
    // The floats are read whether or not the point projects, so callers test visible before they
    // use them.
    return {visible != 0, read_f32(rdram, out), read_f32(rdram, out + 4), read_f32(rdram, out + 8),
            read_f32(rdram, out + 12)};
}

// One step of a sprite's animation counter (eighths of a frame): looping
// over the frames, or back and forth, turning without moving at each end.
uint8_t animation_step(uint8_t counter, uint32_t anim, uint32_t step) {
    // Bit 7 of anim chooses back and forth; the other bits are the number of frames.
    if ((anim & 0x80) == 0) {
        const uint32_t span = anim * 8;
        const uint8_t next = static_cast<uint8_t>(counter + step);
        // With 4 frames the span is 32: a counter of 30 and a step of 4 make 34, which goes on at
        // 2.
        return next >= span ? static_cast<uint8_t>(next - span) : next;
    }
    const uint32_t span = (anim & 0x7F) * 8;
    if ((counter & 0x80) == 0) {
        const uint8_t next = static_cast<uint8_t>(counter + step);
        // Bit 7 of the counter means backwards. At the end just that bit changes: with a span of
        // 32, counter 30 and step 4 give 30 | 0x80, the same place facing back.
        return next >= span ? static_cast<uint8_t>(counter | 0x80) : next;
    }
    const uint8_t next = static_cast<uint8_t>(counter - step);
    // Going below the start borrows from the direction bit: 0x82 less 4 is 0x7E, so the counter
    // turns forwards at place 2.
    return (next & 0x80) == 0 ? static_cast<uint8_t>(counter & 0x7F) : next;
}

} // namespace

RECOMP_FUNC void sprite_screen_place(uint8_t* rdram, recomp_context* ctx) {
    const vaddr params = U32(ctx->r4);
    const float x = bits_float(ctx->r5), y = bits_float(ctx->r6), depth = bits_float(ctx->r7);
    const bool world = arg_word(rdram, ctx, 4) != 0;
    const vaddr visible = arg_word(rdram, ctx, 5);
    // Cleared first, so that a zero scale returns with the sprite hidden and the shared floats
    // untouched.
    write_u32(rdram, visible, 0);
    const int16_t sx = read_s16(rdram, params + sprite_params::scale_x);
    const int16_t sy = read_s16(rdram, params + sprite_params::scale_y);
    if (sx == 0 || sy == 0) return;
    const vaddr view = current_view_record(rdram);
    auto field = [&](uint32_t offset) { return read_f32(rdram, view + offset); };
    // World sprites scale by the view's projection factors, screen sprites by its plain scale;
    // both are then divided by the depth, which must not be 0.
    const float kx = (static_cast<float>(sx) * read_f32(rdram, draw2d_scale_x)) * field(world ? vr::proj_factor_x : vr::scale_x);
    const float ky = (static_cast<float>(sy) * read_f32(rdram, draw2d_scale_y)) * field(world ? vr::proj_factor_y : vr::scale_y);
    const vaddr desc = read_u32(rdram, params + sprite_params::desc);
    const float inverse = 1.0f / depth;
    // The size in pixels is texels times scale over depth: 32 texels with kx 4096 are 32 pixels at
    // depth 4096 and 16 at depth 8192.
    const float w = (static_cast<float>(read_u16(rdram, desc + sprite_desc_field::width)) * kx) * inverse;
    const float h = (static_cast<float>(read_u16(rdram, desc + sprite_desc_field::height)) * ky) * inverse;
    // The point given is the sprite's centre: x 160 and a width of 32 put the left edge at 144.
    const float left = x - w * 0.5f, top = y - h * 0.5f;
    // A partial overlap is enough. Touching the view's left or top edge counts, starting exactly
    // on its right or bottom edge does not.
    const bool reaches = field(vr::left) <= left + w && left < field(vr::right) && field(vr::top) <= top + h &&
                         top < field(vr::bottom);
    write_u32(rdram, visible, reaches ? 1 : 0);
    // The order must match the seven floats in memory, which sprite_rect_emit reads by their own
    // names. They are written even when the sprite misses the view.
    const float placement[7] = {kx, ky, left, top, depth, w, h};
    for (uint32_t i = 0; i < 7; i++) write_f32(rdram, sprite_place_scale_x + 4 * i, placement[i]);
}

RECOMP_FUNC void sprite_rect_emit(uint8_t* rdram, recomp_context* ctx) {
    const vaddr start = U32(ctx->r4), params = U32(ctx->r5);
    const int32_t s_offset = S32(ctx->r6), inset = S32(ctx->r7), extra = S32(arg_word(rdram, ctx, 4));
    // The wide-screen hooks find the list position the routine was called
    // with at sp+0x88 of its frame.
    StackFrame frame(rdram, ctx, 0x90);
    write_u32(rdram, frame.at(0x88), start);
    // The hook works on these two registers, so the scales go in before it and are read back after
    // it.
    ctx->f0.fl = read_f32(rdram, sprite_place_scale_x);
    ctx->f2.fl = read_f32(rdram, sprite_place_scale_y);
    hooks::avoid_small_scale(rdram, ctx);
    const float kx = ctx->f0.fl, ky = ctx->f2.fl;
    const float depth = read_f32(rdram, sprite_place_depth);
    float left = read_f32(rdram, sprite_place_left), top = read_f32(rdram, sprite_place_top);
    float w = read_f32(rdram, sprite_place_width), h = read_f32(rdram, sprite_place_height);
    // An inset takes one texel off every side. kx / depth is the pixels in a texel: at 2, a width
    // of 64 becomes 60 and the left edge moves 2 to the right.
    if (inset != 0) {
        w = w - 2.0f * kx / depth;
        h = h - 2.0f * ky / depth;
        write_f32(rdram, sprite_place_width, w);
        write_f32(rdram, sprite_place_height, h);
        left = left + kx / depth;
        top = top + ky / depth;
    }
    // The left edge passes through f12, where the clamp hook can change it, so it is read back
    // before the corner is worked out.
    ctx->f12.fl = left;
    hooks::widescreen_texrect_clamp_begin(rdram, ctx);
    left = ctx->f12.fl;

    const int32_t kxi = trunc_w_s(kx), kyi = trunc_w_s(ky), di = trunc_w_s(depth);
    DisplayListWriter out(rdram, start);
    // The truncated values are tested because they are the divisors below: a kx of 0.9 counts as
    // 0. The list position is then returned unchanged.
    if (kxi == 0 || kyi == 0) {
        // A step of more than the whole depth per pixel cannot be divided
        // out: the sprite is left out instead of stopping the game.
        small_scale_refusal.report();
    } else {
        const vaddr desc = read_u32(rdram, params + sprite_params::desc);
        // The steps are texels per pixel with 10 fraction bits: depth 4096 and kx 8192 give 512,
        // half a texel. The shift wraps at 32 bits, and the division is done in 64 so that it
        // cannot overflow.
        const int64_t steps = int64_t{S32(U32(di) << 10)};
        int32_t dsdx = static_cast<int16_t>(steps / kxi);
        int32_t dtdy = static_cast<int16_t>(steps / kyi);
        // The colour comes from the shared tint and the alpha from this sprite. With the tint off,
        // the colour already set stays in force.
        if (read_u8(rdram, sprite_tint_off) == 0) {
            const uint32_t rgb = (uint32_t{read_u8(rdram, sprite_tint)} << 24) |
                                 (uint32_t{read_u8(rdram, sprite_tint + 1)} << 16) |
                                 (uint32_t{read_u8(rdram, sprite_tint + 2)} << 8);
            out.put(dl::prim_color(1, 0, rgb | read_u8(rdram, params + sprite_params::alpha)));
        }
        const int32_t ulx = trunc_w_s(left), uly = trunc_w_s(top);
        // The start is in 32nds of a texel and makes up for the part of a pixel lost in ulx. A
        // left edge of 10.25 at one texel per pixel gives 32 - 8 = 24, plus 0x2000 for the tile's
        // origin of 256.
        int32_t s0 = low32(
            int64_t{trunc_w_s((32.0f - (left - static_cast<float>(ulx)) * 32.0f) * depth / static_cast<float>(kxi))} +
            s_offset + 0x2000);
        const int32_t tf = trunc_w_s((32.0f - (top - static_cast<float>(uly)) * 32.0f) * depth / static_cast<float>(kyi));
        int32_t t0 = low32(int64_t{tf} + inset + 0x2000);
        const uint8_t flips = read_u8(rdram, params + sprite_params::flips);
        if (flips & 1) {
            dsdx = static_cast<int16_t>(-dsdx);
            // A mirrored sprite starts at its last texel and steps back: width 32 gives (32 + 255)
            // * 32 = 9184. This replaces the start found above, offset included.
            s0 = (S32(read_u16(rdram, desc + sprite_desc_field::width)) + 255) * 32;
        }
        if (flips & 2) {
            dtdy = static_cast<int16_t>(-dtdy);
            // Unlike the sideways flip, this keeps the part of a pixel, subtracted because the
            // step now runs the other way.
            t0 = low32((int64_t{read_u16(rdram, desc + sprite_desc_field::height)} + 255) * 32 - tf);
        }
        // At least 2, so that with no extra width the right edge still lies one pixel past the
        // left.
        const float width = std::max(w, 2.0f);
        // Corners are in quarter pixels: left 10 and width 32 give (10 + 31) * 4 = 164.
        const int32_t lrx = low32((int64_t{ulx} + trunc_w_s(width + static_cast<float>(extra) - 1.0f)) * 4);
        const int32_t lry = low32((int64_t{uly} + trunc_w_s(h - 1.0f)) * 4);
        const int32_t ulx4 = low32(int64_t{ulx} * 4), uly4 = low32(int64_t{uly} * 4);
        // A rectangle cut at the screen's left or top edge starts at the
        // texel that lies there.
        auto cut = [](int32_t corner, int32_t step) {
            const int16_t c = static_cast<int16_t>(corner);
            // Quarter pixels times a step in 1024ths, shifted by 7, give 32nds of a texel. Ten
            // pixels off the left at one texel per pixel is -40 * 1024 >> 7 = -320, and
            // subtracting it starts the image ten texels in.
            return c < 0 ? (c * step) >> 7 : 0;
        };
        dl::texture_rectangle(out, 0, ulx4, uly4, lrx, lry, low32(int64_t{s0} - cut(ulx4, dsdx)),
                              low32(int64_t{t0} - cut(uly4, dtdy)), dsdx, dtdy);
        const uint32_t anim = read_u8(rdram, desc + sprite_desc_field::anim);
        if (anim != 0) {
            // The counter moves on just when a rectangle is put out, so a sprite outside the view
            // holds its frame.
            const uint32_t step = read_u8(rdram, params + sprite_params::anim_speed) * read_u8(rdram, hud_at::frame_half_ticks);
            const vaddr counter = params + sprite_params::anim_counter;
            write_u8(rdram, counter, animation_step(read_u8(rdram, counter), anim, step));
        }
    }
    ctx->r2 = reg_of(out.position());
    // Both branches come here, so the clamp begun above is ended even when the sprite was left
    // out.
    hooks::widescreen_texrect_clamp_end(rdram, ctx);
}

RECOMP_FUNC void sprite_draw_at(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t list = U32(ctx->r4), params = U32(ctx->r5);
    const float x = bits_float(ctx->r6), y = bits_float(ctx->r7), depth = arg_float(rdram, ctx, 4);
    const uint32_t world = arg_word(rdram, ctx, 5);
    const uint32_t s_offset = arg_word(rdram, ctx, 6), inset = arg_word(rdram, ctx, 7), extra = arg_word(rdram, ctx, 8);
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr visible = frame.at(0x20);
    fn::sprite_screen_place(rdram, ctx, ptr(params), x, y, depth, world, into(visible));
    // Emitting sets r2 itself; a hidden sprite adds nothing and hands back the list position it
    // was given.
    if (read_u32(rdram, visible) == 1) {
        fn::sprite_rect_emit(rdram, ctx, into(list), into(params), s_offset, inset, extra);
    } else {
        ctx->r2 = reg_of(list);
    }
}

RECOMP_FUNC void sprite_draw_scaled(uint8_t* rdram, recomp_context* ctx) {
    // The depth of 4096 cancels a scale of 4096 to one pixel per texel, before the screen and view
    // factors.
    ctx->r2 = reg_of(fn::sprite_draw_at(rdram, ctx, into(U32(ctx->r4)), into(U32(ctx->r5)), bits_float(ctx->r6),
                                        bits_float(ctx->r7), 4096.0f, 0u, 0u, 0u, 0u));
}

// Draws from the placement left by the last sprite_screen_place, so that must have found the
// sprite visible.
RECOMP_FUNC void sprite_emit_rect(uint8_t* rdram, recomp_context* ctx) {
    fn::sprite_rect_emit(rdram, ctx, into(U32(ctx->r4)), into(U32(ctx->r5)), 0, 0, 0);
}

RECOMP_FUNC void sprite_draw_at_world(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4), params = U32(ctx->r5);
    const ScreenPoint p = project_world(rdram, ctx, params);
    if (!p.visible) {
        ctx->r2 = reg_of(list);
        return;
    }
    // The depth terms of this frame's viewport.
    const vaddr rsp_viewport = current_view_record(rdram) + vr::rsp_viewports + 16 * read_u8(rdram, frame_parity);
    const float scale_z = static_cast<float>(read_s16(rdram, rsp_viewport + 4));
    const float trans_z = static_cast<float>(read_s16(rdram, rsp_viewport + 12));
    // With scale and offset both 511 and depth / w at 0.5, this is 32 * 766.5 = 24528.
    const int32_t z = trunc_w_s(32.0f * (trans_z + scale_z * p.depth / p.w));
    DisplayListWriter out(rdram, list);
    out.put(dl::pipe_sync());
    out.put(dl::prim_depth(U32(z), 0));
    // Starts after the two depth commands, so they stay in the list even if the placed rectangle
    // misses the view. This call also leaves the answer in r2.
    fn::sprite_draw_at(rdram, ctx, into(out.position()), into(params), p.x, p.y, p.w, 1, 0, 0, 0);
}

RECOMP_FUNC void sprite_world_prepare(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4), params = U32(ctx->r5), visible = U32(ctx->r6);
    const ScreenPoint p = project_world(rdram, ctx, params);
    DisplayListWriter out(rdram, list);
    if (!p.visible) {
        write_u32(rdram, visible, 0);
    } else {
        fn::sprite_screen_place(rdram, ctx, ptr(params), p.x, p.y, p.w, 1, into(visible));
        // The depth is set just for a sprite that will be drawn. The caller reads the same flag to
        // decide whether to emit the rectangle.
        if (read_u32(rdram, visible) != 0) {
            const float half = read_f32(rdram, sprite_world_depth_half);
            out.put(dl::pipe_sync());
            // Maps depth / w from -1..1 to 0..2 * half, so 0.5 gives one and a half times half.
            out.put(dl::prim_depth(truncation_to_unsigned((p.depth / p.w) * half + half), 0));
        }
    }
    ctx->r2 = reg_of(out.position());
}

RECOMP_FUNC void sprite_view_matrix_update(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t view = U32(ctx->r4);
    const uint32_t parity = read_u8(rdram, frame_parity);
    StackFrame frame(rdram, ctx, 0x98);
    // Two matrices of 64 bytes fill the frame exactly, from 0x18 to 0x58 and on to 0x98.
    const vaddr a = frame.at(0x18), b = frame.at(0x58);
    // Camera and projection are both taken for the current parity, so the product does not mix two
    // frames. It is stored as floats, 64 bytes for each view.
    fn::util_mtx_fixed_to_float(rdram, ctx, into(a), ptr(read_u32(rdram, camera_view_matrices + 4 * parity) + 64 * view));
    fn::util_mtx_fixed_to_float(rdram, ctx, into(b),
                                ptr(read_u32(rdram, viewports) + vr::size * view + vr::projection_fixed + 64 * parity));
    fn::mtx_mul(rdram, ctx, ptr(a), ptr(b), into(sprite_view_matrices + 64 * view));
}

namespace {
// Sizes run to the next routine the game's tables name.
const GameFunction functions[] = {
    GAME_FUNC(sprite_view_matrix_update, 0x15094EA0, 0xA0),
    GAME_FUNC(sprite_draw_at_world, 0x15095760, 0x150),
    GAME_FUNC(sprite_world_prepare, 0x150958B0, 0x198),
    GAME_FUNC(sprite_draw_scaled, 0x15095A48, 0x48),
    GAME_FUNC(sprite_draw_at, 0x15095A90, 0x78),
    GAME_FUNC(sprite_screen_place, 0x15095B08, 0x204),
    GAME_FUNC(sprite_emit_rect, 0x15095D0C, 0x28),
    GAME_FUNC(sprite_rect_emit, 0x15095D34, 0x568),
};
} // namespace

extern const FunctionTable sprite_rect_functions = functions;

} // namespace game
