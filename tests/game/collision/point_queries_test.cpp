#include <gtest/gtest.h>

#include "collision/collision_fixture.h"
#include "game/camera/camera_record.h"
#include "game/collision/external_routines.h"
#include "game/collision/point_queries.h"
#include "game/gfx/viewports.h"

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
    neighbours.fake(game::collision_at::region_visibility_decode);
    neighbours.fake(game::collision_at::room60_region_view_bit);
    const vaddr cameras = world->alloc(2 * game::camera_record::size);
    write_u32(game::camera_records, cameras);
    const vaddr camera1 = cameras + game::camera_record::size;
    auto place = [&](float x, float z) {
        game::store(rdram, camera1, game::camera_record::eye[0], x);
        game::store(rdram, camera1, game::camera_record::eye[2], z);
    };
    place(20000.5f, 20000.5f);  // the last of the root's four leaves
    call(game::col_region_for_camera, 1u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(game::camera_regions + 2)), 3);
    ASSERT_EQ(neighbours.calls_to(game::collision_at::region_visibility_decode).size(), 1u);
    EXPECT_EQ(neighbours.calls_to(game::collision_at::region_visibility_decode)[0].args[0], 1u);
    call(game::col_region_for_camera, 1u);  // same region: no update
    place(40000.0f, 0.0f);                  // outside every node: region 0
    call(game::col_region_for_camera, 1u);
    EXPECT_EQ(read_u16(game::camera_regions + 2), 0u);
    EXPECT_EQ(neighbours.count(game::collision_at::region_visibility_decode), 2u);
    EXPECT_EQ(neighbours.count(game::collision_at::room60_region_view_bit), 0u);
    write_u32(game::current_room, 60);
    call(game::col_region_for_camera, 1u);
    EXPECT_EQ(neighbours.count(game::collision_at::region_visibility_decode), 2u);
    EXPECT_EQ(neighbours.count(game::collision_at::room60_region_view_bit), 1u);
}

} // namespace
