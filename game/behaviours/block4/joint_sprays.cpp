// Joint streaks and the joint-14 spray of the spawn-by-type dispatcher.
#include "game/behaviours/block4/joint_sprays.h"
#include "game/frame.h"
#include "game/tables.h"
#include "game/behaviours/common/joints.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/gfx/leaf_maths.h"
#include "game/behaviours/block4/follow_streaks.h"

namespace game {

namespace {

namespace js = joint_spray_data;

// Offset of a pointer to the object's matrix array, 64 bytes per joint; the pointer can be null,
// and the spray below then makes nothing.
constexpr uint32_t joint_matrices = 0x1D4;

// rand_unit leaves its result in f0, so it has to be read before another call can overwrite that
// register.
float unit(uint8_t* rdram, recomp_context* ctx) {
    fn::rand_unit(rdram, ctx);
    return ctx->f0.fl;
}
float k(uint8_t* rdram, uint32_t i) { return read_f32(rdram, js::sprite_floats + 4 * i); }

} // namespace

// The first four arguments come in r4 to r7 and the rest from stack words 4 to 6. The random draws
// keep a fixed order: length, width, life, the spare one, size.
RECOMP_FUNC void joint_follow_sprite(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), a = U32(ctx->r6), b = U32(ctx->r7);
    const uint32_t joint = U32(ctx->r5) & 0xFF;
    const vaddr position = arg_word(rdram, ctx, 4);
    const uint32_t tag = arg_word(rdram, ctx, 5) & 0xFF, group = arg_word(rdram, ctx, 6);
    const float length = k(rdram, 0) * unit(rdram, ctx) + k(rdram, 1);
    const float width = k(rdram, 2) * unit(rdram, ctx) + k(rdram, 3);
    // Masking with 3 adds 0 to 3, so life is 6 to 9.
    const uint32_t life = 6 + (U32(fn::rand_u32(rdram, ctx)) & 3);
    fn::rand_u32(rdram, ctx);  // drawn and not used
    const float size = 270.0f * unit(rdram, ctx) + k(rdram, 4);
    StackFrame frame(rdram, ctx, 8);
    const vaddr sizes = frame.at(0);
    // Width goes first in the pair, although length was drawn first.
    write_f32(rdram, sizes, width);
    write_f32(rdram, sizes + 4, length);
    fn::sprite_follow_spawn(rdram, ctx, ptr(c), joint, ptr(a), ptr(b), ptr(sizes), life, 255u, size, ptr(position), 255u, 0u, 0xFFFFu, tag,
                            group);
}

RECOMP_FUNC void type_spawn_joint_spray(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    if (c == 0) return;
    const vaddr joints = read_u32(rdram, c + joint_matrices);
    if (joints == 0) return;
    const vaddr matrix = joints + 64 * js::joint;
    // Four local points, 12 bytes each. The second, v, stays local and is left out of the
    // transform list.
    const vaddr l1 = js::points, v = js::points + 12, l2 = js::points + 24, l3 = js::points + 36;
    // 24 bytes hold two lists of three addresses; 48 hold three world points and the direction.
    StackFrame frame(rdram, ctx, 24 + 48);
    const vaddr lists = frame.at(0), w = frame.at(24);
    const vaddr in[3] = {l1, l2, l3};
    for (uint32_t i = 0; i < 3; i++) {
        write_u32(rdram, lists + 4 * i, in[i]);
        write_u32(rdram, lists + 12 + 4 * i, w + 12 * i);
    }
    fn::joint_points_to_world(rdram, ctx, ptr(lists), ptr(lists + 12), ptr(matrix), 3u);
    // World l3 minus world l2, not normalized, so its length follows the distance between the two
    // points.
    const vaddr direction = w + 36;
    for (uint32_t i = 0; i < 3; i++)
        write_f32(rdram, direction + 4 * i, read_f32(rdram, w + 24 + 4 * i) - read_f32(rdram, w + 12 + 4 * i));
    // The streak takes l1 and v in joint space but its position, w, in world space.
    fn::joint_follow_sprite(rdram, ctx, ptr(c), js::joint, ptr(l1), ptr(v), ptr(w), tag, group);
    fn::char_spray_effect(rdram, ctx, ptr(w + 12), ptr(direction), ptr(matrix), ptr(c), 1.0f, tag, group);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(type_spawn_joint_spray, 0x150FB324, 412),
    GAME_FUNC(joint_follow_sprite, 0x150FEC28, 264),
};
} // namespace

extern const FunctionTable joint_spray_functions = functions;

} // namespace game
