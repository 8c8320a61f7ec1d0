#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

#include "collision/collision_fixture.h"
#include "game/behaviours/block3/room_scenery.h"
#include "game/camera/camera_record.h"
#include "game/collision/point_queries.h"
#include "game/gfx/viewports.h"
#include "game/gfx/world_walk.h"

namespace {

using game::vaddr;
using test::ColTriangle;
using test::Hit;
using test::TreeSpec;

class PointQueries : public test::CollisionFixture {
protected:
    // A flat triangle under (0, 0) at height y.
    static ColTriangle flat(int16_t y) { return {{-100, y, -100}, {-100, y, 100}, {100, y, 0}}; }

    // The root's four children as leaves, in storage order (-,-), (-,+),
    // (+,-), (+,+).
    static TreeSpec four_leaves() {
        TreeSpec tree;
        for (int16_t sx : {-1, 1}) {
            for (int16_t sz : {-1, 1}) {
                tree.children.push_back(TreeSpec{int16_t(sx * 16384), int16_t(sz * 16384), 16384, {}, {}});
            }
        }
        return tree;
    }
};

TEST_F(PointQueries, ASetSelectedCopiesItsTablesIntoTheActiveOnes) {
    for (uint32_t set = 0; set < 4; set++) {
        for (uint32_t k = 0; k < 5; k++) write_u32(game::col_set_triangles + 0x10 * k + 4 * set, 0x100 * set + k);
    }
    select(2);
    const vaddr active[] = {game::col_triangles, game::col_xz_bounds, game::col_y_bounds, game::col_tree_root,
                            game::col_triangle_count};
    for (uint32_t k = 0; k < 5; k++) EXPECT_EQ(read_u32(active[k]), 0x200 + k) << k;
    EXPECT_EQ(read_u32(game::col_active_set), 2u);
}

// Two leaves share the border x = 0; each lists one of two triangles that
// both cover the border.
TEST_F(PointQueries, ABorderPointIsFoundOnlyInTheFirstLeaf) {
    TreeSpec tree;
    tree.children = {TreeSpec{-1000, 0, 1000, {}, {0}}, TreeSpec{1000, 0, 1000, {}, {1}}};
    const vaddr table = world->static_set(0, {flat(10), flat(20)}, tree);
    world->finish();
    struct Row {
        int32_t x;
        vaddr tri;
    } rows[] = {{-1, table}, {0, table}, {1, table + 12}};
    for (const Row& r : rows) {
        ASSERT_EQ(query(r.x, 0), 1) << r.x;
        EXPECT_EQ(hit(0).tri, r.tri) << r.x;
        EXPECT_EQ(static_cast<vaddr>(call(game::coltree_find_region, r.x, 0)), world->nodes(0)[r.x <= 0 ? 1 : 2]) << r.x;
    }
}

// 256 stacked triangles, one leaf listing 0, 127 and 255: steps of 127 take
// one byte, of 128 two.
TEST_F(PointQueries, LeafListsDecodeOneAndTwoByteSteps) {
    EXPECT_EQ(test::leaf_list_bytes({0, 127, 255}), (std::vector<uint8_t>{0x80, 0x00, 0x7F, 0x80, 0xFF, 0x00}));
    std::vector<ColTriangle> stack;
    for (int16_t i = 0; i < 256; i++) stack.push_back(flat(i));
    TreeSpec tree;
    tree.triangles = {0, 127, 255};
    const vaddr table = world->static_set(0, stack, tree);
    world->finish();
    ASSERT_EQ(query(0, 0), 3);
    EXPECT_EQ(hits(3), (std::vector<Hit>{{0, table, 0, 0}, {127 * 256, table + 127 * 12, 0, 0},
                                         {255 * 256, table + 255 * 12, 0, 0}}));
}

TEST_F(PointQueries, TheFortiethHitOverwritesEntry39AndIsNotCounted) {
    std::vector<ColTriangle> stack;
    for (int16_t i = 0; i < 41; i++) stack.push_back(flat(i));
    TreeSpec tree;
    for (uint32_t i = 0; i < 40; i++) tree.triangles.push_back(i);
    const vaddr table = world->static_set(0, stack, tree);
    world->finish();
    EXPECT_EQ(query(0, 0), 39);
    EXPECT_EQ(hit(38).height, 38 * 256);
    EXPECT_EQ(hit(39), (Hit{39 * 256, table + 39 * 12, 0, 0}));
}

// The table's entry for one triangle: the hit goes to the entry the count
// names, with the caller's vertex base and owner.
TEST_F(PointQueries, TheOneTriangleEntryAppendsAtTheCountItIsGiven) {
    const vaddr table = world->static_set(0, {flat(7), flat(9)});
    world->finish();
    const vaddr xz = read_u32(game::col_set_xz_bounds);
    const uint32_t words[8] = {0, 0, 1, table, xz, 0, 5, 12};
    EXPECT_EQ(game::call_function(rdram, &ctx, game::col_tri_hit_test, words, 8), 13u);
    EXPECT_EQ(hit(12), (Hit{9 * 256, table + 12, 0, 5}));
    const uint32_t missed[8] = {500, 0, 1, table, xz, 0, 5, 12};
    EXPECT_EQ(game::call_function(rdram, &ctx, game::col_tri_hit_test, missed, 8), 12u);
}

TEST_F(PointQueries, UntilTheTreesAreReadyEveryTriangleIsTestedInIndexOrder) {
    TreeSpec tree;
    tree.triangles = {2};
    const vaddr table = world->static_set(0, {flat(30), {{500, 0, 500}, {500, 0, 600}, {600, 0, 500}}, flat(10),
                                                flat(20)},
                                          tree);
    world->finish();
    write_u8(game::collision_tree_ready, 0);
    ASSERT_EQ(query(0, 0), 3);
    EXPECT_EQ(hits(3), (std::vector<Hit>{{30 * 256, table, 0, 0}, {10 * 256, table + 24, 0, 0},
                                         {20 * 256, table + 36, 0, 0}}));
    write_u8(game::collision_tree_ready, 1);
    ASSERT_EQ(query(0, 0), 1);
    EXPECT_EQ(hit(0).tri, table + 24);
}

// A replaced triangle test is asked for every triangle the query tests, in
// the query's order and with the count so far, and its count is the query's.
TEST_F(PointQueries, AReplacedTriangleTestIsAskedForEveryTriangleTheQueryTests) {
    TreeSpec tree;
    tree.triangles = {1, 3};
    const vaddr table = world->static_set(0, {flat(1), flat(2), flat(3), flat(4)}, tree);
    world->finish();
    const vaddr xz = read_u32(game::col_xz_bounds);
    replace_triangle_test();
    using Asks = std::vector<std::vector<uint32_t>>;
    EXPECT_EQ(query(5, -7), 4);
    EXPECT_EQ(triangle_tests(), (Asks{{1, table, xz, 0, 0, 0}, {3, table, xz, 0, 0, 2}})) << "the leaf's list";
    write_u8(game::collision_tree_ready, 0);
    EXPECT_EQ(query(5, -7), 8);
    EXPECT_EQ(triangle_tests(), (Asks{{0, table, xz, 0, 0, 0}, {1, table, xz, 0, 0, 2}, {2, table, xz, 0, 0, 4},
                                      {3, table, xz, 0, 0, 6}}))
        << "every triangle before the trees are ready";
}

TEST_F(PointQueries, APointOutsideEveryNodeFindsNothing) {
    std::vector<ColTriangle> floor;
    for (int i = 0; i < 12; i++) floor.push_back(flat(static_cast<int16_t>(i)));
    world->static_set(0, floor);
    world->finish();
    ASSERT_GT(world->nodes(0).size(), 1u) << "twelve triangles split the root";
    for (int32_t x : {40000, -32769, 32769}) {
        EXPECT_EQ(query(x, 0), 0) << x;
        EXPECT_EQ(call(game::coltree_find_region, x, 0), 0u) << x;
    }
    EXPECT_EQ(call(game::coltree_leaf_index, 0u), 0u);
    // A set without a tree has nothing under any point.
    write_u32(game::col_tree_root, 0);
    EXPECT_EQ(query(0, 0), 0);
    EXPECT_EQ(call(game::coltree_find_region, 0, 0), 0u);
}

// Crossings at z = 50: the long edge at x = 10, the short edge at x = 20.
// The inside test accepts one unit beyond the larger crossing, not one
// before the smaller; heights stay within the corners' range.
TEST_F(PointQueries, TheInsideTestAndTheHeightOfAPoint) {
    const vaddr table = world->static_set(0, {{{10, 0, 0}, {20, 100, 50}, {10, 0, 200}},
                                              // Crossings that coincide at the point's row (z = 0).
                                              {{310, 40, 0}, {320, 0, 50}, {300, 0, 50}}});
    world->finish();
    struct Row {
        int32_t x, z;
        int32_t count;
        int32_t height;
    } rows[] = {
        {8, 50, 0, 0},           {9, 50, 0, 0},          {10, 50, 1, 0},       {15, 50, 1, 50 * 256},
        {20, 50, 1, 100 * 256},  {21, 50, 1, 100 * 256}, {22, 50, 0, 0},       {310, 0, 1, 40 * 256},
        {311, 0, 1, 40 * 256 - 1}, {312, 0, 0, 0},
    };
    for (const Row& r : rows) {
        ASSERT_EQ(query(r.x, r.z), r.count) << r.x << ", " << r.z;
        if (r.count != 0) {
            EXPECT_EQ(hit(0).height, r.height) << r.x << ", " << r.z;
            EXPECT_EQ(hit(0).tri, r.x < 300 ? table : table + 12);
        }
    }
}

// The surface test against the console's arithmetic written out step by
// step (its divisions in 64 bits, as the processor's): corners across the
// whole s16 range, whose products and shifts wrap, and points along and
// beside the triangles' rows, through the one-triangle entry.
TEST_F(PointQueries, TheSurfaceTestKeepsTheConsolesArithmeticAcrossTheS16Range) {
    using C = std::array<int32_t, 3>;
    const auto div = [](int32_t a, int32_t b) {
        return b == 0 ? (a >= 0 ? -1 : 1) : static_cast<int32_t>(static_cast<int64_t>(a) / b);
    };
    const auto w = [](int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); };
    // The height the console finds, or nullopt outside.
    const auto console = [&](std::array<C, 3> c, int32_t x, int32_t z) -> std::optional<int32_t> {
        if (c[0][2] < c[1][2]) {
            if (c[2][2] < c[0][2]) std::swap(c[0], c[2]);
        } else if (c[1][2] < c[2][2]) {
            std::swap(c[0], c[1]);
        } else {
            std::swap(c[0], c[2]);
        }
        if (z < c[0][2]) return std::nullopt;
        if (c[2][2] < c[1][2]) std::swap(c[1], c[2]);
        if (c[2][2] < z) return std::nullopt;
        const int32_t d = c[2][2] - c[0][2] + 1;
        const int32_t xa = w(c[0][0] + (w(int64_t{z - c[0][2]} * div(w(int64_t{c[2][0] - c[0][0]} << 8), d)) >> 8));
        const C& s = z - c[1][2] >= 0 ? c[1] : c[0];
        const C& e_end = z - c[1][2] >= 0 ? c[2] : c[1];
        const int32_t e = e_end[2] - s[2] + 1, t = z - s[2];
        const int32_t xb = w(s[0] + (w(int64_t{t} * div(w(int64_t{e_end[0] - s[0]} << 8), e)) >> 8));
        int32_t u = w(int64_t{xb} - x), v = w(int64_t{xa} - x);
        if (u < v) {
            u = w(int64_t{u} - 1), v = w(int64_t{v} + 1);
        } else {
            u = w(int64_t{u} + 1), v = w(int64_t{v} - 1);
        }
        if ((u < 0) == (v < 0)) return std::nullopt;
        const int32_t ya = w((int64_t{c[0][1]} << 8) + int64_t{z - c[0][2]} * div(w(int64_t{c[2][1] - c[0][1]} << 8), d));
        const int32_t yb = w((int64_t{s[1]} << 8) + int64_t{t} * div(w(int64_t{e_end[1] - s[1]} << 8), e));
        const int32_t h = w(int64_t{yb} + (w(int64_t{w(int64_t{x} - xb)} * div(w(int64_t{w(int64_t{ya} - yb)} << 8), w(int64_t{xa} - xb))) >> 8));
        const int32_t top = std::max({c[0][1], c[1][1], c[2][1]}) * 256, bottom = std::min({c[0][1], c[1][1], c[2][1]}) * 256;
        return std::clamp(h, bottom, top);
    };
    const vaddr table = world->static_set(0, {flat(0)});
    world->finish();
    const vaddr xz = read_u32(game::col_set_xz_bounds);
    // Bounds that every point of s16 passes.
    const uint16_t everything[4] = {0x8000, 0x8000, 0x7FFF, 0x7FFF};
    for (uint32_t k = 0; k < 4; k++) write_u16(xz + 2 * k, everything[k]);
    uint32_t seed = 5;
    auto next = [&](uint32_t n) { return ((seed = seed * 1664525 + 1013904223) >> 8) % n; };
    int hits = 0, trials = 0;
    for (int k = 0; k < 4000; k++) {
        // Wide, narrow and flat triangles; some with corners on one row.
        const uint32_t spread = k % 3 == 0 ? 65536 : k % 3 == 1 ? 600 : 8;
        const int32_t cx = static_cast<int32_t>(next(65536)) - 32768, cz = static_cast<int32_t>(next(65536)) - 32768;
        const auto coord = [&](int32_t centre) {
            return std::clamp(centre + static_cast<int32_t>(next(spread)) - static_cast<int32_t>(spread / 2), -32768, 32767);
        };
        std::array<C, 3> c;
        for (C& corner : c) corner = {coord(cx), static_cast<int32_t>(next(65536)) - 32768, coord(cz)};
        if (k % 7 == 0) c[1][2] = c[0][2];
        for (uint32_t j = 0; j < 3; j++) {
            const vaddr at = read_u32(table + 4 * j);
            for (uint32_t f = 0; f < 3; f++) write_u16(at + 2 * f, static_cast<uint16_t>(c[j][f]));
        }
        const int32_t z0 = std::min({c[0][2], c[1][2], c[2][2]}), z1 = std::max({c[0][2], c[1][2], c[2][2]});
        const int32_t x0 = std::min({c[0][0], c[1][0], c[2][0]}), x1 = std::max({c[0][0], c[1][0], c[2][0]});
        for (int p = 0; p < 6; p++) {
            const int32_t z = z0 - 1 + static_cast<int32_t>(next(static_cast<uint32_t>(z1 - z0 + 3)));
            const int32_t x = x0 - 1 + static_cast<int32_t>(next(static_cast<uint32_t>(x1 - x0 + 3)));
            const uint32_t words[8] = {static_cast<uint32_t>(x), static_cast<uint32_t>(z), 0, table, xz, 0, 0, 0};
            const std::optional<int32_t> expected = console(c, x, z);
            ASSERT_EQ(game::call_function(rdram, &ctx, game::col_tri_hit_test, words, 8), expected ? 1u : 0u) << k << ": " << x << ", " << z;
            if (expected) {
                EXPECT_EQ(hit(0).height, *expected) << k << ": " << x << ", " << z;
            }
            hits += expected.has_value(), trials++;
        }
    }
    EXPECT_GT(hits, trials / 10) << "the points find the surfaces";
    EXPECT_LT(hits, trials - trials / 10) << "and miss them";
}

