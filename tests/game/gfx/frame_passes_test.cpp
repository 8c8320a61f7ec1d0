/*
 * Runs the passes of a frame one at a time (update, world, actors, overlays, whole screen, front
 * end) and checks which neighbour routines each calls, in what order and with what arguments, and
 * which display list commands it writes itself. The passes run as real code while their neighbours
 * are recorded; a test scripts a neighbour with on() where its answer or its drawing matters.
 * Flags and counters are written straight into the emulated memory before a run and read back
 * after it. A drawing pass takes a list position and returns the next free one, so the commands
 * between the two are what was drawn. Call records pile up across runs until they are cleared.
 */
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

// Shared starting state: one view and frame parity 1, which is why lists start at list1 and
// per-parity data is expected in its second slot. A test that needs more views calls set_views
// again before its pass.
class FramePasses : public test::FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        // These six run as real code. The two scenery layer routines are not among them, so the
        // actor pass tests see each as one plain call, and the test of their insides enters them
        // first.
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
        // Both records are emptied, so called() and calls_to() speak of this run alone. Answers
        // scripted with on() stay in force.
        neighbours.clear_calls();
        log.clear();
        if (extra.size() == 0) {
            // The answer is the next free position. Decoding stops there, so a pass that writes
            // nothing gives an empty vector.
            end = U32(call(routine, list1));
        } else {
            // Just the first extra value is handed on, as the second argument; the tests use it
            // for the view index.
            end = U32(call(routine, list1, *extra.begin()));
        }
        return test::decode_display_list(rdram, list1, end);
    }

    bool called(const char* name) const { return std::find(log.begin(), log.end(), name) != log.end(); }

    // Position returned by the latest pass(). Tests compare it with list1 plus 8 bytes per
    // command, which also counts what scripted neighbours drew.
    vaddr end = 0;
};

// One unpaused and one paused round. Pausing removes the gated routines, but the update still
// answers 1, still counts from 7 to 8 and still opens and closes with the same two calls.
TEST_F(FramePasses, UpdateRunsInOrderAndSkipsTheGameWhilePaused) {
    const char* const gated[] = {"dbobj_update_all", "dbobj_contacts_process", "object_global_frame_hooks",
                                 "objects_update_late", "ambient_slots_frame_update", "objects_update_all",
                                 "dbobj_waves_update", "iris_wipe_update", "characters_update_all"};
    write_u8(full_character_update, 1);
    for (uint8_t paused : {0, 1}) {
        SCOPED_TRACE(paused);
        // Without this, front() in the second round would still be the opening call of the first.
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

// One update with several switches set together: three views give three calls of each per-view
// routine, and the arena flag takes entity_proximity_update out.
TEST_F(FramePasses, UpdateRowsByViewsAndRoomFlags) {
    set_views(3);
    write_u8(mp_room_flag, 1);
    write_u8(pending_weapon_pass, 1);
    write_u8(game::frame_state::script_movers_active, 1);
    // 0x000B is binary 1011: bits 0, 1 and 3. The tick must get this mask as it stands, gap
    // included, not a count of 3.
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
    // The hook puts 1 in r2 and returns 1 itself. The update then leaves before its first
    // neighbour call and before the counter, which stays at 7, but it still answers 1; an answer
    // of 0 would end the whole frame in game_frame_run.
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
    // run_phase is set while the view update works and is back at 0 when it returns, so its value
    // has to be sampled from inside a routine called in between.
    on("room_warp_update", [&](uint8_t* mem, recomp_context*) { phases.push_back(game::read_u32(mem, run_phase)); });
    write_f32(cameras + 0x388, -1.0f);
    call(game::view_update_once, 0);
    // The word is a signed 16-bit value: -1000 is stored as 0xFC18, so it is cast before
    // comparing. Further down, 0.0 gives 5000, not 0.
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

    // The view's own fade channel, which stops advancing once it is done.
    write_u8(game::game_paused, 0);
    // View 2 is used so that its fade channel and warp slot differ from 0: a routine that passed a
    // fixed 0 would fail here.
    for (uint32_t done : {0u, 1u}) {
        SCOPED_TRACE(done);
        on("fade_is_done", [done](uint8_t*, recomp_context* c) { c->r2 = done; });
        neighbours.clear_calls();
        log.clear();
        call(game::view_update_once, 2);
        EXPECT_EQ(calls_to("fade_is_done").at(0).u32("channel"), 2u);
        EXPECT_EQ(called("fade_tick"), done == 0);
        if (done == 0) EXPECT_EQ(calls_to("fade_tick").at(0).u32("channel"), 2u);
        EXPECT_EQ(calls_to("room_warp_update").at(0).u32("slot"), 2u);
    }
}

// One row of the world pass test. death_hide has one bit per view, bit 0 for view 0. begin and
// world are the expected results: whether frame_begin is reached, and whether the world itself is
// drawn after it.
struct WorldCase {
    const char* what;
    uint8_t paused;
    int16_t no_world;
    uint32_t fade_full;
    uint16_t death_hide;
    bool begin, world;
};

// The pass stops at two different depths. A pause or the no-world word stops it before
// frame_begin; a full fade or the view's own death bit stops it after frame_begin but before the
// light set-up. Viewport, view cone and scissor come in each case.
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
        // The answer comes from this row, so it is scripted again for each one.
        on("fade_is_full", [&](uint8_t*, recomp_context* r) { r->r2 = c.fade_full; });
        const auto cmds = pass(game::view_draw_world, {1});
        ASSERT_FALSE(cmds.empty());
        EXPECT_EQ(cmds[0].w0, 0xDC080008u);
        // A view record is 384 bytes, its viewports start at 0x40 and take 16 bytes per parity:
        // 384 + 64 + 16 puts this one at records + 464.
        EXPECT_EQ(cmds[0].w1, records + 384 + 0x40 + 16) << "view 1's RSP viewport of parity 1";
        EXPECT_TRUE(called("view_cone_update"));
        EXPECT_TRUE(called("gfx_set_scissor"));
        EXPECT_EQ(called("frame_begin"), c.begin);
        EXPECT_EQ(called("func_1510B9D0"), c.world);
        EXPECT_EQ(called("light_frame_setup"), c.world);
    }
}

