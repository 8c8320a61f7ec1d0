/*
 * Launches bursts of sprays whose number, speed and other values are drawn from the ranges of a
 * descriptor. Two entry points work out an axis with two side vectors, one from a direction in the
 * record and one from a triangle, and both finish in basis_spray_burst, which scatters the sprays
 * around that axis. The remaining one, burst_spawn_ranged, needs no axis and draws a yaw and a
 * pitch for each spray. The order of the random draws is part of the behaviour, since all values
 * come from one sequence.
 */
#include "game/attach_effects/burst_kit.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/external_routines.h"
#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/behaviours/common/geometry.h"
#include "game/behaviours/common/vectors.h"
#include "game/type_effects/ranged_sprays.h"

namespace game {

namespace {

namespace sr = spray_burst_ranges;

// Takes one draw, made before those of the first spray.
uint32_t spray_count(uint8_t* rdram, recomp_context* ctx, vaddr d) {
    return burst_kit::pick(draw_u32(rdram, ctx), load(rdram, d, sr::count_min), load(rdram, d, sr::count_range));
}

// Values 1 to 13 of one spray, in the spawner's order after its direction:
// the drawn three, then the descriptor's floats, halfwords and byte.
struct SprayValues {
    float value1, value2;
    uint32_t pieces;
    float floats[4];
    int16_t halves[6];
    int8_t value13;
};

// Makes no draws itself: the callers draw in their own order and pass the results in. A unit draw
// is scaled by the range and then raised by the minimum, so 0.5 with range 4 and minimum 2 gives
// 4.
SprayValues spray_values(uint8_t* rdram, vaddr d, float ua, float ub, uint32_t rc) {
    SprayValues s{ua * load(rdram, d, sr::value1_range) + load(rdram, d, sr::value1_min),
                  ub * load(rdram, d, sr::value2_range) + load(rdram, d, sr::value2_min),
                  burst_kit::pick(rc, load(rdram, d, sr::pieces_min), load(rdram, d, sr::pieces_range)),
                  {},
                  {},
                  load(rdram, d, sr::value13)};
    for (uint32_t i = 0; i < 4; i++) s.floats[i] = load(rdram, d, sr::floats[i]);
    for (uint32_t i = 0; i < 6; i++) s.halves[i] = load(rdram, d, sr::halves[i]);
    return s;
}

Vec3 negated(const Vec3& v) { return {-v.x, -v.y, -v.z}; }

} // namespace

// Takes the descriptor, the axis and the two side vectors by address; spread, tag and group follow
// as argument words 4 to 6. The axis should come in at unit length, as it is only multiplied here,
// never normalised.
RECOMP_FUNC void basis_spray_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr d = U32(ctx->r4), axis_at = U32(ctx->r5), u_at = U32(ctx->r6), v_at = U32(ctx->r7);
    const float spread = arg_float(rdram, ctx, 4);
    const uint32_t tag = arg_word(rdram, ctx, 5) & 0xFF, group = arg_word(rdram, ctx, 6);
    const Vec3 a = read_vec3(rdram, axis_at);
    // Written back to the caller's memory, so the vector stays longer by this factor after the
    // call. The loop reads the stretched axis from there.
    write_vec3(rdram, axis_at,
               {a.x * spray_cone::axis_length, a.y * spray_cone::axis_length, a.z * spray_cone::axis_length});
    const uint32_t count = spray_count(rdram, ctx, d);
    StackFrame frame(rdram, ctx, 16);
    const vaddr velocity = frame.at(0);
    for (uint32_t i = 0; i < count; i++) {
        // Each spray takes its draws in a fixed order: speed, angle, radius, then the two unit
        // values and the raw number for its pieces.
        const float speed = draw_unit(rdram, ctx) * load(rdram, d, sr::speed_range) + load(rdram, d, sr::speed_min);
        const uint32_t angle = draw_u32(rdram, ctx) & 0xFF;
        // Spread is the upper end of the distance from the axis; a spread of 0 makes every radius
        // 0.
        const float radius = draw_unit(rdram, ctx) * spread;
        float x, z;
        burst_kit::polar(rdram, ctx, angle, radius, x, z);
        write_vec3(rdram, velocity,
                   burst_kit::cone_velocity(read_vec3(rdram, u_at), read_vec3(rdram, v_at), read_vec3(rdram, axis_at),
                                            x, z, speed));
        // Drawn into named variables one at a time because C++ does not fix the order in which
        // call arguments are evaluated.
        const float ua = draw_unit(rdram, ctx);
        const float ub = draw_unit(rdram, ctx);
        const uint32_t rc = draw_u32(rdram, ctx);
        const SprayValues s = spray_values(rdram, d, ua, ub, rc);
        fn::ranged_spray_vector(rdram, ctx, ptr(d + sr::position), ptr(velocity), s.value1, s.value2, s.pieces,
                                s.floats[0], s.floats[1], s.floats[2], s.floats[3], s.halves[0], s.halves[1],
                                s.halves[2], s.halves[3], s.halves[4], s.halves[5], s.value13, tag, group);
    }
}