TEST_F(PointQueries, CollectedLeavesAreStrictlyWithinReachAndStopAtTheCapacity) {
    world->static_set(0, {flat(0)}, four_leaves());
    world->finish();
    const auto& nodes = world->nodes(0);  // root, then the four leaves
    const vaddr out = 0x80300000;
    struct Row {
        int32_t x, z, r;
        uint32_t capacity;
        std::vector<vaddr> leaves;
    } rows[] = {
        {0, 100, 0, 16, {}},
        {-16384, -16384, 0, 16, {nodes[1]}},
        {0, 100, 1, 16, {nodes[2], nodes[4]}},
        {0, 100, 1, 1, {nodes[2]}},
        {0, 0, 1, 16, {nodes[1], nodes[2], nodes[3], nodes[4]}},
    };
    for (const Row& r : rows) {
        const uint32_t n = static_cast<uint32_t>(game::call(rdram, &ctx, game::coltree_collect_leaves, r.x, r.z, r.r, out, r.capacity));
        std::vector<vaddr> got;
        for (uint32_t i = 0; i < n; i++) got.push_back(read_u32(out + 4 * i));
        EXPECT_EQ(got, r.leaves) << r.x << ", " << r.z << " r " << r.r << " capacity " << r.capacity;
    }
    for (uint32_t k = 1; k <= 4; k++) EXPECT_EQ(call(game::coltree_leaf_index, nodes[k]), k - 1);
    EXPECT_EQ(call(game::coltree_leaf_index, nodes[0]), 0u);
}

