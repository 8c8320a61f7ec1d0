/*
 * Places object and character meshes in the world, then reads back the vertex buffers, bounds and
 * hits that result. Object tests put their triangles in set 2; an update over a list of ids fills
 * buffers and bounds, and the list query then works from those buffers. Character tests refresh
 * one carrier at a time, which makes or frees its three buffers depending on its state and on who
 * stands near. Placed coordinates are rounded to 16-bit integers with ties going to the even
 * neighbour, so many expected values sit exactly on a half. Where the triangle test is replaced,
 * the tests check the arguments it receives instead of geometry.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <numbers>

#include "collision/collision_fixture.h"
#include "game/characters/character_record.h"
#include "game/collision/char_meshes.h"
#include "game/collision/dynamic_meshes.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/dynamic_gather.h"
#include "game/screen_globals.h"

namespace {

using game::vaddr;
using test::ColVertex;
using test::DbObjectSpec;
using test::Hit;
namespace cr = game::character_record;
namespace d = game::dbobj;

using Vertices = std::vector<ColVertex>;

// Objects are added first, then dynamic_set and finish build the tables; ids follow the order of
// adding, from 0. Changes made to an object record after finish therefore reach the bounds only
// through an update.
class Meshes : public test::CollisionFixture {
protected:
    static constexpr vaddr ids = 0x80300000;

    // A square tile of two triangles over [-50, 50] at height y (model space).
    static DbObjectSpec tile(std::array<int16_t, 3> pos, int16_t y = 0) {
        DbObjectSpec o;
        o.pos = pos;
        o.vertices = {{-50, y, -50}, {-50, y, 50}, {50, y, 50}, {50, y, -50}};
        // Both triangles share the diagonal from (-50, -50) to (50, 50), so a query at the tile's
        // centre hits both and each tile counts as two hits there.
        o.triangles = {{0, 1, 2}, {0, 2, 3}};
        return o;
    }

    // The length is not stored with the ids, so callers pass it separately. After list({0, 1}), an
    // update with a count of 1 handles object 0 alone.
    void list(std::initializer_list<uint16_t> objects) {
        uint32_t k = 0;
        for (uint16_t id : objects) write_u16(ids + 2 * k++, id);
    }
    // Mode 0 leaves the placed vertices cached for later queries; mode 1 refreshes bounds and
    // keeps no buffer.
    void update(uint32_t n, uint32_t mode) { call(game::col_update_dynamic_meshes, n, ids, mode); }
    int32_t query_list(int32_t x, int32_t z, uint32_t n) {
        return static_cast<int32_t>(call(game::col_query_dynamic_list, x, z, n, ids));
    }
    // One pointer per object id, 0 while the object has no buffer.
    vaddr buffer_of(uint32_t id) { return read_u32(read_u32(game::dbobj_vertex_buffers) + 4 * id); }
    uint8_t countdown_of(uint32_t id) { return read_u8(read_u32(game::dbobj_buffer_timers) + id); }
    // Placed vertices are 16 bytes apart, with x, y and z in the first three halfwords.
    std::array<int16_t, 3> vertex(vaddr buffer, uint32_t i) {
        return {int16_t(read_u16(buffer + 16 * i)), int16_t(read_u16(buffer + 16 * i + 2)),
                int16_t(read_u16(buffer + 16 * i + 4))};
    }
    // xz then y bounds of set-2 triangle t: min x, min z, max x, max z, min y, max y.
    std::array<int16_t, 6> bounds_of(uint32_t t) {
        // Each set has one 4-byte pointer, so offset 8 picks set 2. A triangle takes 8 bytes of xz
        // bounds and 4 of y bounds.
        const vaddr xz = read_u32(game::col_set_xz_bounds + 8) + 8 * t, y = read_u32(game::col_set_y_bounds + 8) + 4 * t;
        return {int16_t(read_u16(xz)), int16_t(read_u16(xz + 2)), int16_t(read_u16(xz + 4)), int16_t(read_u16(xz + 6)),
                int16_t(read_u16(y)), int16_t(read_u16(y + 2))};
    }
};

TEST_F(Meshes, KindFFObjectsArePlacedByTheSharedMatrixOfTheFrame) {
    DbObjectSpec o = tile({0, 0, 0});
    o.transform_kind = 0xFF;
    o.vertices = {{0, 0, 0}, {1, 2, 3}, {-50, 0, 50}};
    o.triangles = {{0, 1, 2}};
    world->add_object(o);
    world->dynamic_set();
    world->finish();
    select(2);
    // Even frames: identity; odd frames: moved by (10.5, 0, -3.5).
    for (uint32_t parity = 0; parity < 2; parity++) {
        // Byte offsets 0, 20, 40 and 60 are the diagonal of a 4 by 4 float matrix, and the matrix
        // of odd frames follows 64 bytes later.
        for (uint32_t k = 0; k < 4; k++) write_f32(game::dbobj_shared_matrices + 64 * parity + 20 * k, 1.0f);
    }
    // Offsets 48 and 56 are the x and z entries of the last row, which holds the translation.
    write_f32(game::dbobj_shared_matrices + 64 + 48, 10.5f);
    write_f32(game::dbobj_shared_matrices + 64 + 56, -3.5f);
    write_u8(game::frame_parity, 1);
    list({0});
    update(1, 0);
    const vaddr buffer = buffer_of(0);
    ASSERT_NE(buffer, 0u);
    EXPECT_EQ(countdown_of(0), 3);
    // Ties go to the even neighbour: 10.5 -> 10, 11.5 -> 12, -0.5 -> 0.
    EXPECT_EQ(vertex(buffer, 0), (std::array<int16_t, 3>{10, 0, -4}));
    EXPECT_EQ(vertex(buffer, 1), (std::array<int16_t, 3>{12, 2, 0}));
    // x is -50 + 10.5 = -39.5, which goes to -40, and z is 50 - 3.5 = 46.5, which goes to 46.
    EXPECT_EQ(vertex(buffer, 2), (std::array<int16_t, 3>{-40, 0, 46}));
    // The bounds enclose the rounded vertices: x runs over 10, 12 and -40, z over -4, 0 and 46.
    EXPECT_EQ(bounds_of(0), (std::array<int16_t, 6>{-40, -4, 12, 46, 0, 2}));
}

TEST_F(Meshes, OtherObjectsArePlacedByTheirAnglesScaleAndPosition) {
    // A quarter turn about y takes +x to -z and +z to +x; the x scale of 2
    // doubles the model's x first; y is raised by the offset.
    DbObjectSpec o = tile({100, 200, 300});
    o.transform_kind = 0;
    o.angles = {0.0f, 90.0f, 0.0f};
    o.scale = {2.0f, 1.0f, 1.0f};
    o.y_offset = 0.5f;
    o.vertices = {{10, 0, 0}, {0, 1, 10}, {0, 2, 0}};
    o.triangles = {{0, 1, 2}};
    world->add_object(o);
    world->dynamic_set();
    world->finish();
    select(2);
    list({0});
    update(1, 0);
    const vaddr buffer = buffer_of(0);
    ASSERT_NE(buffer, 0u);
    // The model x of 10 is doubled to 20 and turned onto -z, giving 300 - 20 = 280. Turning before
    // scaling would leave z at 290.
    EXPECT_EQ(vertex(buffer, 0), (std::array<int16_t, 3>{100, 200, 280}));  // y 200.5 -> 200
    EXPECT_EQ(vertex(buffer, 1), (std::array<int16_t, 3>{110, 202, 300}));  // y 201.5 -> 202
    EXPECT_EQ(vertex(buffer, 2), (std::array<int16_t, 3>{100, 202, 300}));  // y 202.5 -> 202
}

// Turns about all three axes and three different scales: the rotation is
// Ry(b) Rz(c) Rx(a) applied to the scaled vertex, so another order of the
// turns, a slipped sign or two scales exchanged moves a vertex by whole units.
TEST_F(Meshes, ThreeTurnsComposeAboutYThenZThenX) {
    DbObjectSpec o = tile({100, 200, 300});
    o.transform_kind = 0;
    o.angles = {30.0f, 50.0f, 20.0f};
    o.scale = {2.0f, 1.5f, 0.5f};
    o.y_offset = 0.25f;
    o.vertices = {{37, 25, 13}, {-28, -34, 40}, {10, 31, -34}};
    o.triangles = {{0, 1, 2}};
    world->add_object(o);
    world->dynamic_set();
    world->finish();
    select(2);
    list({0});
    update(1, 0);
    const vaddr buffer = buffer_of(0);
    ASSERT_NE(buffer, 0u);

    using M = std::array<std::array<double, 3>, 3>;
    // Plain row by column product for column vectors, so in a chain the rightmost matrix acts on
    // the vertex first.
    const auto product = [](const M& p, const M& q) {
        M r{};
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                for (int k = 0; k < 3; k++) r[i][j] += p[i][k] * q[k][j];
        return r;
    };
    const double a = 30 * std::numbers::pi / 180, b = 50 * std::numbers::pi / 180, c = 20 * std::numbers::pi / 180;
    const M rx{{{1, 0, 0}, {0, std::cos(a), -std::sin(a)}, {0, std::sin(a), std::cos(a)}}};
    const M ry{{{std::cos(b), 0, std::sin(b)}, {0, 1, 0}, {-std::sin(b), 0, std::cos(b)}}};
    const M rz{{{std::cos(c), -std::sin(c), 0}, {std::sin(c), std::cos(c), 0}, {0, 0, 1}}};
    const M r = product(product(ry, rz), rx);
    // The y offset of 0.25 is added to the object's position after the rotation and is neither
    // scaled nor turned.
    const double pos[3] = {100, 200.25, 300};
    for (uint32_t v = 0; v < 3; v++) {
        const double model[3] = {o.vertices[v][0] * double(o.scale[0]), o.vertices[v][1] * double(o.scale[1]),
                                 o.vertices[v][2] * double(o.scale[2])};
        std::array<int16_t, 3> expected;
        for (int i = 0; i < 3; i++) {
            const double w = r[i][0] * model[0] + r[i][1] * model[1] + r[i][2] * model[2] + pos[i];
            // Passing means the fraction lies below 0.2 or above 0.8. There lround and rounding to
            // even agree, and the small gap between float and double arithmetic cannot change the
            // integer. New vertices or angles must keep to this.
            ASSERT_GT(std::fabs(w - std::floor(w) - 0.5), 0.3) << "the fixture keeps clear of rounding ties";
            expected[i] = static_cast<int16_t>(std::lround(w));
        }
        EXPECT_EQ(vertex(buffer, v), expected) << "vertex " << v;
    }
}

TEST_F(Meshes, BoundsOnlyModeRefreshesBoundsWithATemporaryBufferAndHeldObjectsKeepTheirs) {
    DbObjectSpec held = tile({1000, 0, 0});
    held.state = d::buffer_held;
    world->add_object(held);
    world->dynamic_set();
    world->finish();
    select(2);
    // Bounds from before the object moved.
    write_u16(world->object(0) + d::pos, 2000);
    // Read after the move but before any update, so these still describe the object at x = 1000.
    const std::array<int16_t, 6> start = bounds_of(0);
    list({0});
    update(1, 1);
    EXPECT_EQ(buffer_of(0), 0u) << "mode 1 records no buffer";
    EXPECT_EQ(level_blocks(), 0u) << "and frees its buffer";
    // The object now stands at x = 2000 and the tile reaches 50 either way, hence 1950 to 2050.
    EXPECT_EQ(bounds_of(0), (std::array<int16_t, 6>{1950, -50, 2050, 50, 0, 0}));
    // Mode 0 caches the buffer but keeps the bounds of the level's start.
    write_u16(world->object(0) + d::pos, 3000);
    update(1, 0);
    EXPECT_NE(buffer_of(0), 0u);
    // Placed at 3000, the bounds would start at 2950 if mode 0 had refreshed them. Objects that
    // are not held do get new bounds in mode 0, as the shared matrix test shows.
    EXPECT_EQ(bounds_of(0), (std::array<int16_t, 6>{1950, -50, 2050, 50, 0, 0}));
    EXPECT_NE(start, bounds_of(0));
}

TEST_F(Meshes, ObjectsWithPrebuiltBuffersUseTheOneOfTheFrame) {
    DbObjectSpec o = tile({100, 0, 0});
    o.flags = d::foreign_buffer;
    world->add_object(o);
    world->dynamic_set();
    world->finish();
    select(2);
    list({0});
    for (uint32_t parity : {1u, 0u}) {
        // Clearing the entry keeps the pointer of the previous round from satisfying the check in
        // this one.
        write_u32(read_u32(game::dbobj_vertex_buffers), 0);
        write_u8(game::frame_parity, static_cast<uint8_t>(parity));
        update(1, 0);
        // The object record holds two buffer pointers side by side, indexed by the frame parity.
        EXPECT_EQ(buffer_of(0), read_u32(world->object(0) + d::vertex_buffers + 4 * parity)) << parity;
    }
    // The object's own buffers are used directly, so nothing is allocated from the level heap.
    EXPECT_EQ(level_blocks(), 0u);
}

// The frame's cache pass: a static object keeps its buffer for three idle
// passes and loses it on the fourth; a moving one loses it at once and the
// query then skips it until it is refreshed again.
TEST_F(Meshes, WorldBuffersAreACacheOfThreeIdleFrames) {
    world->add_object(tile({0, 0, 0}));
    DbObjectSpec moving = tile({0, 0, 0}, 10);
    moving.transform_kind = 0;
    world->add_object(moving);
    world->dynamic_set();
    world->finish();
    select(2);
    list({0, 1});
    update(2, 0);
    // Two tiles lie under the point and each is hit on both of its triangles.
    ASSERT_EQ(query_list(0, 0, 2), 4);
    EXPECT_EQ(hit(0).owner, 0);
    EXPECT_EQ(hit(0).vertex_base, buffer_of(0));
    // Object 0 owns the first two 12-byte triangle records, so object 1 starts at byte 24. The
    // tile's height of 10 appears in 1/256 units.
    EXPECT_EQ(hit(2), (Hit{10 * 256, read_u32(game::col_set_triangles + 8) + 24, buffer_of(1), 1}));
    for (int pass = 1; pass <= 4; pass++) {
        call(game::dbobj_vertex_buffers_release);
        EXPECT_EQ(buffer_of(1), 0u) << pass;
        EXPECT_EQ(buffer_of(0) != 0, pass < 4) << pass;
        if (pass == 2) {
            ASSERT_EQ(query_list(0, 0, 2), 2) << "the moving object is skipped";
            EXPECT_EQ(hit(1).owner, 0);
            // The count of 1 refreshes object 0 alone, so the moving object stays without a buffer
            // for the remaining passes.
            update(1, 0);  // a use sets the countdown back to 3
            EXPECT_EQ(countdown_of(0), 3);
            // These two releases and loop passes 3 and 4 make four since the refresh, so the
            // buffer must survive pass 3 and go in pass 4. Had the refresh not reset the
            // countdown, it would already be gone after the second release here.
            call(game::dbobj_vertex_buffers_release);
            call(game::dbobj_vertex_buffers_release);
        }
    }
}

TEST_F(Meshes, AFailedAllocationSkipsTheObjectAndAnEmptyListTouchesNothing) {
    DbObjectSpec huge = tile({0, 0, 0}, 5);
    world->add_object(huge);
    world->add_object(tile({0, 0, 0}, 10));
    world->dynamic_set();
    world->finish();
    // At 16 bytes a vertex this asks for 960000 bytes. The count is changed after finish, so the
    // tables are still built from the real four vertices.
    write_u16(world->object(0) + d::vertex_count, 60000);  // more than the heap holds
    select(2);
    list({0, 1});
    // A marker in the hit list shows that neither the query nor the update writes there when given
    // a count of 0.
    write_u32(game::collision_hits, 0x5A5A);
    EXPECT_EQ(query_list(0, 0, 0), 0);
    update(0, 0);
    EXPECT_EQ(read_u32(game::collision_hits), 0x5A5Au);
    EXPECT_EQ(buffer_of(0), 0u);
    update(2, 0);
    EXPECT_EQ(buffer_of(0), 0u);
    EXPECT_NE(buffer_of(1), 0u);
    // Both hits come from the second tile: one object failing does not stop the ones after it in
    // the list.
    ASSERT_EQ(query_list(0, 0, 2), 2);
    EXPECT_EQ(hit(0).owner, 1);
}

// A replaced triangle test is asked for each triangle of each listed object
// with a buffer, the tables moved to its first triangle, its buffer and id.
TEST_F(Meshes, AReplacedTriangleTestIsAskedForEveryTriangleOfTheListedObjects) {
    for (int16_t x : {0, 300, 600}) world->add_object(tile({x, 0, 0}));
    world->dynamic_set();
    world->finish();
    select(2);
    // Object 1 is left out of the refresh on purpose, then listed for the query, so it appears
    // there without a buffer.
    list({2, 0});
    update(2, 0);
    list({2, 1, 0});
    replace_triangle_test();
    // Table starts are read before the query, because it moves them to each object's first
    // triangle.
    const vaddr T = read_u32(game::col_triangles), B = read_u32(game::col_xz_bounds);
    EXPECT_EQ(query_list(7, -3, 3), 8);
    // Object 2 comes after four triangles, so its tables start 4 * 12 = 48 and 4 * 8 = 32 bytes
    // in, and the triangle index restarts at 0. The last value is the number of hits so far, which
    // grows by two for each replaced test up to the 8 returned. The tile at x = 600 is asked
    // although (7, -3) is far from it.
    EXPECT_EQ(triangle_tests(), (std::vector<std::vector<uint32_t>>{{0, T + 48, B + 32, buffer_of(2), 2, 0},
                                                                    {1, T + 48, B + 32, buffer_of(2), 2, 2},
                                                                    {0, T, B, buffer_of(0), 0, 4},
                                                                    {1, T, B, buffer_of(0), 0, 6}}))
        << "object 1 has no buffer";
}

// The height on the objects gathered without a vertical test: the first hit
// in list and triangle order, not the highest.
TEST_F(Meshes, TheDynamicHeightIsTheFirstHitOfTheObjectsGatheredWithoutAVerticalTest) {
    DbObjectSpec stacked = tile({0, 0, 0});
    stacked.vertices = {{-50, 40, -50}, {-50, 40, 50}, {50, 40, 50}, {-50, 90, -50}, {-50, 90, 50}, {50, 90, 50}};
    stacked.triangles = {{0, 1, 2}, {3, 4, 5}};
    stacked.gather_flags = 0x40;
    world->add_object(tile({3000, 0, 0}));
    world->add_object(stacked);
    world->dynamic_set();
    world->finish();
    std::vector<uint16_t> gathered = {1};
    // The fake reports whatever gathered holds at the time of the call: ids go to the shared list,
    // the count goes through r6. Changing the vector changes the next gather without a new fake.
    neighbours.fake(game::fn::col_gather_dynamic, [&](uint8_t* rdram, recomp_context* ctx) {
        for (uint32_t k = 0; k < gathered.size(); k++) game::write_u16(rdram, game::dynamic_ids_b + 2 * k, gathered[k]);
        game::write_u32(rdram, U32(ctx->r6), static_cast<uint32_t>(gathered.size()));
        ctx->r2 = 0;
    });
    write_f32(game::col_no_floor_dynamic, -9999.0f);
    auto height = [&](float x, float y, float z) {
        // x and y go in f12 and f14, z as a bit pattern in the third integer argument, and the
        // height comes back in f0.
        ctx.f12.fl = x;
        ctx.f14.fl = y;
        game::call(rdram, &ctx, game::col_height_dynamic, 0u, 0u, game::float_bits(z));
        return ctx.f0.fl;
    };
    // Both triangles, at 40 and 90, lie under the point and below y = 500; 40 wins because its
    // triangle comes first.
    EXPECT_EQ(height(-10.7f, 500.0f, 20.9f), 40.0f);
    EXPECT_EQ(read_u32(game::col_active_set), 2u);
    const auto calls = neighbours.calls_to(game::fn::col_gather_dynamic);
    ASSERT_EQ(calls.size(), 1u);
    // Coordinates are cut toward zero before the gather: -10.7 becomes -10, where flooring would
    // give -11, and 20.9 becomes 20.
    EXPECT_EQ(static_cast<int32_t>(calls[0].u32("x")), -10);
    EXPECT_EQ(calls[0].u32("z"), 20u);
    EXPECT_EQ(calls[0].u32("y"), 500u);
    gathered.clear();
    // With nothing gathered, the result is the value stored in col_no_floor_dynamic, not a
    // constant.
    EXPECT_EQ(height(0.0f, 500.0f, 0.0f), -9999.0f);
    // A gather reporting more objects than the list holds reads only its room.
    gathered.assign(9, 0);
    // Eight entries name object 0 and the ninth names object 1. The tile at x = 3000 is found, but
    // the stacked object at the origin is not, so the ninth id is never used.
    gathered[8] = 1;
    EXPECT_EQ(height(3000.0f, 500.0f, 0.0f), 0.0f);
    EXPECT_EQ(height(0.0f, 500.0f, 0.0f), -9999.0f);
}

// One carrier in slot 4 with a mesh of three vertices and one triangle, and a plain character in
// slot 7 whose nearness keeps that mesh alive.
class CharMeshes : public test::CollisionFixture {
protected:
    void SetUp() override {
        CollisionFixture::SetUp();
        // Two parts: two vertices on joint 1, one on joint 0; one triangle.
        world->char_mesh_type(60, {{{{{0, 0, 0}, {1, 0, 0}}, 1}, {{{0, 0, 40}}, 0}}, {{0, 1, 2}}});
        owner = world->character(4, 60, {0.0f, 0.0f, 0.0f});
        game::store(rdram, owner, cr::flags, game::char_carries_mesh);
        game::store(rdram, owner, cr::mesh_radius, 50.0f);
        world->joints(owner, {{-20.0f, 30.0f, 0.0f}, {100.5f, 20.0f, -0.5f}});
        // From the owner at the origin, (30, 0, 40) is exactly 50 away, the same as the mesh
        // radius set above.
        other = world->character(7, 1, {30.0f, 0.0f, 40.0f});
        world->finish();
    }

    void update() { call(game::col_update_char_mesh, owner); }
    // The vertices, xz bounds and y bounds must exist together or not at all. The block count of 3
    // assumes a single carrier in the level, so this does not suit a test with two.
    bool has_mesh() {
        const vaddr v = game::load(rdram, owner, cr::mesh_vertices), xz = game::load(rdram, owner, cr::mesh_xz_bounds);
        const vaddr y = game::load(rdram, owner, cr::mesh_y_bounds);
        EXPECT_EQ(v != 0, xz != 0);
        EXPECT_EQ(v != 0, y != 0);
        EXPECT_EQ(level_blocks(), v != 0 ? 3u : 0u) << "released buffers are freed";
        return v != 0;
    }

    vaddr owner = 0, other = 0;
};

TEST_F(CharMeshes, ThePartsArePlacedByTheirJointsIntoOneBuffer) {
    update();
    ASSERT_TRUE(has_mesh());
    const vaddr v = game::load(rdram, owner, cr::mesh_vertices);
    // Joint 1 puts the first two vertices at x = 100.5 and 101.5, which round to 100 and 102, and
    // its z of -0.5 rounds to 0. The third vertex follows joint 0: z is 0 + 40.
    const std::array<int16_t, 9> expected = {100, 20, 0, 102, 20, 0, -20, 30, 40};
    for (uint32_t k = 0; k < 9; k++) EXPECT_EQ(int16_t(read_u16(v + 16 * (k / 3) + 2 * (k % 3))), expected[k]) << k;
    const vaddr xz = game::load(rdram, owner, cr::mesh_xz_bounds), y = game::load(rdram, owner, cr::mesh_y_bounds);
    // Minimum x and z come first, then maximum x and z, taken over the rounded vertices of both
    // parts.
    EXPECT_EQ(int16_t(read_u16(xz)), -20);
    EXPECT_EQ(int16_t(read_u16(xz + 2)), 0);
    EXPECT_EQ(int16_t(read_u16(xz + 4)), 102);
    EXPECT_EQ(int16_t(read_u16(xz + 6)), 40);
    EXPECT_EQ(read_u16(y), 20u);
    EXPECT_EQ(read_u16(y + 2), 30u);
    // A second draw refreshes the same buffers.
    world->joints(owner, {{-20.0f, 30.0f, 0.0f}, {200.0f, 20.0f, 0.0f}});
    update();
    EXPECT_EQ(game::load(rdram, owner, cr::mesh_vertices), v);
    EXPECT_EQ(int16_t(read_u16(v)), 200);
}

TEST_F(CharMeshes, TheMeshLivesWhileAnotherCharacterIsWithinItsRadius) {
    struct Row {
        const char* what;
        float other_x;
        bool mesh;
    } rows[] = {{"exactly at the radius", 30.0f, true}, {"just beyond", 30.01f, false}, {"back within", 20.0f, true}};
    // The rows depend on their order: the second frees the mesh, so the third shows it being made
    // again.
    for (const Row& r : rows) {
        game::store(rdram, other, cr::pos[0], r.other_x);
        update();
        EXPECT_EQ(has_mesh(), r.mesh) << r.what;
    }
    // The other character is still at x = 20, well within the radius, so only its cleared class
    // word can end the mesh.
    game::store(rdram, other, cr::class_word, 0u);
    update();
    EXPECT_FALSE(has_mesh()) << "a free slot is nobody";
}

TEST_F(CharMeshes, LosingTheFlagTheJointsOrTheSlotReleasesTheMesh) {
    struct Row {
        const char* what;
        std::function<void()> change;
    } rows[] = {
        {"flag 0x4000 cleared", [&] { game::store(rdram, owner, cr::flags, 0u); }},
        {"no joints", [&] { game::store(rdram, owner, cr::joints, 0u); }},
        {"slot free", [&] { game::store(rdram, owner, cr::class_word, 0u); }},
        {"no part list", [&] { write_u32(game::char_mesh_parts + 4 * 60, 0); }},
    };
    // Both pointers are saved before a row clears them, since every row starts from a complete
    // carrier.
    const vaddr joints = game::load(rdram, owner, cr::joints);
    const vaddr parts = read_u32(game::char_mesh_parts + 4 * 60);
    for (const Row& r : rows) {
        // Making the mesh anew for each row ensures that the release seen afterwards comes from
        // that row's change.
        update();
        ASSERT_TRUE(has_mesh()) << r.what;
        r.change();
        update();
        EXPECT_FALSE(has_mesh()) << r.what;
        // Everything is restored whichever row ran; otherwise the next row's first update would
        // find no mesh to make.
        game::store(rdram, owner, cr::flags, game::char_carries_mesh);
        game::store(rdram, owner, cr::joints, joints);
        game::store(rdram, owner, cr::class_word, 2u);
        write_u32(game::char_mesh_parts + 4 * 60, parts);
    }
}

TEST_F(CharMeshes, AFailedAllocationReleasesWhatWasMade) {
    // The vertex count is untouched, so the small vertex buffer can still fit while 60000
    // triangles need 480000 bytes for xz bounds alone. has_mesh also requires that no level block
    // remains.
    write_u16(game::char_mesh_triangle_counts + 2 * 60, 60000);  // bounds beyond the heap
    update();
    EXPECT_FALSE(has_mesh());
}

// A replaced triangle test is asked for each triangle of each carrier, with
// the type's table, the carrier's bounds and buffer and its slot.
TEST_F(CharMeshes, AReplacedTriangleTestIsAskedForEveryTriangleOfTheCarriers) {
    update();
    ASSERT_TRUE(has_mesh());
    replace_triangle_test();
    // The point lies far outside the mesh, yet its triangle is still passed to the replaced test,
    // which accounts for the two hits.
    EXPECT_EQ(call(game::col_query_char_meshes, 900, -900), 2u);
    EXPECT_EQ(triangle_tests(), (std::vector<std::vector<uint32_t>>{
                                    {0, read_u32(game::char_mesh_triangles + 4 * 60),
                                     game::load(rdram, owner, cr::mesh_xz_bounds),
                                     game::load(rdram, owner, cr::mesh_vertices), 4, 0}}));
}

TEST_F(CharMeshes, TheQuerySkipsTheExcludedCharacter) {
    // A second mesh carrier with a floor tile under (500, 500).
    world->char_mesh_type(61, {{{{{-50, 0, -50}, {-50, 0, 50}, {50, 0, 50}}, 0}}, {{0, 1, 2}}});
    const vaddr second = world->character(9, 61, {500.0f, 10.0f, 500.0f});
    game::store(rdram, second, cr::flags, game::char_carries_mesh);
    // The nearest character is about 707 units away, so a radius of 50 like the first carrier's
    // would leave this one without a mesh.
    game::store(rdram, second, cr::mesh_radius, 1000.0f);
    world->joints(second, {{500.0f, 10.0f, 500.0f}});
    update();
    call(game::col_update_char_mesh, second);
    struct Row {
        // Holds the slot plus one, so 5 leaves out slot 4, 10 leaves out slot 9 and 0 leaves out
        // nobody.
        uint8_t excluded;
        int32_t x, z;
        std::vector<int32_t> owners;
    } rows[] = {{0, 71, 10, {4}}, {5, 71, 10, {}}, {5, 480, 510, {9}}, {10, 480, 510, {}}, {0, 480, 510, {9}}};
    // At z = 10 the first carrier's thin triangle spans x from 70 to about 71.5, which is why the
    // point is (71, 10). Excluding 5 there empties the result, but at (480, 510) it leaves the
    // second carrier's hit in place.
    for (const Row& r : rows) {
        write_u8(game::char_mesh_excluded, r.excluded);
        const int32_t n = static_cast<int32_t>(call(game::col_query_char_meshes, r.x, r.z));
        std::vector<int32_t> owners;
        for (int32_t i = 0; i < n; i++) owners.push_back(hit(i).owner);
        EXPECT_EQ(owners, r.owners) << "excluded " << int(r.excluded) << " at " << r.x;
        if (n != 0) {
            // A hit must refer to the buffer of the carrier that owns it, not to that of another
            // carrier visited in the same query.
            const vaddr carrier = game::character_of_slot(static_cast<uint32_t>(r.owners[0]));
            EXPECT_EQ(hit(0).vertex_base, game::load(rdram, carrier, cr::mesh_vertices));
        }
    }
}

} // namespace
