// The region tree walk of one view: visibility bytes and seen bits, the
// visibility rows' hidden bits, and leaf lists.
#include "support/game_heap.h"
#include "game/gfx/visibility_table.h"
#include "world_fixture.h"

namespace region_walk_test {

using namespace world_test;

// A root over four quarters: two in front of the eye (z < 0), two behind.
Box quarters() {
    return inner(0, 0, 4096, {leaf(-2048, -2048, 2048, {0, 1}), leaf(-2048, 2048, 2048, {2}), leaf(2048, -2048, 2048, {3, 5}),
                              leaf(2048, 2048, 2048, {4})});
}

class RegionWalk : public WorldFixture {};

TEST_F(RegionWalk, TrianglesAndSeenBitsOfWhatTheViewSees) {
    const std::vector<vaddr> nodes = tree(quarters());
    write_u8(visibility_at + 40, 1);  // last frame's mark goes
    for (const vaddr n : nodes) write_u16(n + tn::y_max, 100 | 1);
    walk(1);
    EXPECT_EQ(visible(), (std::vector<uint32_t>{0, 1, 3, 5}));
    const bool expected[5] = {true, true, false, true, false};
    for (size_t i = 0; i < nodes.size(); i++) EXPECT_EQ(seen(nodes[i], 1), expected[i]) << "node " << i;
    // The seen bits of view 0 alone: another view's bit stays.
    write_u16(nodes[1] + tn::y_max, 100 | 4);
    walk(1);
    EXPECT_TRUE(seen(nodes[1], 4));
}

TEST_F(RegionWalk, ABoxBehindTheEyeClearsItsSubtree) {
    Box root = quarters();
    root.children[1].triangles.clear();
    root.children[1].children = {leaf(-3072, 1024, 1024, {6}), leaf(-3072, 3072, 1024, {7}), leaf(-1024, 1024, 1024, {8}),
                                 leaf(-1024, 3072, 1024, {9})};
    const std::vector<vaddr> nodes = tree(root);
    ASSERT_EQ(nodes.size(), 9u);
    for (const vaddr n : nodes) write_u16(n + tn::y_max, 100 | 2);
    walk(2);
    for (size_t i = 2; i < 7; i++) EXPECT_FALSE(seen(nodes[i], 2)) << "node " << i;
    EXPECT_TRUE(seen(nodes[7], 2));  // the walk goes on after the subtree
    EXPECT_EQ(visible(), (std::vector<uint32_t>{0, 1, 3, 5}));
}

TEST_F(RegionWalk, AHiddenNodeIsRejectedForItsViewOnly) {
    const std::vector<vaddr> nodes = tree(quarters());
    write_u16(nodes[3] + tn::y_min_vis, static_cast<uint16_t>(-100 | 2));
    walk(2);
    EXPECT_EQ(visible(), (std::vector<uint32_t>{0, 1}));
    EXPECT_FALSE(seen(nodes[3], 2));
    walk(1);
    EXPECT_EQ(visible(), (std::vector<uint32_t>{0, 1, 3, 5}));
    EXPECT_TRUE(seen(nodes[3], 1));
}

TEST_F(RegionWalk, AWhollyVisibleSubtreeIsTakenWithoutTests) {
    // The child's heights reach far above the cone, which alone would
    // reject it; inside a wholly visible parent it is not tested.
    const Box parent = inner(0, -5000, 100, {leaf(-50, -5050, 50, {1}, 20000, 20010), leaf(-50, -4950, 50, {2}, -10, 10),
                                             leaf(50, -5050, 50, {3}, -10, 10), leaf(50, -4950, 50, {4}, -10, 10)},
                             -10, 10);
    const Box root = inner(0, 0, 8192, {parent, leaf(-4096, 4096, 4096, {5}), leaf(4096, -4096, 4096, {6}), leaf(4096, 4096, 4096, {7})},
                           -30000, 30000);
    tree(root);
    walk(1);
    EXPECT_EQ(visible(), (std::vector<uint32_t>{1, 2, 3, 4, 6}));
    // A wholly visible node with nothing after it (the root) gives no
    // shortcut: its children are tested.
    tree(parent);
    walk(1);
    EXPECT_EQ(visible(), (std::vector<uint32_t>{2, 3, 4}));
}

TEST_F(RegionWalk, LeafListEntries) {
    visibility_bytes(32768);
    Box one = leaf(0, -5000, 100, {}, -10, 10);
    one.list_bytes = {0x80, 0x05, 0x03, 0xFF, 0xFF, 0x00};
    tree(one);
    walk(1);
    EXPECT_EQ(visible(), (std::vector<uint32_t>{5, 8, 32767}));
    // Indices beyond the visibility bytes are left alone.
    visibility_bytes(8);
    write_u8(visibility_at + 8, 0x55);
    one.list_bytes = {0x80, 0x03, 0x05, 0x00};
    tree(one);
    walk(1);
    EXPECT_EQ(visible(), (std::vector<uint32_t>{3}));
    EXPECT_EQ(read_u8(visibility_at + 8), 0x55u);
}

TEST_F(RegionWalk, CornerOutcodes) {
    struct Case {
        int32_t x, y, z;
        uint32_t code;
    };
    const Case cases[] = {
        {0, 0, -100, 0},          {0, 0, -20000, 0x10},    {0, 0, 0, 0x20},         {0, 0, 50, 0x26},
        {-200, 0, -100, 0x08},    {200, 0, -100, 0x02},    {0, -200, -100, 0x01},   {0, 200, -100, 0x04},
        {100, 100, -100, 0},      {-300, 300, 50, 0x2C},   {0, 0, -10000, 0x10},
    };
    ctx.f20.fl = 1, ctx.f22.fl = 0, ctx.f24.fl = 0, ctx.f26.fl = 0;
    ctx.f1.fl = 0, ctx.f3.fl = 1, ctx.f5.fl = 0, ctx.f7.fl = 0;
    ctx.f2.fl = 0, ctx.f4.fl = 0, ctx.f6.fl = 1, ctx.f8.fl = 0;
    ctx.f28.fl = -1, ctx.f27.fl = -1, ctx.f29.fl = -10000, ctx.f0.fl = 0;
    for (const Case& c : cases) {
        ctx.r8 = c.x, ctx.r9 = c.y, ctx.r10 = c.z;
        game::view_corner_outcode(rdram, &ctx);
        EXPECT_EQ(U32(ctx.r11), c.code) << c.x << " " << c.y << " " << c.z;
    }
}

// The walk asks view_corner_outcode for each corner, on its own registers:
// the point in t0-t2, the view in the float registers, the code in t3; its
// answers alone decide the node. A corner inside after one outside ends the
// test; one outside after inside corners does not.
TEST_F(RegionWalk, CornersAreAskedOfTheOutcodeRoutine) {
    const float m[16] = {0.5f, 1.5f, 2.5f, 0, 3.5f, 4.5f, 5.5f, 0, 6.5f, 7.5f, 8.5f, 0, 9.5f, 10.5f, 11.5f, 1};
    write_f32(game::view_cone_x, 1.25f);
    write_f32(game::view_cone_y, 0.75f);
    write_f32(game::view_far_z, -9000.0f);
    struct Call {
        int32_t x, y, z;
    };
    std::vector<Call> calls;
    std::vector<uint32_t> answers;
    std::vector<float> view_registers;
    neighbours.fake(game::fn::view_corner_outcode, [&](uint8_t*, recomp_context* c) {
        if (calls.empty()) {
            view_registers = {c->f20.fl, c->f22.fl, c->f24.fl, c->f26.fl, c->f1.fl, c->f3.fl, c->f5.fl, c->f7.fl,
                              c->f2.fl,  c->f4.fl,  c->f6.fl,  c->f8.fl,  c->f28.fl, c->f27.fl, c->f29.fl, c->f0.fl};
        }
        calls.push_back({S32(c->r8), S32(c->r9), S32(c->r10)});
        c->r11 = answers.at(calls.size() - 1);
    });
    // The high y word carries the view's bit, which the corners leave out.
    const vaddr node = tree(leaf(100, -5000, 50, {3}, -10, 21)).front();
    const std::vector<Call> order = {{150, -10, -4950}, {150, 20, -4950}, {50, -10, -4950}, {50, 20, -4950},
                                     {150, -10, -5050}, {150, 20, -5050}, {50, -10, -5050}, {50, 20, -5050}};
    struct Case {
        const char* what;
        std::vector<uint32_t> answers;
        size_t asked;
        bool seen;
    };
    const Case cases[] = {
        {"all outside one limit: rejected", std::vector<uint32_t>(8, 0x10), 8, false},
        {"inside after outside: partly, at once", {0x10, 0, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10}, 2, true},
        {"outside after inside: all eight asked", {0, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02}, 8, true},
        {"outside two limits, none shared: partly", {0x10, 0x08, 0x10, 0x08, 0x10, 0x08, 0x10, 0x08}, 8, true},
        {"all inside", std::vector<uint32_t>(8, 0), 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (uint32_t i = 0; i < 16; i++) write_f32(matrix_at + 4 * i, m[i]);
        calls.clear();
        answers = c.answers;
        walk(1);
        ASSERT_EQ(calls.size(), c.asked);
        for (size_t k = 0; k < calls.size(); k++) {
            EXPECT_EQ((std::vector<int32_t>{calls[k].x, calls[k].y, calls[k].z}),
                      (std::vector<int32_t>{order[k].x, order[k].y, order[k].z}))
                << "corner " << k;
        }
        EXPECT_EQ(view_registers, (std::vector<float>{0.5f, 3.5f, 6.5f, 9.5f, 1.5f, 4.5f, 7.5f, 10.5f, 2.5f, 5.5f, 8.5f,
                                                      11.5f, -1.25f, -0.75f, -9000.0f, 0.0f}));
        EXPECT_EQ(seen(node, 1), c.seen);
        EXPECT_EQ(visible(), c.seen ? std::vector<uint32_t>{3} : std::vector<uint32_t>{});
    }
}

} // namespace region_walk_test

namespace region_walk_test {

using namespace world_test;

// Nine nodes in pre-order: the root, four children, the first of which has
// four children of its own.
Box nine_nodes() {
    Box root = quarters();
    root.children[0].triangles.clear();
    root.children[0].children = {leaf(-3072, -3072, 1024), leaf(-3072, -1024, 1024), leaf(-1024, -3072, 1024), leaf(-1024, -1024, 1024)};
    return root;
}

class RegionVisibility : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        test::start_game_heap(rdram, &ctx, neighbours, 0x20000);
        nodes = tree(nine_nodes());
        // Byte-wide codes (symbol s is coded as s), two symbols per row.
        const vaddr table = 0x80350000, stream = 0x80360000;
        write_u32(table, 0x1000);
        for (uint32_t s = 0; s < 256; s++) write_u32(table + 4 + 8 * s, s), write_u32(table + 8 + 8 * s, 8);
        write_bytes(stream, {0xA5, 0x01, 0xFF, 0x00});
        call(game::visibility_table_build, 2u, 2u, stream, table);
        write_u16(game::collision_build::set0_leaves, 2);
        write_u16(game::collision_build::visibility_row_bytes, 2);
        for (const vaddr n : nodes) write_u16(n + tn::y_min_vis, 0xFF00);
    }