TEST_F(PointQueries, ACameraEnteringAnotherRegionRunsTheVisibilityUpdate) {
    world->static_set(0, {flat(0)}, four_leaves());
    world->finish();
    neighbours.fake(game::fn::region_visibility_decode);
    neighbours.fake(game::fn::room60_region_view_bit);
    const vaddr cameras = world->alloc(2 * game::camera_record::size);
    write_u32(game::camera_records, cameras);
    const vaddr camera1 = cameras + game::camera_record::size;
    auto place = [&](float x, float z) {
        game::store(rdram, camera1, game::camera_record::eye[0], x);
        game::store(rdram, camera1, game::camera_record::eye[2], z);
    };
    place(20000.5f, -20000.5f);  // the third of the root's four leaves: x high, z low
    call(game::col_region_for_camera, 1u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(game::camera_regions + 2)), 2);
    ASSERT_EQ(neighbours.calls_to(game::fn::region_visibility_decode).size(), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::region_visibility_decode)[0].u32("view"), 1u);
    call(game::col_region_for_camera, 1u);  // same region: no update
    place(40000.0f, 0.0f);                  // outside every node: region 0
    call(game::col_region_for_camera, 1u);
    EXPECT_EQ(read_u16(game::camera_regions + 2), 0u);
    EXPECT_EQ(neighbours.count(game::fn::region_visibility_decode), 2u);
    EXPECT_EQ(neighbours.count(game::fn::room60_region_view_bit), 0u);
    write_u32(game::current_room, 60);
    call(game::col_region_for_camera, 1u);
    EXPECT_EQ(neighbours.count(game::fn::region_visibility_decode), 2u);
    EXPECT_EQ(neighbours.count(game::fn::room60_region_view_bit), 1u);
}

