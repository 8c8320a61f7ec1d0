// A room built end to end from its cartridge geometry: the geometry group
// loaded, its display list turned into set 0 and a tree, then the collision
// queries answer as they do over the collision fixture's own build of the
// same triangles.
#include <gtest/gtest.h>

#include <algorithm>

#include "collision_build_fixture.h"
#include "game/collision/height_queries.h"
#include "game/collision/point_queries.h"
#include "game/framework/level_geometry.h"
#include "game/framework/level_info.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/dbobj.h"

namespace room_collision_test {

using namespace collision_build_test;
using test::ColTriangle;
namespace dl = game::dl;

// The room of the collision fixture's own end-to-end test: a tiled floor,
// four walls and a ceiling.
std::vector<ColTriangle> fixture_room() {
    std::vector<ColTriangle> room;
    // A ten by ten grid of tiles, each at its own level given by the last argument: -1000 / 20 =
    // -50 in the lowest corner up to 800 / 20 = 40 in the highest, so a wrong triangle shows as a
    // wrong height.
    for (int16_t x = -500; x < 500; x += 100) {
        for (int16_t z = -500; z < 500; z += 100) {
            for (const ColTriangle& t : test::floor_square(x, z, x + 100, z + 100, static_cast<int16_t>((x + z) / 20))) room.push_back(t);
        }
    }
    for (const auto& wall : {test::wall_x(500, -500, 500, -100, 400, true), test::wall_x(-500, -500, 500, -100, 400, false),
                             test::wall_z(500, -500, 500, -100, 400, true), test::wall_z(-500, -500, 500, -100, 400, false)}) {
        room.insert(room.end(), wall.begin(), wall.end());
    }
    for (const ColTriangle& t : test::ceiling_square(-500, -500, 500, 500, 400)) room.push_back(t);
    return room;
}

// The room's geometry group: per eight triangles one load of their 24
// corners (through segment 1), then two four-triangle commands, or two- and
// one-triangle commands for a shorter tail.
test::GeometryGroup geometry_of(const std::vector<ColTriangle>& triangles) {
    test::GeometryGroup g;
    for (size_t first = 0; first < triangles.size(); first += 8) {
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(8, triangles.size() - first));
        // Corners stored before this batch. The second batch starts at 24, so its load reads from
        // 0x01000000 + 16 * 24 = 0x01000180, 16 bytes being one vertex.
        const uint32_t v0 = static_cast<uint32_t>(g.positions.size());
        for (uint32_t t = 0; t < n; t++) {
            // Corners are written out unshared and in order, so triangle t of the batch is always
            // vertices 3t to 3t + 2 and the triangles keep their order in the room.
            for (const auto& c : {triangles[first + t].a, triangles[first + t].b, triangles[first + t].c}) g.positions.push_back(c);
        }
        const auto load = dl::vertex(3 * n, 0, 0x01000000 + 16 * v0);
        g.commands.push_back({load.w0, load.w1});
        uint32_t t = 0;
        // A tail of 7 becomes one command of four, one of two and one of one; a full batch is two
        // commands of four.
        for (; t + 4 <= n; t += 4) {
            const uint32_t s = 3 * t;
            // Indices take five bits. The second word holds the first two triangles and the first
            // word the other two, except that index s + 11 is split: for s = 12 it is 23, whose
            // upper bits (5) go to the first word and lower two (3) to the top of the second.
            g.commands.push_back({0x10000000 | (s + 9) << 23 | (s + 10) << 18 | ((s + 11) >> 2) << 15 | (s + 6) << 10 | (s + 7) << 5 | (s + 8),
                                  ((s + 11) & 3) << 30 | s << 25 | (s + 1) << 20 | (s + 2) << 15 | (s + 3) << 10 | (s + 4) << 5 | (s + 5)});
        }
        for (; t + 2 <= n; t += 2) {
            const auto two = dl::two_triangles(3 * t, 3 * t + 1, 3 * t + 2, 3 * t + 3, 3 * t + 4, 3 * t + 5);
            g.commands.push_back({two.w0, two.w1});
        }
        if (t < n) {
            const auto one = dl::triangle(3 * t, 3 * t + 1, 3 * t + 2);
            g.commands.push_back({one.w0, one.w1});
        }
    }
    return g;
}

