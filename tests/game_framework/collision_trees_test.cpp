// The square trees over the collision sets: the split rule, the leaf lists,
// the node heights with their view flag bits, the links past each subtree,
// set 2's single leaf, the pool's bound and the visibility table's load.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "collision_build_fixture.h"
#include "game/framework/asset_tree.h"
#include "game/gfx/viewports.h"
#include "game/gfx/visibility_table.h"
#include "game/kernel/heap.h"
#include "support/heap_walk.h"

namespace collision_trees_test {

using namespace collision_build_test;
using test::ColTriangle;
namespace tn = game::collision_tree_node;

// One tree node copied out of game memory by nodes(). next and child are signed byte distances
// from the node's own address, not addresses, and 0 means there is none. half is unsigned because
// the root's 0x8000 would turn negative in an int16_t. list is filled only for leaves, the nodes
// whose child is 0.
struct Node {
    vaddr at;
    int16_t y_min, y_max, next;
    uint16_t half;
    int16_t cx, cz, child;
    std::vector<uint32_t> list;
};

class CollisionTrees : public CollisionBuildFixture {
protected:
    void SetUp() override {
        CollisionBuildFixture::SetUp();
        // Each test starts with its own pool. A test that builds a second tree, or changes the
        // sizes, calls this again before building.
        call(game::col_tree_pool_alloc);
    }

    // A set's triangle records and y bounds, its corners in RAM (no tree).
    void plant_set(uint32_t set, const std::vector<ColTriangle>& triangles) {
        const uint32_t n = static_cast<uint32_t>(triangles.size());
        // Each set owns 0x20000 bytes: 12 bytes of corner pointers per triangle from the base, 4
        // bytes of y bounds from +0x8000 and 24 bytes of corners from +0xA000. The y bounds run
        // out of room first, at 0x2000 / 4 = 2048 triangles; more would overwrite the corners.
        const vaddr base = 0x80500000 + 0x20000 * set;
        const vaddr table = base, y = base + 0x8000, corners = base + 0xA000;
        for (uint32_t t = 0; t < n; t++) {
            const test::ColVertex c[3] = {triangles[t].a, triangles[t].b, triangles[t].c};
            // The bounds start inside out, so the first corner replaces both of them.
            int16_t lo = 32767, hi = -32768;
            for (uint32_t k = 0; k < 3; k++) {
                const vaddr v = corners + 24 * t + 8 * k;
                // A corner fills three halfwords of its 8-byte slot; the last two bytes are not
                // written.
                for (uint32_t j = 0; j < 3; j++) write_u16(v + 2 * j, static_cast<uint16_t>(c[k][j]));
                write_u32(table + 12 * t + 4 * k, v);
                lo = std::min(lo, c[k][1]), hi = std::max(hi, c[k][1]);
            }
            // The y record holds the lowest corner first and the highest second, both signed, so
            // heights of 5, 10 and 7 are stored as 5 then 10.
            write_u16(y + 4 * t, static_cast<uint16_t>(lo));
            write_u16(y + 4 * t + 2, static_cast<uint16_t>(hi));
        }
        write_u32(game::col_set_triangles + 4 * set, table);
        write_u32(game::col_set_y_bounds + 4 * set, y);
        write_u32(game::col_set_counts + 4 * set, n);
    }

    // Triangles with no corner addresses: all at the box's centre.
    void plant_zero_set(uint32_t set, uint32_t n) {
        const vaddr table = 0x80500000 + 0x20000 * set;
        for (uint32_t i = 0; i < 12 * n; i += 4) write_u32(table + i, 0);
        write_u32(game::col_set_triangles + 4 * set, table);
        // The y bounds get an address but no values, so a test using this set should not rely on
        // triangle heights. The address also limits n: 12 * n must stay within 0x10000 bytes.
        write_u32(game::col_set_y_bounds + 4 * set, table + 0x10000);
        write_u32(game::col_set_counts + 4 * set, n);
    }