// The query reads a leaf's list and bounds ahead of its surface tests; the
// plain walk is the one-triangle entry over the same list, one index after
// another. Both start from the same hit list and must leave the same one.
class PointQueryWalk : public PointQueries {
protected:
    static constexpr uint32_t hit_list_bytes = game::collision_hit::size * game::collision_hit_room;

    std::vector<uint32_t> leaf_indices(vaddr leaf) {
        std::vector<uint32_t> out;
        vaddr at = leaf + game::collision_tree_node::leaf_list;
        int32_t index = 0;
        for (uint8_t b; (b = read_u8(at++)) != 0;) {
            index = b & 0x80 ? ((b & 0x7F) << 8) | read_u8(at++) : index + b;
            out.push_back(static_cast<uint32_t>(index));
        }
        return out;
    }
    std::vector<uint8_t> hit_list() {
        std::vector<uint8_t> out(hit_list_bytes);
        for (uint32_t k = 0; k < hit_list_bytes; k++) out[k] = read_u8(game::collision_hits + k);
        return out;
    }
    void put_hit_list(const std::vector<uint8_t>& bytes) {
        for (uint32_t k = 0; k < hit_list_bytes; k++) write_u8(game::collision_hits + k, bytes[k]);
    }

    // Runs both walks at (x, z) from the hit list `before`: what the query
    // and what the plain walk count and leave in the hit list.
    struct Outcome {
        int32_t count;
        std::vector<uint8_t> list;
        bool operator==(const Outcome&) const = default;
    };
    std::pair<Outcome, Outcome> both(int32_t x, int32_t z, const std::vector<uint8_t>& before) {
        put_hit_list(before);
        const int32_t count = query(x, z);
        Outcome fast{count, hit_list()};
        put_hit_list(before);
        const vaddr T = read_u32(game::col_triangles), B = read_u32(game::col_xz_bounds);
        const vaddr leaf = static_cast<vaddr>(call(game::coltree_find_region, x, z));
        uint32_t plain = 0;
        if (leaf != 0) {
            for (uint32_t i : leaf_indices(leaf)) {
                const uint32_t words[8] = {static_cast<uint32_t>(x), static_cast<uint32_t>(z), i, T, B, 0, 0, plain};
                plain = game::call_function(rdram, &ctx, game::col_tri_hit_test, words, 8);
            }
        }
        return {fast, Outcome{static_cast<int32_t>(plain), hit_list()}};
    }
};

