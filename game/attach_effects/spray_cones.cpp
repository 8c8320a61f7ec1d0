/*
 * Spawns bursts of drop effects, either scattered inside a cone or aimed by random yaw and pitch.
 * A cone is filled from a surface triangle, then prepared, then asked for one random direction per
 * effect; its flags record which preparation steps are done, so it can be used again without
 * repeating them. Directions must not be drawn from a cone before it is prepared. Both kinds of
 * burst draw a count, compute a velocity per effect and pass it to the shared spawn_effect.
 */
#include "game/attach_effects/burst_kit.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/external_routines.h"
#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/geometry.h"
#include "game/behaviours/common/vectors.h"
#include "game/debris_effects/drops.h"

namespace game {

namespace {

namespace sc = spray_cone;
namespace er = effect_ranges;

// Works in place and gives false when vec3_normalize answers 0.
bool normalized(uint8_t* rdram, recomp_context* ctx, vaddr v) {
    return fn::vec3_normalize(rdram, ctx, ptr(v), into(v), nullptr, nullptr) != 0;
}

// Adds bits to those already there, so the marks of earlier steps survive.
void set_flag(uint8_t* rdram, vaddr cone, uint8_t bits) {
    store(rdram, cone, sc::flags, load(rdram, cone, sc::flags) | bits);
}

// Each step runs only while its flag is clear, so a prepared cone is kept.
bool prepare(uint8_t* rdram, recomp_context* ctx, vaddr cone) {
    const vaddr axis = cone + sc::axis;
    if (!(load(rdram, cone, sc::flags) & sc::axis_prepared)) {
        // A failure leaves before the flag is set, so the cone stays marked as unprepared and a
        // later call tries again.
        if (!normalized(rdram, ctx, axis)) return false;
        const Vec3 a = read_vec3(rdram, axis);
        // The stretched axis sets the proportion between the forward part and the sideways
        // offsets, which are limited by the cone's spread.
        write_vec3(rdram, axis, {a.x * sc::axis_length, a.y * sc::axis_length, a.z * sc::axis_length});
        set_flag(rdram, cone, sc::axis_prepared);
    }
    if (!(load(rdram, cone, sc::flags) & sc::basis_present)) {
        if (fn::vec3_perpendicular_basis(rdram, ctx, ptr(axis), into(cone + sc::u), into(cone + sc::v)) == 0) {
            return false;
        }
        // Both flags are set together, so side vectors made here skip the normalising step below.
        set_flag(rdram, cone, sc::basis_present | sc::basis_normalised);
    }
    // Reached with work to do when the cone came with side vectors of its own, as
    // cone_from_surface leaves it: basis_present is set but basis_normalised is not.
    if (!(load(rdram, cone, sc::flags) & sc::basis_normalised)) {
        if (!normalized(rdram, ctx, cone + sc::u) || !normalized(rdram, ctx, cone + sc::v)) return false;
        set_flag(rdram, cone, sc::basis_normalised);
    }
    return true;
}

// One templated effect of a burst moving with `velocity`: six draws, then
// the creator with the descriptor's values.
void spawn_effect(uint8_t* rdram, recomp_context* ctx, vaddr d, vaddr velocity, vaddr landing, uint32_t collision,
                  uint32_t tag, uint32_t group) {
    // In order, the draws feed scalar_q, lifetime, alpha, size, the first flag and the bounce
    // flag. Swapping two lines would change which effect gets which value.
    const float u1 = draw_unit(rdram, ctx);
    const uint32_t r1 = draw_u32(rdram, ctx);
    const uint32_t r2 = draw_u32(rdram, ctx);
    const float u2 = draw_unit(rdram, ctx);
    const float u3 = draw_unit(rdram, ctx);
    const float u4 = draw_unit(rdram, ctx);
    const int16_t lifetime =
        static_cast<int16_t>(burst_kit::pick(r1, static_cast<uint32_t>(load(rdram, d, er::lifetime_min)),
                                             static_cast<uint32_t>(load(rdram, d, er::lifetime_range))));
    const uint8_t alpha =
        static_cast<uint8_t>(burst_kit::pick(r2, load(rdram, d, er::alpha_min), load(rdram, d, er::alpha_range)));
    // The address differs between the two kinds of burst; the float found there is passed twice in
    // the call below.
    const float landing_factor = read_f32(rdram, landing);
    // A flag is 1 when its draw falls below the chance: with a chance of 0.25, a draw of 0.2 sets
    // it and 0.25 does not.
    fn::drop_effect_create(rdram, ctx, ptr(d), ptr(velocity), uint32_t{load(rdram, d, er::material)},
                           u1 * load(rdram, d, er::scalar_q_range) + load(rdram, d, er::scalar_q_min),
                           static_cast<uint32_t>(int32_t{lifetime}), uint32_t{alpha},
                           u2 * load(rdram, d, er::size_range) + load(rdram, d, er::size_min),
                           u3 < load(rdram, d, er::first_flag_chance) ? 1u : 0u, landing_factor, landing_factor, 1u,
                           ptr(collision), uint32_t{load(rdram, d, er::fixed_byte)},
                           u4 < load(rdram, d, er::bounce_chance) ? 1u : 0u, tag, group);
}

// Cut to a signed halfword like the loop counters that use it, so a result of zero or less spawns
// nothing.
int16_t effect_count(uint8_t* rdram, recomp_context* ctx, vaddr d) {
    return static_cast<int16_t>(draw_range(rdram, ctx, load(rdram, d, er::count_min), load(rdram, d, er::count_range)));
}

} // namespace

// Takes the surface in r4 and the cone to fill in r5. The three vectors are left as the triangle
// calculation gives them, and bringing them to length is left to cone_prepare.
RECOMP_FUNC void cone_from_surface(uint8_t* rdram, recomp_context* ctx) {
    const vaddr source = U32(ctx->r4), cone = U32(ctx->r5);
    // Overwrites the flags instead of adding to them, so whatever the memory held before, such as
    // a fresh stack frame, cannot pass for finished steps.
    store(rdram, cone, sc::flags, sc::basis_present);
    store(rdram, cone, sc::spread, load(rdram, source, surface_source::spread));
    const vaddr axis = cone + sc::axis;
    if (fn::triangle_normal(rdram, ctx, ptr(source + surface_source::triangle), into(cone + sc::u), into(cone + sc::v),
                            into(axis)) == 0) {
        // A zero axis: cone_prepare refuses the cone, so no burst spawns.
        write_vec3(rdram, axis, {0.0f, 0.0f, 0.0f});
        return;
    }
    fn::vec3_dot(rdram, ctx, ptr(axis), ptr(source + surface_source::reference));
    // Turns the axis to the reference's side. The side vectors keep their signs.
    if (ctx->f0.fl < 0.0f) {
        const Vec3 n = read_vec3(rdram, axis);
        write_vec3(rdram, axis, {-n.x, -n.y, -n.z});
    }
}

// Answers 1 or 0 in r2. The cone itself is changed, and steps finished before a failure stay
// finished.
RECOMP_FUNC void cone_prepare(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = prepare(rdram, ctx, U32(ctx->r4)) ? 1 : 0;
}

// The scale arrives as float bits in an integer register, and the result goes to the address in
// r6. Two draws are made, angle first and then radius. The three vectors are used as they stand,
// without a look at the flags.
RECOMP_FUNC void cone_random_direction(uint8_t* rdram, recomp_context* ctx) {
    const vaddr cone = U32(ctx->r4), out = U32(ctx->r6);
    const float scale = bits_float(ctx->r5);
    const uint32_t angle = draw_u32(rdram, ctx) & 0xFF;
    const float radius = draw_unit(rdram, ctx) * load(rdram, cone, sc::spread);
    float x, z;
    burst_kit::polar(rdram, ctx, angle, radius, x, z);
    write_vec3(rdram, out,
               burst_kit::cone_velocity(read_vec3(rdram, cone + sc::u), read_vec3(rdram, cone + sc::v),
                                        read_vec3(rdram, cone + sc::axis), x, z, scale));
}

RECOMP_FUNC void effect_burst_from_surface(uint8_t* rdram, recomp_context* ctx) {
    const vaddr source = U32(ctx->r4), d = U32(ctx->r5);
    const uint32_t collision = U32(ctx->r6), tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    // The cone lives in this frame, which has to stay open until the burst is done with it.
    StackFrame frame(rdram, ctx, sc::size);
    const vaddr cone = frame.at(0);
    // The result needs no test here: a failed triangle shows as a zero axis, which the next call
    // turns away.
    fn::cone_from_surface(rdram, ctx, ptr(source), into(cone));
    fn::effect_burst_in_cone(rdram, ctx, into(cone), ptr(d), ptr(collision), tag, group);
}

RECOMP_FUNC void effect_burst_in_cone(uint8_t* rdram, recomp_context* ctx) {
    const vaddr cone = U32(ctx->r4), d = U32(ctx->r5);
    const uint32_t collision = U32(ctx->r6), tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    // Comes before the count, so a refused cone uses up no random numbers.
    if (fn::cone_prepare(rdram, ctx, into(cone)) == 0) return;
    const int16_t count = effect_count(rdram, ctx, d);
    StackFrame frame(rdram, ctx, 16);
    const vaddr velocity = frame.at(0);
    for (int16_t i = 0; i < count; i++) {
        // Speed is drawn before the direction. With the two draws of cone_random_direction and the
        // six of spawn_effect, that makes nine for each effect.
        const float speed = draw_unit(rdram, ctx) * load(rdram, d, er::speed_range) + load(rdram, d, er::speed_min);
        fn::cone_random_direction(rdram, ctx, ptr(cone), speed, into(velocity));
        spawn_effect(rdram, ctx, d, velocity, burst_data::cone_effect_landing, collision, tag, group);
    }
}

// Takes angle ranges in r4 where the other bursts take a surface or a cone. There is nothing to
// prepare, so the count is drawn straight away.
RECOMP_FUNC void effect_burst_directed(uint8_t* rdram, recomp_context* ctx) {
    const vaddr angles = U32(ctx->r4), d = U32(ctx->r5);
    const uint32_t collision = U32(ctx->r6), tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    const int16_t count = effect_count(rdram, ctx, d);
    StackFrame frame(rdram, ctx, 16);
    const vaddr velocity = frame.at(0);
    for (int16_t i = 0; i < count; i++) {
        // Yaw, pitch and speed are drawn in this order, and the six draws of spawn_effect follow
        // once the velocity is worked out.
        const uint32_t r1 = draw_u32(rdram, ctx);
        const uint32_t r2 = draw_u32(rdram, ctx);
        const float u0 = draw_unit(rdram, ctx);
        const int16_t yaw =
            static_cast<int16_t>(burst_kit::pick(r1, static_cast<uint32_t>(load(rdram, angles, angle_record::yaw_min)),
                                                 static_cast<uint32_t>(load(rdram, angles, angle_record::yaw_range))));
        const int16_t pitch = static_cast<int16_t>(
            burst_kit::pick(r2, static_cast<uint32_t>(load(rdram, angles, angle_record::pitch_min)),
                            static_cast<uint32_t>(load(rdram, angles, angle_record::pitch_range))));
        const float speed = u0 * load(rdram, d, er::speed_range) + load(rdram, d, er::speed_min);
        // The angles are widened with their sign, so a yaw of -15 arrives as 0xFFFFFFF1 and not as
        // 0x0000FFF1.
        fn::dir_from_angles(rdram, ctx, static_cast<uint32_t>(int32_t{yaw}), static_cast<uint32_t>(int32_t{pitch}),
                            speed, into(velocity));
        spawn_effect(rdram, ctx, d, velocity, burst_data::directed_effect_landing, collision, tag, group);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(cone_from_surface, 0x1514F640, 168),     GAME_FUNC(cone_prepare, 0x1514F6E8, 288),
    GAME_FUNC(cone_random_direction, 0x1514F808, 240), GAME_FUNC(effect_burst_from_surface, 0x1514FEFC, 72),
    GAME_FUNC(effect_burst_in_cone, 0x1514FF44, 564),  GAME_FUNC(effect_burst_directed, 0x15150178, 648),
};
} // namespace

extern const FunctionTable spray_cone_functions = functions;

} // namespace game
