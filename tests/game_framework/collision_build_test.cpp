// Collision triangles extracted from display lists, the set tables carved
// from the room's arena, and the room's collision step over sets 0-2.
#include <gtest/gtest.h>

#include "collision_build_fixture.h"
#include "game/gfx/dbobj.h"
#include "support/heap_walk.h"

namespace game_framework_collision_build_test {

using namespace collision_build_test;
namespace dl = game::dl;
namespace d = game::dbobj;

constexpr vaddr list_at = 0x80640000;
constexpr vaddr vertices_at = 0x80650000;

// The four-triangle form: twelve 5-bit slots, the last one split over the
// top bits of word 1 (its low two bits) and bits 15-17 of word 0.
Command four(const std::array<uint32_t, 12>& s) {
    // Slot 9 reaches into the opcode's low four bits: 10 << 23 turns 0x10 into 0x15, which is why
    // every opcode from 0x10 to 0x1F is this form. The last slot is split: 31 puts 7 into bits
    // 15-17 here and 3 into the top of word 1.
    const uint32_t w0 = 0x10000000 | s[9] << 23 | s[10] << 18 | (s[11] >> 2) << 15 | s[6] << 10 | s[7] << 5 | s[8];
    const uint32_t w1 = (s[11] & 3) << 30 | s[0] << 25 | s[1] << 20 | s[2] << 15 | s[3] << 10 | s[4] << 5 | s[5];
    return {w0, w1};
}

class CollisionMeshes : public collision_build_test::CollisionBuildFixture {
protected:
    void SetUp() override {
        CollisionBuildFixture::SetUp();
        std::vector<test::ColVertex> v;
        // Each vertex has its own position, and 40 of them let a load start beyond vertex 0 and
        // still stay within the data.
        for (int16_t i = 0; i < 40; i++) v.push_back({i, static_cast<int16_t>(100 + i), static_cast<int16_t>(-i)});
        put_vertices(vertices_at, v);
        // Has to follow the fixture's SetUp, which writes the room's arena size. A test that
        // changes the sizes calls it again.
        call(game::col_mesh_alloc);
    }

    // Set 0 from one list, as the room's collision step builds it.
    std::vector<std::array<vaddr, 3>> build(const std::vector<Command>& commands) {
        const vaddr list = put_list(list_at, commands);
        // The order matters: begin starts the count, the reservation adds the list's triangles to
        // it, the tables are carved for that count and only then filled. The same list must go to
        // the reservation and the fill, or the tables do not match what is written.
        call(game::col_set_begin, 0u);
        call(game::col_mesh_reserve_dl, list);
        call(game::col_set_tables_alloc);
        call(game::col_mesh_from_dl, list);
        call(game::col_mesh_close_set, 0u);
        return records(0);
    }

