#include <gtest/gtest.h>

#include <algorithm>

#include "game/characters/player_stats.h"
#include "game/gfx/frame_passes.h"
#include "game/gfx/view_setup.h"
#include "game/host_hooks.h"
#include "support/display_list_decoder.h"
#include "support/hook_recorder.h"
#include "tests/game/gfx/frame_fixture.h"

namespace frame_passes_test {

using namespace game::pass_state;
using game::vaddr;

class FramePasses : public test::FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        for (auto [name, func] : {std::pair{"game_update_pass", &game::game_update_pass},
                                  {"view_draw_world", &game::view_draw_world},
                                  {"view_draw_actors", &game::view_draw_actors},
                                  {"screen_draw_pass", &game::screen_draw_pass},
                                  {"view_draw_frontend", &game::view_draw_frontend},
                                  {"view_update_once", &game::view_update_once}}) {
            enter(address_of(name), func);
        }
        set_views(1);
        write_u8(game::frame_parity, 1);
    }

    // Runs a pass at the start of list 1; returns its commands.
    std::vector<test::DlRecord> pass(recomp_func_t* routine, std::initializer_list<uint32_t> extra = {}) {
        neighbours.clear_calls();
        log.clear();
        if (extra.size() == 0) {
            end = U32(call(routine, list1));
        } else {
            end = U32(call(routine, list1, *extra.begin()));
        }
        return test::decode_display_list(rdram, list1, end);
    }

    bool called(const char* name) const { return std::find(log.begin(), log.end(), name) != log.end(); }

    vaddr end = 0;
};

TEST_F(FramePasses, UpdateRunsInOrderAndSkipsTheGameWhilePaused) {
    const char* const gated[] = {"dbobj_update_all", "dbobj_contacts_process", "object_global_frame_hooks",
                                 "objects_update_late", "ambient_slots_frame_update", "objects_update_all",
                                 "dbobj_waves_update", "iris_wipe_update", "characters_update_all"};
    write_u8(full_character_update, 1);
    for (uint8_t paused : {0, 1}) {
        SCOPED_TRACE(paused);
        log.clear();
        write_u8(game::game_paused, paused);
        write_u32(update_counters + 4, 7);
        EXPECT_EQ(U32(call(game::game_update_pass)), 1u);
        for (const char* name : gated) EXPECT_EQ(called(name), paused == 0) << name;
        EXPECT_EQ(read_u32(update_counters + 4), 8u);
        EXPECT_EQ(log.front(), "segment_override_clear");
        EXPECT_EQ(log.back(), "light_frame_stub");
    }
    // The cameras move between the two matrix builds.
    EXPECT_EQ(calls_among({"viewports_build_matrices", "cameras_update_all"}),
              (std::vector<std::string>{"viewports_build_matrices", "cameras_update_all", "viewports_build_matrices"}));
}

TEST_F(FramePasses, UpdateRowsByViewsAndRoomFlags) {
    set_views(3);
    write_u8(mp_room_flag, 1);
    write_u8(pending_weapon_pass, 1);
    write_u8(game::frame_state::script_movers_active, 1);
    write_u16(game::player_stats::players_active_mask, 0x000B);
    call(game::game_update_pass);
    EXPECT_EQ(count_calls("col_region_for_camera"), 3u);
    EXPECT_EQ(count_calls("sprite_view_matrix_update"), 3u);
    EXPECT_FALSE(called("entity_proximity_update")) << "not in a multiplayer arena";
    EXPECT_TRUE(called("func_150636F0"));
    EXPECT_TRUE(called("race_cameras_update"));
    EXPECT_TRUE(called("player_frame_update")) << "only the players' update";
    EXPECT_EQ(calls_to("player_stats_tick")[0].u32("mask"), 0x000Bu) << "the mask of the players taking part";
}

TEST_F(FramePasses, PhotoModeHoldingTheGameSkipsTheUpdate) {
    test::HookRecorder hook(game::hooks::photo_mode_frame, [](uint8_t*, recomp_context* c) {
        c->r2 = 1;
        return 1;
    });
    write_u32(update_counters + 4, 7);
    EXPECT_EQ(U32(call(game::game_update_pass)), 1u);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(read_u32(update_counters + 4), 7u);
}

