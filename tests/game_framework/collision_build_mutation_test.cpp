// Seeded mutations of a room's display lists (a room may come from a mod)
// run through the whole collision build: every run either builds the sets
// and trees or stops the game with the arena's or the pool's fatal error,
// and the game heap stays whole either way.
#include <gtest/gtest.h>

#include "collision_build_fixture.h"
#include "game/gfx/dbobj.h"
#include "support/heap_walk.h"
#include "support/mutator.h"

namespace collision_build_mutation_test {

using namespace collision_build_test;
namespace dl = game::dl;

using CollisionBuildMutation = CollisionBuildFixture;

TEST_F(CollisionBuildMutation, RoomListsBuildOrStopCleanly) {
    std::vector<test::ColVertex> vertices;
    for (int16_t i = 0; i < 32; i++) vertices.push_back({static_cast<int16_t>(100 * i), static_cast<int16_t>(i), static_cast<int16_t>(-50 * i)});
    put_vertices(0x80650000, vertices);
    const std::vector<Command> world = {cmd(dl::vertex(32, 0, 0x80650000)), cmd(dl::two_triangles(0, 1, 2, 3, 4, 5)),
                                        {0x17000000, 0x01234567}, cmd(dl::triangle(6, 7, 8)),
                                        cmd(dl::vertex(16, 16, 0x80650100)), cmd(dl::triangle(16, 17, 31))};
    static const uint32_t values[] = {0, 0xFFFFFFFF, 0xDF000000, 0x01FFF0FE, 0x05FEFEFE, 0x1F000000, 0x01000000, 0x80000000};
    test::Mutator m(0x3D5E);
    write_u32(game::dbobj_count, 0);
    sizes(0x800, 0x600);
    int stopped = 0;
    for (int round = 0; round < 200; round++) {
        const vaddr list = put_list(0x80640000, world);
        for (int edits = 1 + static_cast<int>(m.below(4)); edits > 0; edits--) {
            const vaddr at = list + 4 * static_cast<uint32_t>(m.below(2 * world.size()));
            write_u32(at, m.below(2) ? static_cast<uint32_t>(m.next()) : values[m.below(std::size(values))]);
        }
        write_u32(cb::geometry_lists, list);
        write_u32(cb::geometry_lists + 12, list);
        write_u32(game::run_phase, 0);
        const size_t live = live_blocks();
        const auto stop = stop_of([&] {
            call(game::room_collision_setup, room);
            call(game::col_trees_setup);
        });
        if (stop) {
            stopped++;
            const uint32_t code = run_phase_code();
            EXPECT_TRUE(code == 74 || code == 75) << "round " << round << " code " << code;
        }
        ASSERT_TRUE(test::heap_consistent(rdram)) << "round " << round;
        // The level's blocks go as a transition releases them.
        call(game::heap_free_level_blocks);
        EXPECT_LE(live_blocks(), live) << "round " << round;
    }
    EXPECT_GT(stopped, 0);
    EXPECT_LT(stopped, 200);
}

} // namespace collision_build_mutation_test