// Triangles of every size at random heights, some of them stacked so that
// points collect more than 39 hits, under the set-up's own tree and under a
// single leaf that lists them out of order, with repeats and long runs.
TEST_F(PointQueryWalk, TheQueryLeavesTheHitListThePlainWalkLeavesOnARandomMesh) {
    uint32_t seed = 11;
    auto next = [&](uint32_t n) { return ((seed = seed * 1664525 + 1013904223) >> 8) % n; };
    auto coord = [&](int32_t centre, uint32_t spread) {
        return static_cast<int16_t>(centre + static_cast<int32_t>(next(2 * spread + 1)) - static_cast<int32_t>(spread));
    };
    std::vector<ColTriangle> mesh;
    for (int i = 0; i < 1500; i++) {
        const int32_t cx = static_cast<int32_t>(next(6001)) - 3000, cz = static_cast<int32_t>(next(6001)) - 3000;
        const uint32_t spread = i % 4 == 0 ? 800 : i % 4 == 1 ? 150 : 30;
        const int16_t y = static_cast<int16_t>(next(400));
        mesh.push_back({{coord(cx, spread), y, coord(cz, spread)}, {coord(cx, spread), coord(y, 50), coord(cz, spread)},
                        {coord(cx, spread), y, coord(cz, spread)}});
    }
    for (int16_t i = 0; i < 60; i++) mesh.push_back({{-200, i, -200}, {-200, i, 200}, {200, i, 0}});
    TreeSpec shuffled;
    for (uint32_t k = 0; k < 700; k++) shuffled.triangles.push_back(k % 3 == 0 ? next(1560) : 1500 + k % 60);
    std::vector<uint8_t> before(hit_list_bytes);
    for (uint8_t& b : before) b = static_cast<uint8_t>(next(256));
    for (const bool own_tree : {true, false}) {
        SCOPED_TRACE(own_tree ? "the set-up's tree" : "one shuffled leaf");
        own_tree ? world->static_set(0, mesh) : world->static_set(0, mesh, shuffled);
        world->finish();
        int most = 0;
        for (int k = 0; k < 3000; k++) {
            const int32_t x = k < 200 ? static_cast<int32_t>(next(401)) - 200 : static_cast<int32_t>(next(7001)) - 3500;
            const int32_t z = k < 200 ? static_cast<int32_t>(next(401)) - 200 : static_cast<int32_t>(next(7001)) - 3500;
            const auto [fast, plain] = both(x, z, before);
            ASSERT_EQ(fast, plain) << x << ", " << z;
            most = std::max(most, fast.count);
        }
        EXPECT_EQ(most, 39) << "some points fill the hit list";
        // Bounds that no longer match their triangles decide alone: the
        // stacked triangles get small boxes of their own, and points step
        // across the boxes' edges and margins.
        const vaddr xz = read_u32(game::col_xz_bounds);
        std::vector<std::array<int16_t, 4>> boxes;
        for (uint32_t i = 1500; i < 1560; i++) {
            const int16_t x0 = static_cast<int16_t>(next(201)) - 100, z0 = static_cast<int16_t>(next(201)) - 100;
            const std::array<int16_t, 4> box{x0, z0, static_cast<int16_t>(x0 + next(4)), static_cast<int16_t>(z0 + next(4))};
            for (uint32_t k = 0; k < 4; k++) write_u16(xz + 8 * i + 2 * k, static_cast<uint16_t>(box[k]));
            boxes.push_back(box);
        }
        for (const auto& box : boxes) {
            for (int32_t dx = -4; dx <= 4; dx++) {
                for (int32_t dz = -4; dz <= 4; dz++) {
                    const int32_t x = (dx < 0 ? box[0] : box[2]) + dx, z = (dz < 0 ? box[1] : box[3]) + dz;
                    const auto [fast, plain] = both(x, z, before);
                    ASSERT_EQ(fast, plain) << x << ", " << z;
                }
            }
        }
        // Points beyond the reach of any s16 bounds find nothing either way.
        for (const auto& [x, z] : std::vector<std::pair<int32_t, int32_t>>{{-32771, 0}, {0, 32770}, {40000, 40000}}) {
            const auto [fast, plain] = both(x, z, before);
            EXPECT_EQ(fast, plain) << x << ", " << z;
        }
    }
}

// A bounds table that runs into the hit list: each hit rewrites bounds that
// later triangles of the same list are tested against.
TEST_F(PointQueryWalk, BoundsInsideTheHitListAreReadAsTheyStandAtEachTriangle) {
    std::vector<ColTriangle> stack;
    for (int16_t i = 0; i < 120; i++) stack.push_back(flat(i));
    TreeSpec tree;
    for (uint32_t i = 0; i < 60; i++) tree.triangles.push_back(i);
    world->static_set(0, stack, tree);
    world->finish();
    // The bounds of the 120 triangles moved so that all but the first 20 lie
    // in the hit list.
    const vaddr moved = game::collision_hits - 8 * 20;
    std::vector<uint8_t> bounds(8 * 120);
    const vaddr xz = read_u32(game::col_xz_bounds);
    for (uint32_t k = 0; k < bounds.size(); k++) bounds[k] = read_u8(xz + k);
    for (uint32_t k = 0; k < bounds.size(); k++) write_u8(moved + k, bounds[k]);
    write_u32(game::col_xz_bounds, moved);
    const std::vector<uint8_t> before = hit_list();
    for (int32_t x : {0, 50, 99, 101, -100}) {
        const auto [fast, plain] = both(x, 0, before);
        EXPECT_EQ(fast, plain) << x;
        EXPECT_GT(fast.count, 1) << x;
    }
}

