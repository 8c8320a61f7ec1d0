// The hit frame from a caller's points and direction, and the splatter of a
// hit: the effect at the origin, the spray, the chunks and the marks.
#include "game/effects/hit_splatter.h"

#include "game/behaviours/common/random.h"
#include "game/debris_effects/console_blocks.h"
#include "game/effects/particles.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/geometry.h"
#include "game/behaviours/common/vectors.h"
#include "game/debris_effects/random_effects.h"
#include "game/collision/segment_test.h"
#include "game/debris_effects/debris.h"
#include "game/debris_effects/landing.h"
#include "effect_kit.h"

namespace game {

namespace {

namespace hs = hit_splatter_data;
using effect_kit::V3;
using effect_kit::read_v3;
using effect_kit::write_v3;

// Reads a tuning value from game memory. This and the two random helpers below only shorten the
// formulas.
float k(uint8_t* rdram, vaddr at) { return read_f32(rdram, at); }
float r(uint8_t* rdram, recomp_context* ctx) { return draw_unit(rdram, ctx); }
uint32_t u(uint8_t* rdram, recomp_context* ctx) { return draw_u32(rdram, ctx); }

// These are addresses of three-float vectors in game memory, not the vectors, so the game's
// routines can fill them directly.
struct Frame {
    vaddr origin, end, direction, side, up;
};

// The two terms side × px and up × pz for a random byte angle and the radius,
// added to a sum one after the other.
struct Lateral {
    // The terms stay apart because float addition depends on order: after computes (sum + side) +
    // up, and adding side + up first could round differently.
    V3 side, up;
    V3 after(const V3& sum) const { return sum + side + up; }
};
Lateral lateral(uint8_t* rdram, recomp_context* ctx, const Frame& f, vaddr scratch, float radius_scale, float radius_base,
                uint32_t angle) {
    // The radius is drawn here, while the angle comes from the caller, who draws it earlier. A
    // scale of 2 and a base of 6 give radii from 6 to 8.
    const float radius = radius_base + r(rdram, ctx) * radius_scale;
    fn::polar_to_xz(rdram, ctx, angle, radius, into(scratch), into(scratch + 4));
    return {read_v3(rdram, f.side) * read_f32(rdram, scratch), read_v3(rdram, f.up) * read_f32(rdram, scratch + 4)};
}

} // namespace

// Fills the five output vectors from two points and an optional direction, and reports in r2 how
// far it got. The outputs are in r4 to r7 and argument 4, the inputs in arguments 5 to 7, where 0
// means not given.
RECOMP_FUNC void hit_frame_build(uint8_t* rdram, recomp_context* ctx) {
    const Frame f{U32(ctx->r4), U32(ctx->r5), U32(ctx->r6), U32(ctx->r7), arg_word(rdram, ctx, 4)};
    const vaddr from = arg_word(rdram, ctx, 5), to = arg_word(rdram, ctx, 6), given = arg_word(rdram, ctx, 7);
    ctx->r2 = hit_frame::none;
    if (from == 0 && to == 0) return;
    // A single point serves as both origin and end. The difference between them is then zero and
    // cannot be normalized, so one point is enough only when a direction is given too.
    copy_words(rdram, f.origin, from != 0 ? from : to, 3);
    copy_words(rdram, f.end, to != 0 ? to : from, 3);
    if (given != 0) {
        // A given direction is taken as it is; only one computed from the points is normalized
        // here.
        copy_words(rdram, f.direction, given, 3);
    } else {
        write_v3(rdram, f.direction, read_v3(rdram, f.end) - read_v3(rdram, f.origin));
        if (fn::vec3_normalize(rdram, ctx, ptr(f.direction), into(f.direction), nullptr, nullptr) == 0) {
            ctx->r2 = hit_frame::none;
            return;
        }
    }
    const bool sides = fn::vec3_perpendicular_basis(rdram, ctx, ptr(f.direction), into(f.side), into(f.up)) != 0;
    // With no_sides the origin, end and direction are still filled, so the caller can go on with
    // the effects that need no sideways spread.
    ctx->r2 = sides ? hit_frame::full : hit_frame::no_sides;
}

// Takes the two points and the direction in r4 to r6, the variant in r7, and the tag and group as
// arguments 4 and 5. Without a usable hit frame nothing is spawned.
RECOMP_FUNC void hit_splatter(uint8_t* rdram, recomp_context* ctx) {
    const vaddr from = U32(ctx->r4), to = U32(ctx->r5), given = U32(ctx->r6);
    const uint32_t variant = U32(ctx->r7) & 0xFF, tag = arg_word(rdram, ctx, 4) & 0xFF, group = arg_word(rdram, ctx, 5);
    // Five frame vectors, a velocity, the polar pair, the hit triangle's
    // vertices, the hit point and distance, and the hit object's index.
    StackFrame frame(rdram, ctx, 60 + 12 + 8 + 20 + 12 + 4 + 4);
    const Frame f{frame.at(0), frame.at(12), frame.at(24), frame.at(36), frame.at(48)};
    const vaddr velocity = frame.at(60), polar = frame.at(72), triangle = frame.at(80), hit = frame.at(100);
    const vaddr distance = frame.at(112), index = frame.at(116);
    const uint32_t built = U32(fn::hit_frame_build(rdram, ctx, into(f.origin), into(f.end), into(f.direction), into(f.side),
                                                   into(f.up), ptr(from), ptr(to), ptr(given)));
    if (built == hit_frame::none) return;
    const bool sides = built == hit_frame::full;
    const V3 direction = read_v3(rdram, f.direction);

    // Random values are drawn into locals before each call because C++ does not fix the order in
    // which arguments are evaluated, and the sequence would then depend on the compiler. Here they
    // give 192 to 384, 155 to 255 and 15 to 22.
    const float x = r(rdram, ctx);
    const uint32_t shade = u(rdram, ctx), setting = u(rdram, ctx);
    fn::effect_template_random_b(rdram, ctx, ptr(f.origin), 192.0f + 192.0f * x, 155 + shade % 101, 15 + (setting & 7),
                                 variant, tag, group);

    // Spawns 4 to 7 pieces; the count is drawn once, when the loop starts.
    for (uint32_t n = 4 + (u(rdram, ctx) & 3); n > 0; n--) {
        const float speed = k(rdram, hs::spray_speed) + r(rdram, ctx) * k(rdram, hs::spray_speed_range);
        const uint32_t angle = u(rdram, ctx) & 0xFF;
        // 100 units forward plus at most 50 sideways keeps the spray within about 27 degrees of a
        // unit direction, and the sum is then scaled by the speed.
        write_v3(rdram, velocity, lateral(rdram, ctx, f, polar, 50.0f, 0.0f, angle).after(direction * 100.0f) * speed);
        const float x1 = r(rdram, ctx), x2 = r(rdram, ctx);
        const uint32_t u1 = u(rdram, ctx), u2 = u(rdram, ctx);
        // The product with x2 is zero, but its draw still moves the random sequence on. The two
        // integer values fall in 30 to 60 and 100 to 255.
        fn::effect_burst_random(rdram, ctx, variant, ptr(f.end), ptr(velocity), 120.0f + 80.0f * x1,
                                k(rdram, hs::spray_scale_rate), k(rdram, hs::spray_kept),
                                x2 * 0.0f, 30 + u1 % 31, 100 + u2 % 156, 46u, 5u, 0u, tag, group);
    }

    if (sides) {
        for (uint32_t n = 4 + (u(rdram, ctx) & 3); n > 0; n--) {
            const uint32_t angle = u(rdram, ctx) & 0xFF;
            const Lateral outward = lateral(rdram, ctx, f, polar, 2.0f, 6.0f, angle);
            // No forward part is added, so the chunks leave at right angles to the hit direction,
            // with a speed of 6 to 8.
            write_v3(rdram, velocity, outward.side + outward.up);
            const uint32_t u1 = u(rdram, ctx);
            const float xc = r(rdram, ctx);
            const uint32_t u2 = u(rdram, ctx);
            fn::debris_chunk_spawn(rdram, ctx, ptr(f.origin), ptr(velocity), 0.0f, 8 + u1 % 6, 255u,
                                   k(rdram, hs::chunk_parameter) + xc * k(rdram, hs::chunk_parameter_range),
                                   4 + u2 % 3, 0u, 1.0f, 1.0f, 1u, variant, nullptr, 16u, 15u, 0u,
                                   tag, group);
        }
    }

    // The marks need the side vectors as well as a nonzero flag; otherwise the splatter ends with
    // the spray and chunks.
    if (!sides || read_u8(rdram, particle_globals::multiplayer_flag) == 0) return;
    const V3 end = read_v3(rdram, f.end);
    for (uint32_t n = 3 + (u(rdram, ctx) & 3); n > 0; n--) {
        const uint32_t angle = u(rdram, ctx) & 0xFF;
        // The ray is a vector from the end point and is not added to it. Its sideways part of up
        // to 140 against 100 forward spreads the 3 to 6 marks much wider than the spray, to about
        // 54 degrees.
        const V3 ray = lateral(rdram, ctx, f, polar, 140.0f, 0.0f, angle).after(direction * 100.0f);
        const bool met = fn::col_segment_test(rdram, ctx, end.x, end.y, end.z, ray.x,
                                              ray.y, ray.z, nullptr, into(triangle), into(hit), into(hit + 4), into(hit + 8),
                                              into(distance), into(index), nullptr, 0.0f) != 0;
        // A ray leaves a mark only if it hits something, the object hit passes the flag test and
        // the hit is nearer than mark_reach. The index and distance are read only after a hit, and
        // a rejected ray skips the three draws below.
        if (!met) continue;
        if (fn::dbobj_flag_test(rdram, ctx, read_u32(rdram, index)) == 0) continue;
        if (!(read_f32(rdram, distance) < k(rdram, hs::mark_reach))) continue;
        const float xs = r(rdram, ctx);
        const uint32_t u1 = u(rdram, ctx), u2 = u(rdram, ctx);
        fn::splat_on_surface(rdram, ctx, variant, 25.0f + 16.0f * xs, 100 + u1 % 156, ptr(triangle), ptr(hit),
                             100 + u2 % 101, 1u, 1u, 1u, tag, group);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(hit_splatter, 0x15136F50, 0),
    GAME_FUNC(hit_frame_build, 0x15137C64, 0),
};
} // namespace

extern const FunctionTable hit_splatter_functions = functions;

} // namespace game
