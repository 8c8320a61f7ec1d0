#include <gtest/gtest.h>

#include <array>

#include "collision/collision_fixture.h"
#include "game/collision/box_triangle.h"
#include "game/hud/vectors.h"

namespace {

using game::float_bits;
using Tri = std::array<std::array<float, 3>, 3>;
using Plane = std::array<float, 4>;

class BoxTriangle : public test::CollisionFixture {
protected:
    static constexpr Plane sentinel = {-1.5f, -2.5f, -3.5f, -4.5f};

    void box(float w, float h, float d) {
        ctx.f12.fl = w;
        ctx.f14.fl = h;
        call(game::probe_box_set, 0u, 0u, float_bits(d));
    }
    uint32_t test(const Tri& t) {
        for (uint32_t k = 0; k < 4; k++) write_f32(game::col_plane + 4 * k, sentinel[k]);
        return static_cast<uint32_t>(game::call_with_float_pair(
            rdram, &ctx, game::col_box_tri_test, t[0][0], t[0][1], float_bits(t[0][2]), float_bits(t[1][0]),
            float_bits(t[1][1]), float_bits(t[1][2]), float_bits(t[2][0]), float_bits(t[2][1]), float_bits(t[2][2])));
    }
    Plane plane() {
        Plane p;
        for (uint32_t k = 0; k < 4; k++) p[k] = read_f32(game::col_plane + 4 * k);
        return p;
    }
};

// A triangle around the box in the plane y = 0: every vertex and edge
// outside, found by a diagonal.
constexpr Tri around = {{{-1000, 0, -1000}, {0, 0, 1000}, {1000, 0, -1000}}};

TEST_F(BoxTriangle, OutcodesEdgesAndDiagonals) {
    struct Row {
        const char* what;
        Tri tri;
        uint32_t result;
        Plane plane;
    } rows[] = {
        {"first vertex inside", {{{1, 2, 3}, {100, 0, 0}, {0, 100, 0}}}, 0, {300, 300, 9700, 30000}},
        {"a vertex on a face plane is inside", {{{10, 0, 0}, {50, 0, 0}, {50, 5, 5}}}, 0, {0, -200, 200, 0}},
        {"all beyond +x", {{{10.01f, 0, 0}, {50, 0, 0}, {50, 5, 5}}}, 1, sentinel},
        {"all beyond one edge plane", {{{25, 25, 0}, {0, 25, 25}, {25, 0, 25}}}, 1, sentinel},
        {"all beyond one corner plane", {{{25, 5, 5}, {5, 25, 5}, {5, 5, 25}}}, 1, sentinel},
        {"an edge through the box", {{{-50, 0, 0}, {50, 0, 0}, {0, 0, 100}}}, 0, {0, -10000, 0, 0}},
        {"a large triangle through the box", around, 0, {0, 4000000, 0, 0}},
    };
    box(20, 20, 20);
    for (const Row& r : rows) {
        EXPECT_EQ(test(r.tri), r.result) << r.what;
        EXPECT_EQ(plane(), r.plane) << r.what;
    }
    // The plane x + 2y = 50 passes the box by; no outcode separates the
    // vertices, so the diagonals decide, after the plane is stored.
    EXPECT_EQ(test({{{-1000, 525, -1000}, {50, 0, 1000}, {1050, -500, -1000}}}), 1u);
    EXPECT_EQ(plane()[0], 2050000.0f);
    EXPECT_EQ(plane()[1], 4100000.0f);
    EXPECT_EQ(plane()[2], 0.0f);
    EXPECT_NEAR(plane()[3], 1.025e8f, 1000.0f);
}

// With the box's ratios 0 every diagonal's denominator is Nx, here 0: it
// becomes 1.0e-4, so the plane through the centre still gives t = 0.
TEST_F(BoxTriangle, AZeroDenominatorBecomesATenThousandth) {
    box(20, 20, 20);
    write_f32(game::probe_box + 0x18, 0.0f);
    write_f32(game::probe_box + 0x1C, 0.0f);
    EXPECT_EQ(test(around), 0u);
    // Shifted off the centre the huge t misses.
    EXPECT_EQ(test({{{-1000, 5, -1000}, {0, 5, 1000}, {1000, 5, -1000}}}), 1u);
}

TEST_F(BoxTriangle, TheBoxMayBeFlatAndLong) {
    box(20, 2, 200);  // half extents 10, 1, 100
    struct Row {
        Tri tri;
        uint32_t result;
    } rows[] = {
        {{{{0, 1.5f, 90}, {0, 50, 90}, {5, 50, 90}}}, 1},
        {{{{0, 1, 90}, {0, 50, 90}, {5, 50, 90}}}, 0},
        {{{{-30, 0, 95}, {30, 0, 95}, {0, 0, 150}}}, 0},
        {{{{-30, 0, 105}, {30, 0, 105}, {0, 0, 150}}}, 1},
    };
    for (const Row& r : rows) EXPECT_EQ(test(r.tri), r.result) << r.tri[0][1] << " " << r.tri[0][2];
}

// The plane x + 2y + z = 50 through the flat long box (half extents 10, 1,
// 100; ratios 0.1 and 10): every vertex and edge lies outside, and only the
// diagonals towards (10, +-1, +-100) meet it inside the box, near
// (4.5, 0.45, 44.6). Diagonals drawn with the ratios exchanged meet the plane
// outside the box; a point taken off them (y = 44.6) lies off the triangle,
// which spans y from -20 to 20.
TEST_F(BoxTriangle, TheDiagonalsOfALongBoxFollowItsOwnRatios) {
    box(20, 2, 200);
    const Tri through = {{{-1000, -20, 1090}, {-1000, 20, 1010}, {1000, 0, -950}}};
    EXPECT_EQ(test(through), 0u);
    // Its normal points down z (Nz < 0); the stored plane keeps that sign.
    const Plane p = plane();
    EXPECT_LT(p[2], 0.0f);
    EXPECT_EQ(p[1], 2.0f * p[0]);
    EXPECT_EQ(p[2], p[0]);
    EXPECT_EQ(p[3], 50.0f * p[0]);
    // Moved 150 along z, the plane x + 2y + z = 200 passes the box by.
    EXPECT_EQ(test({{{-1000, -20, 1240}, {-1000, 20, 1160}, {1000, 0, -800}}}), 1u);
}

} // namespace
