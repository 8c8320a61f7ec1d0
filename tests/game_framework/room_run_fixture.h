#pragma once
// The game's main loop on a synthetic cartridge with two rooms, the room
// change, every level set-up step of the framework and the effect side of the
// room start-up real, and recording stand-ins for the routines of the
// subsystems not built here.
#include <vector>

#include "game/behaviours/common/external_routines.h"
#include "game/collision/box_triangle.h"
#include "game/framework/asset_tree.h"
#include "game/framework/collision_build.h"
#include "game/framework/external_routines.h"
#include "game/framework/level_objects.h"
#include "game/framework/main_loop.h"
#include "game/framework/room_change.h"
#include "game/framework/state_resets.h"
#include "game/gfx/viewports.h"
#include "game/kernel/external_routines.h"
#include "game/kernel/heap.h"
#include "game/tables.h"
#include "kernel_fixture.h"
#include "support/collision_world.h"
#include "support/level_builder.h"
#include "support/two_room_level.h"
#include "support/matrix_constants.h"
#include "game/behaviours/block4/site_sounds.h"
#include "game/behaviours/common/room_startup_steps.h"
#include "game/kernel/segment_library.h"

namespace room_run {

using game::vaddr;
namespace fw = game::framework_at;
using test::Bytes;
using test::Record;

inline constexpr uint32_t room_a = 12;
inline constexpr uint32_t room_b = 14;
inline constexpr vaddr transition_routine = 0x15300000;
inline constexpr uint32_t glyph_rom = 0x300000;
inline constexpr vaddr col_box_query = 0x15049260;

// The tables whose routines run for real.
inline std::vector<game::FunctionTable> real_tables() {
    using namespace game;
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
inline const std::vector<vaddr> stand_ins = {
    // Room start-up steps of subsystems not built here; the views are the
    // fixture's (no view records, so no per-view projections) and no video
    // interface runs.
    game::fn::effect_block_clear_b.address,
    game::fn::viewport_ortho_setup.address, game::fn::util_vi_set_special_features.address, fw::char_lookup,
    fw::gfx_bank_sizes_load, fw::sound_init, fw::frontend_word_clear, fw::controller_queue_setup, fw::controller_start,
    fw::frontend_init, fw::frontend_enter, fw::players_room_transfer, fw::effect_table_reset, fw::video_framebuffers_setup,
    fw::func_15085710, fw::rumble_stop_all, fw::asset_refcounts_clear, fw::dbobj_waves_clear, fw::ledge_result_reset,
    fw::fog_presets_init, fw::setpiece_links_clear,
    fw::sound_level_setup, fw::speech_room_change, fw::sound_env_reset, fw::controller_timer_start, fw::camera_timer_raise,
    fw::frontend_figures_forget, fw::room_markers_load, fw::lip_sync_reset, fw::room_allows_autosave,
    fw::scripts_frame_update, fw::level_entities_init, fw::player_respawn_at_entry, fw::frontend_flag_clear,
    fw::mp_active_player_count, fw::viewport_fx_reset, fw::gfx_ucode_load, fw::func_150A11C4,
    fw::stat_counter_popup_create, fw::progress_autosave_check, fw::rumble_halt_all, fw::task_select_reset,
    fw::pending_entrances_reset, fw::bot_board_clear, fw::music_tracks_release,
    fw::music_playing_tracks, fw::music_pause_all, fw::music_set_volume, fw::music_set_track_volume,
    fw::music_set_track_param, fw::music_stop, fw::music_crossfade, fw::fx_bus_set_mode,
    fw::music_player_set_marker_queue, fw::music_player_nop, fw::music_setup, fw::scripts_run_pass,
    fw::script_timers_reset, fw::script_find, fw::task_exec_pass, fw::func_150859AC,
    fw::room_placement_free_id, fw::room_spawn_placements, fw::room_warp_cancel, fw::entity_dir_from_angles,
    fw::gfx_dl_load_textures, fw::asset_load_inflate,
    fw::col_update_dynamic_meshes, fw::col_probe_surfaces, fw::star_field_generate,
    fw::camera_pop_mode, fw::camera_push_mode, fw::camera_apply_distance_preset,
    fw::camera_update_basis, fw::camera_mode_from_flags, fw::camera_queue_clear, fw::camera_table_track_reset,
    fw::camera_shake_stop, fw::camera_follow_mode_refresh, fw::camera_init_level, fw::camera_load_data,
    fw::camera_queue_command, fw::camera_yaw_to_target, fw::camera_pitch_to_target, fw::camera_yaw_behind_target,
    fw::player_place_at_entry, fw::mtx_perspective, fw::scene_slot_reset, fw::scene_start, fw::view_set_ortho,
    fw::view_light_dir_step, fw::rand_seed, fw::game_frame_sync, transition_routine};

using test::level_entity;
using test::object_placement;

// The two rooms of the run (see test::two_room_level).
inline test::LevelBuilder two_rooms(uint32_t objects = 3, uint32_t entities = 3) {
    return test::two_room_level(room_a, room_b, objects, entities);
}

class RoomRunFixture : public boot_test::KernelFixture {
protected:
    void SetUp() override {
        KernelFixture::SetUp();
        for (const game::FunctionTable table : real_tables()) {
            for (const game::GameFunction& f : table) enter(f.vram, f.func);
        }
        for (const vaddr a : stand_ins) neighbours.fake(a);
        test::plant_matrix_constants(rdram);
        // The views, as their owner leaves them.
        neighbours.fake(fw::viewports_setup, [](uint8_t* rdram, recomp_context* c) {
            game::write_u32(rdram, game::last_view_index, U32(c->r4));
            game::call_address(rdram, c, fw::level_view_setup, game::read_u32(rdram, game::current_room));
        });
        neighbours.fake(fw::light_array_alloc, [](uint8_t* rdram, recomp_context* c) {
            c->r2 = game::reg_of(game::heap::alloc(rdram, c, {96 * U32(c->r4), game::heap::Owner::level, game::heap::Align::mode2}));
        });
        neighbours.fake(fw::script_progress_relocate, [](uint8_t* rdram, recomp_context* c) {
            const vaddr progress = game::heap::alloc(rdram, c, {27, game::heap::Owner::permanent});
            for (uint32_t i = 0; i < 27; i++) game::write_u8(rdram, progress + i, 0);
            game::write_u32(rdram, game::room_state::task_progress_bits, progress);
        });
        write_u32(game::state_data::transition_hooks, transition_routine);
        write_u32(game::level_objects::parity_matrix_words, game::level_objects::matrix_arrays);
        write_u32(game::level_objects::parity_matrix_words + 4, game::level_objects::matrix_arrays + 4);
        write_u8(game::room_state::player_count, 1);
        // The start-up clears the game's memory: the front end names the
        // first room and the screen is known by then.
        neighbours.fake(fw::frontend_enter, [](uint8_t* rdram, recomp_context*) {
            game::write_u32(rdram, game::room_state::pending_room, room_a);
            game::write_u32(rdram, game::screen_width, 292);
            game::write_u32(rdram, game::screen_height, 216);
        });
        write_u8(game::room_state::mode_views, 1);
        // One glyph of font set 0.
        cartridge.put(glyph_rom, Bytes{1, 1, 0, 0, 0, 0, 0, 16, 0x31, 0, 0, 0, 0, 0, 0, 0});
        write_u32(0x80082F80, glyph_rom);
        write_u32(0x80082F84, glyph_rom + 16);
        write_u32(0x80085990, 0x80720000);
        write_u32(0x80085994, 0x80721000);
        // The collision build: the rooms' arena and pool sizes, and the
        // probe box's triangle test (another subsystem's) answered by the
        // collision queries' own.
        for (const uint32_t room : {room_a, room_b}) {
            write_u32(game::collision_build::arena_sizes + 4 * room, 0x2000);
            write_u32(game::collision_build::pool_sizes + 4 * room, 0x1000);
        }
        test::plant_collision_constants(rdram);
        neighbours.fake(col_box_query, [](uint8_t* rdram, recomp_context* c) { game::col_box_tri_test(rdram, c); });
        level.put(cartridge);
    }

    test::LevelBuilder level = two_rooms();
};

} // namespace room_run
