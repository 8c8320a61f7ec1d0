/*
 * Lets tests refer to game routines by name, so that they can put fakes in their place or enter
 * the real ones. A fixed table joined with the scene action list maps each name to a console
 * address, and neighbour_address is the one lookup that both fake_neighbours and
 * enter_game_routine go through. A second list holds bare addresses for the character behaviours
 * and takes no part in that lookup. Both lists are built on first use and then kept unchanged for
 * the rest of the run, so the spans handed out stay valid.
 */
#include "support/game_neighbours.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "game/attach_effects/attach_list.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/attach_effects/startup_effects.h"
#include "game/attach_effects/water_watch.h"
#include "game/audio/character_sounds.h"
#include "game/audio/listeners.h"
#include "game/audio/music_tracks.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/audio/speech.h"
#include "game/behaviours/block1/char_event_effects.h"
#include "game/behaviours/block1/death_effects.h"
#include "game/behaviours/block1/ground_impacts.h"
#include "game/behaviours/block1/small_handlers.h"
#include "game/behaviours/block2/heavy_impact.h"
#include "game/behaviours/block2/stomp_bursts.h"
#include "game/behaviours/block3/explosions.h"
#include "game/behaviours/block3/gunfire.h"
#include "game/behaviours/block3/joint_guns.h"
#include "game/behaviours/block3/owner_effects.h"
#include "game/behaviours/block3/room_scenery.h"
#include "game/behaviours/block3/tank.h"
#include "game/behaviours/block4/attachment_guns.h"
#include "game/behaviours/block4/follow_streaks.h"
#include "game/behaviours/block4/glow_streaks.h"
#include "game/behaviours/block4/joint_muzzle_guns.h"
#include "game/behaviours/block4/small_queries.h"
#include "game/behaviours/block4/twin_guns.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/footsteps.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/joints.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/behaviours/common/scalars.h"
#include "game/camera/camera.h"
#include "game/char_behaviours/behaviour_frame.h"
#include "game/char_behaviours/owned_characters.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/characters/anim_state.h"
#include "game/characters/attacks.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/characters/character_sounds.h"
#include "game/characters/expressions.h"
#include "game/characters/idle_actions.h"
#include "game/characters/motion.h"
#include "game/characters/placements.h"
#include "game/characters/player_life.h"
#include "game/characters/talk.h"
#include "game/characters/texture_animation.h"
#include "game/characters/turning.h"
#include "game/characters/visibility.h"
#include "game/chardraw/attachments.h"
#include "game/chardraw/looks.h"
#include "game/chardraw/model_parts.h"
#include "game/chardraw/tint_faces_riders.h"
#include "game/chardraw/type_assets.h"
#include "game/collision/probe.h"
#include "game/debris_effects/bound_groups.h"
#include "game/debris_effects/debris.h"
#include "game/debris_effects/joint_ribbons.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/debris_effects/puff_bursts.h"
#include "game/debris_effects/rumble.h"
#include "game/debris_effects/wavy_ribbons.h"
#include "game/dialogue/dialogue_box.h"
#include "game/dialogue/speech.h"
#include "game/effects/template_effects.h"
#include "game/emitters/afterimages.h"
#include "game/emitters/attached_emitter.h"
#include "game/emitters/char_effect_dot.h"
#include "game/emitters/char_sprays.h"
#include "game/emitters/drip_emitters.h"
#include "game/emitters/shard_burst.h"
#include "game/fire_effects/death_impact_effects.h"
#include "game/fire_effects/gun_fire.h"
#include "game/fire_effects/impact_effects.h"
#include "game/framework/anim_surfaces.h"
#include "game/framework/asset_tree.h"
#include "game/framework/controllers.h"
#include "game/framework/particle_clusters.h"
#include "game/framework/scene_hooks.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/frame_routine.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"
#include "game/gfx/sphere_visibility.h"
#include "game/gfx/vertex_gradients.h"
#include "game/gfx/view_setup.h"
#include "game/hud/angles.h"
#include "game/hud/floor_contact.h"
#include "game/hud/hud_meters.h"
#include "game/hud/matrices.h"
#include "game/hud/projection.h"
#include "game/hud/sprites.h"
#include "game/hud/trig.h"
#include "game/kernel/cart_reads.h"
#include "game/kernel/heap.h"
#include "game/kernel/segment_library.h"
#include "game/kernel/standard_library.h"
#include "game/lights/light_controllers.h"
#include "game/lights/lights.h"
#include "game/lights/quad_effects.h"
#include "game/menus/match.h"
#include "game/menus/screen_fades.h"
#include "game/modes/game_modes.h"
#include "game/modes/object_messages.h"
#include "game/modes/scene_player.h"
#include "game/player/character_death.h"
#include "game/player/context_actions.h"
#include "game/player/frame_pass.h"
#include "game/scripting/entity_volumes.h"
#include "game/scripting/room_markers.h"
#include "game/scripting/script_commands.h"
#include "game/sections.h"
#include "game/sections/console_library.h"
#include "game/spray_effects/char_spray_emitter.h"
#include "game/spray_effects/holder_hooks.h"
#include "game/spray_effects/joint_ribbon_trails.h"
#include "game/spray_effects/joint_trail_puffs.h"
#include "game/spray_effects/spray_debris.h"
#include "game/sprite_particles/emitter_presets.h"
#include "game/sprite_particles/particle_bursts.h"
#include "game/type_effects/joint_effects.h"
#include "game/type_effects/quiet_routines.h"
#include "game/type_effects/spawn_by_type.h"
#include "game/type_effects/type_handlers.h"
#include "recomp/overlays.h"

