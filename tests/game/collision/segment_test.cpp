#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "collision/collision_fixture.h"
#include "game/collision/segment_test.h"
#include "game/gfx/dbobj.h"

namespace {

using game::float_bits;
using game::vaddr;
using test::ColTriangle;
using test::DbObjectSpec;
using test::TreeSpec;
namespace d = game::dbobj;

struct Ray {
    std::array<float, 3> start, dir;
    float max_distance = 0.0f;
};

struct SegmentOut {
    uint32_t result;
    vaddr tri;
    std::array<int16_t, 9> vertices;
    std::array<float, 3> point;
    float distance;
    int32_t object;
    uint32_t word;
};

class SegmentTest : public test::CollisionFixture {
protected:
    static constexpr vaddr out = 0x80300000;  // tri, 9 s16, x, y, z, distance, object, word
    static constexpr uint32_t untouched = 0xA5A5A5A5;

    SegmentOut cast(const Ray& r) {
        for (vaddr a = out; a < out + 0x34; a += 4) write_u32(a, untouched);
        ctx.f12.fl = r.start[0];
        ctx.f14.fl = r.start[1];
        const uint32_t words[15] = {float_bits(r.start[0]), float_bits(r.start[1]), float_bits(r.start[2]),
                                    float_bits(r.dir[0]),   float_bits(r.dir[1]),   float_bits(r.dir[2]),
                                    out,                    out + 4,                out + 0x18,
                                    out + 0x1C,             out + 0x20,             out + 0x24,
                                    out + 0x28,             out + 0x2C,             float_bits(r.max_distance)};
        SegmentOut o{};
        o.result = static_cast<uint32_t>(game::call_function(rdram, &ctx, game::col_segment_test, words, 15));
        o.tri = read_u32(out);
        for (uint32_t i = 0; i < 9; i++) o.vertices[i] = static_cast<int16_t>(read_u16(out + 4 + 2 * i));
        for (uint32_t i = 0; i < 3; i++) o.point[i] = read_f32(out + 0x18 + 4 * i);
        o.distance = read_f32(out + 0x24);
        o.object = static_cast<int32_t>(read_u32(out + 0x28));
        o.word = read_u32(out + 0x2C);
        return o;
    }
    bool untouched_outputs() {
        for (vaddr a = out; a < out + 0x30; a += 4) {
            if (read_u32(a) != untouched) return false;
        }
        return true;
    }