    // Decodes a leaf's byte list into triangle indices. A byte with the top bit set opens a
    // two-byte absolute index of 15 bits; a byte from 1 to 127 is a step added to the previous
    // index; 0 ends the list. So 80 03 02 81 2C 01 00 reads as 3, 5, 300, 301.
    static std::vector<uint32_t> leaf_list(uint8_t* rdram, vaddr at) {
        std::vector<uint32_t> out;
        uint32_t index = 0;
        for (uint8_t b = game::read_u8(rdram, at); b != 0; b = game::read_u8(rdram, at)) {
            if (b & 0x80) {
                // The low byte is consumed together with the high one, so a zero there, as in 80
                // 00 for index 0, does not end the list.
                index = (b & 0x7Fu) << 8 | game::read_u8(rdram, at + 1);
                at += 2;
            } else {
                index += b;
                at += 1;
            }
            out.push_back(index);
        }
        return out;
    }

    // The nodes of a tree in pre-order.
    std::vector<Node> nodes(vaddr root) {
        std::vector<Node> out;
        for (vaddr n = root; n != 0;) {
            Node node{n,
                      static_cast<int16_t>(read_u16(n + tn::y_min_vis)),
                      static_cast<int16_t>(read_u16(n + tn::y_max)),
                      static_cast<int16_t>(read_u16(n + tn::next)),
                      read_u16(n + tn::half),
                      static_cast<int16_t>(read_u16(n + tn::cx)),
                      static_cast<int16_t>(read_u16(n + tn::cz)),
                      static_cast<int16_t>(read_u16(n + tn::child)),
                      {}};
            // The leaf list is read only when there is no child; in a split node those bytes are
            // not a list.
            if (node.child == 0) node.list = leaf_list(rdram, n + tn::leaf_list);
            out.push_back(node);
            // A split node leads to its first child and a leaf to its next link, which visits
            // parents before children without a stack. The walk ends at a leaf whose next is 0, so
            // a wrong link on a leaf shows up as missing or extra nodes.
            n = node.child != 0 ? n + node.child : node.next != 0 ? n + node.next : 0;
        }
        return out;
    }

    // Builds the tree of one set and returns its root address from the table of roots. The set has
    // to be planted first, and the pool is not renewed here.
    vaddr build(uint32_t set) {
        call(game::col_tree_build, set, 0u, 0u);
        return read_u32(game::col_set_roots + 4 * set);
    }

