// The room change with the effect side of the start-up real: the room's
// lights, surface points and set-up routine come from the start-up itself,
// G5's surface update draws the points it built, and room after room the
// level blocks the start-up takes go back with the level.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "game/behaviours/common/anim_surface_setup.h"
#include "game/behaviours/common/room_start.h"
#include "game/frame.h"
#include "game/framework/anim_surfaces.h"
#include "game/framework/room_resets.h"
#include "game/gfx/frame_routine.h"
#include "game/lights/lights.h"
#include "game/tables.h"
#include "room_run_fixture.h"
#include "support/heap_walk.h"

namespace room_start_run_test {

using namespace room_run;
using game::vaddr;
namespace asd = game::anim_surface_data;
namespace ass = game::anim_surface_setup_data;

struct LoopLeft {};

constexpr uint16_t surface_capacity = 20;
constexpr uint32_t surface_type = 4;

class RoomStartRun : public RoomRunFixture {
protected:
    RoomStartRun() {
        level.level_info(room_a, Record(0x60).u16(0x00, 4000).u16(0x02, 10).u8(0x08, 2).u8(0x09, 1).u16(0x18, surface_capacity)
                                     .u16(0x1A, 8).u16(0x1C, 500).u16(0x2C, 3).u8(0x38, 1));
        // Both floor triangles name surface group 0 at full shade.
        test::GeometryGroup group;
        group.positions = {{-500, 0, -500}, {-500, 0, 500}, {500, 0, 500}, {500, 0, -500}};
        group.commands = {{0x01004008, 0x01000000}, {0x06000204, 0x00000406}};
        group.third_table = Record(16).u32(8, 1u << 16 | 3u << 5).u32(12, 1u << 16 | 3u << 5);
        level.geometry(room_a, {group, group, std::nullopt, group, group});
        Record groups(60);
        for (uint32_t g = 0; g < 15; g++) groups.u16(4 * g, g == 0 ? surface_type : 0xFF);
        level.set(test::level_path::room_table(room_a, 10), groups);
    }

    void SetUp() override {
        RoomRunFixture::SetUp();
        // The builder row of group 0 (placement 0, variant 0): two pattern
        // points, none with x = z: the four points (x, z) are (180, -420),
        // (245, 94), (100, 180) and (-350, 245).
        write_u32(asd::callback_table, game::fn::anim_surface_fill_pattern.address);
        write_u16(asd::callback_selectors, 0);
        write_u16(asd::callback_selectors + 2, 2);
        write_f32(ass::pattern_pairs, 0.2f);
        write_f32(ass::pattern_pairs + 4, 0.6f);
        write_f32(ass::pattern_pairs + 8, 0.7f);
        write_f32(ass::pattern_pairs + 12, 0.15f);
        const vaddr type = asd::surface_types + asd::surface_type_row * surface_type;
        write_u8(type + 1, 2);
        write_u16(type + 4, 40);
        write_u16(type + 6, 40);
        write_u8(type + 8, 4);
        // Room B has no group asset: its groups are type 0, whose record the
        // data fills too.
        write_u8(asd::surface_types + 8, 1);
        neighbours.fake(game::fn::game_frame_sync, [this](uint8_t* rdram, recomp_context*) { on_frame(rdram); });
    }

    std::function<void(uint8_t*)> on_frame;

    void next_room(uint32_t room) {
        for (uint32_t p = 0; p < 2; p++) game::heap::free(rdram, &ctx, read_u32(game::room_resets::frame_display_lists + 4 * p));
        write_u8(game::main_loop_data::game_transition, 3);
        write_u32(game::room_state::pending_room, room);
    }
};

TEST_F(RoomStartRun, TheSurfaceUpdateDrawsThePointsTheStartUpBuilt) {
    uint32_t count = 0, quads = 0, near_quads = 0;
    vaddr buffer = 0;
    on_frame = [&](uint8_t* rdram) {
        count = read_u32(asd::point_count);
        // The player at the floor's middle, the camera far above it.
        const uint32_t words[] = {0, 0, 0, 1500, game::float_bits(0.0f), 0, 5000, 0};
        game::call_function(rdram, &ctx, game::anim_surface_update, words, 8);
        quads = read_u32(asd::quad_count);
        buffer = read_u32(asd::quad_buffers + 4 * (read_u8(0x800BE9C0) & 1));
        // Facing -z from (100, 100) with reach 200: the walk down the z band
        // from 300 meets the points at z 245, 180 and 94, and the two within
        // reach are drawn; the last point's x of -350 lies outside that band.
        const uint32_t near[] = {100, 0, 100, 200, game::float_bits(180.0f), 0, 5000, 0};
        game::call_function(rdram, &ctx, game::anim_surface_update, near, 8);
        near_quads = read_u32(asd::quad_count);
        throw LoopLeft{};
    };
    EXPECT_THROW(call(game::func_15007830), LoopLeft);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(read_u16(ass::group_faces), 2);
    EXPECT_EQ(quads, 4u);
    EXPECT_EQ(near_quads, 2u);
    EXPECT_NE(buffer, 0u);
    // Facing along z, the update sorted the points by z.
    const vaddr points = read_u32(asd::points);
    std::vector<int16_t> zs;
    for (uint32_t i = 0; i < count; i++) zs.push_back(game::read_s16(rdram, points + 14 * i + 4));
    EXPECT_TRUE(std::is_sorted(zs.begin(), zs.end()));
    EXPECT_EQ(read_u32(asd::sort_axis), 1u);
    EXPECT_TRUE(test::heap_consistent(rdram));
}

TEST_F(RoomStartRun, TwoHundredRoomEntriesKeepTheHeapBalanced) {
    constexpr size_t entries = 200;
    std::vector<uint32_t> level_blocks, points;
    on_frame = [&](uint8_t* rdram) {
        const size_t n = level_blocks.size();
        level_blocks.push_back(0);
        for (const auto& b : test::heap_blocks(rdram)) level_blocks.back() += b.owner == 1;
        points.push_back(read_u32(asd::point_count));
        if (n + 1 == entries) throw LoopLeft{};
        next_room(n % 2 == 0 ? room_b : room_a);
    };
    EXPECT_THROW(call(game::func_15007830), LoopLeft);
    ASSERT_EQ(level_blocks.size(), entries);
    // Every entry of a room holds as many level blocks as its first.
    for (size_t i = 2; i < level_blocks.size(); i++) ASSERT_EQ(level_blocks[i], level_blocks[i % 2]) << "entry " << i;
    EXPECT_EQ(points[0], 4u);
    EXPECT_EQ(points[1], 0u);
    EXPECT_EQ(points[198], 4u);
    EXPECT_TRUE(test::heap_consistent(rdram));
}

} // namespace room_start_run_test