TEST_F(FramePasses, ViewUpdateMarksItsPhaseAndTheCameraPitch) {
    std::vector<uint32_t> phases;
    on("room_warp_update", [&](uint8_t* mem, recomp_context*) { phases.push_back(game::read_u32(mem, run_phase)); });
    write_f32(cameras + 0x388, -1.0f);
    call(game::view_update_once, 0);
    EXPECT_EQ(static_cast<int16_t>(read_u16(camera_pitch_depth)), -1000);
    EXPECT_EQ(phases, std::vector<uint32_t>{gfx_lockup_phase});
    EXPECT_EQ(read_u32(run_phase), 0u);
    EXPECT_TRUE(called("fade_tick"));
    write_f32(cameras + 0x388, 0.0f);
    write_u8(game::game_paused, 1);
    log.clear();
    call(game::view_update_once, 0);
    EXPECT_EQ(read_u16(camera_pitch_depth), 5000);
    EXPECT_FALSE(called("fade_tick"));
}

struct WorldCase {
    const char* what;
    uint8_t paused;
    int16_t no_world;
    uint32_t fade_full;
    uint16_t death_hide;
    bool begin, world;
};

TEST_F(FramePasses, WorldPassKeepsViewportAndScissorWhateverIsHidden) {
    const WorldCase cases[] = {
        {"drawn", 0, 0, 0, 0, true, true},
        {"paused", 1, 0, 0, 0, false, false},
        {"no world in any view", 0, 1, 0, 0, false, false},
        {"faded", 0, 0, 1, 0, true, false},
        {"death hides view 1", 0, 0, 0, 2, true, false},
        {"death hides view 0 only", 0, 0, 0, 1, true, true},
    };
    for (const WorldCase& c : cases) {
        SCOPED_TRACE(c.what);
        write_u8(game::game_paused, c.paused);
        write_u16(no_world_drawing, static_cast<uint16_t>(c.no_world));
        write_u16(game::frame_state::death_hide_views, c.death_hide);
        on("fade_is_full", [&](uint8_t*, recomp_context* r) { r->r2 = c.fade_full; });
        const auto cmds = pass(game::view_draw_world, {1});
        ASSERT_FALSE(cmds.empty());
        EXPECT_EQ(cmds[0].w0, 0xDC080008u);
        EXPECT_EQ(cmds[0].w1, records + 384 + 0x40 + 16) << "view 1's RSP viewport of parity 1";
        EXPECT_TRUE(called("view_cone_update"));
        EXPECT_TRUE(called("gfx_set_scissor"));
        EXPECT_EQ(called("frame_begin"), c.begin);
        EXPECT_EQ(called("func_1510B9D0"), c.world);
        EXPECT_EQ(called("light_frame_setup"), c.world);
    }
}

TEST_F(FramePasses, ExtendedCommandHookSeesThePositionAfterTheScissor) {
    on("gfx_set_scissor", [](uint8_t* mem, recomp_context* c) { draw_commands(mem, c, 2); });
    std::vector<uint32_t> seen;
    test::HookRecorder hook(game::hooks::widescreen_enable_extended_gbi,
                            [&](uint8_t*, recomp_context* c) { seen.push_back(U32(c->r2)); });
    pass(game::view_draw_world, {0});
    EXPECT_EQ(seen, std::vector<uint32_t>{list1 + 24});
}

TEST_F(FramePasses, ActorPassOrdersTheLayersByTheCameraFlag) {
    for (uint32_t flag : {0u, 1u}) {
        SCOPED_TRACE(flag);
        write_u32(cameras + 0x5F0, flag);
        const auto cmds = pass(game::view_draw_actors, {0});
        EXPECT_EQ(calls_among({"view_draw_layer_a", "view_draw_layer_b", "dbobj_draw_pass"}),
                  flag ? (std::vector<std::string>{"dbobj_draw_pass", "view_draw_layer_a", "dbobj_draw_pass",
                                                   "view_draw_layer_b"})
                       : (std::vector<std::string>{"dbobj_draw_pass", "view_draw_layer_b", "dbobj_draw_pass",
                                                   "view_draw_layer_a"}));
        ASSERT_EQ(cmds.size(), 1u) << "the identity matrix is the pass's own command";
        EXPECT_EQ(cmds[0].w0, 0xDA380003u);
        EXPECT_FALSE(called("gfx_viewport_begin")) << "one screen";
        // Object groups 6 then 2, each with sub-passes 0 and 1.
        std::vector<uint32_t> groups;
        for (const auto& c : calls_to("objects_draw_pass")) groups.push_back(c.u32("layer") * 10 + c.u32("group"));
        EXPECT_EQ(groups, (std::vector<uint32_t>{60, 61, 20, 21}));
    }
}

