/*
 * Maps a small kind number to a fixed point on one of a character's joints and spawns effects
 * there. One routine only computes the world position; the other calls it and then creates one
 * effect at the joint and one near the floor beneath it.
 */
#include "game/behaviours/block2/joint_effects.h"

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/gfx/matrix.h"
#include "game/lights/quad_effects.h"
#include "game/emitters/shard_burst.h"

namespace game {

namespace cr = character_record;

namespace {

struct KindPoint {
    uint32_t joint;
    float x, z;  // local y is 0
};
// Kinds 3..6; 21 and 24 are feet.
constexpr KindPoint kind_points[] = {{18, -7.0f, 30.0f}, {21, -4.0f, 35.0f}, {15, 5.0f, 20.0f}, {24, 5.0f, 31.0f}};

// Kinds outside 3 to 6 give null, which keeps the index within the four entries. Kind 4, for
// example, is entry 1: joint 21 at (-4, 0, 35).
const KindPoint* kind_point(uint32_t kind) { return kind >= 3 && kind <= 6 ? &kind_points[kind - 3] : nullptr; }

} // namespace

RECOMP_FUNC void joint_point_by_kind(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4), c = U32(ctx->r5);
    const KindPoint* k = kind_point(U32(ctx->r6) & 0xFF);
    if (k == nullptr) {
        // On an unknown kind the result is 0 and the output point is left unwritten.
        ctx->r2 = 0;
        return;
    }
    // Joint matrices are 64 bytes each, so joint 21 starts 1344 bytes into the array.
    const vaddr matrix = load(rdram, c, cr::joints) + 64 * k->joint;
    fn::mtx_xform_point(rdram, ctx, ptr(matrix), k->x, 0.0f, k->z, into(out), into(out + 4), into(out + 8));
    ctx->r2 = 1;
}

RECOMP_FUNC void joint_effect_by_kind(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t kind = U32(ctx->r5) & 0xFF;
    // joint_point_by_kind does not check the joint array for null, so that is done here. The kind
    // is checked too, which is why its result can be ignored below.
    if (load(rdram, c, cr::joints) == 0 || kind_point(kind) == nullptr) return;
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr point = frame.at(0x18);
    fn::joint_point_by_kind(rdram, ctx, into(point), ptr(c), kind);
    const float x = read_f32(rdram, point), y = read_f32(rdram, point + 4), z = read_f32(rdram, point + 8);
    const float a = read_f32(rdram, joint_effect_data::puff_sizes), b = read_f32(rdram, joint_effect_data::puff_sizes + 4);
    fn::effect_class6_create(rdram, ctx, x, y, z, 30u, 15u, 7u, a, b);
    const float floor = load(rdram, c, cr::floor_y);
    // The coordinates are cut toward zero to whole numbers: a floor of 10.5 becomes 14.5 and then
    // 14.
    fn::effect_class4_create(rdram, ctx, 0xFFFFFFFFu, trunc_w_s(x), trunc_w_s(floor + 4.0f), trunc_w_s(z), 4u, 50u, 0u,
                             255u, 0u);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(joint_point_by_kind, 0x150D88E0, 0),
    GAME_FUNC(joint_effect_by_kind, 0x150D8A34, 0),
};
} // namespace

extern const FunctionTable joint_effect_functions = functions;

} // namespace game
