/*
 * Answers point queries for game code, taking arguments from the registers and stack slots in ctx,
 * reaching game memory through rdram and leaving the answer in r2. One query picks the floor
 * triangle closest in height to a given y from the collision hit table; another tests a point
 * against a view volume. The remaining routines return a byte or a constant, or do nothing. They
 * don't call one another, and the table at the end pairs them with their addresses.
 */
#include "game/behaviours/block4/small_queries.h"

#include <cmath>

#include "game/behaviours/block4/external_routines.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/collision/point_queries.h"
#include "game/collision/world.h"

namespace game {

RECOMP_FUNC void player_controller_byte_7d(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ps = load(rdram, character_of_slot(0), character_record::player_state);
    // A null player state gives 0, which a caller can't tell from a stored 0.
    ctx->r2 = ps == 0 ? 0 : read_u8(rdram, ps + 0x7D);
}

RECOMP_FUNC void empty_hook_3(uint8_t* rdram, recomp_context* ctx) {}

RECOMP_FUNC void true_handler_a(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = 1;
}

RECOMP_FUNC void empty_shot_hook(uint8_t* rdram, recomp_context* ctx) {}

RECOMP_FUNC void true_handler_b(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = 1;
}

RECOMP_FUNC void nearest_floor_height(uint8_t* rdram, recomp_context* ctx) {
    const float x = ctx->f12.fl, z = ctx->f14.fl, y = bits_float(ctx->r6);
    const vaddr out = U32(ctx->r7);
    fn::col_select_set(rdram, ctx, 0);
    const int32_t count = S32(fn::coltree_query_point(rdram, ctx, TRUNC_W_S(x), TRUNC_W_S(z)));
    bool found = false;
    float best = 0.0f, best_distance = 0.0f;
    for (int32_t i = 0; i < count; i++) {
        const vaddr hit = block4_at::collision_hits + block4_at::collision_hit_size * U32(i);
        const vaddr offsets = read_u32(rdram, hit + 4), base = read_u32(rdram, hit + 8);
        float vx[3], vz[3];
        for (uint32_t k = 0; k < 3; k++) {
            const vaddr vertex = base + read_u32(rdram, offsets + 4 * k);
            vx[k] = static_cast<float>(read_s16(rdram, vertex));
            vz[k] = static_cast<float>(read_s16(rdram, vertex + 4));
        }
        // Up-facing in this winding only.
        const float facing = (vx[0] - vx[1]) * (vz[2] - vz[0]) + (vz[1] - vz[0]) * (vx[2] - vx[0]);
        // Triangles seen edge-on from above give 0 and are dropped too. Vertices (0,0), (0,10),
        // (10,0) in x, z give 100 and stay.
        if (!(facing > 0.0f)) continue;
        // The hit's first word counts 1/256 units, so 2560 reads as 10.0.
        const float height = static_cast<float>(read_s32(rdram, hit)) * 0.00390625f;
        const float distance = std::fabs(height - y);
        // Distance ignores sign, so a floor above y can win: for y 100, height 105 beats 90. On a
        // tie the earlier hit stays.
        if (!found || distance < best_distance) {
            found = true;
            best = height;
            best_distance = distance;
        }
    }
    // With no floor found, the caller's output word is left untouched.
    if (found) write_f32(rdram, out, best);
    ctx->r2 = found ? 1 : 0;
}

// Returns 1 when the point is outside the volume and 0 when inside. The matrix takes the point to
// view space, where depth d is the negated z, and the sides are tested as scaled x and y against
// d.
RECOMP_FUNC void func_1510AEE0(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = U32(ctx->r4);
    const float x = bits_float(ctx->r5), y = bits_float(ctx->r6), z = bits_float(ctx->r7);
    const float near = arg_float(rdram, ctx, 4), far = arg_float(rdram, ctx, 5);
    const float side_x = arg_float(rdram, ctx, 6), side_y = arg_float(rdram, ctx, 7);
    const vaddr edge_x = arg_word(rdram, ctx, 8), edge_y = arg_word(rdram, ctx, 9);
    auto e = [&](uint32_t i) { return read_f32(rdram, m + 4 * i); };
    ctx->r2 = 1;
    const float d = -(e(2) * x + e(6) * y + e(10) * z + e(14));
    if (d < near || far < d) return;
    const float ex = std::fabs(e(0) * x + e(4) * y + e(8) * z + e(12)) * side_x;
    if (d < ex) return;
    const float ey = std::fabs(e(1) * x + e(5) * y + e(9) * z + e(13)) * side_y;
    if (d < ey) return;
    // The margins run from 1 on the centre line to 0 at the side: d 200 with ex 50 gives 0.75. A
    // rejected point leaves both outputs unwritten.
    if (edge_x != 0) write_f32(rdram, edge_x, 1.0f - ex / d);
    if (edge_y != 0) write_f32(rdram, edge_y, 1.0f - ey / d);
    ctx->r2 = 0;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(player_controller_byte_7d, 0x151044F4, 44),
    GAME_FUNC(empty_hook_3, 0x151045E0, 20),
    GAME_FUNC(true_handler_a, 0x151045F4, 20),
    GAME_FUNC(empty_shot_hook, 0x15104608, 24),
    GAME_FUNC(true_handler_b, 0x15104620, 20),
    GAME_FUNC(nearest_floor_height, 0x15104634, 1100),
    GAME_FUNC(func_1510AEE0, 0x1510AEE0, 400),
};
} // namespace

extern const FunctionTable block4_query_functions = functions;

} // namespace game