TEST_F(FramePasses, ActorPassOfASplitScreenBeginsItsView) {
    set_views(2);
    pass(game::view_draw_actors, {1});
    auto begin = calls_among({"gfx_viewport_begin", "light_frame_setup", "view_cone_update", "gfx_set_scissor", "dbobj_draw_pass"});
    begin.resize(5);
    EXPECT_EQ(begin, (std::vector<std::string>{"gfx_viewport_begin", "light_frame_setup", "view_cone_update",
                                               "gfx_set_scissor", "dbobj_draw_pass"}));
    write_u8(game::game_paused, 1);
    EXPECT_TRUE(pass(game::view_draw_actors, {1}).empty());
    EXPECT_TRUE(log.empty());
}

TEST_F(FramePasses, PausedScreenPassDrawsTheOtherParitysFrameAsBackground) {
    write_u32(game::framebuffer_table, 0x80500000);
    write_u32(game::framebuffer_table + 4, 0x80600000);
    write_u8(game::game_paused, 1);
    std::vector<uint32_t> sources;
    on("fb_pass_a", [&](uint8_t*, recomp_context* c) {
        sources.push_back(U32(c->r5));
        c->r2 = c->r4;
    });
    const auto first = pass(game::screen_draw_pass);
    ASSERT_GE(first.size(), 3u);
    EXPECT_EQ(first[1].w0, 0xFF10013Fu) << "colour image: the depth image";
    EXPECT_EQ(first[1].w1, zbuffer);
    EXPECT_EQ(first[2].w0, 0xED000000u);
    EXPECT_EQ(first[2].w1, (1280u << 12) | 960u);
    EXPECT_EQ(sources, (std::vector<uint32_t>{0x80500000, zbuffer})) << "the frame on screen, then the snapshot";
    EXPECT_FALSE(called("hud_draw"));
    EXPECT_TRUE(called("screen_overlays_draw"));
    EXPECT_TRUE(called("screen_pulse_draw"));
    std::vector<int> states{read_u8(pause_snapshot_state)};
    for (int i = 0; i < 5; ++i) {
        pass(game::screen_draw_pass);
        states.push_back(read_u8(pause_snapshot_state));
    }
    EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 4, 5, 5}));
    EXPECT_EQ(count_calls("fb_pass_b"), 0u) << "the last frame was at 5";
    write_u8(game::game_paused, 0);
    pass(game::screen_draw_pass);
    EXPECT_EQ(read_u8(pause_snapshot_state), 0);
    EXPECT_TRUE(called("hud_draw"));
}

TEST_F(FramePasses, WholeScreenPassesUseTheFullScreenRecord) {
    for (uint32_t views : {1u, 3u}) {
        SCOPED_TRACE(views);
        set_views(views);
        write_u32(game::current_viewport, 9);
        for (recomp_func_t* routine : {&game::screen_draw_pass, &game::screen_draw_frontend}) {
            const auto cmds = pass(routine);
            ASSERT_FALSE(cmds.empty());
            const uint32_t record = views == 1 ? 0 : views;
            EXPECT_EQ(cmds[0].w1, records + 384 * record + 0x40) << "the first slot";
            EXPECT_EQ(read_u32(game::current_viewport), views == 1 ? 9u : views);
        }
    }
}

TEST_F(FramePasses, FrontEndPassLoadsTheProjectionAroundItsObjects) {
    write_u32(game::camera_view_matrices + 4, 0x80700000);
    for (uint32_t room : {12u, 29u}) {
        SCOPED_TRACE(room);
        write_u32(game::current_room, room);
        const auto cmds = pass(game::view_draw_frontend, {1});
        EXPECT_EQ(called("chars_draw_all"), room == 29);
        const vaddr projection = records + 384 + 0x100 + 64;
        ASSERT_EQ(cmds.size(), 5u);
        EXPECT_EQ(cmds[1].w0, 0xDA380003u);
        EXPECT_EQ(cmds[2].w0, 0xDA380007u);
        EXPECT_EQ(cmds[2].w1, projection);
        EXPECT_EQ(cmds[3].w1, projection);
        EXPECT_EQ(cmds[4].w0, 0xDA380005u);
        EXPECT_EQ(cmds[4].w1, 0x80700000u + 64);
        for (const auto& c : calls_to("objects_draw_pass")) {
            EXPECT_EQ(c.u32("layer"), 5u);
            EXPECT_EQ(c.u32("view"), 0u) << "viewport argument 0";
        }
    }
}

} // namespace frame_passes_test
