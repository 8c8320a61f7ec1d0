/*
 * Prepares memory and a cartridge so that whole room runs can be played through the main loop. The
 * set-up enters real routines at their addresses, puts fakes at the addresses of neighbouring
 * ones, writes the words the run expects to find, and last puts the level on the cartridge. Where
 * a plain 0 is not enough, a fake does a small part of the job itself, such as allocating from the
 * real heap or naming the first room. Calls to the fakes are recorded in neighbours for the tests
 * to read.
 */
#pragma once
// The game's main loop on a synthetic cartridge with two rooms, the room
// change, every level set-up step of the framework and the effect side of the
// room start-up real, and recording stand-ins for the routines of the
// subsystems not built here.
#include <vector>

#include "game/audio/audio_start.h"
#include "game/audio/music_slots.h"
#include "game/audio/music_tracks.h"
#include "game/audio/output_modes.h"
#include "game/audio/sound_environment.h"
#include "game/audio/sound_rooms.h"
#include "game/audio/speech.h"
#include "game/behaviours/block4/site_sounds.h"
#include "game/behaviours/common/level_entity_pass.h"
#include "game/behaviours/common/room_startup_steps.h"
#include "game/camera/camera.h"
#include "game/characters/character_services.h"
#include "game/characters/placements.h"
#include "game/characters/player_life.h"
#include "game/characters/player_stats.h"
#include "game/characters/talk.h"
#include "game/chardraw/task_select.h"
#include "game/collision/box_triangle.h"
#include "game/collision/dynamic_meshes.h"
#include "game/collision/probe.h"
#include "game/debris_effects/rumble.h"
#include "game/emitters/effect_table.h"
#include "game/fire_effects/stat_counter_popup.h"
#include "game/framework/asset_tree.h"
#include "game/framework/collision_build.h"
#include "game/framework/controllers.h"
#include "game/framework/level_object_waves.h"
#include "game/framework/level_objects.h"
#include "game/framework/level_resets.h"
#include "game/framework/main_loop.h"
#include "game/framework/room_change.h"
#include "game/framework/room_warps.h"
#include "game/framework/scene_hooks.h"
#include "game/framework/state_resets.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/backdrops.h"
#include "game/gfx/frame_routine.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/setpiece_links.h"
#include "game/gfx/view_setup.h"
#include "game/gfx/viewports.h"
#include "game/hud/collision_probe.h"
#include "game/hud/floor_contact.h"
#include "game/hud/matrices.h"
#include "game/kernel/heap.h"
#include "game/kernel/scheduler.h"
#include "game/kernel/segment_library.h"
#include "game/lights/lights.h"
#include "game/menus/frontend.h"
#include "game/menus/iris.h"
#include "game/menus/match.h"
#include "game/menus/screens.h"
#include "game/menus/setup_screens.h"
#include "game/modes/game_modes.h"
#include "game/modes/scene_player.h"
#include "game/scripting/bot_board.h"
#include "game/scripting/entity_volumes.h"
#include "game/scripting/room_markers.h"
#include "game/scripting/script_lists.h"
#include "game/scripting/script_timers.h"
#include "game/scripting/task_progress.h"
#include "game/tables.h"
#include "kernel_fixture.h"
#include "support/collision_world.h"
#include "support/level_builder.h"
#include "support/matrix_constants.h"
#include "support/two_room_level.h"

