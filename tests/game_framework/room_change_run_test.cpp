#include <gtest/gtest.h>

#include <map>

#include "game/collision/world.h"
#include "game/framework/camera_setup.h"
#include "game/framework/entity_bounds.h"
#include "game/framework/level_objects.h"
#include "game/framework/main_loop.h"
#include "game/framework/room_change.h"
#include "game/framework/room_data.h"
#include "game/framework/room_entry_steps.h"
#include "game/framework/room_resets.h"
#include "game/framework/state_resets.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/frame_routine.h"
#include "game/gfx/viewports.h"
#include "game/gfx/visibility_table.h"
#include "game/kernel/heap.h"
#include "game/tables.h"
#include "kernel_fixture.h"
#include "room_run_fixture.h"
#include "support/heap_walk.h"

namespace room_change_run_test {

using namespace boot_test;
using namespace room_run;

struct LoopLeft {};

class RoomChangeRun : public RoomRunFixture {
protected:
    void SetUp() override {
        RoomRunFixture::SetUp();
        // The heap as the level blocks are released: nothing of the old
        // room may stay.
        neighbours.fake(game::fn::heap_free_level_blocks, [this](uint8_t* rdram, recomp_context* c) {
            game::heap_free_level_blocks(rdram, c);
            for (const auto& b : test::heap_blocks(rdram)) {
                EXPECT_FALSE(b.owner >= 1 && b.owner <= 4) << "level block left at " << std::hex << b.at;
            }
            releases++;
        });
        neighbours.fake(game::fn::game_frame_sync, [this](uint8_t* rdram, recomp_context*) { frame(rdram); });
    }

    // One frame of a room: what the room looks like, then the next request.
    void frame(uint8_t* rdram) {
        EXPECT_TRUE(test::heap_consistent(rdram)) << "frame " << frames;
        rooms_seen.push_back(read_u32(game::current_room));
        blocks_at_frame.push_back(test::heap_blocks(rdram));
        previous_at_frame.push_back(read_u32(game::room_state::previous_room));
        EXPECT_EQ(read_u32(game::room_state::pending_room), read_u32(game::current_room));
        EXPECT_NE(read_u32(game::dbobj_count), 0u);
        // The room's collision and its visibility table are built.
        EXPECT_EQ(read_u8(game::collision_tree_ready), 1u);
        collision.push_back({read_u32(game::col_set_counts), read_u32(game::col_set_counts + 4),
                             read_u32(game::col_set_roots) != 0, read_u32(game::visibility_stream) != 0});
        const size_t n = frames++;
        // The frame routine frees the frame lists when the room's frames end.
        const auto end_room = [&] {
            for (uint32_t p = 0; p < 2; p++) game::heap::free(rdram, &ctx, read_u32(game::room_resets::frame_display_lists + 4 * p));
        };
        if (n < route.size()) {
            end_room();
            write_u8(game::main_loop_data::game_transition, 3);
            write_u32(game::room_state::pending_room, route[n]);
            return;
        }
        throw LoopLeft{};
    }

    struct Collision {
        uint32_t set0, set1;
        bool tree, visibility;
        bool operator==(const Collision&) const = default;
    };
    std::vector<Collision> collision;
    std::vector<uint32_t> route;
    size_t frames = 0;
    size_t releases = 0;
    std::vector<uint32_t> rooms_seen;
    std::vector<uint32_t> previous_at_frame;
    std::vector<std::vector<test::HeapBlock>> blocks_at_frame;
};

TEST_F(RoomChangeRun, RoomsAToBToAWithTheRealSetUp) {
    route = {room_b, room_a};
    EXPECT_THROW(call(game::func_15007830), LoopLeft);
    EXPECT_EQ(rooms_seen, (std::vector<uint32_t>{room_a, room_b, room_a}));
    EXPECT_EQ(previous_at_frame, (std::vector<uint32_t>{room_a, room_a, room_b}));
    EXPECT_EQ(releases, 3u);
    // Each room's floor in sets 0 and 1 and its tree; only room B has a
    // visibility table.
    EXPECT_EQ(collision, (std::vector<Collision>{{2, 2, true, false}, {2, 2, true, true}, {2, 2, true, false}}));
    // The second visit of A rebuilt the same room in the same memory.
    EXPECT_EQ(blocks_at_frame[0], blocks_at_frame[2]);
    // Each room's own content is in place.
    EXPECT_EQ(read_u32(game::dbobj_count), 3u);
    EXPECT_EQ(read_u32(game::room_data::entity_count), 3u);
    // Room A has no start points: its first placement gives one.
    EXPECT_EQ(read_u32(game::room_entry_data::start_count), 1u);
    EXPECT_EQ(read_f32(read_u32(game::room_entry_data::player_starts) + 8), 100.0f);
    EXPECT_NE(read_u32(game::camera_records), 0u);
    EXPECT_NE(read_u32(game::entity_bounds_data::bounds), 0u);
}

} // namespace room_change_run_test