    std::vector<int> bits(uint32_t view) {
        std::vector<int> out;
        for (const vaddr n : nodes) out.push_back((read_u16(n + tn::y_min_vis) >> view) & 1);
        return out;
    }

    void decode(uint32_t view, int16_t row) {
        write_u16(game::camera_regions + 2 * view, static_cast<uint16_t>(row));
        call(game::region_visibility_decode, view);
    }

    std::vector<vaddr> nodes;
};

TEST_F(RegionVisibility, ARowsBitsGoToTheNodesInPreOrder) {
    ASSERT_EQ(nodes.size(), 9u);
    decode(1, 0);
    EXPECT_EQ(bits(1), (std::vector<int>{1, 0, 1, 0, 0, 1, 0, 1, 1}));
    EXPECT_EQ(read_u16(nodes[0] + tn::y_min_vis) & 0xFFFD, 0xFF00u);  // the other bits stay
    decode(1, 1);
    EXPECT_EQ(bits(1), (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(bits(0), std::vector<int>(9, 0));
}

TEST_F(RegionVisibility, RowsAndViewsTheTableDoesNotHaveChangeNothing) {
    for (const auto& [view, row] : {std::pair{1u, int16_t{2}}, {1u, int16_t{-1}}, {4u, int16_t{0}}}) {
        write_u16(game::camera_regions + 2 * (view & 3), static_cast<uint16_t>(row));
        call(game::region_visibility_decode, view);
        EXPECT_EQ(bits(1), std::vector<int>(9, 0)) << view << " " << row;
    }
    write_u32(game::visibility_stream, 0);
    decode(1, 0);
    EXPECT_EQ(bits(1), std::vector<int>(9, 0));
}

} // namespace region_walk_test