// The side vectors live in this call's frame, while the axis is the record's own direction. When
// no basis can be made from it, nothing is drawn or spawned.
RECOMP_FUNC void effect_along_basis(uint8_t* rdram, recomp_context* ctx) {
    const vaddr record = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    StackFrame frame(rdram, ctx, 24);
    const vaddr u = frame.at(0), v = frame.at(12);
    if (fn::vec3_perpendicular_basis(rdram, ctx, ptr(record + direction_spray::direction), into(u), into(v)) == 0) {
        return;
    }
    // The direction is passed as writable and gets stretched inside the record, so the basis has
    // to be taken before this call.
    fn::basis_spray_burst(rdram, ctx, ptr(record + direction_spray::ranges), into(record + direction_spray::direction),
                          ptr(u), ptr(v), load(rdram, record, direction_spray::spread), tag, group);
}

// Uses the triangle's normal as axis and two vectors from the same calculation as side vectors. If
// triangle_normal answers 0, it returns before any draw. The axis is a copy in the frame, so the
// stretching does not reach the record.
RECOMP_FUNC void orient_from_triangle(uint8_t* rdram, recomp_context* ctx) {
    const vaddr record = U32(ctx->r4), source = record + surface_spray::source;
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    StackFrame frame(rdram, ctx, 36);
    const vaddr in_plane = frame.at(0), edge = frame.at(12), normal = frame.at(24);
    if (fn::triangle_normal(rdram, ctx, ptr(source + surface_source::triangle), into(in_plane), into(edge), into(normal)) == 0) {
        return;
    }
    // All three are brought to unit length here because basis_spray_burst takes its vectors as
    // they are.
    for (vaddr w : {in_plane, edge, normal}) fn::vec3_normalize(rdram, ctx, ptr(w), into(w), nullptr, nullptr);
    // The result comes back in f0, which has to be read before another call can overwrite it.
    fn::vec3_dot(rdram, ctx, ptr(normal), ptr(source + surface_source::reference));
    // Turns the normal to the side the reference points to, whatever the order of the corners.
    // Normal (0, 1, 0) with reference (0, -1, 0) gives -1, and the normal becomes (0, -1, 0). A
    // dot product of zero leaves it alone.
    if (ctx->f0.fl < 0.0f) write_vec3(rdram, normal, negated(read_vec3(rdram, normal)));
    fn::basis_spray_burst(rdram, ctx, ptr(record + surface_spray::ranges), into(normal), ptr(in_plane), ptr(edge),
                          load(rdram, source, surface_source::spread), tag, group);
}

// The record holds the angle ranges and the spray descriptor side by side; angles and d point at
// the two parts.
RECOMP_FUNC void burst_spawn_ranged(uint8_t* rdram, recomp_context* ctx) {
    const vaddr record = U32(ctx->r4), angles = record + angle_spray_ranges::angles;
    const vaddr d = record + angle_spray_ranges::ranges;
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    const uint32_t count = spray_count(rdram, ctx, d);
    for (uint32_t i = 0; i < count; i++) {
        // All six draws of a spray are made up front, yaw and pitch first. The helper below only
        // converts them, so the order in which the call evaluates its arguments cannot disturb the
        // sequence.
        const uint32_t ry = draw_u32(rdram, ctx);
        const uint32_t rp = draw_u32(rdram, ctx);
        const float us = draw_unit(rdram, ctx);
        const float ua = draw_unit(rdram, ctx);
        const float ub = draw_unit(rdram, ctx);
        const uint32_t rc = draw_u32(rdram, ctx);
        // The signed halfword bounds pass through unsigned arithmetic, then the result is cut to
        // 16 bits and widened with its sign: 0xFFFFFFF1 comes out as -15.
        auto angle = [&](uint32_t r, RecordField<int16_t> min, RecordField<int16_t> range) {
            return static_cast<uint32_t>(
                int32_t{static_cast<int16_t>(burst_kit::pick(r, static_cast<uint32_t>(load(rdram, angles, min)),
                                                             static_cast<uint32_t>(load(rdram, angles, range))))});
        };
        const float speed = us * load(rdram, d, sr::speed_range) + load(rdram, d, sr::speed_min);
        const SprayValues s = spray_values(rdram, d, ua, ub, rc);
        fn::ranged_spray_angles(rdram, ctx, ptr(d + sr::position),
                                angle(ry, angle_record::yaw_min, angle_record::yaw_range),
                                angle(rp, angle_record::pitch_min, angle_record::pitch_range), speed, s.value1,
                                s.value2, s.pieces, s.floats[0], s.floats[1], s.floats[2], s.floats[3], s.halves[0],
                                s.halves[1], s.halves[2], s.halves[3], s.halves[4], s.halves[5], s.value13, tag, group);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(basis_spray_burst, 0x1514F8F8, 672),
    GAME_FUNC(effect_along_basis, 0x1514FB98, 100),
    GAME_FUNC(orient_from_triangle, 0x1514FBFC, 236),
    GAME_FUNC(burst_spawn_ranged, 0x1514FCE8, 532),
};
} // namespace

extern const FunctionTable spray_burst_functions = functions;

} // namespace game
