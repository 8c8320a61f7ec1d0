/*
 * Throws up dust where a character's foot meets the floor. The foot's joint gives the horizontal
 * position, while the height comes from the record's floor value. From that centre come a stepped
 * ring, one flat effect and a random handful of particles flung outwards, with the character's
 * mean scale setting the ring's radius and the particles' size and speed. The spawns happen at
 * once and nothing is kept between calls.
 */
#include "game/behaviours/block1/foot_dust.h"

#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/behaviours/common/joints.h"
#include "game/effects/particles.h"
#include "game/lights/quad_effects.h"
#include "game/attach_effects/spawn_patterns.h"

namespace game {

namespace {
namespace dd = foot_dust_data;
namespace chr = character_record;
} // namespace

RECOMP_FUNC void foot_joint_position(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4), c = U32(ctx->r5);
    const uint32_t side = U32(ctx->r6) & 0xFF;
    // Failure is the default result: for any other side the output vector is left untouched.
    ctx->r2 = 0;
    // Only sides 1 and 2 have a foot joint.
    if (side != 1 && side != 2) return;
    fn::joint_translation(rdram, ctx, ptr(load(rdram, c, chr::joints)), side == 1 ? 24u : 21u, into(out));
    ctx->r2 = 1;
}

// The third word its tables hand it is not read.
// contract: 3 words -> none
RECOMP_FUNC void foot_dust_effect(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t side = U32(ctx->r5) & 0xFF;
    // Both conditions are tested before the joint lookup, which is why its result can be ignored
    // below.
    if (load(rdram, c, chr::joints) == 0 || (side != 1 && side != 2)) return;
    const float s = (load(rdram, c, chr::scale_x) + load(rdram, c, chr::scale_y)) / 2.0f;
    const float floor = load(rdram, c, chr::floor_y);
    StackFrame frame(rdram, ctx, 0xB8);
    const vaddr pos = frame.at(0x28), t = frame.at(0x38);
    fn::foot_joint_position(rdram, ctx, into(pos), ptr(c), side);
    const Vec3 p = read_vec3(rdram, pos);
    const float radius = 70.0f * s;
    // The heading's high byte plus a quarter turn, wrapped to a byte: 0xF000 gives 240 + 64 = 304,
    // and so 48.
    const uint32_t start = ((load(rdram, c, chr::heading) >> 8) + 64) & 0xFF;
    // The two feet differ only in the sign of the 16, so their rings run in opposite directions
    // from the same start.
    fn::ring_step_spawn_callback(rdram, ctx, p.x, floor, p.z, radius, start, side == 1 ? 16u : U32(-16), 8u, 0u, 0u,
                                 radius * read_f32(rdram, dd::arc_user_scale), 0u, 0xFFu);
    // The floor is cut to a whole number before the 2 is added: -1.5 becomes -1 and then 1, where
    // adding first would give 0.
    fn::effect_class4_create(rdram, ctx, 0xFFFFFFFFu, U32(trunc_w_s(p.x)),
                             U32(trunc_w_s(static_cast<float>(trunc_w_s(floor)) + 2.0f)), U32(trunc_w_s(p.z)), 8u, 21u,
                             0u, 0xFFu, 0u);
    // From 5 to 12 particles.
    const uint32_t n = 5 + (draw_u32(rdram, ctx) & 7);
    for (uint32_t i = 0; i < n; i++) {
        const uint32_t a = draw_u32(rdram, ctx) & 0xFF;
        const float v = (draw_unit(rdram, ctx) * read_f32(rdram, dd::size_range) + read_f32(rdram, dd::size_base)) * 9.0f * s;
        const uint16_t life = static_cast<uint16_t>(30 + (draw_u32(rdram, ctx) & 15));
        // The same range and base as the speed, but a separate draw, so large particles are not
        // always the fast ones.
        const float size = (draw_unit(rdram, ctx) * read_f32(rdram, dd::size_range) + read_f32(rdram, dd::size_base)) * s * 1.5f;
        float turns[3], spins[2];
        for (float& r : turns) r = draw_unit(rdram, ctx) * 360.0f;
        // Spins run from 25 down to -25, so either direction can come up.
        for (float& r : spins) r = 25.0f - 50.0f * draw_unit(rdram, ctx);
        const float sn = sine_of_byte_angle(rdram, ctx, a), cs = cosine_of_byte_angle(rdram, ctx, a);
        // The template is reused on each pass and cleared first, so fields not set below are zero.
        // Its 0x7C bytes from 0x38 end at 0xB4, inside the 0xB8 frame.
        for (uint32_t k = 0; k < 0x7C; k += 4) write_u32(rdram, t + k, 0);
        write_f32(rdram, t + 0x00, size);
        write_f32(rdram, t + 0x04, read_f32(rdram, dd::squash));
        write_f32(rdram, t + 0x08, size);
        write_f32(rdram, t + 0x0C, size);
        for (uint32_t k = 0; k < 3; k++) write_f32(rdram, t + 0x10 + 4 * k, turns[k]);
        for (uint32_t k = 0; k < 3; k++) write_f32(rdram, t + 0x1C + 4 * k, 1.0f);
        // Start and velocity share one angle, so each particle leaves the ring straight outwards.
        // It rises at twice its outward speed.
        write_vec3(rdram, t + 0x28, {p.x + radius * sn, floor + 2.0f, p.z + radius * cs});
        write_vec3(rdram, t + 0x34, {v * sn, 2.0f * v, v * cs});
        write_f32(rdram, t + 0x40, spins[0]);
        write_f32(rdram, t + 0x44, spins[1]);
        write_f32(rdram, t + 0x4C, read_f32(rdram, dd::gravity));
        write_u32(rdram, t + 0x50, 0x29E9);
        write_u16(rdram, t + 0x54, life);
        write_u16(rdram, t + 0x56, 5);
        write_u8(rdram, t + 0x60, 0xFF);
        write_u8(rdram, t + 0x61, 1);
        write_u8(rdram, t + 0x6A, 1);
        write_u32(rdram, t + 0x6C, c);
        write_u8(rdram, t + 0x70, load(rdram, c, chr::id));
        write_u16(rdram, t + 0x72, 16);
        write_u16(rdram, t + 0x74, 15);
        const vaddr made = U32(fn::particle_spawn_simple(rdram, ctx, ptr(t), 3u, 0xFFu, 4u, 0xFFu, 0u));
        // Written into the new particle itself, so it can only follow a successful spawn.
        if (made != 0) write_f32(rdram, made + 0x170, floor);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(foot_joint_position, 0x150C19C0, 0),
    GAME_FUNC(foot_dust_effect, 0x150C1A40, 0),
};
} // namespace

extern const FunctionTable foot_dust_functions = functions;

} // namespace game