    // n small floor triangles inside (x, z) .. (x + 90, z + 90).
    static std::vector<ColTriangle> cluster(uint32_t n, int16_t x, int16_t z) {
        std::vector<ColTriangle> out;
        // Each triangle sits 8 units further along x and is 10 wide, so neighbours overlap. Ten of
        // them span x to x + 82, twelve reach x + 98 and 37 reach x + 298, while the depth stays
        // at 10. A test that needs them all in one cell has to allow for that width.
        for (uint32_t i = 0; i < n; i++) {
            const int16_t o = static_cast<int16_t>(i * 8);
            out.push_back({{static_cast<int16_t>(x + o), 0, z}, {static_cast<int16_t>(x + o), 0, static_cast<int16_t>(z + 10)},
                           {static_cast<int16_t>(x + o + 10), 0, static_cast<int16_t>(z + 10)}});
        }
        return out;
    }
};

TEST_F(CollisionTrees, TenTrianglesSplitANode) {
    // Nine is the largest count that stays in one leaf here; the tenth triangle below forces the
    // split.
    plant_set(0, cluster(9, 600, 600));
    std::vector<Node> tree = nodes(build(0));
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_EQ(tree[0].child, 0);
    EXPECT_EQ(tree[0].half, 0x8000u);
    EXPECT_EQ(tree[0].list.size(), 9u);

    plant_set(0, cluster(10, 600, 600));
    call(game::col_tree_pool_alloc);
    tree = nodes(build(0));
    ASSERT_GT(tree.size(), 1u);
    EXPECT_EQ(tree[0].child, 16);  // nodes start on 4-byte boundaries
    // The children of the root in storage order: (-,-), (-,+), (+,-), (+,+).
    std::vector<std::pair<int16_t, int16_t>> centres;
    for (const Node& n : tree) {
        // The half size is halved at each level, so 0x4000 picks out exactly the root's children,
        // and the pre-order walk keeps them in storage order.
        if (n.half == 0x4000) centres.push_back({n.cx, n.cz});
    }
    EXPECT_EQ(centres, (std::vector<std::pair<int16_t, int16_t>>{{-16384, -16384}, {-16384, 16384}, {16384, -16384}, {16384, 16384}}));
    // The cells keep splitting down to a half below 512, where the ten stay
    // together in one leaf.
    size_t full = 0;
    for (const Node& n : tree) {
        // The cluster covers 600 to 682 in x and 600 to 610 in z, inside the cell from 512 to 1024
        // on both axes. Its triangles therefore never part on the way from half 0x8000 to 256,
        // which takes seven splits and gives 1 + 4 * 7 = 29 nodes.
        if (n.list.size() == 10) {
            full++;
            EXPECT_EQ(n.half, 256u);
        }
    }
    EXPECT_EQ(full, 1u);
    // The builder's own counters must agree with what the walk reaches, so a node that was
    // allocated but never linked would show here.
    EXPECT_EQ(read_u32(cb::leaf_count), static_cast<uint32_t>(std::count_if(tree.begin(), tree.end(), [](const Node& n) { return n.child == 0; })));
    EXPECT_EQ(read_u32(cb::node_count), tree.size());
}

// Each step of the build runs through its routine, so a hook on one is
// honoured: the cell, its triangle filter, its node, its leaf list and the
// links past each subtree.
TEST_F(CollisionTrees, TheBuildCallsItsStepsThroughTheirRoutines) {
    // Each fake records the call and then runs the real routine, so the tree still gets built
    // while the calls can be counted.
    neighbours.fake(game::fn::col_tree_build_node, [](uint8_t* rdram, recomp_context* c) { game::col_tree_build_node(rdram, c); });
    neighbours.fake(game::fn::col_tris_in_box, [](uint8_t* rdram, recomp_context* c) { game::col_tris_in_box(rdram, c); });
    neighbours.fake(game::fn::col_node_alloc, [](uint8_t* rdram, recomp_context* c) { game::col_node_alloc(rdram, c); });
    neighbours.fake(game::fn::col_cell_list_emit, [](uint8_t* rdram, recomp_context* c) { game::col_cell_list_emit(rdram, c); });
    neighbours.fake(game::fn::col_tree_link, [](uint8_t* rdram, recomp_context* c) { game::col_tree_link(rdram, c); });

    plant_set(0, cluster(9, 600, 600));
    const vaddr root = build(0);
    const auto cells = neighbours.calls_to(game::fn::col_tree_build_node);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].u32("x"), 0u);
    EXPECT_EQ(cells[0].u32("z"), 0u);
    EXPECT_EQ(cells[0].u32("half_x"), 0x8000u);
    EXPECT_EQ(cells[0].u32("half_z"), 0x8000u);
    const auto filters = neighbours.calls_to(game::fn::col_tris_in_box);
    ASSERT_EQ(filters.size(), 1u);
    // Arguments are recorded as unsigned words, so negative coordinates are cast back before
    // comparing. The upper bound 0x8000 is one past the int16_t range and is passed as a full
    // word.
    EXPECT_EQ(static_cast<int32_t>(filters[0].u32("x_min")), -0x8000);
    EXPECT_EQ(filters[0].u32("z_max"), 0x8000u);
    EXPECT_EQ(filters[0].address("list"), cells[0].address("list"));
    EXPECT_EQ(neighbours.count(game::fn::col_node_alloc), 1u);
    EXPECT_EQ(neighbours.count(game::fn::col_cell_list_emit), 1u);
    const auto links = neighbours.calls_to(game::fn::col_tree_link);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].address("node"), root);
    // A root that is a leaf has nothing after it, so its only link call passes 0.
    EXPECT_EQ(links[0].address("next"), 0u);

    // A split cell builds its quarters in order through the same routine.
    neighbours.clear_calls();
    call(game::col_tree_pool_alloc);
    plant_set(0, cluster(10, 600, 600));
    const std::vector<Node> tree = nodes(build(0));
    const auto built = neighbours.calls_to(game::fn::col_tree_build_node);
    ASSERT_EQ(built.size(), tree.size());
    // Entry 0 is the root cell, so entry 1 is its first quarter, at 0 - 0x4000 on both axes.
    EXPECT_EQ(static_cast<int32_t>(built[1].u32("x")), -16384);
    EXPECT_EQ(static_cast<int32_t>(built[1].u32("z")), -16384);
    EXPECT_EQ(built[1].u32("half_x"), 0x4000u);
    EXPECT_EQ(neighbours.count(game::fn::col_tris_in_box), tree.size());
    EXPECT_EQ(neighbours.count(game::fn::col_node_alloc), tree.size());
    // Each cell is filtered and gets a node, but only the cells that stop splitting write a list.
    EXPECT_EQ(neighbours.count(game::fn::col_cell_list_emit),
              static_cast<size_t>(std::count_if(tree.begin(), tree.end(), [](const Node& n) { return n.child == 0; })));
    EXPECT_GT(neighbours.count(game::fn::col_tree_link), 1u);
}

