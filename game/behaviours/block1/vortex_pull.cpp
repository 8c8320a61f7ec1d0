/*
 * Holds a character in place and, on each call, acts on the character in slot 0. Distance, height
 * and water state decide whether that character is caught. If so, a sideways push replaces its
 * knock velocity, and close to the centre its height is lowered too.
 */
#include "game/characters/motion.h"
// The whirlpool: a still character that swirls a player swimming at the
// surface around itself, inwards, and near its centre drags them under.
#include "character_kit.h"

namespace game {

using namespace block1_chars;

namespace {
inline constexpr uint8_t surface_swimming = 1;
inline constexpr uint32_t inward_turn = 0x3000;
} // namespace

RECOMP_FUNC void vortex_pull_behaviour(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr p = character_of_slot(0);
    // The character's own x and z are kept in steer_vel, and the angle below is measured from
    // there.
    store(rdram, c, cr::steer_vel[0], load(rdram, c, cr::pos[0]));
    store(rdram, c, cr::steer_vel[1], load(rdram, c, cr::pos[2]));
    store(rdram, c, cr::hit_immunity, 100);
    set_facing_from_yaw(rdram, c);

    fn::char_distance_xz(rdram, ctx, ptr(p), ptr(c));
    if (ctx->f0.fl < read_f32(rdram, vortex_outer_reach)) {
        fn::char_distance_xz(rdram, ctx, ptr(c), ptr(p));
        const float d = ctx->f0.fl;
        const float dy = load(rdram, c, cr::pos[1]) - load(rdram, p, cr::pos[1]);
        // A player above the centre is caught within 1000. Level or below, the reach varies
        // linearly with the height difference.
        const float reach = dy < 0.0f ? 1000.0f : read_f32(rdram, vortex_depth_reach) - dy * read_f32(rdram, vortex_depth_slope);
        if (d < reach && load(rdram, p, cr::water) == surface_swimming) {
            const uint16_t a = yaw_from_delta(rdram, ctx, load(rdram, c, cr::steer_vel[0]) - load(rdram, p, cr::pos[0]),
                                              load(rdram, p, cr::pos[2]) - load(rdram, c, cr::steer_vel[1]));
            // Strength grows as the distance d shrinks, and drives both the sinking and the push.
            const float s = read_f32(rdram, vortex_strength_base) - d;
            if (s > read_f32(rdram, vortex_sink_threshold)) {
                const float sink = (s - 820.0f) * read_f32(rdram, vortex_sink_rate) * read_f32(rdram, vortex_time_factor);
                store(rdram, p, cr::pos[1], load(rdram, p, cr::pos[1]) - sink);
            }
            // The push is turned 0x3000 from the computed yaw, which is 67.5 degrees if a full
            // turn is 65536. The added 5.0 keeps some speed when the strength is zero.
            const Planar push = planar_from_yaw(rdram, ctx, a - inward_turn, s * read_f32(rdram, vortex_push_rate) + 5.0f, 0.0f);
            store(rdram, p, cr::knock_vel[0], push.x);
            store(rdram, p, cr::knock_vel[1], push.z);
        }
    }
    set_animation(rdram, ctx, c, 0, 1.0f);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(vortex_pull_behaviour, 0x150B10F0, 524),
};
} // namespace

extern const FunctionTable vortex_pull_functions = functions;

} // namespace game