    // An object holding one vertical wall in the plane x = its position,
    // facing -x.
    static DbObjectSpec wall_object(int16_t x, uint32_t surface = 0) {
        DbObjectSpec o;
        o.pos = {x, 0, 0};
        o.vertices = {{0, -100, -100}, {0, -100, 100}, {0, 300, 100}, {0, 300, -100}};
        o.triangles = {{0, 1, 2}, {0, 2, 3}};
        o.surface = surface;
        return o;
    }
};

TEST_F(SegmentTest, AnAllZeroDirectionWritesNothing) {
    world->static_set(0, test::floor_square(-100, -100, 100, 100, 0));
    world->finish();
    write_u32(game::col_active_set, 3);
    EXPECT_EQ(cast({{0, 100, 0}, {0, 0, 0}}).result, 0u);
    EXPECT_TRUE(untouched_outputs());
    EXPECT_EQ(read_u32(game::col_active_set), 0u);
    // -0.0 in x is a direction: the search runs (and finds nothing).
    EXPECT_EQ(cast({{0, 100, 0}, {-0.0f, 0, 0}}).result, 0u);
    EXPECT_TRUE(untouched_outputs());
    EXPECT_EQ(read_u32(game::col_active_set), 2u);
}

TEST_F(SegmentTest, AStaticHitReportsItsTrianglePointDistanceAndWord) {
    const vaddr table = world->static_set(0, test::floor_square(-100, -100, 100, 100, 20, 0x0E000007));
    world->add_object(wall_object(3000));
    world->dynamic_set();
    world->finish();
    const SegmentOut o = cast({{-30, 120, 10}, {0, -3, 0}});
    ASSERT_EQ(o.result, 1u);
    EXPECT_EQ(o.tri, table);
    EXPECT_EQ(o.vertices, (std::array<int16_t, 9>{-100, 20, -100, -100, 20, 100, 100, 20, 100}));
    EXPECT_EQ(o.point, (std::array<float, 3>{-30, 20, 10}));
    EXPECT_EQ(o.distance, 100.0f);
    EXPECT_EQ(o.object, -1);
    EXPECT_EQ(o.word, 0x0E000007u);
    EXPECT_EQ(read_u32(game::col_active_set), 2u);
    write_u32(game::static_surface_words, 0);
    EXPECT_EQ(cast({{-30, 120, 10}, {0, -3, 0}}).word, 0u) << "no surface words";
}

// The maximum is exclusive; two hits at one distance keep the first; a ray
// in a triangle's plane never hits it.
TEST_F(SegmentTest, DistancesTiesAndRaysInThePlane) {
    std::vector<ColTriangle> floors = test::floor_square(-100, -100, 100, 100, 0, 1);
    floors.push_back({{-100, 0, -100}, {-100, 0, 100}, {100, 0, 100}, 2});  // the same as the first
    const vaddr table = world->static_set(0, floors);
    world->finish();
    struct Row {
        const char* what;
        Ray ray;
        uint32_t result;
        uint32_t word;
    } rows[] = {
        {"unlimited", {{-20, 100, 10}, {0, -1, 0}, 0}, 1, 1},
        {"exactly at the maximum", {{-20, 100, 10}, {0, -1, 0}, 100}, 0, 0},
        {"just beyond it", {{-20, 100, 10}, {0, -1, 0}, 100.5f}, 1, 1},
        {"along the floor's plane", {{-500, 0, 10}, {1, 0, 0}, 0}, 0, 0},
        {"going up, away from it", {{-20, 100, 10}, {0, 1, 0}, 0}, 0, 0},
    };
    for (const Row& r : rows) {
        const SegmentOut o = cast(r.ray);
        EXPECT_EQ(o.result, r.result) << r.what;
        if (r.result) {
            EXPECT_EQ(o.tri, table) << r.what;
            EXPECT_EQ(o.word, r.word) << r.what;
        } else {
            EXPECT_TRUE(untouched_outputs()) << r.what;
        }
    }
}

// Three leaves in a row along z; the start lies in the middle one and the
// floor under it is listed only in a neighbour.
TEST_F(SegmentTest, AVerticalRayMarchesTowardsLargerZ) {
    for (uint32_t listed_in : {0u, 2u}) {
        TreeSpec tree;
        tree.children = {TreeSpec{0, -1000, 500, {}, {}}, TreeSpec{0, 0, 500, {}, {}}, TreeSpec{0, 1000, 500, {}, {}}};
        tree.children[listed_in].triangles = {0};
        world->static_set(0, {{{-100, 0, -100}, {-100, 0, 100}, {100, 0, 0}}}, tree);
        world->finish();
        const SegmentOut o = cast({{0, 100, 0}, {0, -1, 0}});
        EXPECT_EQ(o.result, listed_in == 2 ? 1u : 0u) << listed_in;
    }
}

// A slanted ground track through a grid of nine leaves of half 500: the
// march leaves each leaf by the side the track crosses (an x side where the
// crossing's z lies on the leaf, else a z side) and takes the leaf beyond.
// Floor A, farther along the ray, is listed in the leaf the track passes
// through; floor B, nearer, only in the one after it. The march stops at the
// first leaf with a hit, so it reports A; a march that skips the middle leaf
// reports B, and one that loses its way reports nothing.
TEST_F(SegmentTest, ASlantedTrackMarchesLeafByLeafAcrossBothSides) {
    struct Row {
        const char* what;
        std::array<float, 3> dir;
        std::array<int16_t, 2> via, beyond;  // the leaves after the start's (0, 0)
        std::array<int16_t, 2> a, b;         // the floors' centres, A at y -50, B at y 0
    } rows[] = {
        {"x major, rising x and z: an x side, then a z side", {1000, -100, 600}, {1000, 0}, {1000, 1000}, {1500, 900}, {1000, 600}},
        {"z major: a z side, then an x side", {600, -100, 1000}, {0, 1000}, {1000, 1000}, {900, 1500}, {600, 1000}},
        {"x major, falling x and z", {-1000, -100, -600}, {-1000, 0}, {-1000, -1000}, {-1500, -900}, {-1000, -600}},
    };
    for (const Row& r : rows) {
        const auto square = [](std::array<int16_t, 2> c, int16_t y, uint32_t word) {
            return test::floor_square(static_cast<int16_t>(c[0] - 100), static_cast<int16_t>(c[1] - 100),
                                      static_cast<int16_t>(c[0] + 100), static_cast<int16_t>(c[1] + 100), y, word);
        };
        std::vector<ColTriangle> floors = square(r.a, -50, 0xA);
        for (const ColTriangle& t : square(r.b, 0, 0xB)) floors.push_back(t);
        TreeSpec tree;
        for (int16_t cx = -1000; cx <= 1000; cx += 1000) {
            for (int16_t cz = -1000; cz <= 1000; cz += 1000) {
                TreeSpec leaf{cx, cz, 500, {}, {}};
                if (cx == r.via[0] && cz == r.via[1]) leaf.triangles = {0, 1};
                if (cx == r.beyond[0] && cz == r.beyond[1]) leaf.triangles = {2, 3};
                tree.children.push_back(leaf);
            }
        }
        world->static_set(0, floors, tree);
        world->finish();
        const SegmentOut o = cast({{0, 100, 0}, r.dir});
        ASSERT_EQ(o.result, 1u) << r.what;
        EXPECT_EQ(o.word, 0xAu) << r.what;
        EXPECT_NEAR(o.point[0], r.a[0], 0.05f) << r.what;
        EXPECT_NEAR(o.point[1], -50.0f, 0.05f) << r.what;
        EXPECT_NEAR(o.point[2], r.a[1], 0.05f) << r.what;
    }
}

TEST_F(SegmentTest, AStartOutsideEveryLeafTestsOnlyTheObjects) {
    world->static_set(0, test::wall_x(32000, -200, 200, -200, 200, false));
    world->add_object(wall_object(20000, 0x33));
    world->dynamic_set();
    world->finish();
    SegmentOut o = cast({{40000, 0, 10}, {-1, 0, 0}});
    ASSERT_EQ(o.result, 1u);
    EXPECT_EQ(o.object, 0);
    EXPECT_EQ(o.distance, 20000.0f);
    EXPECT_EQ(o.word, 0x33u);
    // From inside the tree the static wall is met first.
    o = cast({{32500, 0, 10}, {-1, 0, 0}});
    ASSERT_EQ(o.result, 1u);
    EXPECT_EQ(o.object, -1);
    EXPECT_EQ(o.distance, 500.0f);
}

// A miss answers 0 even after the object search has run (and called out)
// over objects behind the start or off the ray.
TEST_F(SegmentTest, AMissAmongObjectsAnswersZero) {
    world->static_set(0, test::floor_square(-100, -100, 100, 100, -500));
    world->add_object(wall_object(300));
    world->add_object(wall_object(-300));
    world->dynamic_set();
    world->finish();
    for (const Ray& r : {Ray{{0, 0, 10}, {0, 0, 1}}, Ray{{0, 0, 10}, {0, 1, 0}}, Ray{{400, 0, 10}, {1, 0, 0}}}) {
        ctx.r2 = 0xDEADBEEF;
        const SegmentOut o = cast(r);
        EXPECT_EQ(o.result, 0u) << r.start[0] << " " << r.dir[0] << r.dir[1] << r.dir[2];
        EXPECT_TRUE(untouched_outputs());
    }
    EXPECT_EQ(cast({{0, 0, 10}, {1, 0, 0}}).result, 1u) << "the wall ahead is still met";
}

// An object replaces a static hit only when strictly nearer; its triangle
// is reported with the vertices of its world buffer and its own word.
TEST_F(SegmentTest, AnObjectMustBeStrictlyNearer) {
    world->static_set(0, test::wall_x(100, -200, 200, -200, 200, true, 0x11));
    DbObjectSpec same = wall_object(100);
    same.surfaces = {0x21, 0x22};
    world->add_object(same);
    world->add_object(wall_object(300));
    world->add_object(wall_object(90));
    world->dynamic_set();
    world->finish();
    write_u8(world->object(2) + d::no_collision, 1);
    SegmentOut o = cast({{0, 0, 10}, {1, 0, 0}});
    ASSERT_EQ(o.result, 1u);
    EXPECT_EQ(o.object, -1) << "a tie keeps the static wall";
    EXPECT_EQ(o.word, 0x11u);
    write_u8(world->object(2) + d::no_collision, 0);
    o = cast({{0, 0, 10}, {1, 0, 0}});
    ASSERT_EQ(o.result, 1u);
    EXPECT_EQ(o.object, 2);
    EXPECT_EQ(o.distance, 90.0f);
    EXPECT_EQ(o.vertices, (std::array<int16_t, 9>{90, -100, -100, 90, -100, 100, 90, 300, 100}));
    // Per-triangle words: the second triangle of object 0, with the static
    // wall and the nearer object out of the way.
    write_u8(world->object(2) + d::collision_flags, 0x20);
    write_u32(game::col_set_roots, 0);
    o = cast({{0, 0, -80}, {1, 0, 0}});
    ASSERT_EQ(o.result, 1u);
    EXPECT_EQ(o.object, 0);
    EXPECT_EQ(o.word, 0x22u);
}

// The ray's own listing of objects stops at the 40 ids dynamic_ids_a holds.
TEST_F(SegmentTest, TheObjectListingStopsAtForty) {
    for (int16_t i = 0; i < 41; i++) world->add_object(wall_object(static_cast<int16_t>(4000 - 50 * i)));
    world->dynamic_set();
    world->finish();
    write_u32(game::col_set_roots, 0);
    write_u16(game::dynamic_ids_b, 0x7777);
    const SegmentOut o = cast({{0, 0, 0}, {1, 0, 0}});
    ASSERT_EQ(o.result, 1u);
    EXPECT_EQ(o.object, 39) << "the nearest of the first forty";
    EXPECT_EQ(o.distance, 2050.0f);
    EXPECT_EQ(read_u16(game::dynamic_ids_b), 0x7777u);
}

} // namespace