// A cell wider than it is deep keeps its two half sizes apart: each quarter
// takes half of each, its node the x half, its filter box both.
TEST_F(CollisionTrees, AQuarterHalvesEachHalfSizeOnItsOwn) {
    neighbours.fake(game::fn::col_tree_build_node, [](uint8_t* rdram, recomp_context* c) { game::col_tree_build_node(rdram, c); });
    neighbours.fake(game::fn::col_tris_in_box, [](uint8_t* rdram, recomp_context* c) { game::col_tris_in_box(rdram, c); });
    plant_set(0, cluster(10, 1100, -500));
    // The cell routine is entered directly here, not through col_tree_build, so the test itself
    // selects the set and writes the leaf limit and the smallest half.
    call(game::col_select_set, 0u);
    write_u16(cb::leaf_limit, cb::leaf_triangles);
    write_u32(cb::min_half, static_cast<uint32_t>(cb::smallest_half));
    const vaddr list = 0x80560000;
    // A triangle list is a halfword count followed by that many halfword indices; this one hands
    // all ten triangles to the root cell.
    write_u16(list, 10);
    for (uint32_t i = 0; i < 10; i++) write_u16(list + 2 + 2 * i, static_cast<uint16_t>(i));

    const vaddr root = U32(game::call(rdram, &ctx, game::col_tree_build_node, 1000u, static_cast<uint32_t>(-600), 0x1000u,
                                      0x400u, 0u, list));
    const auto built = neighbours.calls_to(game::fn::col_tree_build_node);
    const auto filters = neighbours.calls_to(game::fn::col_tris_in_box);
    ASSERT_GE(built.size(), 4u);
    // The root cell is called directly and so is not among the recorded cells, but its filter is.
    // That shifts the filters by one against the cells, hence filters[1 + q] below.
    ASSERT_EQ(filters.size(), built.size() + 1) << "the root's own filter and one for each cell under it";
    const auto s32 = [](uint32_t w) { return static_cast<int32_t>(w); };
    // Only the last quarter holds the triangles, so the first four cells
    // built are the root's quarters.
    const std::array<std::array<int32_t, 2>, 4> centres = {{{-1048, -1112}, {-1048, -88}, {3048, -1112}, {3048, -88}}};
    for (uint32_t q = 0; q < 4; q++) {
        SCOPED_TRACE(q);
        const auto& cell = built[q];
        EXPECT_EQ((std::array{s32(cell.u32("x")), s32(cell.u32("z")), s32(cell.u32("half_x")), s32(cell.u32("half_z"))}),
                  (std::array{centres[q][0], centres[q][1], 0x800, 0x200}));
        const auto& box = filters[1 + q];
        EXPECT_EQ((std::array{s32(box.u32("x_min")), s32(box.u32("x_max")), s32(box.u32("z_min")), s32(box.u32("z_max"))}),
                  (std::array{centres[q][0] - 0x800, centres[q][0] + 0x800, centres[q][1] - 0x200, centres[q][1] + 0x200}));
    }
    const std::vector<Node> tree = nodes(root);
    ASSERT_GE(tree.size(), 5u);
    EXPECT_EQ(tree[0].half, 0x1000u);
    // Indices 1 to 4 are the four quarters only because the first three are leaves; a split among
    // them would put its own children in between.
    for (uint32_t q = 1; q <= 4; q++) EXPECT_EQ(tree[q].half, 0x800u) << q;
}