TEST_F(FramePasses, ExtendedCommandHookSeesThePositionAfterTheScissor) {
    // Two commands are drawn here so that the position before the scissor and the one after it can
    // be told apart.
    on("gfx_set_scissor", [](uint8_t* mem, recomp_context* c) { draw_commands(mem, c, 2); });
    std::vector<uint32_t> seen;
    test::HookRecorder hook(game::hooks::widescreen_enable_extended_gbi,
                            [&](uint8_t*, recomp_context* c) { seen.push_back(U32(c->r2)); });
    pass(game::view_draw_world, {0});
    // 8 bytes for the pass's own viewport command and 16 for the scissor's two make 24. A hook
    // called before the scissor would see list1 + 8.
    EXPECT_EQ(seen, std::vector<uint32_t>{list1 + 24});
}

// A set flag draws layer A before layer B, a clear one the other way round. In both orders a
// dbobj_draw_pass comes directly before each layer.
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
        // Two arguments are packed into one number, layer times 10 plus group: layer 6, sub-pass 1
        // becomes 61.
        for (const auto& c : calls_to("objects_draw_pass")) groups.push_back(c.u32("layer") * 10 + c.u32("group"));
        EXPECT_EQ(groups, (std::vector<uint32_t>{60, 61, 20, 21}));
    }
}

TEST_F(FramePasses, ActorPassOfASplitScreenBeginsItsView) {
    set_views(2);
    pass(game::view_draw_actors, {1});
    auto begin = calls_among({"gfx_viewport_begin", "light_frame_setup", "view_cone_update", "gfx_set_scissor", "dbobj_draw_pass"});
    // Later calls of the same names are cut off, as just the opening order matters here. If there
    // were fewer than five, resize would add empty strings and the comparison would fail.
    begin.resize(5);
    EXPECT_EQ(begin, (std::vector<std::string>{"gfx_viewport_begin", "light_frame_setup", "view_cone_update",
                                               "gfx_set_scissor", "dbobj_draw_pass"}));
    write_u8(game::game_paused, 1);
    // Unlike the world pass, a paused actor pass leaves at once: no viewport command and no
    // neighbour call. pass() has cleared the log, so the empty log below belongs to this second
    // run.
    EXPECT_TRUE(pass(game::view_draw_actors, {1}).empty());
    EXPECT_TRUE(log.empty());
}