// Bounds at the ends of the s16 range, where the margin of 2 runs past them.
TEST_F(PointQueryWalk, BoundsAtTheEndsOfTheRangeKeepTheirMargin) {
    world->static_set(0, {{{32700, 5, -32768}, {32767, 5, -32768}, {32767, 5, -32700}},
                          {{-32768, 7, 32700}, {-32768, 7, 32767}, {-32700, 7, 32767}}});
    world->finish();
    const std::vector<uint8_t> before = hit_list();
    for (int32_t x : {32764, 32765, 32766, 32767, 32768, 32769, 32770, -32766, -32767, -32768, -32769, -32770, -32771}) {
        for (int32_t z : {-32771, -32770, -32769, -32768, -32767, -32766, 32766, 32767, 32768, 32769, 32770}) {
            const auto [fast, plain] = both(x, z, before);
            ASSERT_EQ(fast, plain) << x << ", " << z;
        }
    }
}

} // namespace

namespace {

// The static sets' leaf lists are served from host copies checked against
// console memory at every query; the answers must follow every rewrite.
class LeafListCopies : public PointQueryWalk {
protected:
    // Four stacked triangles under (0, 0), which the first of the root's
    // four leaves holds; that leaf lists 0 and 1.
    void SetUp() override {
        PointQueryWalk::SetUp();
        TreeSpec tree = four_leaves();
        tree.children[0].triangles = {0, 1};
        table = world->static_set(0, {flat(10), flat(20), flat(30), flat(40)}, tree);
        world->finish();
        list = world->nodes(0)[1] + game::collision_tree_node::leaf_list;
    }

    void put_list(const std::vector<uint8_t>& bytes) {
        for (uint32_t k = 0; k < bytes.size(); k++) write_u8(list + k, bytes[k]);
    }

    // The query at (0, 0) against the plain walk; the heights it found.
    std::vector<int32_t> heights() {
        const auto [fast, plain] = both(0, 0, hit_list());
        EXPECT_EQ(fast, plain);
        std::vector<int32_t> out;
        for (int32_t i = 0; i < fast.count; i++) out.push_back(hit(i).height / 256);
        return out;
    }

    vaddr table = 0, list = 0;
};

TEST_F(LeafListCopies, ARewrittenListIsSeenAtTheNextQuery) {
    const game::LeafCopyCounts start = game::leaf_copy_counts();
    EXPECT_EQ(heights(), (std::vector<int32_t>{10, 20}));
    EXPECT_EQ(heights(), (std::vector<int32_t>{10, 20}));
    const game::LeafCopyCounts served = game::leaf_copy_counts();
    // A copy left by an earlier case over the same bytes may serve too.
    EXPECT_LE(served.made - start.made, 1u) << "at most one copy, made at the first query";
    EXPECT_EQ(served.used - start.used, 2u) << "both queries served from it";

    struct Row {
        const char* change;
        std::vector<uint8_t> bytes;
        std::vector<int32_t> heights;
    } rows[] = {
        {"other triangles, same length", {0x80, 0x02, 0x01, 0x00}, {30, 40}},
        {"the last entry alone", {0x80, 0x01, 0x02, 0x00}, {20, 40}},
        {"shorter: the end moved forward", {0x80, 0x01, 0x00}, {20}},
        {"empty", {0x00}, {}},
        {"longer again, over the old end", {0x80, 0x00, 0x01, 0x01, 0x01, 0x00}, {10, 20, 30, 40}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.change);
        const uint64_t made = game::leaf_copy_counts().made;
        put_list(r.bytes);
        EXPECT_EQ(heights(), r.heights);
        EXPECT_EQ(game::leaf_copy_counts().made - made, 1u) << "the copy is made again";
    }
    // A byte past the list's end in the same console word (the next node's)
    // changes nothing the copy holds.
    const uint64_t made = game::leaf_copy_counts().made;
    write_u8(list + 6, static_cast<uint8_t>(read_u8(list + 6) ^ 0x5A));
    EXPECT_EQ(heights(), (std::vector<int32_t>{10, 20, 30, 40}));
    EXPECT_EQ(game::leaf_copy_counts().made, made);
}

TEST_F(LeafListCopies, ARewrittenOrMovedBoundsTableIsReadAsItStands) {
    EXPECT_EQ(heights(), (std::vector<int32_t>{10, 20}));
    // Triangle 0's box moved away from the point: only triangle 1 is left.
    const vaddr xz = read_u32(game::col_xz_bounds);
    const int16_t away[4] = {500, 500, 600, 600};
    for (uint32_t k = 0; k < 4; k++) write_u16(xz + 2 * k, static_cast<uint16_t>(away[k]));
    EXPECT_EQ(heights(), (std::vector<int32_t>{20}));
    // A table elsewhere that keeps triangle 0 and drops triangle 1.
    const vaddr moved = world->alloc(8 * 4 + 8);
    const int16_t boxes[2][4] = {{-100, -100, 100, 100}, {500, 500, 600, 600}};
    for (uint32_t t = 0; t < 2; t++) {
        for (uint32_t k = 0; k < 4; k++) write_u16(moved + 8 * t + 2 * k, static_cast<uint16_t>(boxes[t][k]));
    }
    write_u32(game::col_xz_bounds, moved);
    EXPECT_EQ(heights(), (std::vector<int32_t>{10}));
    // The same table moved to an address that is not a whole word: walked.
    const vaddr odd = world->alloc(8 * 4 + 16) + 2;
    for (uint32_t k = 0; k < 16; k++) write_u8(odd + k, read_u8(moved + k));
    write_u32(game::col_xz_bounds, odd);
    const uint64_t used = game::leaf_copy_counts().used;
    EXPECT_EQ(heights(), (std::vector<int32_t>{10}));
    EXPECT_EQ(game::leaf_copy_counts().used, used);
}

TEST_F(LeafListCopies, ATreeWrittenOverTheOldOneAnswersForItself) {
    EXPECT_EQ(heights(), (std::vector<int32_t>{10, 20}));
    // A tree of the same shape whose first leaf lists 2 and 3, built apart
    // and written where the old tree was, as a room's next tree can be.
    TreeSpec tree = four_leaves();
    tree.children[0].triangles = {2, 3};
    world->static_set(1, {flat(0)}, tree);
    const vaddr root = read_u32(game::col_tree_root), other = read_u32(game::col_set_roots + 4);
    const std::vector<vaddr> nodes = world->nodes(1);
    const uint32_t bytes = nodes.back() + game::collision_tree_node::leaf_list + 2 - other;
    for (uint32_t k = 0; k < bytes; k++) write_u8(root + k, read_u8(other + k));
    EXPECT_EQ(heights(), (std::vector<int32_t>{30, 40}));
}

TEST_F(LeafListCopies, OnlyTheStaticSetsAreServedFromCopies) {
    world->static_set(2, {flat(50), flat(60)});
    world->static_set(1, {flat(70), flat(80)});
    world->finish();
    for (const uint32_t set : {2u, 3u, 1u}) {
        select(set == 3 ? 2u : set);
        if (set == 3) write_u32(game::col_active_set, 3);
        SCOPED_TRACE(set);
        const uint64_t used = game::leaf_copy_counts().used;
        EXPECT_EQ(heights(), set == 1 ? (std::vector<int32_t>{70, 80}) : (std::vector<int32_t>{50, 60}));
        EXPECT_EQ(game::leaf_copy_counts().used - used, set == 1 ? 1u : 0u);
    }
}

} // namespace

