/*
 * Keeps a linked list of lens flares and draws each as a row of sprites along the line from the
 * flare through the screen centre. Projection stores a flare's screen position and expected depth
 * in its record and hands back a depth to compare with it. Drawing reads that stored position, so
 * projection has to come first for it to be current; the brightness comes from the caller.
 * Intensity lives in the record between frames and moves by limited steps, so flares fade instead
 * of switching on and off.
 */
#include "game/framework/lens_flares.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game/camera/camera_record.h"
#include "game/frame.h"
#include "game/framework/depth_samples.h"
#include "game/framework/scene_effect_routines.h"
#include "game/framework/state_resets.h"
#include "game/gfx/viewports.h"
#include "game/hud/sprites.h"
#include "game/kernel/heap.h"
#include "game/kernel/scheduler.h"
#include "game/modes/frame_lists.h"
#include "game/hud/projection.h"

namespace game {

using state_data::flare_list;
namespace vr = viewport_record;

namespace {

// Moves value towards target by at most step.
int32_t approach(int32_t value, int32_t target, int32_t step) {
    // Returning the target when it is nearer than one step prevents overshoot: from 3 towards 0 by
    // 5 gives 0, from 12 gives 7. A step of 0 leaves the value as it was.
    if (std::abs(target - value) < step) return target;
    return target > value ? value + step : value - step;
}

// The depth-buffer value a projected point has, in the first view's depth
// scale and translation of this frame.
uint16_t expected_depth(uint8_t* rdram, float depth, float w) {
    // Each frame parity has its own 16-byte RSP viewport, with the z scale at byte 4 and the z
    // translation at byte 12. With both at 511 and depth / w at 0.5, the result is (511 + 255.5) *
    // 32 = 24528.
    const vaddr rsp_viewport = read_u32(rdram, viewports) + vr::rsp_viewports + 16 * read_u8(rdram, frame_parity);
    const float scale = static_cast<float>(read_s16(rdram, rsp_viewport + 4));
    const float translation = static_cast<float>(read_s16(rdram, rsp_viewport + 12));
    return static_cast<uint16_t>(trunc_w_s((translation + (depth / w) * scale) * 32.0f));
}

// Outside the directional flare's cone, seen from camera 0's eye.
bool outside_cone(uint8_t* rdram, vaddr r) {
    const vaddr eye = camera_of_view(rdram, 0);
    float d[3], dot = 0.0f, length = 0.0f;
    for (uint32_t i = 0; i < 3; i++) {
        d[i] = read_f32(rdram, r + flare::point + 4 * i) - load(rdram, eye, camera_record::eye[i]);
        dot += d[i] * read_f32(rdram, r + flare::direction + 4 * i);
        length += d[i] * d[i];
    }
    // Only the vector from eye to flare is normalised, so the cone value is a cosine as long as
    // the direction has unit length. With the eye exactly on the flare the quotient is NaN, the
    // comparison is false and the flare counts as inside.
    return dot / std::sqrt(length) < read_f32(rdram, r + flare::cone);
}

// Distance of the flare from the screen centre in whole pixels, squared and
// weighed by the kind's flash factor (a byte). Worked out in 64 bits from
// offsets held to 65,536 pixels, which changes no outcome (anything that far
// is beyond every limit below): a point far off the screen stays far instead
// of wrapping round to near the centre.
int64_t centre_distance(float dx, float dy, uint32_t factor) {
    const auto pixels = [](float v) { return std::clamp<int64_t>(trunc_w_s(v), -65536, 65536); };
    const int64_t tx = pixels(dx), ty = pixels(dy);
    // The factor is in tenths: offsets of 30 and 40 pixels with factor 10 give 2500, with factor
    // 20 they give 5000.
    return (tx * tx + ty * ty) * (factor & 0xFF) / 10;
}

} // namespace

RECOMP_FUNC void flare_create(uint8_t* rdram, recomp_context* ctx) {
    const auto kind = static_cast<uint8_t>(ctx->r4);
    const auto strength = static_cast<uint8_t>(ctx->r5);
    const vaddr r = heap::alloc(rdram, ctx, {.size = flare::size, .owner = heap::Owner::level,
                                             .policy = heap::Policy::refuse_when_low});
    if (r == 0) {
        ctx->r2 = 0;
        return;
    }
    // The walk follows the address of each link rather than the record, so an empty list needs no
    // special case and the new flare goes on the end. Point, direction and cone are not set here,
    // though projection reads them.
    vaddr link = flare_list;
    while (read_u32(rdram, link) != 0) link = read_u32(rdram, link) + flare::next;
    write_u32(rdram, link, r);
    write_u32(rdram, r + flare::next, 0);
    write_u16(rdram, r + flare::intensity, 0);
    write_u8(rdram, r + flare::flags, 0);
    write_f32(rdram, r + flare::screen_x, 0.0f);
    write_f32(rdram, r + flare::screen_y, 0.0f);
    write_u8(rdram, r + flare::kind, kind);
    write_u8(rdram, r + flare::strength, strength);
    ctx->r2 = reg_of(r);
}

RECOMP_FUNC void flare_destroy(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    // Holding the address of the link lets the head and the middle of the list be unlinked alike.
    // A record that is not on the list is neither unlinked nor freed.
    for (vaddr link = flare_list; read_u32(rdram, link) != 0; link = read_u32(rdram, link) + flare::next) {
        if (read_u32(rdram, link) != r) continue;
        write_u32(rdram, link, read_u32(rdram, r + flare::next));
        heap::free(rdram, ctx, r);
        return;
    }
}

RECOMP_FUNC void flare_project(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4), sampled = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr depth = frame.at(0x20), w = frame.at(0x24);
    const gpr projected = fn::viewport_project_point(rdram, ctx, read_f32(rdram, r + flare::point),
                                                     read_f32(rdram, r + flare::point + 4),
                                                     read_f32(rdram, r + flare::point + 8), into(r + flare::screen_x),
                                                     into(r + flare::screen_y), into(depth), into(w), flare_data::reach);
    // On this path the caller's sampled word and the record's expected depth keep their earlier
    // values, so they mean something only after a result of 1.
    if (projected != 1) {
        ctx->r2 = 0;
        return;
    }
    const uint16_t expected = expected_depth(rdram, read_f32(rdram, depth), read_f32(rdram, w));
    write_u16(rdram, r + flare::expected_depth, expected);
    // A directional flare seen from outside its cone gets the expected depth back as its sample,
    // so the two compare equal whatever the depth buffer held. Other flares get the decoded sample
    // from the record.
    const bool skip_depth_test = (read_u8(rdram, r + flare::flags) & flare::directional) && outside_cone(rdram, r);
    write_u32(rdram, sampled,
              skip_depth_test ? expected : depth_sample::decode(rdram, read_u16(rdram, r + flare::sampled_depth)));
    ctx->r2 = 1;
}