TEST_F(CollisionTrees, EachSkipLeadsPastItsSubtree) {
    std::vector<ColTriangle> spread;
    // Each of the five clusters has twelve triangles, too many for one leaf, so all four quarters
    // of the root split. The last two share the (+,+) quarter, which makes the tree branch below
    // the first level as well.
    for (const auto& [x, z] : {std::pair{-9000, -9000}, {-9000, 9000}, {9000, -9000}, {9000, 9000}, {100, 100}}) {
        for (const ColTriangle& t : cluster(12, static_cast<int16_t>(x), static_cast<int16_t>(z))) spread.push_back(t);
    }
    plant_set(0, spread);
    const std::vector<Node> tree = nodes(build(0));
    ASSERT_GT(tree.size(), 20u);
    EXPECT_EQ(tree[0].next, 0);
    // Where each node's subtree ends, by walking: the first node after it in
    // pre-order that is not a descendant.
    std::function<size_t(size_t)> subtree_end = [&](size_t i) {
        // A leaf's subtree is the leaf alone, so it ends at the next index.
        if (tree[i].child == 0) return i + 1;
        size_t j = i + 1;
        // A split node has exactly four children, stored one subtree after another, so each child
        // begins where the one before it ended.
        for (int c = 0; c < 4; c++) j = subtree_end(j);
        return j;
    };
    size_t edge = 0;
    for (size_t i = 0; i < tree.size(); i++) {
        const size_t end = subtree_end(i);
        // A subtree that reaches the end of the tree has no node after it, so its link must be 0.
        // This holds for the root and for the last child at each level below it.
        if (end == tree.size()) {
            EXPECT_EQ(tree[i].next, 0) << "node " << i;
            edge++;
        } else {
            // The link is relative to the node that holds it, so the node's address is added
            // before comparing.
            EXPECT_EQ(tree[i].at + tree[i].next, tree[end].at) << "node " << i;
        }
    }
    EXPECT_GE(edge, 2u);
}

TEST_F(CollisionTrees, LeafListsByStep) {
    // The highest index listed below is 301, so the set needs 302 triangles.
    plant_zero_set(0, 302);
    call(game::col_select_set, 0u);
    const vaddr list = 0x80560000;
    for (const auto& [i, v] : {std::pair{0u, 4u}, {1u, 3u}, {2u, 5u}, {3u, 300u}, {4u, 301u}}) write_u16(list + 2 * i, static_cast<uint16_t>(v));
    // The cursor is read before the call, so the bytes from here up to the new cursor are exactly
    // what the routine wrote.
    const vaddr start = read_u32(cb::pool_cursor);
    call(game::col_cell_list_emit, static_cast<uint32_t>(-100), 100u, static_cast<uint32_t>(-100), 100u, list);
    std::vector<uint8_t> bytes;
    for (vaddr a = start; a < read_u32(cb::pool_cursor); a++) bytes.push_back(read_u8(a));
    // The first index, 3, is written in the absolute form as 80 03. Then 5 is a step of 2, 300 is
    // 295 further on and too far for a 7-bit step, so it becomes 81 2C (0x12C), 301 is a step of
    // 1, and 0 closes the list.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x80, 0x03, 0x02, 0x81, 0x2C, 0x01, 0x00}));
}