namespace room_run {

using game::vaddr;
using test::Bytes;
using test::Record;

// The front end's fake asks for room_a first. Both numbers also index the per-room size tables
// filled in SetUp, so a new room number needs its sizes there too.
inline constexpr uint32_t room_a = 12;
inline constexpr uint32_t room_b = 14;
// An address for a fake alone: SetUp plants it as the transition hook, so that a call through the
// hook is recorded.
inline constexpr vaddr transition_routine = 0x15300000;
inline constexpr uint32_t glyph_rom = 0x300000;

// The tables whose routines run for real.
inline std::vector<game::FunctionTable> real_tables() {
    using namespace game;
    // Each table entry pairs a routine's address with its function. A routine that real code
    // reaches by address must be in one of these tables or have a fake, so the two lists have to
    // be kept in step.
    return {room_change_functions,  room_reset_functions,   room_entry_step_functions, room_data_functions,
            dbobj_functions,        level_geometry_functions, level_object_functions,  level_sky_functions,
            level_reset_functions,  camera_setup_functions, entity_bounds_functions,   script_progress_functions,
            font_glyph_functions,   room_music_functions,   state_reset_functions,     main_loop_functions,
            heap_functions,         asset_tree_functions,   standard_library_functions, inflate_functions,
            cart_read_functions,    matrix_functions,       gfx_functions,             boot_functions,
            level_info_functions,   collision_build_functions, collision_tree_functions, visibility_table_functions,
            collision_functions,    hud_vector_functions,
            // The effect side of the room start-up and what it runs.
            room_start_functions,   entity_light_functions, light_starter_functions,   anim_surface_setup_functions,
            room_setup_functions,   room_setpiece_functions, room_startup_step_functions, colour_snapshot_functions,
            segment_library_functions, segment_matrix_functions, anim_surface_draw_functions, light_ambient_functions,
            light_pool_functions,   light_creator_functions, light_controller_functions, handler_object_functions,
            object_list_functions,  weather_request_functions, effect_table_functions, hud_trig_functions,
            shadow_light_functions, effect_queue_functions, tex_scroll_functions};
}

// Routines of other subsystems the set-up calls, answered with 0.
inline const test::RoutineList stand_ins = test::routines(
    // Room start-up steps of subsystems not built here; the views are the
    // fixture's (no view records, so no per-view projections) and no video
    // interface runs.
    game::fn::effect_block_clear_b, game::fn::viewport_ortho_setup,
    game::fn::util_vi_set_special_features, game::fn::char_lookup,
    game::fn::gfx_bank_sizes_load, game::fn::sound_init, game::fn::frontend_word_clear,
    game::fn::controller_queue_setup, game::fn::controller_start, game::fn::frontend_init,
    game::fn::frontend_enter, game::fn::players_room_transfer, game::fn::effect_table_reset,
    game::fn::video_framebuffers_setup, game::fn::func_15085710, game::fn::rumble_stop_all,
    game::fn::asset_refcounts_clear, game::fn::dbobj_waves_clear, game::fn::ledge_result_reset,
    game::fn::fog_presets_init, game::fn::setpiece_links_clear, game::fn::sound_level_setup,
    game::fn::speech_room_change, game::fn::sound_env_reset, game::fn::controller_timer_start,
    game::fn::camera_timer_raise, game::fn::frontend_figures_forget,
    game::fn::room_markers_load, game::fn::lip_sync_reset, game::fn::room_allows_autosave,
    game::fn::scripts_frame_update, game::fn::level_entities_init,
    game::fn::player_respawn_at_entry, game::fn::frontend_flag_clear,
    game::fn::mp_active_player_count, game::fn::viewport_fx_reset, game::fn::gfx_ucode_load,
    game::fn::func_150A11C4, game::fn::stat_counter_popup_create,
    game::fn::progress_autosave_check, game::fn::rumble_halt_all, game::fn::task_select_reset,
    game::fn::warp_slots_reset, game::fn::bot_board_clear, game::fn::music_release_stopped,
    game::fn::music_playing_tracks, game::fn::music_pause_all, game::fn::music_set_volume,
    game::fn::music_set_track_volume, game::fn::music_set_track_param, game::fn::music_stop,
    game::fn::music_crossfade, game::fn::fx_bus_set_mode,
    game::fn::music_player_set_marker_queue, game::fn::music_player_nop, game::fn::music_setup,
    game::fn::scripts_run_pass, game::fn::script_timers_reset, game::fn::script_find,
    game::fn::task_exec_pass, game::fn::func_150859AC, game::fn::room_placement_free_id,
    game::fn::room_spawn_placements, game::fn::room_warp_cancel,
    game::fn::entity_dir_from_angles, game::fn::gfx_dl_load_textures,
    game::fn::asset_load_inflate, game::fn::col_update_dynamic_meshes,
    game::fn::col_probe_surfaces, game::fn::star_field_generate, game::fn::camera_pop_mode,
    game::fn::camera_push_mode, game::fn::camera_apply_distance_preset,
    game::fn::camera_update_basis, game::fn::camera_mode_from_flags,
    game::fn::camera_queue_clear, game::fn::camera_aux_reset, game::fn::camera_shake_stop,
    game::fn::camera_underwater_mode_update, game::fn::camera_init_level,
    game::fn::camera_load_data, game::fn::camera_queue_command, game::fn::camera_yaw_to_target,
    game::fn::camera_pitch_to_target, game::fn::camera_yaw_behind_target,
    game::fn::player_place_at_entry, game::fn::mtx_perspective, game::fn::scene_slot_reset,
    game::fn::scene_start, game::fn::view_set_ortho,
    game::fn::view_light_dir_step, game::fn::rand_seed, game::fn::game_frame_sync);

using test::level_entity;
using test::object_placement;

// The two rooms of the run (see test::two_room_level).
inline test::LevelBuilder two_rooms(uint32_t objects = 3, uint32_t entities = 3) {
    return test::two_room_level(room_a, room_b, objects, entities);
}

// Holds a level that is built along with the fixture object and written to the cartridge at the
// end of SetUp. A test that wants another level has to replace the member before SetUp gets there,
// or put its own on the cartridge afterwards.
class RoomRunFixture : public boot_test::KernelFixture {
protected:
    void SetUp() override {
        KernelFixture::SetUp();
        for (const game::FunctionTable table : real_tables()) {
            // f.vram is the address that game code calls; f.func is what runs for it.
            for (const game::GameFunction& f : table) enter(f.vram, f.func);
        }
        // The order matters for a routine that is in both lists: the fake comes later and replaces
        // the real entry. frontend_enter is faked twice in the same way, first with an answer of
        // 0, then with a handler.
        neighbours.fake_all(stand_ins);
        neighbours.fake(transition_routine);
        test::plant_matrix_constants(rdram);
        // The views, as their owner leaves them.
        neighbours.fake(game::fn::viewports_setup, [this](uint8_t* rdram, recomp_context* c) {
            // The layout argument of this call becomes the last view index. The handler takes it
            // from the recorded call, which is already there when the handler runs.
            game::write_u32(rdram, game::last_view_index, neighbours.last(game::fn::viewports_setup).u32("layout"));
            // The level's view set-up is called from here with the current room; without this line
            // the fake would leave that step out of the run.
            game::call_address(rdram, c, game::fn::level_view_setup.address, game::read_u32(rdram, game::current_room));
        });
        neighbours.fake(game::fn::light_array_alloc, [this](uint8_t* rdram, recomp_context* c) {
            const uint32_t lights = neighbours.last(game::fn::light_array_alloc).u32("n");
            // 96 bytes for each light, so 4 lights take 384. The block comes from the real heap
            // under the level's owner, because the light code that runs for real needs memory to
            // work on; an answer of 0 would hand it a null address.
            c->r2 = game::reg_of(game::heap::alloc(rdram, c, {96 * lights, game::heap::Owner::level, game::heap::Align::mode2}));
        });
        neighbours.fake(game::fn::script_progress_relocate, [](uint8_t* rdram, recomp_context* c) {
            // The 27 bytes, room for 216 bits, belong to the permanent owner and not to the level,
            // as the lights do.
            const vaddr progress = game::heap::alloc(rdram, c, {27, game::heap::Owner::permanent});
            // Cleared by hand so that the run starts with no bit set, whatever the block held
            // before.
            for (uint32_t i = 0; i < 27; i++) game::write_u8(rdram, progress + i, 0);
            game::write_u32(rdram, game::room_state::task_progress_bits, progress);
        });
        write_u32(game::state_data::transition_hooks, transition_routine);
        // Each word holds the address of its own slot in matrix_arrays, not the slot's contents,
        // so it stays right when the slots are filled later.
        write_u32(game::level_objects::parity_matrix_words, game::level_objects::matrix_arrays);
        write_u32(game::level_objects::parity_matrix_words + 4, game::level_objects::matrix_arrays + 4);
        // Together with mode_views below, this makes a run with one player and one view.
        write_u8(game::room_state::player_count, 1);
        // The start-up clears the game's memory: the front end names the
        // first room and the screen is known by then.
        neighbours.fake(game::fn::frontend_enter, [](uint8_t* rdram, recomp_context*) {
            // A request is left for the real room-change code to act on; no room is loaded inside
            // the fake.
            game::write_u32(rdram, game::room_state::pending_room, room_a);
            game::write_u32(rdram, game::screen_width, 292);
            game::write_u32(rdram, game::screen_height, 216);
        });
        write_u8(game::room_state::mode_views, 1);
        // One glyph of font set 0.
        cartridge.put(glyph_rom, Bytes{1, 1, 0, 0, 0, 0, 0, 16, 0x31, 0, 0, 0, 0, 0, 0, 0});
        // Start and end of the glyph data on the cartridge. The end is the start plus the 16 bytes
        // put there, so a longer glyph must move it.
        write_u32(0x80082F80, glyph_rom);
        write_u32(0x80082F84, glyph_rom + 16);
        write_u32(0x80085990, 0x80720000);
        write_u32(0x80085994, 0x80721000);
        // The collision build: the rooms' arena and pool sizes, and the
        // probe box's triangle test (another subsystem's) answered by the
        // collision queries' own.
        for (const uint32_t room : {room_a, room_b}) {
            // Indexed by room number, 4 bytes each: room 12 is at offset 48, room 14 at offset 56.
            // Rooms other than these two get no sizes from here.
            write_u32(game::collision_build::arena_sizes + 4 * room, 0x2000);
            write_u32(game::collision_build::pool_sizes + 4 * room, 0x1000);
        }
        test::plant_collision_constants(rdram);
        // The context is handed on untouched, so the arguments arrive in the registers the caller
        // set and the answer goes back the same way. This works as long as both routines take the
        // same arguments.
        neighbours.fake(game::fn::col_box_query, [](uint8_t* rdram, recomp_context* c) { game::col_box_tri_test(rdram, c); });
        // Written after the glyph, so the level's data must stay clear of glyph_rom or it would
        // overwrite the glyph.
        level.put(cartridge);
    }

    test::LevelBuilder level = two_rooms();
};

} // namespace room_run
