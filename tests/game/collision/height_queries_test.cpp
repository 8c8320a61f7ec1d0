/*
 * Runs the height queries against small hand-placed triangles and checks the values they leave in
 * emulated memory. A world test places its triangles in static set 0 and calls finish before it
 * queries, because the queries read the tables built there. Output words are filled with a marker
 * beforehand, so a query that finds nothing can be shown to have left them alone. The slope test
 * needs no world: it fakes the gradient routine and checks what is derived from its results.
 */
#include <gtest/gtest.h>

#include <array>

#include "collision/collision_fixture.h"
#include "game/collision/height_queries.h"
#include "game/gfx/shadows.h"

namespace {

using game::float_bits;
using game::vaddr;
using test::ColTriangle;

class HeightQueries : public test::CollisionFixture {
protected:
    // The output float takes 4 bytes here and the 18-byte corner copy starts 16 bytes further on,
    // so the two never overlap.
    static constexpr vaddr height_out = 0x80300000;
    static constexpr vaddr corners = 0x80300010;
    static constexpr float untouched = 777.0f;

    // col_tri_height_at on a record or a corner copy; the height, or
    // nothing when outside (and then the output must be untouched).
    std::optional<float> height_at(float x, float z, vaddr tri, vaddr copy) {
        write_f32(height_out, untouched);
        ctx.f12.fl = x;
        ctx.f14.fl = z;
        // The coordinates travel twice, in f12 and f14 and as bit patterns in the integer
        // arguments. A hit returns the output's own address and a miss returns 0.
        const gpr r = game::call(rdram, &ctx, game::col_tri_height_at, float_bits(x), float_bits(z), tri, copy, height_out);
        if (r == 0) {
            EXPECT_EQ(read_f32(height_out), untouched);
            return std::nullopt;
        }
        EXPECT_EQ(static_cast<vaddr>(r), height_out);
        return read_f32(height_out);
    }