TEST_F(CollisionTrees, NodeHeightsLeaveOneFlagBitPerView) {
    // The corner heights are 5, 10 and 7, so the bounds before any rounding are 5 and 10.
    plant_set(0, {{{0, 5, 0}, {0, 10, 10}, {10, 7, 10}}});
    call(game::col_select_set, 0u);
    const vaddr in = 0x80560000, outs = 0x80561000;
    write_u16(in, 1);
    write_u16(in + 2, 0);
    struct Case {
        uint32_t last_view;
        int16_t lo, hi;
    };
    // The view count is last_view + 1, and that many low bits end up clear in the low bound and
    // set in the high one. With mask = 2^views - 1 the expected pairs equal (5 - mask) & ~mask and
    // (10 + mask) | mask: four views give mask 15, hence -16 and 31. The bounds only ever move
    // outwards.
    for (const Case c : {Case{0, 4, 11}, Case{1, 0, 15}, Case{3, -16, 31}}) {
        write_u32(game::last_view_index, c.last_view);
        const uint32_t kept = U32(game::call(rdram, &ctx, game::col_tris_in_box, static_cast<uint32_t>(-50), 50u,
                                             static_cast<uint32_t>(-50), 50u, outs, outs + 2, in, outs + 4));
        EXPECT_EQ(kept, 1u);
        EXPECT_EQ(static_cast<int16_t>(read_u16(outs)), c.lo) << c.last_view;
        EXPECT_EQ(static_cast<int16_t>(read_u16(outs + 2)), c.hi) << c.last_view;
        // The routine returns the kept count and stores the address of a new list, with the same
        // count-then-indices layout as its input.
        const vaddr out = read_u32(outs + 4);
        EXPECT_EQ(read_u16(out), 1u);
        EXPECT_EQ(read_u16(out + 2), 0u);
    }
}

// The kept list is asked of the heap with room for every triangle handed in,
// before the first one is tested, however few the box keeps.
TEST_F(CollisionTrees, TheFilterSizesItsListByWhatItIsHanded) {
    std::vector<ColTriangle> triangles = cluster(3, 0, 0);
    // These 37 lie far outside the box of ±200 used below, so only the first three triangles can
    // be kept.
    for (const ColTriangle& t : cluster(37, 20000, -20000)) triangles.push_back(t);
    plant_set(0, triangles);
    call(game::col_select_set, 0u);
    const vaddr in = 0x80560000, outs = 0x80561000;
    write_u16(in, 40);
    // The indices are handed in from 39 down to 0. The kept ones thus come last, and the result 2,
    // 1, 0 shows that the filter keeps the input order instead of sorting.
    for (uint32_t k = 0; k < 40; k++) write_u16(in + 2 + 2 * k, static_cast<uint16_t>(39 - k));
    std::vector<std::string> steps;
    neighbours.fake(game::fn::heap_alloc, [&](uint8_t* mem, recomp_context* c) {
        steps.push_back("alloc " + std::to_string(U32(c->r4)));
        game::heap_alloc(mem, c);
    });
    neighbours.fake(game::fn::col_box_query, [&](uint8_t* mem, recomp_context* c) {
        // A run of box tests is logged as one entry, so the log shows the order of steps and not
        // the number of tests. An allocation after the first test would still add an entry of its
        // own.
        if (steps.empty() || steps.back() != "query") steps.push_back("query");
        game::col_box_tri_test(mem, c);
    });
    const uint32_t kept = U32(game::call(rdram, &ctx, game::col_tris_in_box, static_cast<uint32_t>(-200), 200u,
                                         static_cast<uint32_t>(-200), 200u, outs, outs + 2, in, outs + 4));
    EXPECT_EQ(kept, 3u);
    // The size covers the count and all forty indices: 2 + 2 * 40 = 82 bytes, although three are
    // kept.
    EXPECT_EQ(steps, (std::vector<std::string>{"alloc 82", "query"}));
    const vaddr out = read_u32(outs + 4);
    EXPECT_EQ((std::vector<uint32_t>{read_u16(out), read_u16(out + 2), read_u16(out + 4), read_u16(out + 6)}),
              (std::vector<uint32_t>{3, 2, 1, 0}));
}

