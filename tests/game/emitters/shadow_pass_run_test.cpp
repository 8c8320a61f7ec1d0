// The callers of the shadows and the queues run into the real routines with
// nothing faked at their addresses: the view-0 actor pass of the frame
// draws a real shadow of a caster standing on a synthetic floor (real light
// set-up, gathering through the collision tree and the projector gathers,
// clipping and fans, on the real heap), wrapped by the matrix-group hook
// slots; the frame's start-up and the room start-up make real queues, and
// a room's drop record makes a real drop emitter over the level's tree.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/behaviours/common/room_startup_steps.h"
#include "game/emitters/effect_queue.h"
#include "game/emitters/level_effects.h"
#include "game/framework/room_change.h"
#include "game/framework/state_resets.h"
#include "game/gfx/display_list_reader.h"
#include "game/gfx/frame_passes.h"
#include "game/modes/object_lists.h"
#include "support/collision_world.h"
#include "support/display_list_decoder.h"
#include "support/hook_recorder.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "tests/game/emitters/shadow_fixture.h"
#include "tests/game/gfx/frame_fixture.h"
#include "game/characters/visibility.h"
#include "game/chardraw/model_emission.h"
#include "game/chardraw/pose.h"

namespace shadow_pass_run_test {

using game::vaddr;

class ShadowPassRun : public test::FrameFixture {
protected:
    static constexpr uint8_t caster_type = 3;

    void SetUp() override {
        FrameFixture::SetUp();
        // The frame's other passes stay faked; the shadow pass and what it
        // draws with are the real ones.
        const std::set<std::string> real = {"shadow_pass_draw", "col_select_set", "heap_free", "gfx_viewport_begin",
                                            "gfx_set_framebuffer", "gfx_set_scissor"};
        std::vector<std::pair<vaddr, recomp_func_t*>> faked;
        for (const game::FrameNeighbour& n : game::frame_neighbours())
            if (!real.count(n.name)) faked.emplace_back(n.vram, LOOKUP_FUNC(n.vram));
        enter_game_routines();
        for (const auto& [vram, func] : faked) enter(vram, func);
        test::plant_game_maths(rdram);
        test::start_game_heap(rdram, &ctx, neighbours, 0x60000);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        test::plant_shadow_data(rdram, caster_type);
        call(game::shadow_room_setup, 20u);  // every triangle near the caster receives
        write_f32(test::shadow_block::depth, 400.0f);
        write_u32(test::shadow_block::vertex_budget, 600);
        neighbours.fake(game::fn::func_1502DB20, 1);  // joints of the type
        neighbours.fake(game::fn::char_view_alpha, 255);
        neighbours.fake(game::fn::char_draw_model, [this](uint8_t*, recomp_context* c) {
            c->r2 = neighbours.last(game::fn::char_draw_model).address("dl");
        });
        test::CollisionWorldBuilder world(rdram, 0x80500000, 0x80000);
        world.static_set(0, test::floor_square(-400, -400, 400, 400, 0));
        caster = world.character(0, caster_type, {0.0f, 0.0f, 0.0f});
        world.joints(caster, {{10.0f, 60.0f, 10.0f}});
        world.finish();
        write_u8(caster + 0x66, 0x10);
        write_u8(caster + 0x127, 0xFF);
        write_f32(cameras + 0x2F8, 300.0f);
        write_f32(cameras + 0x2FC, 200.0f);
        write_u8(game::frame_parity, 0);
    }