    // Nine signed 16-bit values are packed without padding, x, y, z for each corner in turn.
    void write_copy(const std::array<int16_t, 9>& v) {
        for (uint32_t k = 0; k < 9; k++) write_u16(corners + 2 * k, static_cast<uint16_t>(v[k]));
    }
};

TEST_F(HeightQueries, TheHeightOfOneTriangleFromItsRecordOrACopyOfItsCorners) {
    // Crossings at z = 50: x = 3 (long edge) and 10; flat at height 0.
    const vaddr table = world->static_set(0, {{{3, 0, 0}, {10, 0, 50}, {3, 0, 200}}});
    world->finish();
    const std::array<int16_t, 9> copy = {3, 0, 0, 10, 0, 50, 3, 0, 200};
    write_copy(copy);
    struct Row {
        float x;
        bool inside;
    } rows[] = {{2.5f, false}, {3.5f, true}, {2.4f, false}, {11.4f, true}, {11.5f, false}};
    // The rows bracket both limits: 2.5 is out and 3.5 in, while 11.4 is still in although the
    // edge crosses at 10, and 11.5 is out.
    for (const Row& r : rows) {
        for (vaddr copy_arg : {vaddr{0}, corners}) {
            // With a copy, the record argument does not point at this triangle, so the height has
            // to come from the copied corners.
            const std::optional<float> h = height_at(r.x, 50.0f, copy_arg ? 0x80000000u : table, copy_arg);
            EXPECT_EQ(h.has_value(), r.inside) << r.x << (copy_arg ? " copy" : " record");
            if (h) {
                EXPECT_EQ(*h, 0.0f) << r.x;
            }
        }
    }
}

TEST_F(HeightQueries, ACornerCopyWithEitherHalfAllZeroIsEmpty) {
    struct Row {
        const char* what;
        std::array<int16_t, 9> copy;
        bool inside;
    } rows[] = {
        {"first corner 0, x1 0", {0, 0, 0, 0, 5, 100, 100, 5, 0}, false},
        {"y1, z1, x2, y2 all 0", {50, 5, -50, 100, 0, 0, 0, 0, 100}, false},
        {"neither", {0, 5, 0, 0, 5, 100, 100, 5, 0}, true},
    };
    // All three triangles cover (30, 30) in xz, so position cannot explain a miss. The halves are
    // values 0 to 3 and 4 to 7; the ninth, z2, belongs to neither, as the second row shows with
    // its z2 of 100.
    for (const Row& r : rows) {
        write_copy(r.copy);
        const std::optional<float> h = height_at(30.0f, 30.0f, 0, corners);
        EXPECT_EQ(h.has_value(), r.inside) << r.what;
        if (h) {
            EXPECT_EQ(*h, 5.0f) << r.what;
        }
    }
}

TEST_F(HeightQueries, TheNearestSurfaceAtOrBelowAHeightElseTheNearestAbove) {
    const vaddr table = world->static_set(0, {{{-100, 300, -100}, {-100, 300, 100}, {100, 300, 0}},
                                              {{-100, 100, -100}, {-100, 100, 100}, {100, 100, 0}}});
    world->finish();
    // Starting from set 1 makes the later check for 0 prove that the query selects the set itself.
    write_u32(game::col_active_set, 1);
    const vaddr tri_out = 0x80300000;
    struct Row {
        int32_t y;
        int32_t result;
        vaddr tri;
    } rows[] = {{200, 100, table + 12}, {50, 100, table + 12}, {400, 300, table}, {300, 300, table},
                {100, 100, table + 12}};
    // Records are 12 bytes apart, so table + 12 is the surface at 100. From 50 nothing lies below,
    // and 100 wins over 300 as the nearer one above; a surface at exactly the asked height counts
    // as below.
    for (const Row& r : rows) {
        write_u32(tri_out, 0);
        EXPECT_EQ(static_cast<int32_t>(call(game::col_height_nearest, 0, r.y, 0, tri_out)), r.result) << r.y;
        EXPECT_EQ(read_u32(tri_out), r.tri) << r.y;
    }
    EXPECT_EQ(read_u32(game::col_active_set), 0u) << "set 0 stays selected";
    // Nothing under the point: -10000 and the triangle output untouched.
    write_u32(tri_out, 0x1234);
    EXPECT_EQ(static_cast<int32_t>(call(game::col_height_nearest, 5000, 0, 5000, tri_out)), -10000);
    EXPECT_EQ(read_u32(tri_out), 0x1234u);
    EXPECT_EQ(static_cast<int32_t>(call(game::col_height_nearest, 0, 0, 0, 0u)), 100) << "no triangle output";
}

TEST_F(HeightQueries, ANegativeFractionalHeightIsTruncatedTowardZero) {
    // At (0, 50) the surface lies at -3250/256 = -12.7.
    world->static_set(0, {{{0, -25, 0}, {0, 0, 100}, {100, -25, 0}}});
    world->finish();
    ASSERT_EQ(query(0, 50), 1);
    // Hit heights are in 1/256 units. Shifting -3250 right by 8 would round down to -13, so the
    // -12 expected next tells truncation from flooring.
    ASSERT_EQ(hit(0).height, -3250);
    EXPECT_EQ(static_cast<int32_t>(call(game::col_height_nearest, 0, 0, 50, 0u)), -12);
}

TEST_F(HeightQueries, TheSlopeDirectionIsTheRisingGradientOverTheSlopeScale) {
    struct Row {
        float gx, gz;
        float dir_x, dir_z;
    } rows[] = {{0.0f, 0.0f, 1.0f, 0.0f}, {3.0f, -4.0f, 0.3f, -0.4f}};
    const Row* row = nullptr;
    // The fake reads the gradients through row, which the loop repoints before each call, so one
    // fake serves both rows.
    neighbours.fake(game::fn::tri_plane_gradients, [&](uint8_t* rdram, recomp_context* ctx) {
        game::write_f32(rdram, U32(ctx->r6), row->gx);
        game::write_f32(rdram, U32(ctx->r7), row->gz);
        ctx->r2 = 1;
    });
    const vaddr out = 0x80300000;  // dir x, dir z, grad x, grad z
    for (const Row& r : rows) {
        row = &r;
        call(game::col_surface_slope, 0x80301000u, 0x80302000u, out, out + 4, 0u, out + 8, out + 12);
        // Gradients (3, -4) have length 5, yet the direction is (0.3, -0.4) and not the unit
        // vector (0.6, -0.8). A flat surface gives (1, 0) instead of dividing zero by zero.
        EXPECT_FLOAT_EQ(read_f32(out), r.dir_x);
        EXPECT_FLOAT_EQ(read_f32(out + 4), r.dir_z);
        EXPECT_EQ(read_f32(out + 8), r.gx);
        EXPECT_EQ(read_f32(out + 12), r.gz);
    }
    const auto calls = neighbours.calls_to(game::fn::tri_plane_gradients);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].address("vertices"), 0x80301000u);
    EXPECT_EQ(calls[0].address("triangle"), 0x80302000u);
    EXPECT_EQ(call(game::col_surface_kind, 0x0E000068u), 8u);
}

} // namespace