// Over six paused frames the screen pass takes one snapshot of the last picture, works on it for
// four frames and then leaves it alone. Unpausing sets the state back to 0, so the next pause
// would start afresh.
TEST_F(FramePasses, PausedScreenPassDrawsTheOtherParitysFrameAsBackground) {
    write_u32(game::framebuffer_table, 0x80500000);
    write_u32(game::framebuffer_table + 4, 0x80600000);
    write_u8(game::game_paused, 1);
    std::vector<uint32_t> sources;
    // Notes the source image in r5 and returns the incoming position from r4, so this call adds no
    // commands and the indices into the decoded list stay as expected.
    on("fb_pass_a", [&](uint8_t*, recomp_context* c) {
        sources.push_back(U32(c->r5));
        c->r2 = c->r4;
    });
    const auto first = pass(game::screen_draw_pass);
    ASSERT_GE(first.size(), 3u);
    // The low bits 0x13F are 319, the image width of 320 less one.
    EXPECT_EQ(first[1].w0, 0xFF10013Fu) << "colour image: the depth image";
    EXPECT_EQ(first[1].w1, zbuffer);
    EXPECT_EQ(first[2].w0, 0xED000000u);
    // Scissor corners are in quarter pixels: 320 * 4 = 1280 and 240 * 4 = 960.
    EXPECT_EQ(first[2].w1, (1280u << 12) | 960u);
    // The parity is 1, so the picture on screen is entry 0 of the framebuffer table. The second
    // copy reads from the depth image, where the snapshot was put.
    EXPECT_EQ(sources, (std::vector<uint32_t>{0x80500000, zbuffer})) << "the frame on screen, then the snapshot";
    EXPECT_FALSE(called("hud_draw"));
    EXPECT_TRUE(called("screen_overlays_draw"));
    EXPECT_TRUE(called("screen_pulse_draw"));
    std::vector<int> states{read_u8(pause_snapshot_state)};
    std::vector<uint32_t> smoothed;
    for (int i = 0; i < 5; ++i) {
        pass(game::screen_draw_pass);
        states.push_back(read_u8(pause_snapshot_state));
        // pass() clears the recorded calls, so each round adds just its own frame's calls and
        // nothing is counted twice.
        for (const auto& c : calls_to("fb_pass_b")) smoothed.push_back(c.address("image"));
    }
    EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 4, 5, 5}));
    EXPECT_EQ(smoothed, std::vector<uint32_t>(4, zbuffer)) << "one step on the snapshot in each of the next four frames, none at 5";
    write_u8(game::game_paused, 0);
    pass(game::screen_draw_pass);
    EXPECT_EQ(read_u8(pause_snapshot_state), 0);
    EXPECT_TRUE(called("hud_draw"));
}

// One row of the screen pass test; calls is the expected order among the six names the test looks
// at.
struct ScreenCase {
    const char* what;
    uint32_t fade_full;
    uint8_t request;
    std::vector<std::string> calls;
};