    vaddr caster = 0;
};

TEST_F(ShadowPassRun, TheViewZeroActorPassDrawsARealShadow) {
    test::HookRecorder push(game::hooks::tag_effect_matrix_push, [](uint8_t* r, recomp_context* c) {
        // As the host's group tag does: a command before the pass's own.
        game::write_u32(r, U32(c->r4), 0xE7000000);
        game::write_u32(r, U32(c->r4) + 4, 0x600D);
        c->r4 += 8;
    });
    test::HookRecorder pop(game::hooks::tag_effect_matrix_pop);
    const vaddr end = U32(call(game::view_draw_actors, list0, 0u));
    const auto cmds = test::decode_display_list(rdram, list0, end);
    ASSERT_EQ(push.count(), 1u);
    EXPECT_EQ(U32(push.calls()[0].r5), 0u);
    ASSERT_EQ(pop.count(), 1u);
    EXPECT_EQ(cmds.at(0).w1, 0x600Du);
    uint32_t silhouettes = 0, setups = 0, triangles = 0, loads = 0, depth_modes = 0;
    for (const auto& c : cmds) {
        silhouettes += c.w0 == 0xFF48003F;
        depth_modes += c.w0 == 0xD9FFFFFF && c.w1 == 0x00200001;  // z-buffering and smooth shading set
        setups += c.w0 == 0xDE000000 && c.w1 == 0x8008D410;
        triangles += game::dl_read::triangle_count(c.w0);
        if (c.w0 >> 24 == 0x01) {
            loads++;
            EXPECT_LE(game::dl_read::vertex_load(c.w0).count, 16u);
            EXPECT_GT(c.w1, 0x800E9D10u) << "vertices on the heap";
        }
    }
    EXPECT_EQ(silhouettes, 1u);
    EXPECT_EQ(depth_modes, 1u) << "the pass sets its geometry mode once";
    EXPECT_EQ(setups, 1u);
    EXPECT_GT(loads, 0u);
    EXPECT_GT(triangles, 0u);
    const uint32_t used = read_u32(test::shadow_block::vertex_budget);
    EXPECT_GT(used, 0u);
    EXPECT_LT(used, 600u) << "the next budget is what the frame used";
    EXPECT_EQ(read_u8(caster + 0x123), 1) << "the silhouette was drawn";
    // Every vertex the receivers load addresses the 64 x 64 texture.
    for (const auto& c : cmds) {
        if (c.w0 >> 24 != 0x01) continue;
        for (uint32_t i = 0; i < game::dl_read::vertex_load(c.w0).count; i++) {
            const int16_t s = static_cast<int16_t>(read_u16(c.w1 + 16 * i + 8));
            const int16_t t = static_cast<int16_t>(read_u16(c.w1 + 16 * i + 10));
            EXPECT_GE(s, 4);
            EXPECT_LE(s, 2044);
            EXPECT_GE(t, 4);
            EXPECT_LE(t, 2044);
        }
    }
    // A view other than 0 gets none.
    set_views(2);
    write_u32(cameras + game::camera_record::size + 0x2F8, game::float_bits(300.0f));
    const vaddr second = list0 + 8 * 2048;
    const vaddr end1 = U32(call(game::view_draw_actors, second, 1u));
    for (const auto& c : test::decode_display_list(rdram, second, end1)) EXPECT_NE(c.w0, 0xFF48003Fu);
}

TEST_F(ShadowPassRun, TheStartUpsMakeRealQueues) {
    call(game::class29_singleton_create);
    call(game::room_class29_object_create);
    namespace eq = game::effect_queue;
    struct Case {
        vaddr global;
        uint32_t limit;
        uint16_t hold;
        uint8_t flags;
    };
    for (const Case& c : {Case{0x800D98E0, 12, 1000, 1}, Case{0x80088750, 4, 300, 0}}) {
        const vaddr q = read_u32(c.global);
        ASSERT_NE(q, 0u);
        EXPECT_EQ(read_u8(q + game::listed_object::class_no), 29);
        EXPECT_EQ(read_u32(q + eq::limit), c.limit);
        EXPECT_EQ(read_u16(q + eq::hold_time), c.hold);
        EXPECT_EQ(read_u8(q + eq::flags), c.flags);
    }
}

// The record's segment runs along the turned angle, centred on the record;
// the descriptor's other words are the routine's constants and the game
// data's, each in its own place.
TEST_F(ShadowPassRun, ARoomDropRecordMakesARealEmitter) {
    constexpr vaddr record = 0x80560000;
    write_f32(0x80095B40, 1.0f);  // the record's angle factor
    const float data[] = {1.75f, 2.25f, 3.125f, 0.375f, 11.5f};  // 0x80095B44..0x80095B54
    for (uint32_t i = 0; i < 5; i++) write_f32(0x80095B44 + 4 * i, data[i]);
    write_u16(record + 0, 40);
    write_u16(record + 2, 120);
    write_u16(record + 4, static_cast<uint16_t>(-30));
    write_u16(record + 6, 50);
    write_f32(record + 0x0C, 100.0f);  // b = 36
    write_f32(record + 0x10, 20.0f);   // a = 20: the segment off both axes
    write_u8(record + 0x1B, 1);
    call(game::region_object_from_record, record);
    namespace rd = game::region_drop;
    const vaddr e = read_u32(game::object_list_head(1, rd::object_class));
    ASSERT_NE(e, 0u);
    EXPECT_EQ(read_u8(e + game::listed_object::class_no), rd::object_class);
    EXPECT_EQ(read_u16(e + rd::yaw), 20);
    EXPECT_EQ(read_u16(e + rd::yaw_spread), 20);
    EXPECT_EQ(read_u16(e + rd::pitch), 36);
    EXPECT_EQ(read_u16(e + rd::pitch_range), 8);
    const float sx = read_f32(e + rd::start), dx = read_f32(e + rd::span);
    const float sz = read_f32(e + rd::start + 8), dz = read_f32(e + rd::span + 8);
    ASSERT_GT(std::abs(dx), 1.0f);
    ASSERT_GT(std::abs(dz), 1.0f);
    EXPECT_FLOAT_EQ(sx + dx * 0.5f, 40.0f) << "the segment is centred on the record";
    EXPECT_FLOAT_EQ(sz + dz * 0.5f, -30.0f);
    EXPECT_NEAR(dx * dx + dz * dz, 100.0f * 100.0f, 1.0f) << "twice the record's length";
    EXPECT_EQ(read_f32(e + rd::start + 4), 120.0f);
    EXPECT_EQ(read_f32(e + rd::span + 4), 0.0f);
    EXPECT_EQ(read_f32(e + rd::speed), data[2]);
    EXPECT_EQ(read_f32(e + rd::speed + 4), 7.5f);
    EXPECT_EQ(read_f32(e + rd::rate), 50.0f * data[0] * data[1]);
    EXPECT_EQ(read_f32(e + rd::drop_size), 7.0f);
    EXPECT_EQ(read_f32(e + rd::drop_size + 4), 6.0f);
    EXPECT_EQ(read_u16(e + rd::alpha), 100);
    EXPECT_EQ(read_u16(e + rd::alpha_range), 100);
    EXPECT_EQ(read_f32(e + rd::fall), data[3]);
    EXPECT_EQ(read_f32(e + rd::fall + 4), data[4]);
    EXPECT_EQ(read_u16(e + rd::life), 40);
    EXPECT_EQ(read_u16(e + rd::life_range), 20);
    EXPECT_EQ(read_u32(e + rd::points_range), 2u);
    EXPECT_EQ(read_f32(e + rd::floor), 120.0f);
    EXPECT_NE(read_u32(e + rd::leaf), 0u) << "the leaf of the floor under its middle";
    EXPECT_EQ(read_u8(e + rd::flags), 1);
    EXPECT_EQ(read_u32(e + rd::points), 4u);
}

} // namespace shadow_pass_run_test