TEST_F(CollisionTrees, ObjectsGetOneLeafOverThePlane) {
    // At 200 triangles this set is far above the count that splits a cell in the other trees, so a
    // single node shows that no split is tried.
    plant_zero_set(2, 200);
    // The node, the leaf list and its bytes go through their routines, which
    // run as they are.
    neighbours.fake(game::fn::col_node_alloc, [](uint8_t* rdram, recomp_context* c) { game::col_node_alloc(rdram, c); });
    uint32_t listed = 0;
    neighbours.fake(game::fn::col_cell_list_emit, [&listed](uint8_t* rdram, recomp_context* c) {
        // The list is the fifth argument. Its count is read during the call, so the check does not
        // depend on what becomes of that memory afterwards.
        listed = game::read_u16(rdram, game::arg_word(rdram, c, 4));
        game::col_cell_list_emit(rdram, c);
    });
    neighbours.fake(game::fn::col_pool_put_half, [](uint8_t* rdram, recomp_context* c) { game::col_pool_put_half(rdram, c); });
    neighbours.fake(game::fn::col_pool_put_byte, [](uint8_t* rdram, recomp_context* c) { game::col_pool_put_byte(rdram, c); });
    call(game::col_leaf_tree_build, 2u);
    EXPECT_EQ(neighbours.count(game::fn::col_node_alloc), 1u);
    const auto emits = neighbours.calls_to(game::fn::col_cell_list_emit);
    ASSERT_EQ(emits.size(), 1u);
    EXPECT_EQ(static_cast<int32_t>(emits[0].u32("x_min")), -32768);
    EXPECT_EQ(emits[0].u32("x_max"), 32768u);
    EXPECT_EQ(static_cast<int32_t>(emits[0].u32("z_min")), -32768);
    EXPECT_EQ(emits[0].u32("z_max"), 32768u);
    EXPECT_EQ(listed, 200u);
    // The single halfword is the absolute form of index 0, which could not be a step because a
    // zero byte ends the list.
    EXPECT_EQ(neighbours.count(game::fn::col_pool_put_half), 1u);
    EXPECT_EQ(neighbours.count(game::fn::col_pool_put_byte), 200u);  // 199 steps of 1 and the end
    const std::vector<Node> tree = nodes(read_u32(game::col_set_roots + 8));
    ASSERT_EQ(tree.size(), 1u);
    // The heights cover the whole int16_t range instead of being taken from the triangles.
    EXPECT_EQ(tree[0].y_min, -32768);
    EXPECT_EQ(tree[0].y_max, 32767);
    EXPECT_EQ(tree[0].half, 0x8000u);
    EXPECT_EQ(tree[0].next, 0);
    ASSERT_EQ(tree[0].list.size(), 200u);
    EXPECT_EQ(tree[0].list.back(), 199u);
    EXPECT_EQ(read_u32(game::col_active_set), 2u);
}

