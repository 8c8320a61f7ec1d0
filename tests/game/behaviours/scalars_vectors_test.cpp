/*
 * Checks the small integer and vector helpers by calling them with hand-computed inputs and
 * comparing exact results wherever the arithmetic allows it. Integers and vectors that a helper
 * reads or changes in place are planted in scratch memory, while results come back in the integer
 * return register, in f0 or through output addresses. Many rows pin behaviour at the edges:
 * reversed bounds, zero vectors, absent outputs, and an output that overlaps an input. Such
 * results are the contract here even where plain mathematics would give another answer.
 */
#include <cmath>
#include <limits>

#include "behaviour_fixture.h"
#include "game/behaviours/common/vectors.h"
#include "game/camera/camera_record.h"

namespace scalars_vectors_test {

using namespace game;
using test::expect_vec_near;

TEST_F(ObjectHelpers, IntegerClampsSwapReversedBounds) {
    struct Row {
        int32_t value, lo, hi, expected;
        uint32_t result;
    };
    // The result tells what happened: 0 for a value left alone, 1 for one raised to the lower
    // bound, 2 for one lowered to the upper. Reversed bounds are put in order first, so 12 in
    // 10..0 gives 10 with result 2, the same as in 0..10.
    const Row rows[] = {{5, 0, 10, 5, 0}, {-3, 0, 10, 0, 1}, {12, 0, 10, 10, 2}, {12, 10, 0, 10, 2},
                        {-1, 10, 0, 0, 1}, {10, 10, 10, 10, 0}};
    for (const Row& r : rows) {
        write_u32(scratch, U32(r.value));
        EXPECT_EQ(call(clamp_int_in_place, scratch, r.lo, r.hi), r.result) << r.value << " in " << r.lo << ".." << r.hi;
        EXPECT_EQ(static_cast<int32_t>(read_u32(scratch)), r.expected);
    }

    struct RangeRow {
        int32_t first, last, lo, hi, first_after, last_after;
    };
    const RangeRow ranges[] = {
        {2, 8, 0, 5, 2, 5},      // only last lowered
        {-4, 3, 0, 5, 0, 3},     // only first raised
        {8, 2, 0, 5, 2, 5},      // ordered first
        {10, 20, 0, 5, 10, 5},   // wholly outside: left empty, not emptied
        {1, 4, 5, 0, 1, 4},      // reversed bounds
    };
    // The first index is only ever raised and the last only lowered, so 10..20 in 0..5 becomes
    // 10..5. Callers see an empty range by first being above last.
    for (const RangeRow& r : ranges) {
        write_u32(scratch, U32(r.first));
        write_u32(scratch + 4, U32(r.last));
        call(index_range_clamp, scratch, scratch + 4, r.lo, r.hi);
        EXPECT_EQ(static_cast<int32_t>(read_u32(scratch)), r.first_after) << r.first << ".." << r.last;
        EXPECT_EQ(static_cast<int32_t>(read_u32(scratch + 4)), r.last_after) << r.first << ".." << r.last;
    }
}

TEST_F(ObjectHelpers, IntegerWrapsLikeTheGamesLoops) {
    struct Row {
        int32_t value, maximum, minimum, expected;
    };
    const int32_t big = std::numeric_limits<int32_t>::max(), small = std::numeric_limits<int32_t>::min();
    // A step is maximum - minimum + 1. For 10..20 that is 11, so 105 loses 88 and lands on 17; for
    // 0..9 it is 10, so -11 gains 20 and lands on 9.
    const Row rows[] = {
        {12, 9, 0, 2}, {-1, 9, 0, 9}, {5, 9, 0, 5}, {-11, 9, 0, 9}, {105, 20, 10, 17},
        {big, 9, 0, 7}, {small, 9, 0, 2},   // whole steps at once, no host overflow
        {7, 3, 5, 7}, {-7, 3, 5, -7},       // maximum below minimum: the game never ends, kept
    };
    for (const Row& r : rows) {
        EXPECT_EQ(static_cast<int32_t>(call(wrap_int_range, r.value, r.maximum, r.minimum)), r.expected)
            << r.value << " in " << r.minimum << ".." << r.maximum;
    }
    // Byte wraps take 255 per step, so -1 becomes 254 (kept as the game has it).
    const std::pair<int32_t, int32_t> bytes[] = {{256, 1}, {-1, 254}, {255, 255}, {511, 1}, {0x1FFFF, 254}};
    // The last row shows that only the low 16 bits count, taken as signed: 0x1FFFF acts as -1 and
    // gives 254, whereas the full 131071 would wrap to 1.
    for (auto [in, out] : bytes) EXPECT_EQ(static_cast<int32_t>(call(wrap_byte_range, in)), out) << in;
    // Only the third and fourth arguments matter, the 9s being fillers. The half rounds down, not
    // toward zero: 501 / 2 gives 250 and -5 / 2 gives -3.
    EXPECT_EQ(call(range_midpoint, 9, 9, 1, 500, 9, 9), 250u);
    EXPECT_EQ(static_cast<int32_t>(call(range_midpoint, 0, 0, -5, 0, 0, 0)), -3);
}

TEST_F(ObjectHelpers, CubicWeightsInterpolateTheirNodes) {
    EXPECT_EQ(f(cubic_weight_node0, 0.0f), 1.0f);
    EXPECT_EQ(f(cubic_weight_node1, 0.0f), 0.0f);
    EXPECT_EQ(f(cubic_weight_node1, 1.0f), 1.0f);
    // With the game's sixths the four weights sum to one everywhere.
    for (float t : {0.0f, 0.25f, 0.5f, 0.8f, 1.0f}) {
        const float sum = f(cubic_weight_prev, t) + f(cubic_weight_node0, t) + f(cubic_weight_node1, t) +
                          f(cubic_weight_node2, t);
        EXPECT_NEAR(sum, 1.0f, 1e-6f) << t;
    }
    // Curve table: entry trunc(a c 100) times b.
    for (uint32_t i = 0; i < 8; i++) write_f32(behaviour_scalar_data::curve_table + 4 * i, 10.0f + i);
    // The third factor travels in r6 as raw float bits. 0.25 x 0.25 x 100 is 6.25, so entry 6 is
    // taken, which holds 16, and the factor 2 makes it 32.
    ctx.r6 = float_bits(0.25f);
    EXPECT_EQ(f(curve_table_lookup, 0.25f, 2.0f), 2.0f * 16.0f);  // entry 6 of 6.25
}

TEST_F(ObjectHelpers, NormalizeLeavesEverythingOfAZeroVector) {
    const vaddr in = vec(scratch, 0, 0, 0), out = vec(scratch + 0x10, 7, 8, 9);
    write_f32(scratch + 0x20, 5.0f);
    write_f32(scratch + 0x24, 6.0f);
    // With a zero length there is no direction to give, so the result is 0 and the output and both
    // length slots keep their old values.
    EXPECT_EQ(call(vec3_normalize, in, out, scratch + 0x20, scratch + 0x24), 0u);
    EXPECT_EQ(vec(out), (std::array<float, 3>{7, 8, 9}));
    EXPECT_EQ(read_f32(scratch + 0x20), 5.0f);
    EXPECT_EQ(read_f32(scratch + 0x24), 6.0f);

    // In place, with both lengths.
    vec(in, 3, 0, -4);
    // The first slot receives the length, 5, and the second its reciprocal, 0.2. Input and output
    // may be the same vector.
    EXPECT_EQ(call(vec3_normalize, in, in, scratch + 0x20, scratch + 0x24), 1u);
    expect_vec_near(vec(in), {0.6f, 0, -0.8f}, 1e-7f);
    EXPECT_EQ(read_f32(scratch + 0x20), 5.0f);
    EXPECT_EQ(read_f32(scratch + 0x24), 0.2f);
    vec(in, 0, 2, 0);
    // Zero addresses for the two length slots mean that they are not wanted.
    EXPECT_EQ(call(vec3_normalize, in, out, 0, 0), 1u);
    EXPECT_EQ(vec(out), (std::array<float, 3>{0, 1, 0}));

    call(vec3_length, vec(in, 2, 3, 6));
    EXPECT_EQ(ctx.f0.fl, 7.0f);
    call(vec3_dot, in, vec(out, 1, -1, 0.5f));
    EXPECT_EQ(ctx.f0.fl, 2.0f);
}

TEST_F(ObjectHelpers, CrossProductWritesEachComponentBeforeTheNext) {
    const vaddr a = vec(scratch, 1, 0, 0), b = vec(scratch + 0x10, 0, 1, 0), out = scratch + 0x20;
    call(vec3_cross, a, b, out);
    EXPECT_EQ(vec(out), (std::array<float, 3>{0, 0, 1}));
    // Out as a: the new x is read back by the later components.
    vec(a, 1, 2, 3);
    vec(b, 4, 5, 6);
    call(vec3_cross, a, b, a);
    // The aliased result is x = -3, y = 12 + 18 = 30, z = -15 - 120 = -135, where separate vectors
    // would give (-3, 6, -3). Computing all components before storing would change it.
    const float x = 2 * 6 - 3 * 5, y = 3 * 4 - x * 6, z = x * 5 - y * 4;
    EXPECT_EQ(vec(a), (std::array<float, 3>{x, y, z}));
}

TEST_F(ObjectHelpers, ClosestPointsOnLinesAndSegments) {
    const vaddr origin = vec(scratch, 1, 0, 0), dir = vec(scratch + 0x10, 2, 0, 0), out = scratch + 0x30;
    const vaddr t = scratch + 0x40;
    struct Row {
        float px;
        float line_x, segment_x, t;
    };
    // With origin x 1 and direction x 2, t is (px - 1) / 2: 9 gives 4 and -3 gives -2. The segment
    // limits its point to x 1..3 but still reports the unlimited t.
    const Row rows[] = {{2, 2, 2, 0.5f}, {9, 9, 3, 4.0f}, {-3, -3, 1, -2.0f}};
    for (const Row& r : rows) {
        vec(scratch + 0x20, r.px, 5, 1);
        EXPECT_EQ(call(line_closest_point, origin, dir, scratch + 0x20, out, t), 1u);
        EXPECT_EQ(vec(out), (std::array<float, 3>{r.line_x, 0, 0}));
        EXPECT_EQ(read_f32(t), r.t);
        EXPECT_EQ(call(segment_closest_point, origin, dir, scratch + 0x20, out, t), 1u);
        EXPECT_EQ(vec(out), (std::array<float, 3>{r.segment_x, 0, 0}));
        EXPECT_EQ(read_f32(t), r.t) << "t keeps the line's parameter";
        EXPECT_EQ(call(segment_closest_point, origin, dir, scratch + 0x20, out, 0), 1u) << "no t wanted";
    }
    // A zero direction: the line writes nothing, the segment gives the origin.
    vec(dir, 0, 0, 0);
    vec(out, 7, 7, 7);
    write_f32(t, 9.0f);
    EXPECT_EQ(call(line_closest_point, origin, dir, scratch + 0x20, out, t), 0u);
    EXPECT_EQ(vec(out), (std::array<float, 3>{7, 7, 7}));
    EXPECT_EQ(read_f32(t), 9.0f);
    // Both return 0 for a zero direction, but the segment variant still writes its output, so a
    // caller can use the point without testing the result.
    EXPECT_EQ(call(segment_closest_point, origin, dir, scratch + 0x20, out, t), 0u);
    EXPECT_EQ(vec(out), (std::array<float, 3>{1, 0, 0}));

    // A slanting line: every component of both dot products and of the
    // output counts. d.p = 28, d.o = -22, |d|^2 = 49, so t = 50 / 49, just
    // past the segment's end.
    vec(origin, 1, -2, 3);
    vec(dir, 2, 3, -6);
    vec(scratch + 0x20, 5, 4, -1);
    const float slant_t = 50.0f / 49.0f;
    EXPECT_EQ(call(line_closest_point, origin, dir, scratch + 0x20, out, t), 1u);
    EXPECT_EQ(read_f32(t), slant_t);
    EXPECT_EQ(vec(out), (std::array<float, 3>{1 + slant_t * 2, -2 + slant_t * 3, 3 + slant_t * -6}));
    EXPECT_EQ(call(segment_closest_point, origin, dir, scratch + 0x20, out, t), 1u);
    EXPECT_EQ(vec(out), (std::array<float, 3>{3, 1, -3})) << "origin + direction";
}

TEST_F(ObjectHelpers, PointNearCameraIncludesTheRadius) {
    const vaddr records = 0x80300000;
    write_u32(camera_records, records);
    // The eye is planted in the second record, so viewport 1 must step over one whole record to
    // find it.
    const vaddr eye = records + camera_record::size + camera_record::eye;
    vec(eye, 10, 0, 0);
    // The offset from the eye is (3, 4, 0), so the distance is exactly 5; equality counts as near,
    // and a radius of 4.9 does not reach.
    EXPECT_EQ(call(point_near_camera, 1, float_bits(5.0f), vec(scratch, 13, 4, 0)), 1u);  // exactly 5 away
    EXPECT_EQ(call(point_near_camera, 1, float_bits(4.9f), scratch), 0u);
    EXPECT_EQ(call(point_near_camera, 0x101, float_bits(5.0f), scratch), 1u) << "the viewport is a byte";
}

} // namespace scalars_vectors_test