namespace {

// The static sets' trees are walked through host copies checked against the
// bytes of the nodes each query passes; the answers must follow every
// rewrite of a node, and a tree the copy cannot hold is walked in console
// memory.
class TreeNodeCopies : public PointQueryWalk {
protected:
    // A floor of 24 x 24 squares over [-3000, 3000], split by the level
    // set-up's rule (leaves of half 256 and larger ones around them).
    void SetUp() override {
        PointQueryWalk::SetUp();
        std::vector<ColTriangle> floor;
        for (int16_t i = 0; i < 24; i++) {
            for (int16_t j = 0; j < 24; j++) {
                const int16_t x = static_cast<int16_t>(-3000 + 250 * i), z = static_cast<int16_t>(-3000 + 250 * j);
                for (const ColTriangle& t : test::floor_square(x, z, x + 250, z + 250, static_cast<int16_t>(i + j)))
                    floor.push_back(t);
            }
        }
        world->static_set(0, floor);
        world->finish();
    }

    // Points on, inside and outside the edges of the squares of the nodes
    // given, and a spread over the level.
    std::vector<std::pair<int32_t, int32_t>> points(const std::vector<vaddr>& nodes) {
        namespace tn = game::collision_tree_node;
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const vaddr n : nodes) {
            const int32_t half = read_u16(n + tn::half), cx = static_cast<int16_t>(read_u16(n + tn::cx));
            const int32_t cz = static_cast<int16_t>(read_u16(n + tn::cz));
            for (const int32_t dx : {-half - 1, -half, -half + 1, 0, half - 1, half, half + 1}) {
                for (const int32_t dz : {-half - 1, -half, half, half + 1}) out.push_back({cx + dx, cz + dz});
                out.push_back({cz + dx, cz});
                out.push_back({cx, cz + dx});
            }
        }
        uint32_t seed = 5;
        for (int k = 0; k < 300; k++) {
            const int32_t x = static_cast<int32_t>((seed = seed * 1664525 + 1013904223) >> 8) % 7000 - 3500;
            const int32_t z = static_cast<int32_t>((seed = seed * 1664525 + 1013904223) >> 8) % 7000 - 3500;
            out.push_back({x, z});
        }
        return out;
    }

    // Every point against the plain walk, each query through the copy.
    void expect_the_plain_walk(const std::vector<std::pair<int32_t, int32_t>>& at) {
        const std::vector<uint8_t> before = hit_list();
        for (const auto& [x, z] : at) {
            const auto [fast, plain] = both(x, z, before);
            ASSERT_EQ(fast, plain) << x << ", " << z;
        }
    }
};

