/*
 * Sets up the projection of each viewport and the matrices and drawing commands that depend on it.
 * Angle and clip changes all end in viewport_projection_build, which writes a float projection
 * into the viewport record and a fixed-point copy for the current frame parity.
 * viewports_build_matrices and gfx_viewport_begin read that copy, so the projection must be built
 * first. Saved angle and clip requests can be replayed once later, which fills the copy of
 * whichever parity is current by then.
 */
#include "game/gfx/view_setup.h"

#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/modes/frame_lists.h"
#include "game/gfx/matrix.h"
#include "game/gfx/viewports.h"
#include "game/host_hooks.h"
#include "game/kit.h"
#include "game/hud/trig.h"
#include "game/kernel/segment_library.h"
#include "game/hud/matrices.h"

namespace game {

using namespace viewport_record;

namespace {

vaddr record_of(uint8_t* rdram, uint32_t index) {
    // The array pointer is read afresh on each call, so the address follows it if the array moves.
    return read_u32(rdram, viewports) + index * viewport_record::size;
}

uint32_t parity(uint8_t* rdram) { return read_u8(rdram, frame_parity); }

// The view's current angles and scale with these distances.
void build_projection(uint8_t* rdram, recomp_context* ctx, uint32_t i, float near, float far, float scale) {
    const vaddr r = record_of(rdram, i);
    // The builder takes the vertical angle before the horizontal one.
    fn::viewport_projection_build(rdram, ctx, i, into(r + persp_norm), read_f32(rdram, r + angle_v),
                                  read_f32(rdram, r + angle_h), near, far, scale);
}

// One projection factor: (tan factor × (screen scale × ((cos a × half size) ÷ sin a))) × scale.
float projection_factor(uint8_t* rdram, recomp_context* ctx, vaddr r, uint32_t angle, vaddr radians,
                        uint32_t tan_factor, uint32_t screen_scale, uint32_t half_size, float scale) {
    // Cosine over sine is the cotangent, so a narrower angle gives a larger factor, and the angle
    // must not have a sine of 0. Keep the grouping of the products: floating-point results can
    // change in the last bits when it does.
    const float a = read_f32(rdram, r + angle) * read_f32(rdram, radians);
    const float c = fn::cosf(rdram, ctx, a);
    const float s = fn::sinf(rdram, ctx, a);
    return (read_f32(rdram, r + tan_factor) * (read_f32(rdram, r + screen_scale) * ((c * read_f32(rdram, r + half_size)) / s))) *
           scale;
}

} // namespace

// Its one word is not read.
// contract: 1 word -> none
RECOMP_FUNC void view_set_ortho(uint8_t* rdram, recomp_context* ctx) {
    // near_plane and far_plane are the fallback distances of view_set_perspective and
    // view_set_clip, and the sphere tests read near_plane too, so a room's values have to be set
    // here before those run.
    write_f32(rdram, near_plane, static_cast<float>(read_s16(rdram, room_view_near)));
    const float far = static_cast<float>(read_s16(rdram, room_view_far));
    write_f32(rdram, far_plane, far);
    // A far distance of 5000 gives -4900, a view-space z that lies 100 short of the far plane.
    write_f32(rdram, view_far_z, 100.0f - far);
    const vaddr r = record_of(rdram, 0);
    const float hw = read_f32(rdram, r + half_width), hh = read_f32(rdram, r + half_height);
    fn::util_mtx_ortho_fixed(rdram, ctx, into(ortho_projection), -hw, hw, -hh, hh, 1.0f, read_f32(rdram, ortho_far), 1.0f);
}

RECOMP_FUNC void view_set_perspective(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t i = U32(ctx->r4);
    const float dh = bits_float(ctx->r5), dv = bits_float(ctx->r6), scale = bits_float(ctx->r7);
    const float near_arg = arg_float(rdram, ctx, 4);
    // The arguments are taken before the capture hook: it changes nothing here.
    hooks::photo_capture_view_args(rdram, ctx);

    const vaddr r = record_of(rdram, i);
    const float offset = read_f32(rdram, view_overrides);
    // The angles start from the base each time, so repeated calls do not add up: base 60, change
    // -10 and override 5 give 55.
    write_f32(rdram, r + angle_h, (read_f32(rdram, r + base_angle_h) + dh) + offset);
    write_f32(rdram, r + angle_v, (read_f32(rdram, r + base_angle_v) + dv) + offset);
    {
        // The field-of-view hook sees the record in v0 and the view in s0 and
        // may rewrite the angles in the record.
        const gpr saved_s0 = ctx->r16;
        // The hook has to run at this point, since both projection factors and the matrix read the
        // angles back from the record afterwards.
        ctx->r2 = reg_of(r);
        ctx->r16 = (gpr)(int64_t)S32(i);
        hooks::view_fov_override(rdram, ctx);
        ctx->r16 = saved_s0;
    }
    write_f32(rdram, r + proj_factor_x,
              projection_factor(rdram, ctx, r, angle_h, perspective_radians_h, tan_factor_x, scale_x, half_width, scale));
    write_f32(rdram, r + proj_factor_y,
              projection_factor(rdram, ctx, r, angle_v, perspective_radians_v, tan_factor_y, scale_y, half_height, scale));

    float near = read_f32(rdram, view_overrides + 4);
    // Zero means not given. The override comes first, then the argument, then the room's near
    // plane; the far distance has no argument and goes from override to room.
    if (near == 0.0f) near = near_arg != 0.0f ? near_arg : read_f32(rdram, near_plane);
    float far = read_f32(rdram, view_overrides + 8);
    if (far == 0.0f) far = read_f32(rdram, far_plane);
    build_projection(rdram, ctx, i, near, far, scale);
}

RECOMP_FUNC void view_set_angles_saved(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t i = U32(ctx->r4);
    // The words are kept as raw bits, so the request stores exactly what was passed in.
    const uint32_t dh = U32(ctx->r5), dv = U32(ctx->r6), scale = U32(ctx->r7);
    fn::view_set_perspective(rdram, ctx, i, bits_float(dh), bits_float(dv), bits_float(scale), 0.0f);
    const vaddr request = view_angle_requests + 12 * i;
    // The scale comes first and doubles as the marker of a pending request, with -1 meaning none,
    // so -1 cannot be used as a real scale.
    write_u32(rdram, request, scale);
    write_u32(rdram, request + 4, dh);
    write_u32(rdram, request + 8, dv);
    write_u8(rdram, view_angle_requests_pending, 1);
}

RECOMP_FUNC void view_angles_replay(uint8_t* rdram, recomp_context* ctx) {
    const int32_t last = read_s32(rdram, last_view_index);
    // last is an index, not a count, so the loop includes it; -1 would replay nothing.
    for (int32_t i = 0; i <= last; i++) {
        const vaddr request = view_angle_requests + 12 * U32(i);
        if (read_f32(rdram, request) == -1.0f) continue;
        // Calling view_set_perspective directly, not view_set_angles_saved, keeps the replay from
        // queuing itself again.
        fn::view_set_perspective(rdram, ctx, i, read_f32(rdram, request + 4), read_f32(rdram, request + 8),
                                 read_f32(rdram, request), 0.0f);
        // Marking the request as used limits it to one replay.
        write_f32(rdram, request, -1.0f);
    }
    write_u8(rdram, view_angle_requests_pending, 0);
}

RECOMP_FUNC void view_set_clip(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t i = U32(ctx->r4);
    float near = bits_float(ctx->r5), far = bits_float(ctx->r6);
    // The fallback here is the room's plane alone; view_overrides is not consulted.
    if (near == 0.0f) near = read_f32(rdram, near_plane);
    if (far == 0.0f) far = read_f32(rdram, far_plane);
    build_projection(rdram, ctx, i, near, far, read_f32(rdram, record_of(rdram, i) + view_scale));
    // The distances are stored after the fallback, so a replay uses these values even if the
    // room's planes have changed since. The near distance doubles as the marker, with -1 meaning
    // no request.
    write_f32(rdram, view_clip_requests + 8 * i, near);
    write_f32(rdram, view_clip_requests + 8 * i + 4, far);
    write_u8(rdram, view_clip_requests_pending, 1);
}

RECOMP_FUNC void view_clip_replay(uint8_t* rdram, recomp_context* ctx) {
    const int32_t last = read_s32(rdram, last_view_index);
    for (int32_t i = 0; i <= last; i++) {
        const vaddr request = view_clip_requests + 8 * U32(i);
        const float near = read_f32(rdram, request);
        if (near == -1.0f) continue;
        // Only the distances come from the request. Angles and scale are taken from the record as
        // it stands at replay time.
        build_projection(rdram, ctx, U32(i), near, read_f32(rdram, request + 4),
                         read_f32(rdram, record_of(rdram, U32(i)) + view_scale));
        write_f32(rdram, request, -1.0f);
    }
    write_u8(rdram, view_clip_requests_pending, 0);
}

RECOMP_FUNC void viewport_projection_build(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t i = U32(ctx->r4);
    const uint32_t norm = U32(ctx->r5);
    // Stack arguments are found relative to sp, so they must be read before StackFrame moves it.
    const uint32_t near = arg_word(rdram, ctx, 4), far = arg_word(rdram, ctx, 5), scale = arg_word(rdram, ctx, 6);
    // The 4:3 hooks find the record's byte offset at sp+0x2C of this frame
    // and the two angles in a2 and a3.
    StackFrame frame(rdram, ctx, 0x30);
    write_u32(rdram, frame.at(0x2C), i * viewport_record::size);
    hooks::keep_4_3_fov(rdram, ctx);
    // The angles are read only after the hook, which may have replaced them in a2 and a3.
    const uint32_t vangle = U32(ctx->r6), hangle = U32(ctx->r7);
    const vaddr r = record_of(rdram, i);
    fn::mtx_perspective_f(rdram, ctx, into(r + projection), into(norm), bits_float(vangle), bits_float(hangle),
                          bits_float(near), bits_float(far), bits_float(scale));
    hooks::keep_4_3_view_planes(rdram, ctx);
    // Converting last lets any change the second hook makes to the float matrix reach the
    // fixed-point copy. Only the current parity's copy is written.
    fn::mtx_to_fixed(rdram, ctx, ptr(r + projection), into(r + projection_fixed + 64 * parity(rdram)));
}

RECOMP_FUNC void viewports_build_matrices(uint8_t* rdram, recomp_context* ctx) {
    const int32_t last = read_s32(rdram, last_view_index);
    StackFrame frame(rdram, ctx, 0x58);
    const vaddr projection_local = frame.at(0x18);
    for (int16_t i = 0; i <= last; i++) {
        const uint32_t v = static_cast<uint16_t>(i);
        const uint32_t p = parity(rdram);
        // The projection is converted back from fixed point, not taken from the float matrix in
        // the record, so the products carry the same rounding as the matrix the display list uses.
        fn::util_mtx_fixed_to_float(rdram, ctx, into(projection_local),
                                    ptr(record_of(rdram, v) + projection_fixed + 64 * p));
        fn::util_mtx_fixed_to_float(rdram, ctx, into(view_matrices + 64 * v),
                                    ptr(read_u32(rdram, camera_view_matrices + 4 * p) + 64 * v));
        // Points are row vectors, so the view matrix stands on the left and is applied first. The
        // cull planes are set up after the products of the same view are in place.
        fn::mtx_mul(rdram, ctx, ptr(view_matrices + 64 * v), ptr(projection_local), into(view_proj_matrices + 64 * v));
        fn::viewport_cull_planes_setup(rdram, ctx, v);
    }
}

RECOMP_FUNC void gfx_viewport_begin(uint8_t* rdram, recomp_context* ctx) {
    FrameListWriter dl(rdram, U32(ctx->r4));
    const uint32_t i = U32(ctx->r5);
    const vaddr r = record_of(rdram, i);
    const uint32_t p = parity(rdram);
    dl.put(dl::pipe_sync());
    dl.put(dl::blend_color(0x00000001));
    // Vertices drawn before another model matrix is loaded are already in world space, hence the
    // identity.
    dl.put(dl::matrix(dl::mtx_load | dl::mtx_no_push, identity_fixed_matrix));
    dl.put(dl::move_word(dl::mw_persp_norm, 0, read_u16(rdram, r + persp_norm)));
    // The clip ratios: 3 on the negative sides, -3 in 16 bits on the positive.
    dl.put(dl::move_word(dl::mw_clip, 0x04, 3));
    dl.put(dl::move_word(dl::mw_clip, 0x0C, 3));
    dl.put(dl::move_word(dl::mw_clip, 0x14, 0xFFFD));
    dl.put(dl::move_word(dl::mw_clip, 0x1C, 0xFFFD));
    dl.put(dl::geometry_mode(0xEFFFFF, 0));
    // The projection is loaded and the view matrix then multiplied onto it, so this order matters.
    // The commands hold addresses, not matrix data, so both matrices must stay unchanged until the
    // list has run.
    dl.put(dl::matrix(dl::mtx_projection | dl::mtx_load | dl::mtx_no_push, r + projection_fixed + 64 * p));
    dl.put(dl::matrix(dl::mtx_projection | dl::mtx_no_push, read_u32(rdram, camera_view_matrices + 4 * p) + 64 * i));
    dl.put(dl::other_mode(0x082C3F, 0x00552230));
    // The caller continues writing the list from this position.
    ctx->r2 = reg_of(dl.position());
}

RECOMP_FUNC void view_cone_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = record_of(rdram, U32(ctx->r4));
    auto get = [&](uint32_t off) { return read_f32(rdram, r + off); };
    // This equals cone base + 1 - angle / base angle. Base angle 60, angle 45 and cone base 1.5
    // give 1.75: a narrower view gets a steeper factor, and sphere_view_depth then rejects more.
    // The base angles must not be 0.
    write_f32(rdram, view_cone_x, ((get(angle_h) / get(base_angle_h)) - 1.0f) * -1.0f + get(cone_base_x));
    write_f32(rdram, view_cone_y, ((get(angle_v) / get(base_angle_v)) - 1.0f) * -1.0f + get(cone_base_y));
    // The hook finds the record in v0 and runs after both factors are stored, so it can still
    // adjust them.
    ctx->r2 = reg_of(r);
    hooks::cull_widen_scale_hook(rdram, ctx);
}

namespace {
// Sizes run to the next routine of the block where it is known.
const GameFunction functions[] = {
    GAME_FUNC(view_set_ortho, 0x1510B070, 0xB8),
    GAME_FUNC(view_set_perspective, 0x1510B128, 0x204),
    GAME_FUNC(view_set_angles_saved, 0x1510B32C, 0x84),
    GAME_FUNC(view_angles_replay, 0x1510B3B0, 0xA8),
    GAME_FUNC(view_set_clip, 0x1510B458, 0xC4),
    GAME_FUNC(view_clip_replay, 0x1510B51C, 0xDC),
    GAME_FUNC(viewport_projection_build, 0x1510B5F8, 0x98),
    GAME_FUNC(viewports_build_matrices, 0x1510B690, 0x124),
    GAME_FUNC(gfx_viewport_begin, 0x1510B7B4, 0x1A4),
    GAME_FUNC(view_cone_update, 0x1510B958, 0),
};
} // namespace

extern const FunctionTable view_setup_functions = functions;

} // namespace game
