/*
 * Walks the list of flares, decides for each whether it shows and how brightly, and appends its
 * drawing to the frame's command list. The sun's place comes from sun_screen_position, which
 * projects a direction through the current view; other flares go through flare_project.
 * overlay_depth_sample reads the depth buffer at the screen position stored in each record, and
 * the sun's brightness depends on the sample it left there. That sample therefore belongs to a
 * position stored earlier, not to the one worked out during the same draw.
 */
#include "game/framework/screen_overlays.h"

#include "game/camera/camera_record.h"
#include "game/frame.h"
#include "game/framework/depth_samples.h"
#include "game/framework/lens_flares.h"
#include "game/framework/state_resets.h"
#include "game/gfx/viewports.h"
#include "game/kernel/scheduler.h"
#include "game/gfx/backdrops.h"
#include "game/gfx/matrix.h"

namespace game {

using namespace overlay_data;
namespace vr = viewport_record;

namespace {

// A covered flare is still shown, with the covered brightness; only a hidden one skips flare_draw.
struct Seen {
    bool shown;          // false: hidden, not drawn
    int32_t brightness;  // flare_draw's brightness when shown
};

// The sun flare follows the level's sun direction: on the screen where the
// direction points in front of the camera, and bright where nothing was
// drawn over the sky.
Seen sun(uint8_t* rdram, recomp_context* ctx, vaddr f) {
    if (read_u8(rdram, state_data::room_sun_flag) == 0) return {false, 0};
    // The header's byte picks one of the table's direction pointers, each leading to three floats.
    const uint32_t set = read_u8(rdram, read_u32(rdram, state_data::level_info_header) + level_sun_set);
    const vaddr direction = read_u32(rdram, state_data::sun_direction_table + 4 * set);
    // A level without a sun direction has no sun to show.
    if (direction == 0) return {false, 0};
    // The position goes straight into the flare's record, where overlay_depth_sample later looks
    // for it. A sun behind the camera gets 0, 0 there.
    const gpr in_front =
        fn::sun_screen_position(rdram, ctx, read_f32(rdram, direction), read_f32(rdram, direction + 4),
                                read_f32(rdram, direction + 8), into(f + flare::screen_x), into(f + flare::screen_y));
    if (in_front != 1) return {false, 0};
    // Only an exact match with the cleared depth counts as open sky; any other sampled depth means
    // covered.
    return {true, read_u16(rdram, f + flare::sampled_depth) == depth_sample::cleared ? flare::sun_visible
                                                                                     : flare::covered};
}

Seen point(uint8_t* rdram, recomp_context* ctx, vaddr f, vaddr sampled) {
    // The sampled word is scratch space that nothing here fills, so it may be read only after
    // flare_project has returned 1.
    if (fn::flare_project(rdram, ctx, into(f), into(sampled)) != 1) return {false, 0};
    // Subtracted in 64 bits so the result can go negative. An expected depth of 1000 against a
    // sample of 1200 gives -200, where 32-bit unsigned arithmetic would give 4294967096 and make
    // the flare look covered.
    const int64_t nearer = int64_t{read_u16(rdram, f + flare::expected_depth)} - read_u32(rdram, sampled);
    return {true, nearer < point_visible_depth ? flare::point_visible : flare::covered};
}

} // namespace

// The second word is not read.
// contract: 2 words -> v0; writes a0
RECOMP_FUNC void screen_overlays_draw(uint8_t* rdram, recomp_context* ctx) {
    vaddr list = U32(ctx->r4);
    // Cleared once per pass, before the first flare, and not between flares.
    write_u8(rdram, flare_data::texture_loaded, 0);
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr sampled = frame.at(0x18);
    for (vaddr f = read_u32(rdram, state_data::flare_list); f != 0; f = read_u32(rdram, f + flare::next)) {
        // A flare of strength 0 is passed over entirely, so it does not reset the screen flash
        // even if it drives it.
        if (read_u8(rdram, f + flare::strength) == 0) continue;
        const uint8_t flags = read_u8(rdram, f + flare::flags);
        const Seen seen = flags & flare::sun ? sun(rdram, ctx, f) : point(rdram, ctx, f, sampled);
        // An address of 0 stands for a flare that does not drive the flash.
        const vaddr flash = flags & flare::drives_flash ? state_data::screen_flash_level : 0;
        if (seen.shown) {
            const uint32_t kind = read_u8(rdram, f + flare::kind);
            // Each call returns the list position after its commands, and the next flare continues
            // from there.
            list = U32(fn::flare_draw(rdram, ctx, into(list), into(f), uint32_t{read_u8(rdram, kind_rows + kind)},
                                      uint32_t{read_u8(rdram, kind_counts + kind)},
                                      uint32_t{read_u8(rdram, kind_flash_factors + kind)},
                                      static_cast<uint32_t>(seen.brightness), into(flash)));
        } else if (flash != 0) {
            // A hidden flare never reaches flare_draw, so the flash level is zeroed here to keep
            // an earlier value from lingering.
            write_u8(rdram, flash, 0);
        }
    }
    ctx->r2 = reg_of(list);
}

RECOMP_FUNC void sun_screen_position(uint8_t* rdram, recomp_context* ctx) {
    // The first two floats arrive in float registers, but the third comes as raw bits in an
    // integer register and is reinterpreted, not converted.
    const float x = ctx->f12.fl, y = ctx->f14.fl;
    const float z = bits_float(ctx->r6);
    const vaddr out_x = U32(ctx->r7), out_y = arg_word(rdram, ctx, 4);
    const uint32_t v = read_u32(rdram, current_viewport);
    const vaddr camera = camera_of_view(rdram, v);
    // The camera's turn and the view's projection without a translation:
    // the direction behaves as a point at infinity.
    StackFrame frame(rdram, ctx, 0x68);
    // The matrix takes the 64 bytes from 0x18 to 0x58, and the four result floats fill the rest of
    // the frame up to 0x68.
    const vaddr m = frame.at(0x18), p = frame.at(0x58);
    fn::viewport_rotation_matrix(rdram, ctx, v, into(m), -load(rdram, camera, camera_record::pitch),
                                 -load(rdram, camera, camera_record::view_yaw),
                                 load(rdram, camera, camera_record::roll));
    fn::mtx_xform_point_w(rdram, ctx, ptr(m), x, y, z, into(p), into(p + 4), into(p + 8), into(p + 12));
    const float w = read_f32(rdram, p + 12);
    // Written as a negated comparison so that a NaN w is rejected as well. It also keeps
    // directions behind the camera from being divided into a mirrored position on the screen.
    if (!(w > in_front_w)) {
        write_f32(rdram, out_x, 0.0f);
        write_f32(rdram, out_y, 0.0f);
        ctx->r2 = 0;
        return;
    }
    const vaddr view = read_u32(rdram, viewports) + vr::size * v;
    const float cx = read_f32(rdram, view + vr::half_width), cy = read_f32(rdram, view + vr::half_height);
    // Dividing by w gives -1 to 1 across the view, scaled by half its size around the centre. With
    // cx = 160, x = 50 and w = 100 the result is 160 + 80 = 240. The y term is subtracted because
    // screen rows count downwards: cy = 120 and y = 50 give 60.
    write_f32(rdram, out_x, cx + read_f32(rdram, p) * cx / w);
    write_f32(rdram, out_y, cy - read_f32(rdram, p + 4) * cy / w);
    ctx->r2 = 1;
}

RECOMP_FUNC void overlay_depth_sample(uint8_t* rdram, recomp_context*) {
    const int32_t width = read_s32(rdram, screen_width), height = read_s32(rdram, screen_height);
    for (vaddr f = read_u32(rdram, state_data::flare_list); f != 0; f = read_u32(rdram, f + flare::next)) {
        const float x = read_f32(rdram, f + flare::screen_x), y = read_f32(rdram, f + flare::screen_y);
        // A position off the screen, or NaN, would index outside the depth buffer. Such a flare is
        // skipped and keeps its previous sample.
        if (!(x >= 0.0f && x < static_cast<float>(width) && y >= 0.0f && y < static_cast<float>(height))) continue;
        // Depths are two bytes each, stored row by row. At x = 10.7, y = 2.0 and a width of 320,
        // the index is 10 + 640 = 650, which is byte offset 1300.
        const vaddr at = read_u32(rdram, zbuffer_address) + 2 * U32(trunc_w_s(x) + trunc_w_s(y) * width);
        write_u16(rdram, f + flare::sampled_depth, read_u16(rdram, at));
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(overlay_depth_sample, 0x1517E1AC, 0),
    GAME_FUNC(screen_overlays_draw, 0x1517E28C, 0),
    GAME_FUNC(sun_screen_position, 0x1517EAAC, 0),
};
} // namespace

extern const FunctionTable screen_overlay_functions = functions;

} // namespace game
