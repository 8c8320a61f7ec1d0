#include "support/game_neighbours.h"

#include <stdexcept>
#include <string>

#include "game/characters/external_routines.h"
#include "game/kernel/external_routines.h"
#include "game/modes/external_routines.h"
#include "game/modes/scene_action_routines.h"
#include "game/modes/scene_player.h"
#include "game/sections.h"
#include "recomp/overlays.h"

namespace test {

namespace {

#define NEIGHBOUR(ns, name) NamedNeighbour{#name, game::ns::name}
#define DECLARED(name) NamedNeighbour{#name, game::fn::name.address}

const NamedNeighbour table[] = {
    NEIGHBOUR(at, message_send_recomp),
    NEIGHBOUR(at, dcache_writeback_all_recomp),
    NEIGHBOUR(modes_at, rom_dma_read),
    NEIGHBOUR(modes_at, rumble_stop_all),
    NEIGHBOUR(modes_at, gfx_frame_lists_begin),
    NEIGHBOUR(modes_at, mtx_fixed_rot_scale_trans),
    NEIGHBOUR(modes_at, cosf),
    NEIGHBOUR(modes_at, sinf),
    NEIGHBOUR(modes_at, sprite_draw),
    NEIGHBOUR(modes_at, sprite_draw_at_world),
    NEIGHBOUR(modes_at, sprite_draw_transformed),
    NEIGHBOUR(modes_at, rs_set_combine),
    NEIGHBOUR(modes_at, rs_set_geometry_mode),
    NEIGHBOUR(modes_at, rs_set_env_color),
    NEIGHBOUR(modes_at, rs_set_prim_color),
    NEIGHBOUR(modes_at, rs_set_texture),
    NEIGHBOUR(modes_at, rs_set_othermode),
    NEIGHBOUR(modes_at, index_range_clamp),
    NEIGHBOUR(characters_at, player_look_anim_flags),
    NEIGHBOUR(characters_at, char_look_block_check),
    NEIGHBOUR(characters_at, atan2f_positive),
    NEIGHBOUR(characters_at, char_set_animation),
    NEIGHBOUR(characters_at, char_action_index),
    NEIGHBOUR(characters_at, func_1505E874),
    NEIGHBOUR(characters_at, char_remove),
    NEIGHBOUR(characters_at, char_visibility_reset),
    NEIGHBOUR(characters_at, func_1507DF10),
    NEIGHBOUR(characters_at, char_blink_allowed),
    NEIGHBOUR(characters_at, char_reset_expression),
    NEIGHBOUR(characters_at, char_init_from_placement),
    NEIGHBOUR(characters_at, script_command_call_b),
    NEIGHBOUR(characters_at, rand_u32),
    NEIGHBOUR(characters_at, joint_point_to_world),
    NEIGHBOUR(characters_at, sound_play_3d),
    NEIGHBOUR(characters_at, sound_play_character_voice),
    NEIGHBOUR(characters_at, sound_play_character_effect),
    NEIGHBOUR(characters_at, sound_play_character_once),
    NEIGHBOUR(characters_at, sound_stop_character_all),
    NEIGHBOUR(characters_at, sound_set_param),
    NEIGHBOUR(characters_at, sound_update_position),
    NEIGHBOUR(characters_at, sound_start_channel),
    NEIGHBOUR(characters_at, sound_play_3d_impl),
    NEIGHBOUR(characters_at, sound_handle_state),
    NEIGHBOUR(characters_at, char_vertex_colour_ramp),
    NEIGHBOUR(characters_at, scene_has_character),
    NEIGHBOUR(characters_at, char_remove_attachments),
    NEIGHBOUR(characters_at, char_remove_all_attachments),
    NEIGHBOUR(characters_at, char_attachment_create),
    NEIGHBOUR(characters_at, char_look_state_alloc),
    NEIGHBOUR(characters_at, char_type_load_anims),
    NEIGHBOUR(characters_at, char_type_load_info),
    NEIGHBOUR(characters_at, char_type_ensure_loaded),
    NEIGHBOUR(characters_at, char_parts_release),
    NEIGHBOUR(characters_at, byte_angle_cosf),
    NEIGHBOUR(characters_at, char_anim_events_run),
    NEIGHBOUR(characters_at, char_sound_resolve),
    NEIGHBOUR(characters_at, char_voice_cue_300_1800),
    NEIGHBOUR(characters_at, char_effect_cue_300_1800),
    NEIGHBOUR(characters_at, func_1507CD64),
    NEIGHBOUR(characters_at, player_lose_life),
    NEIGHBOUR(characters_at, char_expression_attach_sets),
    NEIGHBOUR(characters_at, talk_dialogue_watch),
    NEIGHBOUR(characters_at, vtx2d_rotate),
    NEIGHBOUR(characters_at, func_150A11C4),
    NEIGHBOUR(characters_at, char_warp_zones_check),
    NEIGHBOUR(characters_at, sphere_in_view),
    NEIGHBOUR(characters_at, tank_sight_mark),
    NEIGHBOUR(characters_at, char_type123_texture_frames),
    NEIGHBOUR(characters_at, char_group1_init),
    NEIGHBOUR(characters_at, char_group1_cleanup),
    NEIGHBOUR(characters_at, light_state_alloc),
    NEIGHBOUR(characters_at, light_array_alloc),
    NEIGHBOUR(characters_at, screen_tint_set),
    NEIGHBOUR(characters_at, char_afterimage_remove),
    NEIGHBOUR(characters_at, mp_player_setting),
    NEIGHBOUR(modes_at, music_stop_kinds_1_and_3),
    NEIGHBOUR(modes_at, voice_stream_busy),
    NEIGHBOUR(modes_at, func_1501C730),
    NEIGHBOUR(modes_at, asset_download),
    NEIGHBOUR(modes_at, catmull_rom_f),
    NEIGHBOUR(modes_at, char_nth_child),
    NEIGHBOUR(modes_at, music_sync_char_events),
    NEIGHBOUR(modes_at, view_set_angles_saved),
    NEIGHBOUR(modes_at, camera_queue_command),
    NEIGHBOUR(modes_at, object_broadcast_all),
    NEIGHBOUR(modes_at, fade_start),
    NEIGHBOUR(modes_at, char_lookup),
    NEIGHBOUR(modes_at, voice_stream_stop),
    NEIGHBOUR(modes_at, voice_stream_get_state),
    NEIGHBOUR(modes_at, voice_stream_set_volume),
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
    NEIGHBOUR(modes_at, dbobj_find),
    NEIGHBOUR(modes_at, player_frame_update),
    NEIGHBOUR(modes_at, char_fade),
    NEIGHBOUR(modes_at, char_texture_anim_update),
    NEIGHBOUR(modes_at, char_look_reset),
    NEIGHBOUR(modes_at, char_set_scale),
    NEIGHBOUR(modes_at, char_expression_tick),
    NEIGHBOUR(modes_at, player_state_tick),
    NEIGHBOUR(modes_at, col_probe_surfaces),
    NEIGHBOUR(modes_at, func_15128CB0),
    NEIGHBOUR(modes_at, flipbook_quad_add_for_view),
    NEIGHBOUR(modes_at, char_by_placement_index),
    NEIGHBOUR(modes_at, room_placement_index),
    NEIGHBOUR(modes_at, char_init_from_placement),
    NEIGHBOUR(modes_at, char_set_animation),
    NEIGHBOUR(modes_at, char_set_expression),
    NEIGHBOUR(modes_at, func_1507F640),
    NEIGHBOUR(modes_at, hud_reset),
    NEIGHBOUR(modes_at, dialogue_box_destroy),
    NEIGHBOUR(modes_at, dialogue_box_close),
    NEIGHBOUR(modes_at, heap_free),
#define SCENE_ACTION_NEIGHBOUR(name, vram) NamedNeighbour{#name, vram},
    GAME_SCENE_ACTION_ROUTINES(SCENE_ACTION_NEIGHBOUR)
#undef SCENE_ACTION_NEIGHBOUR
};

#undef NEIGHBOUR
#undef DECLARED

} // namespace

std::span<const NamedNeighbour> game_neighbours() {
    return table;
}

uint32_t neighbour_address(std::string_view name) {
    for (const NamedNeighbour& n : table) {
        if (name == n.name) return n.vram;
    }
    throw std::invalid_argument("no neighbour named " + std::string(name));
}

void fake_neighbours(Neighbours& neighbours, std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) neighbours.fake(neighbour_address(name));
}

bool enter_game_routine(std::string_view name) {
    const uint32_t vram = neighbour_address(name);
    for (const game::FunctionTable& table : game::game_function_tables()) {
        for (const game::GameFunction& f : table) {
            if (f.vram == vram) {
                recomp::overlays::add_loaded_function(vram, f.func);
                return true;
            }
        }
    }
    return false;
}

} // namespace test
