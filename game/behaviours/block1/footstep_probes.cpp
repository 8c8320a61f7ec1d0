#include "game/behaviours/block1/footstep_probes.h"

#include "game/behaviours/common/footsteps.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"

namespace game {

namespace {

namespace at = footstep_at;
namespace pd = footstep_probe_data;
namespace chr = character_record;

constexpr uint32_t contact_size = 36, contact_surface = 0x18;

// Joints of feet 4, 5, 6 and any other foot, per class.
constexpr uint32_t class_a_joints[] = {23, 20, 12, 16};
constexpr uint32_t class_b_joints[] = {25, 22, 12, 16};

void foot_floor(uint8_t* rdram, recomp_context* ctx, const uint32_t (&joints)[4]) {
    const vaddr out = U32(ctx->r4), c = U32(ctx->r5), contact = U32(ctx->r6);
    const uint32_t foot = U32(ctx->r7) & 0xFF;
    const uint32_t joint = joints[foot >= 4 && foot <= 6 ? foot - 4 : 3];
    call_address(rdram, ctx, at::joint_translation, load(rdram, c, chr::joints), joint, out);
    ctx->r2 = foot_floor_search(rdram, ctx, out, c, contact, 10.0f, 50.0f);
}

void pick(recomp_context* ctx, int32_t reaction) { ctx->r2 = reg_of(U32(U32(ctx->r4) <= 1 ? reaction : -1)); }

} // namespace

RECOMP_FUNC void char_foot_floor_a(uint8_t* rdram, recomp_context* ctx) { foot_floor(rdram, ctx, class_a_joints); }
RECOMP_FUNC void char_foot_floor_b(uint8_t* rdram, recomp_context* ctx) { foot_floor(rdram, ctx, class_b_joints); }
RECOMP_FUNC void step_pick_17(uint8_t* rdram, recomp_context* ctx) { pick(ctx, 17); }
RECOMP_FUNC void step_pick_18(uint8_t* rdram, recomp_context* ctx) { pick(ctx, 18); }

RECOMP_FUNC void step_footprint_b(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t foot = U32(ctx->r5);
    const int32_t t = S32(ctx->r6);
    if (load(rdram, c, chr::joints) == 0) return;
    StackFrame frame(ctx, 0x60);
    const vaddr pos = frame.at(0x18), contact = frame.at(0x28);
    for (uint32_t i = 0; i < contact_size; i += 4) write_u32(rdram, contact + i, 0);
    if (U32(call(rdram, ctx, char_foot_floor_b, pos, c, contact, foot & 0xFF)) == 0) return;
    const float size = static_cast<float>(t) * read_f32(rdram, pd::print_size) * 2.0f;
    const uint32_t turn = float_to_unsigned(load(rdram, c, chr::facing) * read_f32(rdram, pd::print_turn)) & 0xFF;
    call(rdram, ctx, splat_random_palette, 11u, contact, float_bits(size), turn, pos, foot & 0xFF);
    if (t >= pd::debris_strength) {
        call(rdram, ctx, debris_burst_wrap, 2u, pos, read_u32(rdram, contact + contact_surface), pd::debris_size_bits,
             read_u32(rdram, pd::debris_speed));
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_foot_floor_a, 0x150BE9B0, 248),
    GAME_FUNC(step_pick_17, 0x150BEAA8, 36),
    GAME_FUNC(char_foot_floor_b, 0x150BEC30, 248),
    GAME_FUNC(step_pick_18, 0x150BED28, 36),
    GAME_FUNC(step_footprint_b, 0x150BED4C, 356),
};
} // namespace

extern const FunctionTable footstep_probe_functions = functions;

} // namespace game
