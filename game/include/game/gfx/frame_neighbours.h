#pragma once
// The routines the frame routine, its passes, the world pass, the backdrops
// and the scene hooks call through the function registry: other subsystems'
// routines, and the frame's own routines of other groups, so that each can
// be replaced on its own. The list names each once by its declaration's
// name, so a test can fake them all and log calls by name.
#include <span>

#include "game/kit.h"

#define GAME_FRAME_NEIGHBOURS(X)                              \
    /* kernel and console-library replacements */ \
    X(code_page_cache_flush) \
    X(heap_free) \
    X(heap_age_blocks) \
    X(rom_dma_wait_all) \
    X(message_receive_recomp) \
    /* audio */ \
    X(music_frame_update) \
    X(music_pause_all) \
    X(sound_frame_update) \
    X(sound_set_paused) \
    X(func_10012020) \
    /* the frame's own groups */ \
    X(game_frame_run) \
    X(game_update_pass) \
    X(game_update_late) \
    X(view_update_once) \
    X(view_draw_world) \
    X(view_draw_actors) \
    X(view_draw_layer_a) \
    X(view_draw_layer_b) \
    X(screen_draw_pass) \
    X(view_draw_overlays) \
    X(view_draw_frontend) \
    X(screen_draw_frontend) \
    X(frame_services_begin) \
    X(frame_begin) \
    X(func_1510B9D0) \
    X(controller_update) \
    X(controller_timer_start) \
    X(rumble_update) \
    X(eeprom_write_save) \
    X(room_environment_update) \
    X(room_draw_hook_b) \
    X(scene_frame_hooks) \
    X(scene_draw_hook) \
    /* views, viewports and assets of the graphics frame */ \
    X(view_angles_replay) \
    X(view_clip_replay) \
    X(viewports_build_matrices) \
    X(view_cone_update) \
    X(gfx_viewport_begin) \
    X(view_light_dir_step) \
    X(gfx_set_framebuffer) \
    X(gfx_set_scissor) \
    X(gfx_frame_submit) \
    X(texture_slots_sweep) \
    X(segment_override_clear) \
    X(col_select_set) \
    X(col_region_for_camera) \
    X(world_dl_build_visible) \
    X(rand_seed) \
    X(sphere_view_depth) \
    X(asset_load_inflate) \
    X(texture_release) \
    X(asset_load_into) \
    X(byte_angle_cosf) \
    /* scenery objects */ \
    X(dbobj_visibility_update) \
    X(dbobj_update_flags) \
    X(dbobj_matrices_build) \
    X(dbobj_draw_pass) \
    X(dbobj_companions_update) \
    X(dbobj_update_all) \
    X(dbobj_contacts_process) \
    X(dbobj_vertex_buffers_release) \
    X(update_pass_stub) \
    /* game modes, object lists and rooms */ \
    X(frame_update_stub_a) \
    X(frame_update_stub_b) \
    X(scene_end_check) \
    X(scene_clock_update) \
    X(scene_tracks_evaluate) \
    X(scene_tracks_apply) \
    X(characters_update_all) \
    X(scene_events_walk) \
    X(object_classes_frame_hooks) \
    X(object_global_frame_hooks) \
    X(objects_update_all) \
    X(objects_update_late) \
    X(objects_view_pass) \
    X(objects_draw_pass) \
    X(object_broadcast_all) \
    /* characters, players and their drawing */ \
    X(chars_prepare_all) \
    X(chars_draw_all) \
    X(chars_shadows_update) \
    X(char_draw_buffers_swap) \
    X(char_matrices_to_fixed) \
    X(chars_secondary_pass) \
    X(reflections_clear) \
    X(reflections_draw_bodies) \
    X(chars_reflections_update) \
    X(chars_activity_update) \
    X(func_150636F0) \
    X(player_frame_update) \
    X(chars_brain_pass) \
    X(players_size_update) \
    X(players_death_update) \
    X(eliminated_overlay_draw) \
    X(char_type_assets_collect) \
    X(player_stats_tick) \
    /* cameras, scripts, text and HUD */ \
    X(cameras_update_all) \
    X(camera_frame_timers_tick) \
    X(camera_screen_pass_draw) \
    X(text_flush) \
    X(timed_blocks_tick) \
    X(sprite_view_matrix_update) \
    X(sprite_begin) \
    X(hud_meters_update) \
    X(hud_draw) \
    X(race_cameras_update) \
    X(scripts_run_pass) \
    X(scripts_frame_update) \
    X(script_timers_update) \
    X(entity_sound_zones_update) \
    X(entity_proximity_update) \
    X(entity_test_for_player) \
    /* lights, effects and level scene systems */ \
    X(light_frame_reset) \
    X(light_frame_stub) \
    X(light_frame_setup) \
    X(light_set_emit) \
    X(light_set_emit_cached) \
    X(halo_depth_sample) \
    X(scene_frame_stub) \
    X(room_warp_update) \
    X(screen_fill_pass) \
    X(draw_nothing) \
    X(depth_probes_run) \
    X(dbobj_waves_update) \
    X(char_morph_cache_age) \
    X(anim_surface_inflate_pending) \
    X(anim_surface_draw) \
    X(anim_surface_frame_driver) \
    X(overlay_depth_sample) \
    X(screen_overlays_draw) \
    X(fade_is_full) \
    X(fade_draw) \
    X(fade_is_done) \
    X(fade_tick) \
    X(screen_tint_draw) \
    X(screen_pulse_draw) \
    X(screen_tint_tick) \
    X(screen_pulse_tick) \
    X(iris_draw) \
    X(iris_wipe_update) \
    X(letterbox_draw) \
    X(ambient_slots_frame_update) \
    X(shadow_pass_draw) \
    X(effect_table_update) \
    X(afterimage_list_update) \
    X(afterimage_list_draw) \
    X(afterimage_spacing_clamp) \
    X(tex_scroll_update) \
    X(texture_wobble_update) \
    X(block2_assets_load_b) \
    X(texture_scroll_tiles) \
    X(block2_assets_load) \
    X(block3_assets_load) \
    X(block4_assets_load) \
    X(fb_pass_a) \
    X(fb_pass_b) \
    X(screen_effect_pass) \
    /* front end and voice */ \
    X(frontend_draw) \
    X(frontend_message_reset) \
    X(frontend_overlay_text) \
    X(frontend_view_hook) \
    X(voice_stream_pause) \
    X(voice_stream_resume) \
    X(voice_stream_get_state)

namespace game {

struct FrameNeighbour {
    const char* name;
    vaddr vram;
};

// Every address above with its name.
std::span<const FrameNeighbour> frame_neighbours();

} // namespace game