TEST_F(CollisionTrees, ThePoolBoundsTheTrees) {
    sizes(0x40000, 40);
    // The pool from SetUp was made under the earlier sizes, so it is allocated again for the new
    // ones to apply.
    call(game::col_tree_pool_alloc);
    plant_set(0, cluster(10, 600, 600));
    // The same ten triangles build a whole tree under the default sizes. Here the build has to
    // stop with its phase code and leave the heap's blocks consistent.
    const auto stop = stop_of([&] { build(0); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(run_phase_code(), 75u);
    EXPECT_TRUE(test::heap_consistent(rdram));
}

TEST_F(CollisionTrees, VisibilityTableOfTheRoom) {
    // Symbol 0 has the one-bit code 0, symbol 1 the code 1: each row of
    // 32 symbols takes 32 bits.
    test::Record table(4 + 256 * 8);
    // After the leading word, each 8-byte entry holds a code and then its length in bits: 0 and 1
    // for symbol 0, 1 and 1 for symbol 1.
    table.u32(0, 64).u32(4, 0).u32(8, 1).u32(12, 1).u32(16, 1);
    test::LevelBuilder level;
    // A room uses two assets, the stream at twice its number and the code table right after it.
    // The second pair belongs to room + 1, and its table has only 100 of the 4 + 256 * 8 bytes.
    level.set({5, 2 * room}, test::Bytes(8, 0)).set({5, 2 * room + 1}, table);
    level.set({5, 2 * room + 2}, test::Bytes(8, 0)).set({5, 2 * room + 3}, test::Bytes(100, 0));
    level.put(cartridge);
    // 130 nodes need 130 bits, or 17 bytes, which rounds up to a row of 32.
    write_u16(cb::set0_nodes, 130);
    write_u16(cb::set0_leaves, 2);

    write_u32(game::state_data::current_room, room + 5);
    // A nonzero marker, so that the 0 expected afterwards can only come from the load clearing it.
    write_u32(game::visibility_stream, 0x1234);
    call(game::col_visibility_load);
    EXPECT_EQ(read_u16(cb::visibility_row_bytes), 32u);  // 17 bytes of node bits, rows of 16
    EXPECT_EQ(read_u32(game::visibility_stream), 0u);    // no assets: no table

    write_u32(game::state_data::current_room, room);
    const size_t blocks = live_blocks();
    // Both assets are asked for with no size word of the caller's.
    neighbours.fake(game::fn::asset_load, [](uint8_t* mem, recomp_context* c) { game::asset_load(mem, c); });
    call(game::col_visibility_load);
    const auto loads = neighbours.calls_to(game::fn::asset_load);
    ASSERT_EQ(loads.size(), 2u);
    for (const auto& load : loads) EXPECT_EQ(load.address("size"), 0u);
    const vaddr stream = read_u32(game::visibility_stream);
    ASSERT_NE(stream, 0u);
    const vaddr rows = read_u32(game::visibility_rows);
    EXPECT_EQ(read_u16(rows + 4), 3u);  // row 1 starts after 32 bits
    // The stream, the tree and the row index stay; the code table is freed.
    EXPECT_EQ(live_blocks(), blocks + 3);

    // A code table shorter than its 256 entries gives no table.
    write_u32(game::state_data::current_room, room + 1);
    // The load before this one left a stream address behind, so the 0 below shows that a rejected
    // table also clears the old one.
    call(game::col_visibility_load);
    EXPECT_EQ(read_u32(game::visibility_stream), 0u);
}

TEST_F(CollisionTrees, AllSetsOfTheRoom) {
    // The three sets take different shapes: twelve triangles make set 0 split, three leave set 1
    // as one leaf, and set 2 gets its single leaf over the plane.
    plant_set(0, cluster(12, 500, 500));
    plant_set(1, cluster(3, -500, 500));
    plant_zero_set(2, 4);
    write_u32(game::col_set_xz_bounds, 0x80570000);
    call(game::col_trees_setup);
    EXPECT_EQ(read_u8(game::collision_tree_ready), 1u);
    // Set 0 is the active one after the setup even though the other sets are built too, and the
    // current root must be its root.
    EXPECT_EQ(read_u32(game::col_active_set), 0u);
    EXPECT_EQ(read_u32(game::col_tree_root), read_u32(game::col_set_roots));
    const size_t set0 = nodes(read_u32(game::col_set_roots)).size();
    EXPECT_EQ(static_cast<size_t>(read_u16(cb::set0_nodes)), set0);
    EXPECT_EQ(nodes(read_u32(game::col_set_roots + 4)).size(), 1u);
    EXPECT_EQ(nodes(read_u32(game::col_set_roots + 8)).at(0).list.size(), 4u);
    // Set 0's counts stay those after set 0.
    EXPECT_EQ(read_u32(cb::node_count), set0 + 2);
}

} // namespace collision_trees_test