RECOMP_FUNC void flare_render_mode(uint8_t* rdram, recomp_context* ctx) {
    FrameListWriter list(rdram, U32(ctx->r4));
    // The RDP needs a pipe sync before its modes change while earlier primitives may still be in
    // the pipeline.
    list.put(0xE7000000, 0x00000000);  // pipe sync
    list.put(0xFCFFB3FF, 0xFF65FEFF);  // primitive colour; primitive alpha x texel alpha
    list.put(0xEF002C0F, 0x00504344);  // one-cycle, bilinear, depth from the primitive, blended over memory
    ctx->r2 = reg_of(list.position());
}

RECOMP_FUNC void flare_draw(uint8_t* rdram, recomp_context* ctx) {
    vaddr list = U32(ctx->r4);
    const vaddr r = U32(ctx->r5);
    const uint32_t row = U32(ctx->r6), ghosts = U32(ctx->r7), factor = arg_word(rdram, ctx, 4);
    const auto brightness = static_cast<int32_t>(arg_word(rdram, ctx, 5));
    const vaddr flash = arg_word(rdram, ctx, 6);
    const int32_t ticks = read_s32(rdram, frame_ticks);
    const float sx = read_f32(rdram, r + flare::screen_x), sy = read_f32(rdram, r + flare::screen_y);
    const auto width = static_cast<float>(read_s32(rdram, screen_width));
    const auto height = static_cast<float>(read_s32(rdram, screen_height));
    const float dx = sx - width / 2.0f, dy = sy - height / 2.0f;
    const int64_t d = centre_distance(dx, dy, factor);
    if (flash != 0) {
        // The flash target falls in a straight line from 176 at the centre to 0 at a weighted
        // distance of 120; a distance of 60 gives 88. It moves by 5 per tick, and a null address
        // means no flash is wanted.
        const int32_t target = brightness == flare::covered || d >= 120 ? 0 : static_cast<int32_t>((120 - d) * 176 / 120);
        write_u8(rdram, flash, static_cast<uint8_t>(approach(read_u8(rdram, flash), target, 5 * ticks)));
    }
    const bool on_screen = sx >= 2.0f && sx < width - 2.0f && sy >= 0.0f && sy < height;
    // The target halves by a distance of 10000: at brightness 256 it is 176 in the centre and 88
    // there. The first quotient is truncated before brightness is applied. Off screen or covered
    // the target is 0, but the stored intensity falls by only 10 per tick, so the flare is still
    // drawn while it fades.
    const int32_t target = !on_screen || brightness == flare::covered
                               ? 0
                               : static_cast<int32_t>(1760000 / (d + 10000) * brightness / 256);
    const int32_t intensity = approach(read_s16(rdram, r + flare::intensity), target, 10 * ticks);
    write_u16(rdram, r + flare::intensity, static_cast<uint16_t>(intensity));
    // This test comes after both fades have been stored, so they keep moving in frames where
    // nothing is drawn. The list pointer goes back unchanged.
    if (d >= 200000 || intensity <= 0 || std::fabs(sx) >= 2000.0f || std::fabs(sy) >= 2000.0f) {
        ctx->r2 = reg_of(list);
        return;
    }
    for (uint32_t i = 0; i < 3; i++) write_u8(rdram, sprite_tint + i, 255);
    StackFrame frame(rdram, ctx, 0x30);
    // The render mode and texture go into the list only while the flag is clear. Calls that find
    // it set add neither and rely on the RDP state left by the earlier one.
    if (read_u8(rdram, flare_data::texture_loaded) == 0) {
        list = U32(fn::flare_render_mode(rdram, ctx, into(list)));
        list = U32(fn::sprite_desc_draw(rdram, ctx, into(list), ptr(flare_data::texture), 0u, 0u, 0u, 0u, 2u, 256u, 256u,
                                        3u));
        write_u8(rdram, flare_data::texture_loaded, 1);
    }
    // Intensity 176 with strength 255 gives an alpha of 175.
    const auto alpha = static_cast<uint8_t>((intensity * read_u8(rdram, r + flare::strength)) >> 8);
    const vaddr sprite = frame.at(0x18);
    const float scale_x = read_f32(rdram, draw2d_scale_x), scale_y = read_f32(rdram, draw2d_scale_y);
    for (uint32_t i = 0; i < ghosts; i++) {
        const uint32_t e = read_u8(rdram, flare_data::ghost_sizes + flare_data::ghost_row_size * row + i);
        const auto f = static_cast<float>(2 * (i + 1));
        // The ghosts step by two fifths of the way to the centre: the first lies at 40%, the
        // second at 80%, and the third at 120%, already on the far side. The small shift down
        // grows with size, about 4 pixels for size 255.
        const float x = sx - dx * f / 5.0f, y = sy - dy * f / 5.0f + static_cast<float>(e) / 64.0f;
        write_u16(rdram, sprite + sprite_params::scale_x,
                  static_cast<uint16_t>(trunc_w_s(static_cast<float>(e * 4096) * scale_x / 255.0f)));
        write_u16(rdram, sprite + sprite_params::scale_y,
                  static_cast<uint16_t>(trunc_w_s(static_cast<float>(e * 4096) * scale_y / 255.0f)));
        write_u8(rdram, sprite + sprite_params::alpha, alpha);
        for (uint32_t c = 0; c < 3; c++) write_u8(rdram, sprite + sprite_params::alpha + 1 + c, 0);
        write_u32(rdram, sprite + sprite_params::desc, flare_data::texture);
        write_u8(rdram, sprite_tint_off, 0);
        list = U32(fn::sprite_draw_scaled(rdram, ctx, into(list), into(sprite), x, y));
        FrameListWriter sync(rdram, list);
        sync.put(0xE7000000, 0x00000000);
        list = sync.position();
    }
    ctx->r2 = reg_of(list);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(flare_create, 0x1517E080, 0),
    GAME_FUNC(flare_destroy, 0x1517E134, 0),
    GAME_FUNC(flare_draw, 0x1517E4A8, 0),
    GAME_FUNC(flare_render_mode, 0x1517EA4C, 0),
    GAME_FUNC(flare_project, 0x1517EC1C, 0),
};
} // namespace

extern const FunctionTable lens_flare_functions = functions;

} // namespace game