namespace test {

namespace {

#define NEIGHBOUR(ns, name) NamedNeighbour{#name, game::ns::name}
// Makes the lookup name and the address from the same token, so the two cannot drift apart:
// DECLARED(sinf) becomes {"sinf", game::fn::sinf.address}. A routine that is renamed or removed in
// the game's headers then stops the build here instead of leaving a stale entry. The name that
// tests must pass changes along with it, and since that is a plain string, the tests that use it
// fail only when they run.
#define DECLARED(name) NamedNeighbour{#name, game::fn::name.address}

// Names that tests may look up, with their addresses. Three entries are written out because their
// lookup name differs from the declaration: char_blink_allowed stands for char_expression_is_idle,
// sound_handle_state for sound_handle_sound_id, and char_vertex_colour_ramp for
// char_vertex_gradients_apply. For these, the table knows only the first name of each pair. An
// entry may appear twice, as char_set_animation does; both copies come from the same declaration
// and hold the same address, so it makes no difference that a lookup stops at the first. Order
// matters only if one name is given two different addresses.
const NamedNeighbour table[] = {
    DECLARED(message_send_recomp),
    DECLARED(dcache_writeback_all_recomp),
    DECLARED(rom_dma_read),
    DECLARED(rumble_stop_all),
    DECLARED(gfx_frame_lists_begin),
    DECLARED(mtx_fixed_rot_scale_trans),
    DECLARED(cosf),
    DECLARED(sinf),
    DECLARED(sprite_draw),
    DECLARED(sprite_draw_at_world),
    DECLARED(sprite_draw_transformed),
    DECLARED(rs_set_combine),
    DECLARED(rs_set_geometry_mode),
    DECLARED(rs_set_env_color),
    DECLARED(rs_set_prim_color),
    DECLARED(rs_set_texture),
    DECLARED(rs_set_othermode),
    DECLARED(index_range_clamp),
    DECLARED(player_look_anim_flags),
    DECLARED(char_look_block_check),
    DECLARED(atan2f_positive),
    DECLARED(char_set_animation),
    DECLARED(char_action_index),
    DECLARED(func_1505E874),
    DECLARED(char_remove),
    DECLARED(char_visibility_reset),
    DECLARED(func_1507DF10),
    NamedNeighbour{"char_blink_allowed", game::fn::char_expression_is_idle.address},
    DECLARED(char_reset_expression),
    DECLARED(char_init_from_placement),
    DECLARED(script_command_call_b),
    DECLARED(rand_u32),
    DECLARED(joint_point_to_world),
    DECLARED(sound_play_3d),
    DECLARED(sound_play_character_voice),
    DECLARED(sound_play_character_effect),
    DECLARED(sound_play_character_once),
    DECLARED(sound_stop_character_all),
    DECLARED(sound_set_param),
    DECLARED(sound_update_position),
    DECLARED(sound_start_channel),
    DECLARED(sound_play_3d_impl),
    NamedNeighbour{"sound_handle_state", game::fn::sound_handle_sound_id.address},
    NamedNeighbour{"char_vertex_colour_ramp", game::fn::char_vertex_gradients_apply.address},
    DECLARED(scene_has_character),
    DECLARED(char_remove_attachments),
    DECLARED(char_remove_all_attachments),
    DECLARED(char_attachment_create),
    DECLARED(char_look_state_alloc),
    DECLARED(char_type_load_anims),
    DECLARED(char_type_load_info),
    DECLARED(char_type_ensure_loaded),
    DECLARED(char_parts_release),
    DECLARED(byte_angle_cosf),
    DECLARED(char_anim_events_run),
    DECLARED(char_sound_resolve),
    DECLARED(char_voice_cue_300_1800),
    DECLARED(char_effect_cue_300_1800),
    DECLARED(func_1507CD64),
    DECLARED(player_lose_life),
    DECLARED(char_expression_attach_sets),
    DECLARED(talk_dialogue_watch),
    DECLARED(vtx2d_rotate),
    DECLARED(func_150A11C4),
    DECLARED(char_warp_zones_check),
    DECLARED(sphere_in_view),
    DECLARED(tank_sight_mark),
    DECLARED(char_type123_texture_frames),
    DECLARED(char_group1_init),
    DECLARED(char_group1_cleanup),
    DECLARED(light_state_alloc),
    DECLARED(light_array_alloc),
    DECLARED(screen_tint_set),
    DECLARED(char_afterimage_remove),
    DECLARED(mp_player_setting),
    DECLARED(music_stop_kinds_1_and_3),
    DECLARED(voice_stream_busy),
    DECLARED(func_1501C730),
    DECLARED(asset_download),
    DECLARED(catmull_rom_f),
    DECLARED(char_nth_child),
    DECLARED(music_sync_char_events),
    DECLARED(view_set_angles_saved),
    DECLARED(camera_queue_command),
    DECLARED(object_broadcast_all),
    DECLARED(fade_start),
    DECLARED(char_lookup),
    DECLARED(voice_stream_stop),
    DECLARED(voice_stream_get_state),
    DECLARED(voice_stream_set_volume),
    DECLARED(scene_origin_setup),
    DECLARED(scene_char_list_clear),
    DECLARED(scene_dbobj_list_clear),
    DECLARED(scene_chars_claim_all),
    DECLARED(scene_dbobjs_hold_all),
    DECLARED(scene_chars_place_all),
    DECLARED(scene_player_settle),
    DECLARED(scene_chars_remove_all),
    DECLARED(scene_dbobjs_release_all),
    DECLARED(scene_dialogue_records_clear),
    DECLARED(scene_dialogue_boxes_close_all),
    DECLARED(func_1502460C),
    DECLARED(func_150265CC),
    DECLARED(scene_event_actions_media),
    DECLARED(dbobj_find),
    DECLARED(player_frame_update),
    DECLARED(char_fade),
    DECLARED(char_texture_anim_update),
    DECLARED(char_look_reset),
    DECLARED(char_set_scale),
    DECLARED(char_expression_tick),
    DECLARED(player_state_tick),
    DECLARED(col_probe_surfaces),
    DECLARED(func_15128CB0),
    DECLARED(flipbook_quad_add_for_view),
    DECLARED(char_by_placement_index),
    DECLARED(room_placement_index),
    DECLARED(char_init_from_placement),
    DECLARED(char_set_animation),
    DECLARED(char_set_expression),
    DECLARED(func_1507F640),
    DECLARED(hud_reset),
    DECLARED(dialogue_box_destroy),
    DECLARED(dialogue_box_close),
    DECLARED(heap_free),
};

#undef NEIGHBOUR
#undef DECLARED

// Every routine of another subsystem the character behaviours' handlers call.
const uint32_t char_behaviour_table[] = {
    game::fn::heap_alloc.address,
    game::fn::bzero.address,
    game::fn::atan2f_positive.address,
    game::fn::mtx_xform_point.address,
    game::fn::rand_u32.address,
    game::fn::rand_unit.address,
    game::fn::floor_contact_from_object.address,
    game::fn::joint_point_to_world.address,
    game::fn::joint_points_to_world.address,
    game::fn::angles_from_vector.address,
    game::fn::util_mtx_fixed_to_float.address,
    game::fn::sound_owner_character.address,
    game::fn::sound_positional_rekey.address,
    game::fn::sound_play_character_voice.address,
    game::fn::sound_listener_set_override2.address,
    game::fn::char_attach_to_joint.address,
    game::fn::attach_sound_callback.address,
    game::fn::char_find_attachment.address,
    game::fn::char_look_at_point.address,
    game::fn::char_remove_with_message.address,
    game::fn::vec_from_yaw16_pitch.address,
    game::fn::yaw16_from_delta.address,
    game::fn::char_distance_xz.address,
    game::fn::char_distance.address,
    game::fn::char_hit_from_object.address,
    game::fn::char_find_target.address,
    game::fn::char_set_animation.address,
    game::fn::char_action_index.address,
    game::fn::func_1505E874.address,
    game::fn::char_alloc_slot.address,
    game::fn::char_find_by_class.address,
    game::fn::char_by_placement_index.address,
    game::fn::char_find_by_type.address,
    game::fn::char_record_reset.address,
    game::fn::char_remove.address,
    game::fn::char_fade.address,
    game::fn::char_set_radius_scaled.address,
    game::fn::char_set_height_scaled.address,
    game::fn::spawn_kind_at.address,
    game::fn::player_mark_dying.address,
    game::fn::func_1507CD64.address,
    game::fn::player_lose_life.address,
    game::fn::char_set_base_expression.address,
    game::fn::func_1507F640.address,
    game::fn::char_init_from_placement.address,
    game::fn::char_attach.address,
    game::fn::char_detach.address,
    game::fn::room_placement_index.address,
    game::fn::char_lookup.address,
    game::fn::camera_shake_start.address,
    game::fn::char_mark_finished.address,
    game::fn::chunk_burst_sin.address,
    game::fn::char_emitters_remove.address,
    game::fn::char_joint_beam_pair.address,
    game::fn::char_joint_ring_burst.address,
    game::fn::char_lit_piece_burst.address,
    game::fn::char_burst_joint_point.address,
    game::fn::handler_object_random.address,
    game::fn::char_ground_impact.address,
    game::fn::char_shed_particle.address,
    game::fn::type_shatter_chip.address,
    game::fn::particle_burst_dir_wrap.address,
    game::fn::char_joint_sparkle.address,
    game::fn::heavy_ground_impact.address,
    game::fn::char_stomp_effect.address,
    game::fn::area_attack_look.address,
    game::fn::class11_spawn_facing_b.address,
    game::fn::char_gun_fire_c.address,
    game::fn::beam_start.address,
    game::fn::broadcast_message4_code67.address,
    game::fn::char_gun_fire_h.address,
    game::fn::char_aura_glow_create.address,
    game::fn::char_dust_trail_create.address,
    game::fn::char_joint_glow.address,
    game::fn::char_joint_flash_random.address,
    game::fn::char_sprite_rumble_light.address,
    game::fn::char_break_effects.address,
    game::fn::shake_object_spawn.address,
    game::fn::char_gun_fire_e.address,
    game::fn::gun_e_muzzle_burst.address,
    game::fn::func_150FE320.address,
    game::fn::gun_h_muzzle_burst.address,
    game::fn::char_gun_fire_i.address,
    game::fn::char_gun_fire_g.address,
    game::fn::char_gun_fire_f.address,
    game::fn::char_gun_fire_b.address,
    game::fn::sprite_follow_spawn.address,
    game::fn::char_ground_flash.address,
    game::fn::player_controller_byte_7d.address,
    game::fn::effect_broadcast_classes.address,
    game::fn::char_step_reactions.address,
    game::fn::broadcast_event.address,
    game::fn::char_attachment_add.address,
    game::fn::particle_burst_from_ranges.address,
    game::fn::class46_effect_create.address,
    game::fn::light_state_alloc.address,
    game::fn::light_array_alloc.address,
    game::fn::light_at_position.address,
    game::fn::light_at_position_c.address,
    game::fn::class4_surface_effect.address,
    game::fn::emitter_preset_spawn_d.address,
    game::fn::emitter_preset_spawn_b.address,
    game::fn::emitter_preset_spawn_c.address,
    game::fn::char_emitter_create.address,
    game::fn::particle_burst_spawn.address,
    game::fn::char_spawn_puff_ahead.address,
    game::fn::screen_tint_set.address,
    game::fn::camera_above_level_limit.address,
    game::fn::effect_class6_create.address,
    game::fn::func_1518D1C0.address,
    game::fn::char_effects_release_notice.address,
    game::fn::func_151925C4.address,
    game::fn::char_joint_effect.address,
    game::fn::effect_class41_wrap.address,
    game::fn::type_burst_wrap.address,
    game::fn::type_burst_wrap_b.address,
    game::fn::func_15194408.address,
    game::fn::func_15194794.address,
    game::fn::joint_stream_create.address,
    game::fn::msg_send_type2_code8.address,
    game::fn::char_joint_lit_model.address,
    game::fn::char_joint_chains_end.address,
    game::fn::trail_pair_cancel.address,
    game::fn::trail_pair_delay_start.address,
    game::fn::empty_callback_b.address,
    game::fn::surface_handler_effect.address,
    game::fn::char_sound_effect_group4.address,
    game::fn::char_ground_debris.address,
    game::fn::empty_callback.address,
    game::fn::char_spray_emitter_create.address,
    game::fn::char_ground_splash_burst.address,
    game::fn::char_burst_by_class.address,
    game::fn::char_ground_splash_burst_wide.address,
    game::fn::char_drip_emitter_spawn.address,
    game::fn::owned_trail_83_22.address,
    game::fn::char_weapon_effects.address,
    game::fn::bolt_flash_light.address,
    game::fn::rumble_random.address,
    game::fn::flash_burst_spawn.address,
    game::fn::char_gun_fire_d.address,
    game::fn::char_gun_fire.address,
    game::fn::func_151C6A28.address,
    game::fn::explosion_effect_b.address,
    game::fn::broadcast_char_code24.address,
    game::fn::char_joint_beam_spawn.address,
    game::fn::body_break_burst.address,
    game::fn::broadcast_event_code60.address,
    game::fn::player_effect_spawn.address,
    game::fn::view_shake_at_position.address,
    game::fn::rumble_at_position.address,
    game::fn::char_spray_at_joints.address,
    game::fn::rumble_start.address,
    game::fn::debris_effect_burst_b.address,
    game::fn::debris_and_effect_burst.address,
    game::fn::char_start_move.address,
    game::fn::char_afterimage_start.address,
    game::fn::afterimage_reset.address,
    game::fn::afterimage_set_draw_word.address,
    game::fn::util_random.address,
    game::fn::char_sound_play_channel.address,
    game::fn::char_effect_sound.address,
    game::fn::char_sound_once.address,
    game::fn::char_set_scale.address,
    game::fn::char_tint_set_mode2.address,
    game::fn::char_tint_set_mode3.address,
    game::fn::char_part_mask_add.address,
    game::fn::char_set_expression.address,
    game::fn::complex_burst_effect.address,
    game::fn::attach_kind_message.address,
    game::fn::effect_class13_create.address,
    game::fn::marker_route_find.address,
    game::fn::marker_route_step.address,
};

} // namespace

// Returns the full named list as a view; nothing is copied for the caller. The fixed table comes
// first and the scene action routines follow it, and neighbour_address depends on that order when
// it picks the first match.
std::span<const NamedNeighbour> game_neighbours() {
    // The static local is filled by a lambda that runs once, at the first call, and the language
    // makes other threads wait until it has finished. Building it here rather than in a
    // namespace-scope variable also means that scene_action_neighbours is not called before
    // something asks for the list, so the result does not hang on the order in which source files
    // initialise their globals.
    static const std::vector<NamedNeighbour> all = [] {
        // Copies the fixed table into a vector because the array's size is set at compile time and
        // could not take the scene entries added below.
        std::vector<NamedNeighbour> v(std::begin(table), std::end(table));
        const std::span<const NamedNeighbour> scene = scene_action_neighbours();
        // Appended at the end, so where a name is in both lists the entry from the fixed table
        // wins. The entries themselves are copied, not the span that delivered them.
        v.insert(v.end(), scene.begin(), scene.end());
        return v;
    }();
    // The span points into the static vector, which is const and lives until the program exits. If
    // the vector were an ordinary local, the view would dangle as soon as this function returned.
    return all;
}

// Returns addresses without names, for a caller that wants to handle the whole set in one loop. An
// address in this list cannot be found through neighbour_address unless the named list holds the
// routine as well: char_fade is in both tables, while beam_start is in the behaviour table but not
// in the fixed named one. A routine added here that tests should also reach by name therefore
// needs an entry there too.
std::span<const uint32_t> char_behaviour_neighbours() {
    static const std::vector<uint32_t> all = [] {
        std::vector<uint32_t> v(std::begin(char_behaviour_table), std::end(char_behaviour_table));
        // This one address comes from a function call instead of a declaration's address member,
        // so it is added when the list is built and sits last, after the table's entries. The list
        // is thus one longer than char_behaviour_table.
        v.push_back(char_surface_effect_address());
        return v;
    }();
    return all;
}

// Turns a lookup name into a console address by walking the named list from the start. The match
// is exact and case matters: "sinf" is found, "Sinf" is not. The walk is linear, which suits test
// set-up better than a routine's inner loop. An unknown name throws and never yields a placeholder
// address, so callers can use the result without checking it.
uint32_t neighbour_address(std::string_view name) {
    for (const NamedNeighbour& n : game_neighbours()) {
        // With a string_view on the left this compares the text, not pointers, so the name may
        // come from any buffer and need not end in a zero byte.
        if (name == n.name) return n.vram;
    }
    // The message carries the name that was asked for, so a misspelt entry in a long list can be
    // told from the others. The view is copied into a std::string first because the concatenation
    // needs one.
    throw std::invalid_argument("no neighbour named " + std::string(name));
}

// Registers a fake for each name, in the order given; an empty list does nothing. Names are
// resolved one at a time and not checked beforehand. Given {"sinf", "no_such_name", "cosf"}, sinf
// is already faked when the second name throws, and cosf is never reached. The fakes go into the
// caller's Neighbours object, and no record of them is kept here.
void fake_neighbours(Neighbours& neighbours, std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) neighbours.fake(neighbour_address(name));
}

// Puts the game's own function at the address of a named neighbour, the counterpart to faking it.
// There are three outcomes: true when the function was found and registered, false when the name
// is known but no function table has its address, and an exception when the name itself is
// unknown. Only the false case is silent, so a test that relies on the real routine should check
// the result.
bool enter_game_routine(std::string_view name) {
    // Resolved before the search starts, so an unknown name throws before anything is registered.
    const uint32_t vram = neighbour_address(name);
    // Inside this loop, table means one of the game's function tables; it hides the neighbour
    // table of the same name declared above.
    for (const game::FunctionTable& table : game::game_function_tables()) {
        for (const game::GameFunction& f : table) {
            // Compares addresses and not names, because a lookup name can differ from the
            // routine's own: "char_blink_allowed" has to arrive at the function behind
            // char_expression_is_idle.
            if (f.vram == vram) {
                // Registers the function under the same address that a fake for this name would
                // use, as both get it from neighbour_address.
                recomp::overlays::add_loaded_function(vram, f.func);
                // Leaves both loops at the first match, so one call registers at most one
                // function, even if a later table lists the same address.
                return true;
            }
        }
    }
    // Reached only when every table has been searched without a match; nothing has been registered
    // by then.
    return false;
}

} // namespace test