    static std::array<vaddr, 3> corners(uint32_t a, uint32_t b, uint32_t c) {
        return {vertices_at + 16 * a, vertices_at + 16 * b, vertices_at + 16 * c};
    }
};

TEST_F(CollisionMeshes, TrianglesCountedByCommand) {
    // Holds one triangle, so following the call would give 2 where 1 is expected.
    const vaddr called = put_list(0x80648000, {cmd(dl::triangle(0, 1, 2))});
    struct Case {
        const char* what;
        std::vector<Command> commands;
        uint32_t count;
    };
    // The first case adds up to 1 + 2 + 4 + 1 = 8. Opcode 0x20 in the last one lies just past the
    // four-triangle range and must count nothing.
    const Case cases[] = {
        {"05 06 1x 05", {cmd(dl::triangle(0, 1, 2)), cmd(dl::two_triangles(0, 1, 2, 0, 2, 3)), {0x17000000, 0}, cmd(dl::triangle(0, 1, 2))}, 8},
        {"every four-triangle opcode", {{0x10000000, 0}, {0x1F000000, 0}}, 8},
        {"a called list is not followed", {cmd(dl::call_display_list(called)), cmd(dl::triangle(0, 1, 2))}, 1},
        {"an end first", {cmd(dl::end_display_list()), cmd(dl::triangle(0, 1, 2))}, 0},
        {"other commands", {cmd(dl::pipe_sync()), cmd(dl::vertex(3, 0, vertices_at)), {0x20000000, 0}}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(call(game::dl_triangle_count, put_list(list_at, c.commands)), c.count) << c.what;
    // A null list counts as empty.
    EXPECT_EQ(call(game::dl_triangle_count, 0u), 0u);
}

// The reservation counts through the counting routine, so a hook on it
// sizes the set.
TEST_F(CollisionMeshes, TheReservationCountsThroughTheCounter) {
    const vaddr list = put_list(list_at, {cmd(dl::triangle(0, 1, 2))});
    // Answers 7 for a list of one triangle, so the 14 after two reservations can come only from
    // this answer, added up over both calls.
    neighbours.fake(game::fn::dl_triangle_count, int32_t{7});
    call(game::col_set_begin, 0u);
    call(game::col_mesh_reserve_dl, list);
    call(game::col_mesh_reserve_dl, list);
    const auto counts = neighbours.calls_to(game::fn::dl_triangle_count);
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[0].address("list"), list);
    EXPECT_EQ(read_u32(cb::triangle_counter), 14u);
}

TEST_F(CollisionMeshes, SlotsOfEachCommandForm) {
    // Fills all 32 slots so that slot n holds vertex n, which lets the expected corners repeat the
    // slot numbers.
    const auto load32 = cmd(dl::vertex(32, 0, vertices_at));
    struct Case {
        const char* what;
        std::vector<Command> commands;
        std::vector<std::array<vaddr, 3>> triangles;
    };
    // Commands store a slot doubled. The word 0x01004004 loads 4 vertices ending before slot 2, so
    // it starts at slot -2: vertices 0 and 1 are dropped, 2 and 3 land in slots 0 and 1, and slot
    // 5 keeps its earlier vertex. The byte 0xFE means slot 127, which is read as 31.
    const Case cases[] = {
        {"one triangle", {load32, cmd(dl::triangle(3, 1, 2))}, {corners(3, 1, 2)}},
        {"two triangles", {load32, cmd(dl::two_triangles(0, 1, 2, 29, 30, 31))}, {corners(0, 1, 2), corners(29, 30, 31)}},
        {"four triangles, the last slot 31",
         {load32, four({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 31})},
         {corners(1, 2, 3), corners(4, 5, 6), corners(7, 8, 9), corners(10, 11, 31)}},
        {"four triangles, the last slot 4", {load32, four({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4})}, {corners(0, 0, 0), corners(0, 0, 0), corners(0, 0, 0), corners(0, 0, 4)}},
        {"a load into slots 16-31", {cmd(dl::vertex(16, 16, vertices_at + 16 * 5)), cmd(dl::triangle(16, 17, 18))}, {corners(5, 6, 7)}},
        {"the end stops the walk", {load32, cmd(dl::triangle(0, 1, 2)), cmd(dl::end_display_list()), cmd(dl::triangle(3, 4, 5))}, {corners(0, 1, 2)}},
        // Slots outside 0-31: a load starting below 0 fills only 0 and up,
        // a one-triangle slot past 31 reads slot 31.
        {"a load reaching below slot 0", {load32, {0x01004004, vertices_at}, cmd(dl::triangle(0, 1, 5))}, {corners(2, 3, 5)}},
        {"a slot byte of 0xFE", {load32, {0x05FE0204, 0}}, {corners(31, 1, 2)}},
    };
    for (const Case& c : cases) {
        // Starts each case with a fresh arena, so that the sets of earlier cases take no room from
        // it.
        call(game::col_mesh_alloc);
        EXPECT_EQ(build(c.commands), c.triangles) << c.what;
    }
}

TEST_F(CollisionMeshes, BoundsOfEachTriangle) {
    // The first triangle has x 5 throughout, y from -2 to 7 and z from -3 to 9. The fourth vertex
    // lies outside these bounds and would widen them if it were used.
    const vaddr v = put_vertices(0x80660000, {{5, 7, -3}, {5, -2, 9}, {5, 4, 1}, {-8, 30, 2}});
    // The second triangle's first corner is an offset: its bounds are the
    // first triangle's.
    build({cmd(dl::vertex(4, 0, v)), cmd(dl::triangle(0, 1, 2)), cmd(dl::vertex(1, 3, 0x40)), cmd(dl::triangle(3, 0, 1))});
    const vaddr xz = read_u32(game::col_set_xz_bounds), y = read_u32(game::col_set_y_bounds);
    // Per triangle the first table holds min x, min z, max x and max z in 8 bytes, the second min
    // y and max y in 4.
    for (uint32_t t = 0; t < 2; t++) {
        EXPECT_EQ(static_cast<int16_t>(read_u16(xz + 8 * t)), 5);      // min x = max x
        EXPECT_EQ(static_cast<int16_t>(read_u16(xz + 8 * t + 2)), -3);
        EXPECT_EQ(static_cast<int16_t>(read_u16(xz + 8 * t + 4)), 5);
        EXPECT_EQ(static_cast<int16_t>(read_u16(xz + 8 * t + 6)), 9);
        EXPECT_EQ(static_cast<int16_t>(read_u16(y + 4 * t)), -2);
        EXPECT_EQ(static_cast<int16_t>(read_u16(y + 4 * t + 2)), 7);
    }
}

TEST_F(CollisionMeshes, ObjectListsGiveBufferOffsets) {
    // With segment 1's base at 0 in the object pass, segment-1 vertex
    // addresses become offsets into the object's own buffer.
    write_u32(cb::dl_segments + 4, 0);
    write_u8(cb::object_pass, 1);
    EXPECT_EQ(build({cmd(dl::vertex(3, 0, 0x01000040)), cmd(dl::triangle(0, 1, 2))}),
              (std::vector<std::array<vaddr, 3>>{{0x40, 0x50, 0x60}}));
}

TEST_F(CollisionMeshes, TheArenaBoundsTheSets) {
    // A triangle takes 24 bytes: 12 for its record, 8 for the x and z bounds and 4 for y. The
    // arena of 76 bytes holds three, while the list's four need 96.
    sizes(24 * 3 + 4, 0x1000);
    call(game::col_mesh_alloc);
    const vaddr list = put_list(list_at, {cmd(dl::vertex(32, 0, vertices_at)), four({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})});
    call(game::col_set_begin, 0u);
    call(game::col_mesh_reserve_dl, list);
    const auto stop = stop_of([&] { call(game::col_set_tables_alloc); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(run_phase_code(), 74u);
    // The stop comes before a table is entered, so the set is left without one.
    EXPECT_EQ(read_u32(game::col_set_triangles), 0u);

    // Tables carved for fewer triangles than the list holds: the fill stops
    // at the arena's end.
    call(game::col_mesh_alloc);
    // Sets the count by hand in place of a reservation, so tables for three triangles meet a list
    // of four.
    write_u32(cb::triangle_counter, 3);
    call(game::col_set_tables_alloc);
    // Clears the code of the first stop, so the 74 read below belongs to the fill.
    write_u32(game::run_phase, 0);
    EXPECT_TRUE(stop_of([&] { call(game::col_mesh_from_dl, list); }));
    EXPECT_EQ(run_phase_code(), 74u);
    EXPECT_EQ(read_u32(cb::triangle_counter), 3u);
    EXPECT_TRUE(test::heap_consistent(rdram));  // nothing written past the arena's block
}

class RoomCollision : public collision_build_test::CollisionBuildFixture {
protected:
    // Objects of the three gather kinds with their own lists; set 2 reads
    // their vertices through segment 1.
    void objects(const std::vector<uint8_t>& kinds, const std::vector<uint32_t>& triangles) {
        const vaddr table = 0x80670000;
        write_u32(game::dbobjs, table);
        write_u32(game::dbobj_count, static_cast<uint32_t>(kinds.size()));
        for (uint32_t i = 0; i < kinds.size(); i++) {
            const vaddr o = table + d::size * i;
            write_u8(o + d::collision_flags, kinds[i]);
            // Markers that show whether the setup writes both fields, even for an object that adds
            // no triangles and must get 0.
            write_u16(o + d::set2_first, 0x7777);
            write_u16(o + d::set2_triangles, 0x7777);
            // Object i's vertices start at offset 0x100 * i of segment 1, which makes the owner of
            // a triangle visible in its record.
            std::vector<Command> c = {cmd(dl::vertex(3, 0, 0x01000000 + 0x100 * i))};
            for (uint32_t t = 0; t < triangles[i]; t++) c.push_back(cmd(dl::triangle(0, 1, 2)));
            write_u32(o + d::display_list, put_list(0x80680000 + 0x1000 * i, c));
        }
    }
};

TEST_F(RoomCollision, ThreeSetsFromTheRoomsLists) {
    // The first pointer feeds set 0 with the square's two triangles, the one at +12 feeds set 1
    // with a single triangle.
    write_u32(cb::geometry_lists, put_triangles(0x80640000, 0x80650000, test::floor_square(0, 0, 100, 100, 0)));
    write_u32(cb::geometry_lists + 12, put_triangles(0x80641000, 0x80651000, {test::floor_square(0, 0, 50, 50, 20)[0]}));
    // Kind 0x20 stays out of set 2, so its 5 triangles are not counted: 2 + 1 + 3 = 6. The ranges
    // start at 0, 2 and 3 for the objects taken in, and the one left out gets 0 and 0.
    objects({0x00, 0x20, 0x40, 0x60}, {2, 5, 1, 3});
    write_u32(cb::dl_segments + 4, 0x80333000);
    write_u8(game::collision_tree_ready, 1);

    call(game::room_collision_setup, room);

    EXPECT_EQ(read_u32(game::col_set_counts), 2u);
    EXPECT_EQ(read_u32(game::col_set_counts + 4), 1u);
    EXPECT_EQ(read_u32(game::col_set_counts + 8), 6u);
    EXPECT_EQ(read_u32(cb::total_triangles), 9u);
    const uint32_t first[] = {0, 0, 2, 3}, count[] = {2, 0, 1, 3};
    for (uint32_t i = 0; i < 4; i++) {
        EXPECT_EQ(read_u16(0x80670000 + d::size * i + d::set2_first), first[i]) << i;
        EXPECT_EQ(read_u16(0x80670000 + d::size * i + d::set2_triangles), count[i]) << i;
    }
    // Object triangles reference their buffer by offset.
    EXPECT_EQ(records(2).at(3), (std::array<vaddr, 3>{0x300, 0x310, 0x320}));
    // Each triangle has its own three vertices, so the second one starts 48 bytes (0x30) in.
    EXPECT_EQ(records(0).at(1)[0], 0x80650030u);
    EXPECT_EQ(read_u32(cb::dl_segments + 4), 0u);
    EXPECT_EQ(read_u8(cb::object_pass), 0u);
    EXPECT_EQ(read_u8(game::collision_tree_ready), 0u);
    // The set built last stays active, so the current count is set 2's.
    EXPECT_EQ(read_u32(game::col_active_set), 2u);
    EXPECT_EQ(read_u32(game::col_triangle_count), 6u);
    EXPECT_EQ(read_u32(game::collision_hits), 0u);
    EXPECT_EQ(read_u32(game::collision_hits + 4), read_u32(game::col_set_triangles + 8) << 8);
    EXPECT_EQ(read_u32(game::triangle_visibility_start), 0x80680000u);
    // One byte for each of the 6 triangles in the largest set, rounded up to a multiple of 8.
    EXPECT_EQ(read_u32(game::triangle_visibility_end), 0x80680008u);
}

TEST_F(RoomCollision, VisibilityBytesForTheLargestSet) {
    for (const auto& [triangles, bytes] : {std::pair{1000u, 1000u}, {1001u, 1008u}, {0u, 0u}}) {
        // 1001 triangles are 250 commands of four and a single one; the remainder is covered by
        // one triangle, so the counts tried must leave 0 or 1. The slots are all 0, as only the
        // number matters here.
        std::vector<Command> c(triangles / 4, Command{0x10000000, 0});
        if (triangles % 4) c.push_back(cmd(dl::triangle(0, 1, 2)));
        // Goes to set 1, and without objects set 2 is empty, so this list decides which set is the
        // largest.
        write_u32(cb::geometry_lists + 12, put_list(0x80640000, c));
        write_u32(game::dbobj_count, 0);
        call(game::room_collision_setup, room);
        EXPECT_EQ(read_u32(game::triangle_visibility_end) - read_u32(game::triangle_visibility_start), bytes) << triangles;
    }
}

} // namespace game_framework_collision_build_test