// The two conditions remove different things. A full fade drops the overlays, the fill and the
// letterbox but keeps the HUD; a pause request drops the HUD alone, already in the frame where it
// is asked for and game_paused is still 0.
TEST_F(FramePasses, ScreenPassSkipsTheOverlaysUnderAFullFadeAndTheHudWhenAPauseIsAsked) {
    const ScreenCase cases[] = {
        {"all drawn", 0, 0,
         {"screen_overlays_draw", "screen_fill_pass", "letterbox_draw", "screen_pulse_draw", "hud_draw", "sprite_begin"}},
        {"view 0 faded out", 1, 0, {"screen_pulse_draw", "hud_draw", "sprite_begin"}},
        {"a pause asked for", 0, 1,
         {"screen_overlays_draw", "screen_fill_pass", "letterbox_draw", "screen_pulse_draw", "sprite_begin"}},
    };
    write_u32(game::current_room, 17);
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(c.what);
        on("fade_is_full", [&](uint8_t*, recomp_context* r) { r->r2 = c.fade_full; });
        write_u8(game::frame_state::pause_request, c.request);
        pass(game::screen_draw_pass);
        EXPECT_EQ(calls_among({"screen_overlays_draw", "screen_fill_pass", "letterbox_draw", "screen_pulse_draw",
                               "hud_draw", "sprite_begin"}),
                  c.calls);
        // The whole-screen pass has no view of its own and asks about channel 0, the fade of view
        // 0.
        EXPECT_EQ(calls_to("fade_is_full").at(0).u32("channel"), 0u);
        if (c.fade_full == 0) EXPECT_EQ(calls_to("screen_overlays_draw").at(0).u32("not_read_a"), 17u);
    }
}

// The mode chooses where the effect runs: 1 in the screen pass, 2 in the actor pass, 0 nowhere.
// Both passes are run for each mode, which also shows that the effect never runs twice.
TEST_F(FramePasses, TheFullScreenEffectRunsInTheWholeScreenOrTheActorPassByItsMode) {
    for (uint8_t mode : {0, 1, 2}) {
        SCOPED_TRACE(int{mode});
        write_u8(screen_pass_mode, mode);
        pass(game::screen_draw_pass);
        EXPECT_EQ(calls_among({"screen_effect_pass", "gfx_set_scissor"}),
                  mode == 1 ? (std::vector<std::string>{"screen_effect_pass", "gfx_set_scissor"})
                            : (std::vector<std::string>{"gfx_set_scissor"}))
            << "before the whole-screen viewport";
        pass(game::view_draw_actors, {0});
        auto actors = calls_among({"dbobj_draw_pass", "screen_effect_pass", "objects_draw_pass"});
        // Three entries are enough to place the effect. Without it the second and third are the
        // two sub-passes of object group 6.
        actors.resize(3);
        EXPECT_EQ(actors, mode == 2 ? (std::vector<std::string>{"dbobj_draw_pass", "screen_effect_pass", "objects_draw_pass"})
                                    : (std::vector<std::string>{"dbobj_draw_pass", "objects_draw_pass", "objects_draw_pass"}))
            << "after the first scenery pass, before object group 6";
    }
}

