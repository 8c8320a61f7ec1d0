#pragma once
// Console addresses of the routines the frame routine, its passes, the world
// pass, the backdrops and the scene hooks call through the function
// registry: other subsystems' routines, and the frame's own routines of
// other groups, so that each can be replaced on its own. The list names each
// once, so a test can fake them all and log calls by name.
#include <span>

#include "game/kit.h"

#define GAME_FRAME_NEIGHBOURS(X)                              \
    /* kernel and console-library replacements */             \
    X(code_page_cache_flush, 0x10001444)                          \
    X(heap_free, 0x10004074)                                  \
    X(heap_age_blocks, 0x10004250)                                \
    X(rom_dma_wait_all, 0x10004674)                               \
    X(message_receive_recomp, 0x10023440)                     \
    /* audio */                                               \
    X(music_frame_update, 0x1000D758)                             \
    X(music_pause_all, 0x1000E2F4)                            \
    X(sound_frame_update, 0x10011BB8)                         \
    X(sound_set_paused, 0x10011E94)                           \
    X(func_10012020, 0x10012020)                              \
    /* the frame's own groups */                              \
    X(game_frame_run, 0x1501878C)                             \
    X(game_update_pass, 0x15019130)                           \
    X(game_update_late, 0x15019414)                           \
    X(view_update_once, 0x15018F80)                           \
    X(view_draw_world, 0x15019464)                            \
    X(view_draw_actors, 0x150195A0)                           \
    X(view_draw_layer_a, 0x15018E88)                          \
    X(view_draw_layer_b, 0x15018F08)                          \
    X(screen_draw_pass, 0x150198FC)                           \
    X(view_draw_overlays, 0x15019BB8)                         \
    X(view_draw_frontend, 0x15019CC8)                         \
    X(screen_draw_frontend, 0x15019E60)                       \
    X(frame_services_begin, 0x1501905C)                       \
    X(frame_begin, 0x1510FEA0)                                \
    X(func_1510B9D0, 0x1510B9D0)                              \
    X(controller_update, 0x1501BBB8)                          \
    X(controller_timer_start, 0x1501BB20)                     \
    X(rumble_update, 0x1501C1B0)                              \
    X(eeprom_write_save, 0x151DCFD8)                          \
    X(room_environment_update, 0x151738C4)                    \
    X(room_draw_hook_b, 0x15174B48)                           \
    X(scene_frame_hooks, 0x151749F8)                          \
    X(scene_draw_hook, 0x15174AA4)                            \
    /* views, viewports and assets of the graphics frame */   \
    X(view_angles_replay, 0x1510B3B0)                         \
    X(view_clip_replay, 0x1510B51C)                           \
    X(viewports_build_matrices, 0x1510B690)                   \
    X(view_cone_update, 0x1510B958)                           \
    X(gfx_viewport_begin, 0x1510B7B4)                         \
    X(view_light_dir_step, 0x1501B640)                        \
    X(gfx_set_framebuffer, 0x1501A680)                        \
    X(gfx_set_scissor, 0x1501A490)                            \
    X(gfx_frame_submit, 0x1501C880)                           \
    X(texture_slots_sweep, 0x1510D404)                        \
    X(segment_override_clear, 0x1510D864)                     \
    X(col_select_set, 0x1510F800)                             \
    X(col_region_for_camera, 0x1510FC34)                      \
    X(world_dl_build_visible, 0x150A5378)                     \
    X(rand_seed, 0x150ADACC)                                  \
    X(sphere_view_depth, 0x150A6210)                          \
    X(asset_load_inflate, 0x1510D0EC)                         \
    X(texture_release, 0x1510D694)                            \
    X(asset_load_into, 0x1502B7F0)                            \
    X(byte_angle_cosf, 0x150489B0)                            \
    /* scenery objects */                                     \
    X(dbobj_visibility_update, 0x15112A80)                    \
    X(dbobj_update_flags, 0x15113180)                         \
    X(dbobj_matrices_build, 0x15113218)                       \
    X(dbobj_draw_pass, 0x151135C4)                            \
    X(dbobj_companions_update, 0x15113C88)                    \
    X(dbobj_update_all, 0x15113E54)                           \
    X(dbobj_contacts_process, 0x15114188)                     \
    X(dbobj_vertex_buffers_release, 0x15114A1C)               \
    X(update_pass_stub, 0x1511FC20)                           \
    /* game modes, object lists and rooms */                  \
    X(frame_update_stub_a, 0x1501C860)                            \
    X(frame_update_stub_b, 0x1501C870)                            \
    X(scene_end_check, 0x1501E2F8)                            \
    X(scene_clock_update, 0x1501E400)                         \
    X(scene_tracks_evaluate, 0x1501EC38)                      \
    X(scene_tracks_apply, 0x15020EC4)                         \
    X(characters_update_all, 0x1502378C)                      \
    X(scene_events_walk, 0x150242F8)                          \
    X(object_classes_frame_hooks, 0x15167010)                 \
    X(object_global_frame_hooks, 0x1516706C)                  \
    X(objects_update_all, 0x151670C0)                         \
    X(objects_update_late, 0x151671E8)                        \
    X(objects_view_pass, 0x15167310)                          \
    X(objects_draw_pass, 0x151674F8)                          \
    X(object_broadcast_all, 0x15169040)                       \
    /* characters, players and their drawing */               \
    X(chars_prepare_all, 0x1502BEE4)                          \
    X(chars_draw_all, 0x1502BAD0)                             \
    X(chars_shadows_update, 0x1502C1A4)                           \
    X(char_draw_buffers_swap, 0x1502C380)                     \
    X(char_matrices_to_fixed, 0x1502E474)                     \
    X(chars_secondary_pass, 0x150347E8)                       \
    X(reflections_clear, 0x15034F20)                              \
    X(reflections_draw_bodies, 0x15035FE8)                        \
    X(chars_reflections_update, 0x15036148)                       \
    X(chars_activity_update, 0x150619A8)                          \
    X(func_150636F0, 0x150636F0)                              \
    X(player_frame_update, 0x1504A730)                        \
    X(chars_brain_pass, 0x1504ADD0)                           \
    X(players_size_update, 0x1507C370)                        \
    X(players_death_update, 0x1507C8FC)                       \
    X(eliminated_overlay_draw, 0x1507DB6C)                        \
    X(char_type_assets_collect, 0x15084A18)                   \
    X(player_stats_tick, 0x15085ABC)                          \
    /* cameras, scripts, text and HUD */                      \
    X(cameras_update_all, 0x15122AE0)                             \
    X(camera_frame_timers_tick, 0x15125628)                   \
    X(camera_screen_pass_draw, 0x1512E5F0)                    \
    X(text_flush, 0x15043384)                                 \
    X(timed_blocks_tick, 0x15044A28)                          \
    X(sprite_view_matrix_update, 0x15094EA0)                  \
    X(sprite_begin, 0x15096934)                               \
    X(hud_meters_update, 0x1508F0A4)                          \
    X(hud_draw, 0x1508FD38)                                   \
    X(race_cameras_update, 0x15087CC0)                            \
    X(scripts_run_pass, 0x1509BA04)                           \
    X(scripts_frame_update, 0x1509BBA0)                       \
    X(script_timers_update, 0x150A019C)                       \
    X(entity_sound_zones_update, 0x150A09D0)                  \
    X(entity_proximity_update, 0x150A0D8C)                    \
    X(entity_test_for_player, 0x150A29C8)                     \
    /* lights, effects and level scene systems */             \
    X(light_frame_reset, 0x1515D69C)                              \
    X(light_frame_stub, 0x1515D6C8)                           \
    X(light_frame_setup, 0x1515D6D0)                          \
    X(light_set_emit, 0x1515D914)                             \
    X(light_set_emit_cached, 0x1515E544)                      \
    X(halo_depth_sample, 0x151412BC)                              \
    X(scene_frame_stub, 0x15165F70)                               \
    X(room_warp_update, 0x15172D80)                           \
    X(screen_fill_pass, 0x15172F70)                           \
    X(draw_nothing, 0x151733D8)                               \
    X(depth_probes_run, 0x151742EC)                           \
    X(dbobj_waves_update, 0x15177A94)                             \
    X(char_morph_cache_age, 0x1517ABB0)                           \
    X(anim_surface_inflate_pending, 0x1517CFC4)                   \
    X(anim_surface_draw, 0x1517D7B0)                          \
    X(anim_surface_frame_driver, 0x1517DE5C)                  \
    X(overlay_depth_sample, 0x1517E1AC)                       \
    X(screen_overlays_draw, 0x1517E28C)                       \
    X(fade_is_full, 0x1517EFAC)                               \
    X(fade_draw, 0x1517F3A0)                                  \
    X(fade_is_done, 0x1517F40C)                               \
    X(fade_tick, 0x1517F448)                                  \
    X(screen_tint_draw, 0x1517F4D8)                           \
    X(screen_pulse_draw, 0x1517F564)                          \
    X(screen_tint_tick, 0x1517F75C)                           \
    X(screen_pulse_tick, 0x1517F7B4)                          \
    X(iris_draw, 0x15180580)                                      \
    X(iris_wipe_update, 0x151814FC)                           \
    X(letterbox_draw, 0x15181EE0)                                 \
    X(ambient_slots_frame_update, 0x15183D28)                 \
    X(shadow_pass_draw, 0x15186794)                           \
    X(effect_table_update, 0x151880C0)                         \
    X(afterimage_list_update, 0x15188B74)                     \
    X(afterimage_list_draw, 0x15188D00)                       \
    X(afterimage_spacing_clamp, 0x15189118)                   \
    X(tex_scroll_update, 0x15195FF0)                          \
    X(texture_wobble_update, 0x1510C8A8)                      \
    X(block2_assets_load_b, 0x150C8600)                       \
    X(texture_scroll_tiles, 0x150CF5E8)                       \
    X(block2_assets_load, 0x150D765C)                         \
    X(block3_assets_load, 0x150DFBD0)                         \
    X(block4_assets_load, 0x15100464)                         \
    X(fb_pass_a, 0x151D5E90)                                  \
    X(fb_pass_b, 0x151D61B0)                                  \
    X(screen_effect_pass, 0x151D6778)                         \
    /* front end and voice */                                 \
    X(frontend_draw, 0x151E51EC)                              \
    X(frontend_message_reset, 0x151E6BFC)                     \
    X(frontend_overlay_text, 0x151E84B0)                      \
    X(frontend_view_hook, 0x151E8620)                         \
    X(voice_stream_pause, 0x151F2BE8)                         \
    X(voice_stream_resume, 0x151F2C4C)                        \
    X(voice_stream_get_state, 0x151F2CDC)

namespace game {

namespace frame_at {
#define GAME_FRAME_NEIGHBOUR_CONSTANT(name, vram) inline constexpr vaddr name = vram;
GAME_FRAME_NEIGHBOURS(GAME_FRAME_NEIGHBOUR_CONSTANT)
#undef GAME_FRAME_NEIGHBOUR_CONSTANT
} // namespace frame_at

struct FrameNeighbour {
    const char* name;
    vaddr vram;
};

// Every address above with its name.
std::span<const FrameNeighbour> frame_neighbours();

} // namespace game
