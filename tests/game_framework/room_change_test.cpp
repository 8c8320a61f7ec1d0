/*
 * Checks the set-up that carries a pending room through to being the current one, and the game
 * start that resets state before it. Nearly every routine they call is faked, so the tests judge
 * the order of calls, their arguments and the words left in memory. A Scenario holds the inputs,
 * run() plants them and starts the set-up, and expected_setup() builds the call log the same
 * inputs should produce. Separate tests watch memory from inside a fake or a host hook where the
 * moment of a change matters. The last two run small reset routines and the region object builder
 * directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework_fixture.h"
#include "game/audio/sound_environment.h"
#include "game/audio/sound_rooms.h"
#include "game/audio/speech.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/anim_surface_setup.h"
#include "game/behaviours/common/entity_lights.h"
#include "game/behaviours/common/level_entity_pass.h"
#include "game/behaviours/common/room_start.h"
#include "game/behaviours/common/room_startup_steps.h"
#include "game/camera/camera.h"
#include "game/characters/character_record.h"
#include "game/characters/character_services.h"
#include "game/characters/player_life.h"
#include "game/characters/player_stats.h"
#include "game/characters/talk.h"
#include "game/chardraw/task_select.h"
#include "game/debris_effects/rumble.h"
#include "game/emitters/effect_table.h"
#include "game/emitters/level_effects.h"
#include "game/fire_effects/stat_counter_popup.h"
#include "game/frame.h"
#include "game/framework/asset_tree.h"
#include "game/framework/camera_setup.h"
#include "game/framework/collision_build.h"
#include "game/framework/controllers.h"
#include "game/framework/font_glyphs.h"
#include "game/framework/level_geometry.h"
#include "game/framework/level_info.h"
#include "game/framework/level_object_waves.h"
#include "game/framework/level_objects.h"
#include "game/framework/level_resets.h"
#include "game/framework/level_sky.h"
#include "game/framework/main_loop.h"
#include "game/framework/room_change.h"
#include "game/framework/room_data.h"
#include "game/framework/room_entry_steps.h"
#include "game/framework/room_music.h"
#include "game/framework/room_resets.h"
#include "game/framework/room_warps.h"
#include "game/framework/scene_hooks.h"
#include "game/framework/script_progress.h"
#include "game/framework/state_resets.h"
#include "game/gfx/setpiece_links.h"
#include "game/gfx/view_setup.h"
#include "game/gfx/viewports.h"
#include "game/host_hooks.h"
#include "game/hud/collision_probe.h"
#include "game/kernel/boot.h"
#include "game/kernel/heap.h"
#include "game/kernel/scheduler.h"
#include "game/menus/iris.h"
#include "game/menus/match.h"
#include "game/menus/setup_screens.h"
#include "game/modes/game_modes.h"
#include "game/scripting/bot_board.h"
#include "game/scripting/entity_volumes.h"
#include "game/scripting/room_markers.h"
#include "game/scripting/script_lists.h"
#include "support/hook_recorder.h"

namespace room_change_test {

using namespace framework_test;
using namespace game::room_state;

// Every routine the room change and the transition set-up call.
const test::RoutineList spine_steps = test::routines(
    game::fn::heap_free_level_blocks, game::fn::level_info_download, game::fn::code_page_cache_resize, game::fn::func_1500E738,
    game::fn::particle_table_reset, game::fn::behaviour_words_clear, game::fn::players_room_transfer, game::fn::room_ambient_setup,
    game::fn::effect_table_reset, game::fn::room_lists_clear, game::fn::video_framebuffers_setup, game::fn::func_15085710, game::fn::col_probe_reach_set,
    game::fn::rumble_stop_all, game::fn::dl_pools_setup, game::fn::characters_reset, game::fn::level_entities_load, game::fn::talk_state_reset,
    game::fn::viewports_setup, game::fn::asset_refcounts_clear, game::fn::viewport_fx_clear_all, game::fn::level_texcoord_anims_reset,
    game::fn::dbobj_waves_clear, game::fn::anim_surface_reset, game::fn::ledge_result_reset, game::fn::script_flags_clear,
    game::fn::char_attachments_reset, game::fn::char_matrix_buffers_alloc, game::fn::scripts_room_rebind, game::fn::fog_presets_init,
    game::fn::download_reset_stub, game::fn::download_room_stub, game::fn::level_geometry_load, game::fn::dbobj_table_build,
    game::fn::dbobj_selected_cache, game::fn::setpiece_links_clear, game::fn::room_collision_setup, game::fn::col_trees_setup,
    game::fn::room_step_noop, game::fn::dbobj_groups_load, game::fn::dbobj_place_all, game::fn::room_entry_state_reset, game::fn::func_150000B0,
    game::fn::sound_level_setup, game::fn::speech_room_change, game::fn::sound_env_reset, game::fn::controller_timer_start,
    game::fn::object_lists_clear, game::fn::transition_hook_run, game::fn::player_starts_load, game::fn::func_150169A0, game::fn::camera_setup,
    game::fn::player_body_size_set, game::fn::level_view_setup, game::fn::view_set_ortho, game::fn::camera_timer_raise, game::fn::room43_setup,
    game::fn::room_record_list_load, game::fn::level_entity_lights_setup, game::fn::func_15000AD0, game::fn::frontend_figures_forget,
    game::fn::room_start_setup, game::fn::room_flare_setup, game::fn::room_markers_load, game::fn::morph_cache_slots_clear,
    game::fn::view_light_dir_step, game::fn::lip_sync_reset, game::fn::text_flag_clear, game::fn::player_flag_bits_reset,
    game::fn::player_stats_init_hook, game::fn::effect_asset_slots_reset, game::fn::model_parts_reset, game::fn::player_records_setup,
    game::fn::room_entry_pending_place, game::fn::room_allows_autosave, game::fn::scripts_frame_update, game::fn::level_entities_init,
    game::fn::player_respawn_at_entry, game::fn::frontend_flag_clear, game::fn::mp_active_player_count, game::fn::viewport_fx_reset,
    game::fn::hud_state_reset, game::fn::gfx_ucode_load, game::fn::func_150A11C4, game::fn::stat_counter_popup_create,
    game::fn::progress_autosave_check, game::fn::rumble_halt_all,
    // The room change's own steps.
    game::fn::task_select_reset, game::fn::warp_slots_reset, game::fn::entry_request_clear, game::fn::room_flags_clear,
    game::fn::player_stats_init, game::fn::func_15015F40, game::fn::hud_health_meter_init, game::fn::room_scripts_reset, game::fn::bot_board_clear,
    game::fn::level_music_release);

constexpr vaddr records = 0x80650000;  // the camera records the fakes hand out
// A recognisable value planted in memory. Seeing it as the last argument of the op 9 call proves
// that it was read from there.
constexpr uint32_t stats_op9 = 0x12345678;
// Bits 0 and 2: two players whose slots are not adjacent, so a player count in place of the mask
// would show up as 2.
constexpr uint16_t player_mask = 0x0005;

// The inputs of one set-up. The defaults describe the plain case, a single-player move from room
// 12 to 14 with one view and no restart, and a test changes only the fields it is about.
struct Scenario {
    int32_t from = 12, to = 14;
    bool mp = false;
    // An index, so 0 means one view and 1 means two.
    uint32_t last_view = 0;
    uint32_t respawn = 0;        // players_room_transfer's answer
    bool restart = false;
    bool progress_strong = false;  // task progress byte +0x18 bit 0
    bool clear_to_white = false;
};

// The set-up's calls in order, as its step table lists them for a scenario.
std::vector<Logged> expected_setup(const Scenario& s, uint32_t entrance, uint32_t flag_bits) {
    const uint32_t to = static_cast<uint32_t>(s.to);
    // The framebuffers are cleared to one grey level passed three times: 255 when a white clear
    // has been requested, otherwise 0.
    const uint32_t shade = s.clear_to_white ? 255 : 0;
    std::vector<Logged> log = {
        {game::fn::heap_free_level_blocks.address, {}}, {game::fn::level_info_download.address, {to}}, {game::fn::code_page_cache_resize.address, {flag_bits}},
        {game::fn::func_1500E738.address, {}}, {game::fn::particle_table_reset.address, {}}, {game::fn::behaviour_words_clear.address, {}},
        {game::fn::players_room_transfer.address, {}}, {game::fn::room_ambient_setup.address, {}}, {game::fn::effect_table_reset.address, {}},
        {game::fn::room_lists_clear.address, {}}, {game::fn::video_framebuffers_setup.address, {shade, shade, shade}}};
    // Left out in multiplayer and when the strong progress bit is set. The step table test uses
    // the same condition for the health meter's reset to 3, the value passed here.
    if (!s.mp && !s.progress_strong) log.push_back({game::fn::func_15085710.address, {0, 5, 3}});
    const std::vector<Logged> middle = {
        {game::fn::col_probe_reach_set.address, {to}}, {game::fn::rumble_stop_all.address, {}}, {game::fn::dl_pools_setup.address, {}}, {game::fn::characters_reset.address, {}},
        {game::fn::level_entities_load.address, {to}}, {game::fn::talk_state_reset.address, {}}, {game::fn::viewports_setup.address, {s.last_view, 1}},
        {game::fn::asset_refcounts_clear.address, {}}, {game::fn::viewport_fx_clear_all.address, {}}, {game::fn::level_texcoord_anims_reset.address, {}},
        {game::fn::dbobj_waves_clear.address, {}}, {game::fn::anim_surface_reset.address, {}}, {game::fn::ledge_result_reset.address, {}},
        {game::fn::script_flags_clear.address, {}}, {game::fn::char_attachments_reset.address, {}}, {game::fn::char_matrix_buffers_alloc.address, {}},
        {game::fn::scripts_room_rebind.address, {}}, {game::fn::fog_presets_init.address, {to}}, {game::fn::download_reset_stub.address, {}},
        {game::fn::download_room_stub.address, {to}}, {game::fn::level_geometry_load.address, {to}}, {game::fn::dbobj_table_build.address, {to}},
        {game::fn::dbobj_selected_cache.address, {}}, {game::fn::setpiece_links_clear.address, {}}, {game::fn::room_collision_setup.address, {}},
        {game::fn::col_trees_setup.address, {}}, {game::fn::room_step_noop.address, {}}, {game::fn::dbobj_groups_load.address, {to}}, {game::fn::dbobj_place_all.address, {}},
        {game::fn::room_entry_state_reset.address, {}}, {game::fn::func_150000B0.address, {}}, {game::fn::sound_level_setup.address, {to}},
        {game::fn::speech_room_change.address, {to}}, {game::fn::sound_env_reset.address, {}}, {game::fn::controller_timer_start.address, {}},
        {game::fn::object_lists_clear.address, {1}}, {game::fn::transition_hook_run.address, {1}}, {game::fn::player_starts_load.address, {to}},
        {game::fn::func_150169A0.address, {to}}, {game::fn::camera_setup.address, {to, entrance}}, {game::fn::player_body_size_set.address, {}},
        {game::fn::level_view_setup.address, {}}, {game::fn::view_set_ortho.address, {}}};
    log.insert(log.end(), middle.begin(), middle.end());
    // One call for each view up to and including the last. The records lie 2464 bytes apart, so
    // with two views the calls get 0x80650000 and 0x806509A0.
    for (uint32_t c = 0; c <= s.last_view; c++) log.push_back({game::fn::camera_timer_raise.address, {records + 2464 * c, 1}});
    log.insert(log.end(), {{game::fn::room43_setup.address, {to}}, {game::fn::room_record_list_load.address, {to}}, {game::fn::level_entity_lights_setup.address, {}},
                           {game::fn::func_15000AD0.address, {}}});
    // Room 29 is the one target with this extra step, which the front-end scenario covers.
    if (s.to == 29) log.push_back({game::fn::frontend_figures_forget.address, {}});
    log.insert(log.end(), {{game::fn::room_start_setup.address, {to}}, {game::fn::room_flare_setup.address, {}}, {game::fn::room_markers_load.address, {to}},
                           {game::fn::morph_cache_slots_clear.address, {}}, {game::fn::view_light_dir_step.address, {0}}, {game::fn::lip_sync_reset.address, {}},
                           {game::fn::text_flag_clear.address, {}}, {game::fn::player_flag_bits_reset.address, {}},
                           {game::fn::player_stats_init_hook.address, {player_mask}}, {game::fn::effect_asset_slots_reset.address, {}},
                           {game::fn::model_parts_reset.address, {}}, {game::fn::player_records_setup.address, {}}, {game::fn::room_entry_pending_place.address, {}}});
    // The op 9 call depends on multiplayer alone. The strong progress bit, which removes the op 5
    // call earlier, does not remove this one.
    if (!s.mp) log.push_back({game::fn::func_15085710.address, {0, 9, stats_op9}});
    // The scripts are updated twice, with 4 and then with 1, both before the level's entities are
    // initialised.
    log.insert(log.end(), {{game::fn::room_allows_autosave.address, {}}, {game::fn::scripts_frame_update.address, {4}}, {game::fn::scripts_frame_update.address, {1}},
                           {game::fn::level_entities_init.address, {}}});
    // Any non-zero answer from players_room_transfer leads to a respawn, at the same entrance that
    // camera_setup was given.
    if (s.respawn != 0) log.push_back({game::fn::player_respawn_at_entry.address, {entrance}});
    // The screen opening's calls and the trigger pass would also fall in this last part, but this
    // list leaves them out. Their own tests below plant the modes and character records that bring
    // them about.
    log.insert(log.end(), {{game::fn::frontend_flag_clear.address, {}}, {game::fn::hud_state_reset.address, {}}, {game::fn::gfx_ucode_load.address, {}}});
    // A restart into room 34 gets no popup; its pending flag stays set, which the step table test
    // checks.
    if (s.restart && s.to != 34) log.push_back({game::fn::stat_counter_popup_create.address, {0xFF, 1}});
    log.insert(log.end(), {{game::fn::progress_autosave_check.address, {}}, {game::fn::rumble_halt_all.address, {}}});
    return log;
}

// Runs the real set-up with its steps faked. Values a test plants before run() survive unless
// run() writes them itself, so the entrance, the screen modes and the cutscene flag are left to
// each test.
class RoomChange : public FrameworkFixture {
protected:
    void SetUp() override {
        FrameworkFixture::SetUp();
        // All the steps get a plain fake first. The fakes with an effect come after it, so that
        // they replace the plain ones.
        neighbours.fake_all(spine_steps);
        // The set-up reads the last view index and the camera records after this step, to raise
        // one timer for each view. With a plain fake neither would be filled in, so this one
        // writes both, taking the index from the layout argument.
        neighbours.fake(game::fn::viewports_setup, [this](uint8_t* rdram, recomp_context*) {
            game::write_u32(rdram, game::last_view_index, neighbours.last(game::fn::viewports_setup).u32("layout"));
            game::write_u32(rdram, game::camera_records, records);
        });
        write_u16(active_player_mask, player_mask);
        write_u32(stats_op9_value, stats_op9);
        // The byte is signed. Taken as unsigned, 0xF6 would be 246 and the flag bit counts would
        // come out 256 higher.
        write_u8(header_block + 0x11, 0xF6);  // the level's extra flag bits: -10
    }

    // Plants every input of the scenario, including those that are zero, so that nothing is
    // carried over from an earlier run in the same test. It also installs a new fake for
    // players_room_transfer, which would replace one the test had set before.
    void run(const Scenario& s) {
        write_u32(game::current_room, static_cast<uint32_t>(s.from));
        write_u32(pending_room, static_cast<uint32_t>(s.to));
        write_u8(mp_room_flag, s.mp ? 1 : 0);
        write_u32(game::main_loop_data::requested_last_view, s.last_view);
        write_u8(restart_pending, s.restart ? 1 : 0);
        write_u8(framebuffer_clear_request, s.clear_to_white ? 1 : 0);
        write_u8(progress_block + 0x18, s.progress_strong ? 1 : 0);
        neighbours.fake(game::fn::players_room_transfer, s.respawn);
        // This is the transition set-up itself, called by its address name; room_change is a
        // separate entry that the game start test calls.
        call(game::func_15007B3C);
    }
};

TEST_F(RoomChange, SetUpRunsTheStepTableInOrder) {
    struct Case {
        const char* name;
        Scenario s;
    };
    // Multiplayer with two views: both func_15085710 calls drop out and the camera timers are
    // raised twice.
    Scenario arena;
    arena.to = 36;
    arena.mp = true;
    arena.last_view = 1;
    // Room 29 with the strong progress bit: the op 5 call drops out, the op 9 call stays, and the
    // step for the front end's figures appears.
    Scenario front_end;
    front_end.to = 29;
    front_end.progress_strong = true;
    // Combines a respawn, the popup and the white clear. The answer 2 shows that the transfer's
    // result is tested for non-zero and not for 1.
    Scenario restart;
    restart.respawn = 2;
    restart.restart = true;
    restart.clear_to_white = true;
    // The same restart with only the target room changed, so any difference from the case before
    // comes from room 34.
    Scenario restart_in_34 = restart;
    restart_in_34.to = 34;
    for (const Case& c : {Case{"plain", Scenario{}}, Case{"arena, two views", arena}, Case{"front end", front_end},
                          Case{"restart", restart}, Case{"restart held in room 34", restart_in_34}}) {
        neighbours.clear_calls();
        // Planted for each case, together with two meter bytes that differ from each other and
        // from 3. An untouched meter can then be told from one that was reset.
        write_u8(pending_entrance, 3);
        write_u8(hud_health_target, 0x41);
        write_u8(hud_health_target + 1, 0x52);
        run(c.s);
        const uint32_t entrance = 3;  // the pending one, a restart's too: the transfer leaves it
        // Room 36 has its own count. Rooms 14, 29 and 34 all get the ordinary 225.
        const uint32_t flag_bits = c.s.to == 36 ? 243 : 225;
        const auto expected = expected_setup(c.s, entrance, flag_bits);
        EXPECT_TRUE(same_log(log_of(expected, spine_steps), expected)) << c.name;
        // The flag is used up by the set-up, except in room 34, where it stays pending together
        // with the popup it would have caused.
        EXPECT_EQ(read_u8(restart_pending), c.s.restart && c.s.to == 34 ? 1u : 0u) << c.name;
        EXPECT_EQ(read_u8(framebuffer_clear_request), 0u) << c.name;
        const bool health_reset = !c.s.mp && !c.s.progress_strong;
        // Both bytes become 3 in a single-player set-up without the strong progress bit. In the
        // other cases they must keep the values planted above.
        EXPECT_EQ((std::vector<uint32_t>{read_u8(hud_health_target), read_u8(hud_health_target + 1)}),
                  (health_reset ? std::vector<uint32_t>{3, 3} : std::vector<uint32_t>{0x41, 0x52}))
            << c.name << ": the health meter's target and shown value";
    }
}

TEST_F(RoomChange, TransitionMakesThePendingRoomCurrent) {
    run(Scenario{});
    // The old current room, 12, moves into previous_room before 14 takes its place. In the other
    // order both words would hold 14.
    EXPECT_EQ(read_u32(previous_room), 12u);
    EXPECT_EQ(read_u32(game::current_room), 14u);
    EXPECT_EQ(read_u32(pending_room), 14u);
    EXPECT_EQ(read_u32(game::frame_ticks), 2u);
    // An ordinary change sets 1 here. A game start sets 2, and the set-up that follows it must
    // keep the 2.
    EXPECT_EQ(read_u8(room_entry_frame), 1u);
    EXPECT_EQ(read_u32(audio_flush_request), 1u);
    EXPECT_EQ(read_u8(level_exit_request), 1u);
    // The room the steps saw: the pending one until it becomes current.
    EXPECT_EQ(neighbours.calls_to(game::fn::level_info_download).at(0).u32("room"), 14u);
}

TEST_F(RoomChange, FlagBitCountFollowsTheRoom) {
    struct Case {
        int32_t room;
        bool progress_bit;
        uint32_t count;
    };
    // Room 19 appears twice because its count depends on a progress bit: 235 with it and 225
    // without. Room 5 stands for rooms with no count of their own and also gets 225.
    for (const Case c : {Case{19, true, 235}, Case{19, false, 225}, Case{26, false, 259}, Case{43, false, 259},
                         Case{36, false, 243}, Case{51, false, 251}, Case{63, false, 251}, Case{52, false, 267},
                         Case{5, false, 225}}) {
        neighbours.clear_calls();
        // The value 4 is bit 2 of this byte. run() writes another byte of the same block, at
        // +0x18, and leaves this one as planted.
        write_u8(progress_block + 0x11, c.progress_bit ? 4 : 0);
        Scenario s;
        s.to = c.room;
        run(s);
        EXPECT_EQ(neighbours.calls_to(game::fn::code_page_cache_resize).at(0).u32("count"), c.count) << c.room;
    }
}

TEST_F(RoomChange, EntranceComesFromTheFrontEndOnItsScreen) {
    write_u8(pending_entrance, 3);
    // With the front end on screen 2 its own entrance, 7, takes the place of the pending 3. The
    // two differ so that the source can be seen in the result.
    write_u8(frontend_screen, 2);
    write_u8(frontend_entrance, 7);
    // Answers yes to the autosave question. The entrance in use, 7, is then expected to be kept as
    // the resume entrance too.
    neighbours.fake(game::fn::room_allows_autosave, 1);
    run(Scenario{});
    EXPECT_EQ(neighbours.calls_to(game::fn::camera_setup).at(0).u32("entrance"), 7u);
    EXPECT_EQ(read_u8(resume_entrance), 7u);
}

TEST_F(RoomChange, OldPlacementsAreForgottenBeforeTheStartPoints) {
    write_u32(game::room_data::placement_table, 0x80123450);
    write_u8(game::room_data::placement_count, 9);
    // Starts at 1 so that the check for 0 fails if the start points are never loaded.
    uint32_t seen = 1;
    // Looks at the table while the start points are being loaded. A check after the run could not
    // tell whether it was cleared before this step or later.
    neighbours.fake(game::fn::player_starts_load, [&](uint8_t*, recomp_context*) { seen = read_u32(game::room_data::placement_table); });
    run(Scenario{});
    EXPECT_EQ(seen, 0u);
    EXPECT_EQ(read_u8(game::room_data::placement_count), 0u);
}

TEST_F(RoomChange, ScreenOpeningRunsForEveryActiveViewUnlessACutsceneHoldsIt) {
    struct Case {
        uint8_t start_mode, transition_mode, cutscene;
        uint32_t resets;
        uint8_t start_mode_after;
    };
    // Three active players, so an opening that runs must reset views 0, 1 and 2.
    neighbours.fake(game::fn::mp_active_player_count, 3);
    // Either mode alone starts the opening. It does not run with a cutscene, nor in the row where
    // both modes are 1. The start mode ends at 0 in every row, so an opening that was held back is
    // not kept for the next room.
    for (const Case c : {Case{0, 0, 0, 0, 0}, Case{1, 0, 0, 3, 0}, Case{0, 2, 0, 3, 0}, Case{2, 0, 1, 0, 0},
                         Case{1, 1, 0, 0, 0}}) {
        neighbours.clear_calls();
        write_u8(start_mode, c.start_mode);
        write_u8(transition_mode, c.transition_mode);
        write_u8(game::cutscene_flag, c.cutscene);
        run(Scenario{});
        const auto resets = neighbours.calls_to(game::fn::viewport_fx_reset);
        ASSERT_EQ(resets.size(), c.resets) << int{c.start_mode} << int{c.transition_mode} << int{c.cutscene};
        for (uint32_t p = 0; p < resets.size(); p++) EXPECT_EQ(resets[p].u32("view"), p);
        EXPECT_EQ(read_u8(start_mode), c.start_mode_after);
    }
}

TEST_F(RoomChange, TriggerPassSkipsEmptyAndNonPlayerRecords) {
    using namespace game::character_record;
    const auto record = [](uint32_t slot) { return game::character_of_slot(slot); };
    // All five records begin as valid player records, and two of them are then spoiled. Slot 25
    // stays valid on purpose: it lies just past the last slot the pass visits.
    for (uint32_t slot : {0u, 3u, 7u, 24u, 25u}) {
        write_u32(record(slot) + class_word, 1);
        write_u8(record(slot) + player, 0);
    }
    // A player byte of 0xFF marks a record with no player, while 0 is player 0 and counts. Slot 7
    // is made empty through its class word instead.
    write_u8(record(3) + player, 0xFF);
    write_u32(record(7) + class_word, 0);
    run(Scenario{});
    std::vector<uint32_t> passed;
    for (const auto& c : neighbours.calls_to(game::fn::func_150A11C4)) passed.push_back(c.address("character"));
    // Slots 0 and 24 are both ends of the range. Slot 25 is missing although its fields are valid,
    // so the pass ends at 24.
    EXPECT_EQ(passed, (std::vector<uint32_t>{record(0), record(24)}));
}

// Every set-up tells the host the room it enters once the room is current,
// also one that no room change came before (a warp's set-up runs alone),
// and before the room's own set-up steps.
TEST_F(RoomChange, SetUpTellsTheHostTheRoomEnteredOnceItIsCurrent) {
    std::vector<uint32_t> seen;
    size_t calls_before = 0;
    // The hook runs in the middle of the set-up, so the checks inside it see memory and the call
    // log as they are at that moment.
    test::HookRecorder entered(game::hooks::room_entered, [&](uint8_t*, recomp_context*) {
        seen.push_back(read_u32(game::current_room));
        calls_before = neighbours.calls().size();
        // These two checks fix the hook's place between two neighbouring steps: the players have
        // been transferred, and the new room's ambient set-up has not begun.
        EXPECT_TRUE(neighbours.calls_to(game::fn::room_ambient_setup).empty());
        EXPECT_EQ(neighbours.calls_to(game::fn::players_room_transfer).size(), 1u);
    });
    run(Scenario{.from = 1, .to = 2});
    EXPECT_EQ(seen, (std::vector<uint32_t>{2}));
    // More calls follow the hook, so it does not simply run at the end.
    EXPECT_GT(neighbours.calls().size(), calls_before);
}

TEST_F(RoomChange, GameStartResetsTheGameAndCallsTheIntroHooksFirstAndLast) {
    std::vector<std::string> order;
    // The first hook must still see the old room and the second one the new room, which shows that
    // the current room changes between them.
    test::HookRecorder on_change(game::hooks::skip_intro_on_room_change, [&](uint8_t*, recomp_context*) {
        order.push_back("on_change");
        EXPECT_EQ(read_u32(game::current_room), 12u);
    });
    test::HookRecorder settle(game::hooks::skip_intro_settle, [&](uint8_t*, recomp_context*) {
        order.push_back("settle");
        EXPECT_EQ(read_u32(game::current_room), 14u);
        // Ten is the length of the expected list below, so the second hook runs after the last
        // step.
        EXPECT_EQ(neighbours.calls().size(), 10u);
    });
    neighbours.fake(game::fn::task_select_reset, [&](uint8_t*, recomp_context*) { order.push_back("steps"); });
    write_u32(game::current_room, 12);
    // This flag and the clear request are set so that the game start can be seen to drop them.
    // Unlike the set-up, which acts on them, it leaves both at 0.
    write_u8(restart_pending, 1);
    write_u8(framebuffer_clear_request, 1);
    write_u8(pending_entrance, 6);
    // The mode picks an entry of mode_views: mode 3 reads the byte at +3, which holds 2, and that
    // 2 is passed to func_15015F40 with the new room.
    write_u32(game_mode, 3);
    write_u8(mode_views + 3, 2);

    // The first argument has its upper half filled, and none of it may reach the steps:
    // player_stats_init is expected to get 3 and 5. The third argument is the new room.
    call(game::room_change, 0xFFFF0003u, 0x0005u, 0x0000000Eu);

    EXPECT_EQ(order, (std::vector<std::string>{"on_change", "steps", "settle"}));
    ASSERT_EQ(on_change.count(), 1u);
    // The hook receives the registers as the routine was entered, and r6 carries the third
    // argument.
    EXPECT_EQ(U32(on_change.calls()[0].r6), 14u);
    const std::vector<Logged> expected = {
        {game::fn::task_select_reset.address, {}}, {game::fn::warp_slots_reset.address, {6}}, {game::fn::entry_request_clear.address, {}},
        {game::fn::room_flags_clear.address, {}}, {game::fn::player_stats_init.address, {3, 5}}, {game::fn::func_15015F40.address, {2, 14}},
        {game::fn::hud_health_meter_init.address, {}}, {game::fn::room_scripts_reset.address, {}}, {game::fn::bot_board_clear.address, {}},
        {game::fn::level_music_release.address, {}}};
    // The 6 passed to warp_slots_reset is the pending entrance planted above.
    EXPECT_TRUE(same_log(log_of(expected, spine_steps), expected));
    EXPECT_EQ(read_u32(game::current_room), 14u);
    EXPECT_EQ(read_u32(pending_room), 14u);
    EXPECT_EQ(read_u8(room_entry_frame), 2u);
    EXPECT_EQ(read_u8(restart_pending), 0u);
    EXPECT_EQ(read_u8(framebuffer_clear_request), 0u);
    EXPECT_EQ(read_u8(rumble_probe_request), 1u);

    // The set-up that follows a game start keeps its entry frame and leaves
    // all three rooms at the new one.
    neighbours.clear_calls();
    write_u32(pending_room, 14);
    // The current room is already 14 when this set-up begins, so the room it records as the
    // previous one is 14 as well.
    call(game::func_15007B3C);
    EXPECT_EQ(read_u8(room_entry_frame), 2u);
    EXPECT_EQ(read_u32(previous_room), 14u);
    EXPECT_EQ(read_u32(pending_room), 14u);
}

// The three small resets, each word and byte planted; the player reference
// takes character id 1 twice, and the two lookups' answers land apart.
TEST_F(RoomChange, SmallResetsClearTheirWordsAndLookUpThePlayerTwice) {
    const vaddr lists[] = {0x800D3668, 0x800CBE00, 0x800DDD64, 0x800DF7C8, 0x800DF7CC, 0x800D245C, 0x800D2548};
    // Filled with a non-zero pattern, so that a word the routine misses cannot pass as cleared.
    for (const vaddr w : lists) write_u32(w, 0xA5A5A5A5);
    // This calls the routine itself. The fakes stand in for it only where other code calls it as a
    // neighbour.
    call(game::room_lists_clear);
    for (const vaddr w : lists) EXPECT_EQ(read_u32(w), 0u) << std::hex << w;

    write_u8(0x800C35C4, 3);
    write_u8(0x800C3C88, 4);
    call(game::entry_request_clear);
    EXPECT_EQ((std::vector<uint32_t>{read_u8(0x800C35C4), read_u8(0x800C3C88)}), (std::vector<uint32_t>{0, 0}));

    constexpr vaddr refs = 0x80088720;
    for (uint32_t i = 0; i < 5; i++) write_u32(refs + 4 * i, 0x3FC00000);  // 1.5
    // The lookups are identical, so only different answers can show where each one lands: the
    // first at +0 and the second at +16. There are exactly two, and a third lookup would find the
    // list empty.
    std::vector<vaddr> answers = {0x800CC5FC, 0x800CC928};
    neighbours.fake(game::fn::char_lookup, [&](uint8_t*, recomp_context* c) {
        c->r2 = game::reg_of(answers.front());
        answers.erase(answers.begin());
    });
    call(game::player_ref_reset);
    std::vector<uint32_t> ids;
    for (const auto& l : neighbours.calls_to(game::fn::char_lookup)) ids.push_back(l.u32("id"));
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 1}));
    EXPECT_EQ((std::vector<uint32_t>{read_u32(refs), read_u32(refs + 4), read_u32(refs + 8), read_u32(refs + 12), read_u32(refs + 16)}),
              (std::vector<uint32_t>{0x800CC5FC, 0, 0, 0, 0x800CC928}));
}

TEST_F(RoomChange, RegionObjectIsBuiltFromItsRecord) {
    constexpr vaddr record = 0x80610000;
    // The six floats are simple and mostly different from each other, so that a word in the
    // finished block can be traced to its source. For instance 11, 12 and 13 reach the block
    // unchanged.
    write_f32(0x80095B40, 2.0f);   // angle scale
    write_f32(0x80095B44, 3.0f);
    write_f32(0x80095B48, 0.5f);
    write_f32(0x80095B4C, 11.0f);
    write_f32(0x80095B50, 12.0f);
    write_f32(0x80095B54, 13.0f);
    write_u16(record + 0, 100);
    write_u16(record + 2, 200);
    write_u16(record + 4, static_cast<uint16_t>(-300));
    write_u16(record + 6, 40);
    write_f32(record + 0x0C, 48.0f);  // b = 96 - 64 = 32
    write_f32(record + 0x10, 40.0f);  // a = 80
    write_u8(record + 0x16, 0x01);
    write_u8(record + 0x1B, 9);
    // The real service returns its result through two pointers, so the fake writes to the
    // addresses it is given. The offset (4, -2) has unequal parts of opposite sign, which exposes
    // swapped axes or a wrong sign.
    neighbours.fake(game::fn::polar_to_xz, [this](uint8_t* rdram, recomp_context*) {
        const test::DeclaredCall polar = neighbours.last(game::fn::polar_to_xz);
        game::write_f32(rdram, polar.address("x"), 4.0f);
        game::write_f32(rdram, polar.address("z"), -2.0f);
    });
    std::vector<uint32_t> words;
    // The parameter block is copied while the call is running, because the caller may reuse that
    // memory once the call has returned. It is 80 bytes long, or 20 words.
    neighbours.fake(game::fn::room_region_object_create, [&](uint8_t*, recomp_context*) {
        const vaddr params = neighbours.last(game::fn::room_region_object_create).address("params");
        for (uint32_t i = 0; i < 80; i += 4) words.push_back(read_u32(params + i));
    });
    EXPECT_EQ(call(game::region_object_from_record, record), 1u);
    // Bit 2 is added to the record's flags and the bit 0 that was already there is kept, so 0x01
    // becomes 0x05.
    EXPECT_EQ(read_u8(record + 0x16), 0x05);
    const auto polar = neighbours.calls_to(game::fn::polar_to_xz).at(0);
    EXPECT_EQ(polar.u32("angle"), 16u);
    EXPECT_EQ(polar.f32("radius"), 40.0f);
    EXPECT_EQ(neighbours.calls_to(game::fn::room_region_object_create).at(0).u32("flag"), 9u);
    const auto f = [](float v) { return game::float_bits(v); };
    // The polar offset is taken away from the record's position: 100 - 4 = 96 and -300 + 2 = -298,
    // with y unchanged at 200. Twice the offset follows as (8, 0, -4). The first two words pair
    // each size with its quarter, 80 with 20 and 32 with 8.
    EXPECT_EQ(words, (std::vector<uint32_t>{(80u << 16) | 20, (32u << 16) | 8, f(96.0f), f(200.0f), f(-298.0f), f(8.0f),
                                            f(0.0f), f(-4.0f), f(11.0f), f(7.5f), f(60.0f), f(0.0f), f(7.0f), f(6.0f),
                                            (100u << 16) | 100, f(12.0f), f(13.0f), (40u << 16) | 20, 4, 2}));
}

} // namespace room_change_test