// What the queries say at one point, in a form that two builds at different addresses can share.
struct Answer {
    std::vector<std::pair<int32_t, uint32_t>> hits;  // height, triangle index
    int32_t nearest;
    bool operator==(const Answer&) const = default;
};

class RoomCollisionFromLevel : public CollisionBuildFixture {
protected:
    // Asks whichever build the collision globals currently describe, so it has to run once after
    // each build.
    std::vector<Answer> answers() {
        std::vector<Answer> out;
        call(game::col_select_set, 0u);
        // Read anew for each build, because hits name triangles by address; subtracting the table
        // and dividing by the 12 bytes of an entry gives an index that can be compared.
        const vaddr table = read_u32(game::col_triangles);
        // The grid is 29 by 26 points and starts 30 units outside the room, so points beyond the
        // walls are asked too.
        for (int32_t x = -530; x <= 530; x += 37) {
            for (int32_t z = -530; z <= 530; z += 41) {
                Answer a;
                const int32_t n = static_cast<int32_t>(call(game::coltree_query_point, static_cast<uint32_t>(x), static_cast<uint32_t>(z)));
                for (int32_t i = 0; i < n; i++) {
                    const vaddr h = game::collision_hit_at(i);
                    a.hits.push_back({static_cast<int32_t>(read_u32(h)), (read_u32(h + 4) - table) / 12});
                }
                // Sorting leaves the order in which a tree reports its hits out of the comparison.
                std::sort(a.hits.begin(), a.hits.end());
                // 150 lies between the highest floor tile (40) and the ceiling (400).
                a.nearest = static_cast<int32_t>(call(game::col_height_nearest, static_cast<uint32_t>(x), 150u, static_cast<uint32_t>(z), 0u));
                out.push_back(a);
            }
        }
        return out;
    }
};

TEST_F(RoomCollisionFromLevel, QueriesAnswerAsOverTheFixturesBuild) {
    const std::vector<ColTriangle> room_triangles = fixture_room();
    test::LevelBuilder level;
    level.geometry(room, {geometry_of(room_triangles)});
    level.put(cartridge);
    neighbours.fake_all(game::fn::texture_slots_reset, game::fn::col_surface_table_set, game::fn::gfx_dl_load_textures, game::fn::asset_load_inflate);
    write_u8(header_block + 0x4B, 0);
    call(game::level_geometry_load, room);
    // The count checked below is that of the room's own triangles, so the object count starts at
    // zero.
    write_u32(game::dbobj_count, 0);
    write_u32(game::static_surface_words, 0);

    call(game::room_collision_setup, room);
    call(game::col_trees_setup);
    // Stops the test here if a triangle was lost or doubled, since indices would then no longer
    // name the same triangles.
    ASSERT_EQ(read_u32(game::col_set_counts), room_triangles.size());
    // Taken before the second build, which puts its own set 0 in the same memory.
    const std::vector<Answer> built = answers();

    test::CollisionWorldBuilder fixture(rdram, 0x80700000, 0x80000);
    fixture.static_set(0, room_triangles, false);
    fixture.finish();
    const std::vector<Answer> expected = answers();

    ASSERT_EQ(built.size(), expected.size());
    size_t with_hits = 0;
    for (size_t i = 0; i < built.size(); i++) {
        EXPECT_EQ(built[i], expected[i]) << "query " << i;
        with_hits += !expected[i].hits.empty();
    }
    // Two builds that both found nothing would agree everywhere; of the 754 points at least 378
    // must have a hit.
    EXPECT_GT(with_hits, built.size() / 2);
}

} // namespace room_collision_test
