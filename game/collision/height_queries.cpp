/*
 * Answers questions about surface height and slope: the height of one triangle at a point, the
 * surface nearest to a given height, the downhill or uphill line of a plane, and the kind held in
 * a surface word. Heights come from the triangle helpers and the hit list in 1/256 units and are
 * turned into whole units here.
 */
#include "game/collision/height_queries.h"

#include <cmath>

#include "game/collision/point_queries.h"
#include "game/frame.h"
#include "game/collision/world.h"
#include "game/gfx/shadows.h"
#include "triangle_kit.h"

namespace game {

using namespace collision_kit;

RECOMP_FUNC void col_tri_height_at(uint8_t* rdram, recomp_context* ctx) {
    // CVT_W_S follows the rounding mode, where the other height queries cut the fraction off with
    // TRUNC_W_S.
    const int32_t x = CVT_W_S(ctx->f12.fl), z = CVT_W_S(ctx->f14.fl);
    const vaddr tri = U32(ctx->r6), corners = U32(ctx->r7), height_out = arg_word(rdram, ctx, 4);
    Corner c[3];
    // Corners handed in by the caller take the place of those the triangle refers to; the triangle
    // itself is then not read.
    if (corners != 0) {
        int16_t v[9];
        for (uint32_t k = 0; k < 9; k++) v[k] = read_s16(rdram, corners + 2 * k);
        // A copy with its first or its second eight bytes all zero is empty.
        const bool empty = (v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0) ||
                           (v[4] == 0 && v[5] == 0 && v[6] == 0 && v[7] == 0);
        if (empty) {
            ctx->r2 = 0;
            return;
        }
        for (uint32_t k = 0; k < 3; k++) c[k] = {v[3 * k], v[3 * k + 1], v[3 * k + 2]};
    } else {
        read_corners(rdram, tri, 0, c);
    }
    int32_t h;
    // On failure the result is 0 and height_out is left untouched; on success the result is
    // height_out's own address, so callers can test it like a pointer.
    if (!tri_height_at(c, x, z, h)) {
        ctx->r2 = 0;
        return;
    }
    write_f32(rdram, height_out, static_cast<float>(h) / 256.0f);
    ctx->r2 = reg_of(height_out);
}

RECOMP_FUNC void col_height_nearest(uint8_t* rdram, recomp_context* ctx) {
    const int32_t x = S32(ctx->r4), y = S32(ctx->r5), z = S32(ctx->r6);
    const vaddr tri_out = U32(ctx->r7);
    fn::col_select_set(rdram, ctx, 0);
    const int32_t count = S32(fn::coltree_query_point(rdram, ctx, x, z));
    // The query fills the hit list that distance() reads, so no other query may run before the
    // choice is made.
    if (count == 0) {
        ctx->r2 = static_cast<gpr>(col_no_height);
        return;
    }
    const float fy = static_cast<float>(y);
    auto distance = [&](int32_t i) {
        return fy - static_cast<float>(load(rdram, collision_hit_at(i), collision_hit::height)) / 256.0f;
    };
    // The nearest surface at or below y wins; while none is found, any lower
    // surface replaces the best one. Equal distances keep the earlier hit.
    int32_t best = 0;
    float best_d = distance(0);
    for (int32_t i = 1; i < count; i++) {
        const float d = distance(i);
        // With y = 100 and heights 120, 90, 95 the distances are -20, 10, 5: 10 replaces the
        // negative one, 5 is nearer, and 95 wins. With 130 and 110 only, -10 beats -30 and 110
        // wins.
        if (best_d >= 0.0f ? (d >= 0.0f && d < best_d) : d > best_d) best = i, best_d = d;
    }
    const vaddr hit = collision_hit_at(best);
    if (tri_out != 0) write_u32(rdram, tri_out, load(rdram, hit, collision_hit::tri));
    // The fraction is cut towards zero, so a stored -640, or -2.5, gives -2.
    ctx->r2 = static_cast<gpr>(TRUNC_W_S(static_cast<float>(load(rdram, hit, collision_hit::height)) / 256.0f));
}

RECOMP_FUNC void col_surface_slope(uint8_t* rdram, recomp_context* ctx) {
    const vaddr tri = U32(ctx->r4), corners = U32(ctx->r5), dir_x = U32(ctx->r6), dir_z = U32(ctx->r7);
    const vaddr grad_x = arg_word(rdram, ctx, 5), grad_z = arg_word(rdram, ctx, 6);
    float gx, gz;
    {
        const RecordField<float> gx_slot{0x10}, gz_slot{0x14};
        StackFrame frame(rdram, ctx, 0x18);
        fn::tri_plane_gradients(rdram, ctx, ptr(tri), ptr(corners), into(frame.at(gx_slot)), into(frame.at(gz_slot)));
        gx = frame.get(rdram, gx_slot);
        gz = frame.get(rdram, gz_slot);
    }
    write_f32(rdram, grad_x, gx);
    write_f32(rdram, grad_z, gz);
    // The scale enters the divisor only: the gradients go out as they are, and the direction has
    // length 1 / scale. Gradients 3 and 4 with a scale of 1 give (0.6, 0.8).
    const float length = std::sqrt(gx * gx + gz * gz) * read_f32(rdram, col_slope_scale);
    // A level surface has no direction; +x stands in and the division by 0 is avoided.
    if (length == 0.0f) {
        write_f32(rdram, dir_x, 1.0f);
        write_f32(rdram, dir_z, 0.0f);
    } else {
        write_f32(rdram, dir_x, gx / length);
        write_f32(rdram, dir_z, gz / length);
    }
}

RECOMP_FUNC void col_surface_kind(uint8_t* rdram, recomp_context* ctx) {
    // The low five bits hold the kind, 0 to 31: 0x67 gives 7.
    ctx->r2 = U32(ctx->r4) & 31;
}

} // namespace game