TEST_F(TreeNodeCopies, ANodeRewrittenBetweenQueriesIsWalkedAsItStands) {
    namespace tn = game::collision_tree_node;
    const std::vector<vaddr> nodes = world->nodes(0);
    ASSERT_GT(nodes.size(), 40u);
    // An inner node below the root's first child, its first leaf, and that
    // leaf's next sibling.
    vaddr inner = 0;
    for (const vaddr n : nodes) {
        if (n != nodes[0] && read_u16(n + tn::child) != 0 && read_u16(n + tn::child + tn::size) != 0) inner = n;
    }
    ASSERT_NE(inner, 0u);
    vaddr leaf = inner;
    while (read_u16(leaf + tn::child) != 0) leaf += static_cast<int16_t>(read_u16(leaf + tn::child));
    const vaddr sibling = leaf + static_cast<int16_t>(read_u16(leaf + tn::next));
    const std::vector<std::pair<int32_t, int32_t>> at = points({nodes[0], inner, leaf, sibling});
    const game::LeafCopyCounts start = game::leaf_copy_counts();
    expect_the_plain_walk(at);
    const game::LeafCopyCounts served = game::leaf_copy_counts();
    EXPECT_LE(served.trees - start.trees, 1u) << "at most one copy of the tree, made at the first query";
    EXPECT_EQ(served.descents - start.descents, at.size()) << "every point's leaf found through the copy";

    struct Row {
        const char* change;
        vaddr node;
        uint32_t field;
        int32_t value;
        bool copied_again;
    } rows[] = {
        {"a smaller square", inner, tn::half, static_cast<int32_t>(read_u16(inner + tn::half)) / 2, true},
        {"the square moved in x", inner, tn::cx, static_cast<int16_t>(read_u16(inner + tn::cx)) + 300, true},
        {"the square moved in z", leaf, tn::cz, static_cast<int16_t>(read_u16(leaf + tn::cz)) - 77, true},
        {"the child skips to its second", inner, tn::child, static_cast<int32_t>(sibling - inner), true},
        {"the chain ends at the leaf", leaf, tn::next, 0, true},
        {"the leaf's next skips its sibling", leaf, tn::next, static_cast<int32_t>(read_u16(sibling + tn::next) + sibling - leaf), true},
        {"a leaf with a child", leaf, tn::child, static_cast<int32_t>(sibling - leaf), true},
        {"the visibility flags", inner, tn::y_min_vis, 0x1234, false},
        {"the height", leaf, tn::y_max, -5, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.change);
        const uint16_t old = read_u16(r.node + r.field);
        write_u16(r.node + r.field, static_cast<uint16_t>(r.value));
        const uint64_t trees = game::leaf_copy_counts().trees;
        expect_the_plain_walk(at);
        EXPECT_EQ(game::leaf_copy_counts().trees - trees, r.copied_again ? 1u : 0u);
        write_u16(r.node + r.field, old);
        expect_the_plain_walk(at);
    }
}

// A leaf at the very end of RAM, whose bytes the copy does not hold (it
// compares 16 bytes from each node's fifth): the walk reads console memory
// from there.
TEST_F(TreeNodeCopies, ANodeAtTheEndOfRamIsWalkedInConsoleMemory) {
    namespace tn = game::collision_tree_node;
    const vaddr root = game::ram_end - 64, leaf = game::ram_end - 16;
    const auto node = [&](vaddr at, uint16_t half, uint16_t child) {
        for (uint32_t k = 0; k < tn::size; k += 2) write_u16(at + k, 0);
        write_u16(at + tn::half, half);
        write_u16(at + tn::child, child);
    };
    node(root, 0x8000, static_cast<uint16_t>(leaf - root));
    node(leaf, 4000, 0);
    write_u8(leaf + tn::leaf_list, 0x05);  // triangle 5
    write_u8(leaf + tn::leaf_list + 1, 0x00);
    write_u32(game::col_tree_root, root);
    const std::vector<std::pair<int32_t, int32_t>> at = points({root, leaf});
    const uint64_t descents = game::leaf_copy_counts().descents;
    expect_the_plain_walk(at);
    // Only the points outside the root, which end there, are the copy's.
    const auto outside = std::count_if(at.begin(), at.end(), [](const auto& p) {
        return std::abs(p.first) > 32768 || std::abs(p.second) > 32768;
    });
    EXPECT_GT(outside, 0);
    EXPECT_EQ(game::leaf_copy_counts().descents - descents, static_cast<uint64_t>(outside));
    EXPECT_EQ(static_cast<vaddr>(call(game::coltree_find_region, 0, 0)), leaf);
    EXPECT_EQ(query(-2800, -2450), 1) << "the second triangle of the floor's third square";
}

// 700 leaves of every size in one chain under the root: more cells than the
// copy keeps a grid for, so each query walks the copy's nodes.
TEST_F(TreeNodeCopies, ATreeOfManyEdgesIsWalkedThroughItsCopyWithoutAGrid) {
    uint32_t seed = 9;
    auto next = [&](uint32_t n) { return ((seed = seed * 1664525 + 1013904223) >> 8) % n; };
    TreeSpec tree;
    for (uint32_t k = 0; k < 700; k++) {
        TreeSpec leaf{static_cast<int16_t>(static_cast<int32_t>(next(6001)) - 3000),
                      static_cast<int16_t>(static_cast<int32_t>(next(6001)) - 3000), static_cast<uint16_t>(1 + next(700)), {}, {}};
        for (uint32_t t = 0; t < 3; t++) leaf.triangles.push_back(next(1152));
        tree.children.push_back(leaf);
    }
    std::vector<ColTriangle> floor;
    for (int16_t i = 0; i < 24; i++) {
        for (int16_t j = 0; j < 24; j++) {
            const int16_t x = static_cast<int16_t>(-3000 + 250 * i), z = static_cast<int16_t>(-3000 + 250 * j);
            for (const ColTriangle& t : test::floor_square(x, z, x + 250, z + 250, 3)) floor.push_back(t);
        }
    }
    world->static_set(0, floor, tree);
    world->finish();
    const std::vector<vaddr> nodes = world->nodes(0);
    const std::vector<std::pair<int32_t, int32_t>> at = points({nodes[1], nodes[350], nodes[699]});
    const uint64_t descents = game::leaf_copy_counts().descents;
    expect_the_plain_walk(at);
    EXPECT_EQ(game::leaf_copy_counts().descents - descents, at.size());
    // A leaf's square moved: seen at once.
    namespace tn = game::collision_tree_node;
    write_u16(nodes[350] + tn::cx, static_cast<uint16_t>(read_u16(nodes[350] + tn::cx) + 40));
    expect_the_plain_walk(at);
}

} // namespace