TEST_F(FramePasses, LateUpdateGatesTheClassHooksByThePauseAndTheMetersByTheArena) {
    enter(address_of("game_update_late"), game::game_update_late);
    struct Row {
        uint8_t paused, arena;
        std::vector<std::string> calls;
    };
    const Row rows[] = {
        {0, 0, {"object_classes_frame_hooks", "char_morph_cache_age", "hud_meters_update"}},
        {1, 0, {"char_morph_cache_age", "hud_meters_update"}},
        {0, 1, {"object_classes_frame_hooks", "char_morph_cache_age"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << int{r.paused} << " " << int{r.arena});
        write_u8(game::game_paused, r.paused);
        write_u8(mp_room_flag, r.arena);
        log.clear();
        call(game::game_update_late);
        // The whole log is compared, so a further call of a recorded neighbour would fail the row
        // too.
        EXPECT_EQ(log, r.calls);
    }
}

// One row of the overlay test. hidden and image are per-view bit masks, and death tells whether
// the death overlay is expected for view 1, that is, whether either mask has bit 1 set.
struct OverlayCase {
    const char* what;
    uint16_t hidden, image;
    bool death;
};

// The death overlay is drawn when the view's bit is set in either mask. It goes after the fade and
// the iris but before object group 4. The last row sets bit 0 in both masks and must have no
// effect on view 1.
TEST_F(FramePasses, OverlayPassDrawsTheViewsScreenEffectsAndItsDeathImage) {
    enter(address_of("view_draw_overlays"), game::view_draw_overlays);
    set_views(2);
    // The tint draws one command: the routines after it go on from there.
    on("screen_tint_draw", [](uint8_t* mem, recomp_context* c) { draw_commands(mem, c, 1); });
    const OverlayCase cases[] = {
        {"no death", 0, 0, false},
        {"view 1 hidden", 2, 0, true},
        {"view 1 shows the death image", 0, 2, true},
        {"view 0's bits", 1, 1, false},
    };
    for (const OverlayCase& c : cases) {
        SCOPED_TRACE(c.what);
        write_u16(game::frame_state::death_hide_views, c.hidden);
        write_u16(game::frame_state::death_image_views, c.image);
        const auto cmds = pass(game::view_draw_overlays, {1});
        ASSERT_FALSE(cmds.empty());
        EXPECT_EQ(cmds[0].w0, 0xDC080008u);
        EXPECT_EQ(cmds[0].w1, records + 384 + 0x40 + 16) << "view 1's RSP viewport of parity 1";
        std::vector<std::string> order{"gfx_set_scissor", "screen_tint_draw", "fade_draw", "iris_draw"};
        if (c.death) order.push_back("eliminated_overlay_draw");
        order.insert(order.end(), {"objects_draw_pass", "objects_draw_pass"});
        EXPECT_EQ(calls_among({"gfx_set_scissor", "screen_tint_draw", "fade_draw", "iris_draw", "eliminated_overlay_draw",
                               "objects_draw_pass"}),
                  order);
        EXPECT_EQ(calls_to("gfx_set_scissor").at(0).u32("view"), 1u);
        EXPECT_EQ(calls_to("screen_tint_draw").at(0).u32("view"), 1u);
        // The viewport command and the tint's command take 8 bytes each, so the fade must start at
        // list1 + 16. Starting earlier would overwrite the tint.
        EXPECT_EQ(calls_to("fade_draw").at(0).address("list"), list1 + 16);
        EXPECT_EQ(calls_to("fade_draw").at(0).u32("channel"), 1u);
        EXPECT_EQ(calls_to("iris_draw").at(0).u32("view"), 1u);
        if (c.death) EXPECT_EQ(calls_to("eliminated_overlay_draw").at(0).u32("view"), 1u);
        std::vector<uint32_t> groups;
        // Layer, view and sub-pass as decimal digits: layer 4, view 1, sub-pass 0 becomes 410.
        for (const auto& g : calls_to("objects_draw_pass")) groups.push_back(g.u32("layer") * 100 + g.u32("view") * 10 + g.u32("group"));
        EXPECT_EQ(groups, (std::vector<uint32_t>{410, 411})) << "group 4 for view 1, sub-passes 0 and 1";
        // The routines after the tint draw nothing in this test, so the end is where the fade
        // began.
        EXPECT_EQ(end, list1 + 16);
    }
}

TEST_F(FramePasses, SceneryLayersDrawSurfacesObjectsAndTheRoomsHook) {
    enter(address_of("view_draw_layer_a"), game::view_draw_layer_a);
    enter(address_of("view_draw_layer_b"), game::view_draw_layer_b);
    write_u32(game::current_room, 17);
    // The surfaces take the address of the position and leave it one command on.
    on("anim_surface_draw", [](uint8_t* mem, recomp_context* c) {
        const vaddr at = game::read_u32(mem, U32(c->r4));
        game::write_u32(mem, at, 0xE7000000);
        game::write_u32(mem, at + 4, 0);
        game::write_u32(mem, U32(c->r4), at + 8);
    });
    const auto groups = [&] {
        std::vector<uint32_t> out;
        for (const auto& g : calls_to("objects_draw_pass")) out.push_back(g.u32("layer") * 100 + g.u32("view") * 10 + g.u32("group"));
        return out;
    };
    for (uint8_t arena : {0, 1}) {
        SCOPED_TRACE(int{arena});
        write_u8(mp_room_flag, arena);
        pass(game::view_draw_layer_a, {1});
        // Layer A draws its surfaces first and leaves them out in the arena, so what follows
        // starts at list1 + 8 or at list1 itself.
        const vaddr after = list1 + (arena == 0 ? 8 : 0);
        EXPECT_EQ(calls_among({"anim_surface_draw", "objects_draw_pass", "scene_draw_hook"}),
                  arena == 0 ? (std::vector<std::string>{"anim_surface_draw", "objects_draw_pass", "objects_draw_pass", "scene_draw_hook"})
                             : (std::vector<std::string>{"objects_draw_pass", "objects_draw_pass", "scene_draw_hook"}));
        if (arena == 0) {
            const auto surfaces = calls_to("anim_surface_draw");
            // held gives what the pointer led to when the call was made. The word itself has since
            // been moved on to list1 + 8.
            EXPECT_EQ(surfaces[0].held<uint32_t>("listp", 1)[0], list1);
            EXPECT_EQ(surfaces[0].u32("layer"), 1u);
        }
        EXPECT_EQ(groups(), (std::vector<uint32_t>{10, 11}));
        EXPECT_EQ(calls_to("objects_draw_pass").at(0).address("dl"), after);
        const auto hook = calls_to("scene_draw_hook");
        EXPECT_EQ(hook.at(0).address("list"), after);
        EXPECT_EQ(hook.at(0).u32("not_read_a"), 17u);
        EXPECT_EQ(hook.at(0).u32("view"), 1u);
        EXPECT_EQ(end, after);

        // Layer B draws its surfaces in the arena too, last.
        pass(game::view_draw_layer_b, {1});
        EXPECT_EQ(calls_among({"anim_surface_draw", "objects_draw_pass", "room_draw_hook_b"}),
                  (std::vector<std::string>{"room_draw_hook_b", "objects_draw_pass", "objects_draw_pass", "anim_surface_draw"}));
        const auto hook_b = calls_to("room_draw_hook_b");
        EXPECT_EQ(hook_b.at(0).u32("not_read_a"), 17u);
        EXPECT_EQ(hook_b.at(0).u32("view"), 1u);
        EXPECT_EQ(groups(), (std::vector<uint32_t>{110, 111}));
        const auto surfaces = calls_to("anim_surface_draw");
        EXPECT_EQ(surfaces.at(0).held<uint32_t>("listp", 1)[0], list1);
        EXPECT_EQ(surfaces.at(0).u32("layer"), 2u);
        // The hook and the objects draw nothing here, so the surfaces start at list1 and their
        // single command ends at list1 + 8, in the arena or out of it.
        EXPECT_EQ(end, list1 + 8);
    }
}

TEST_F(FramePasses, WholeScreenPassesUseTheFullScreenRecord) {
    for (uint32_t views : {1u, 3u}) {
        SCOPED_TRACE(views);
        set_views(views);
        // 9 belongs to no view here. A single view must leave it alone, while a split screen
        // replaces it with the number of views.
        write_u32(game::current_viewport, 9);
        for (recomp_func_t* routine : {&game::screen_draw_pass, &game::screen_draw_frontend}) {
            const auto cmds = pass(routine);
            ASSERT_FALSE(cmds.empty());
            // The full-screen record follows those of the views: with three views it is record 3,
            // at records + 1152. A single view already fills the screen and uses record 0.
            const uint32_t record = views == 1 ? 0 : views;
            // No 16 is added for parity 1: these passes take the first viewport slot whatever the
            // parity.
            EXPECT_EQ(cmds[0].w1, records + 384 * record + 0x40) << "the first slot";
            EXPECT_EQ(read_u32(game::current_viewport), views == 1 ? 9u : views);
        }
    }
}

// Runs the pass for view 1 in two rooms. The characters are drawn in room 29 but not in room 12,
// and the pass's own commands are the same in both.
TEST_F(FramePasses, FrontEndPassLoadsTheProjectionAroundItsObjects) {
    write_u32(game::camera_view_matrices + 4, 0x80700000);
    for (uint32_t room : {12u, 29u}) {
        SCOPED_TRACE(room);
        write_u32(game::current_room, room);
        const auto cmds = pass(game::view_draw_frontend, {1});
        EXPECT_EQ(called("chars_draw_all"), room == 29);
        // Projections start at 0x100 in the view's record, one 64-byte matrix per parity. The
        // camera matrix below is also one matrix on, for the same reason.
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
            // The pass was given view 1, yet its objects are drawn with view argument 0.
            EXPECT_EQ(c.u32("view"), 0u) << "viewport argument 0";
        }
    }
}

} // namespace frame_passes_test
