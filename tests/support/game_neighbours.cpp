#include "support/game_neighbours.h"

#include <stdexcept>
#include <string>

#include "game/audio/character_sounds.h"
#include "game/audio/listeners.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/block3/room_scenery.h"
#include "game/behaviours/block3/tank.h"
#include "game/behaviours/common/joints.h"
#include "game/char_behaviours/behaviour_frame.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/characters/anim_state.h"
#include "game/characters/attacks.h"
#include "game/characters/character_life.h"
#include "game/characters/expressions.h"
#include "game/characters/external_routines.h"
#include "game/characters/player_life.h"
#include "game/characters/talk.h"
#include "game/characters/visibility.h"
#include "game/chardraw/attachments.h"
#include "game/chardraw/looks.h"
#include "game/chardraw/model_parts.h"
#include "game/chardraw/type_assets.h"
#include "game/emitters/afterimages.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/sphere_visibility.h"
#include "game/gfx/vertex_gradients.h"
#include "game/hud/angles.h"
#include "game/hud/projection.h"
#include "game/kernel/external_routines.h"
#include "game/lights/lights.h"
#include "game/menus/match.h"
#include "game/menus/screen_fades.h"
#include "game/modes/external_routines.h"
#include "game/modes/scene_action_routines.h"
#include "game/modes/scene_player.h"
#include "game/scripting/entity_volumes.h"
#include "game/scripting/script_commands.h"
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
    DECLARED(player_look_anim_flags),
    DECLARED(char_look_block_check),
    DECLARED(atan2f_positive),
    NEIGHBOUR(characters_at, char_set_animation),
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
    NEIGHBOUR(characters_at, char_group1_init),
    NEIGHBOUR(characters_at, char_group1_cleanup),
    DECLARED(light_state_alloc),
    DECLARED(light_array_alloc),
    DECLARED(screen_tint_set),
    DECLARED(char_afterimage_remove),
    DECLARED(mp_player_setting),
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
    NEIGHBOUR(scene_at, scene_origin_setup),
    NEIGHBOUR(scene_at, scene_char_list_clear),
    NEIGHBOUR(scene_at, scene_dbobj_list_clear),
    NEIGHBOUR(scene_at, scene_chars_claim_all),
    NEIGHBOUR(scene_at, scene_dbobjs_hold_all),
    NEIGHBOUR(scene_at, scene_chars_place_all),
    NEIGHBOUR(scene_at, scene_player_settle),
    NEIGHBOUR(scene_at, scene_chars_remove_all),
    NEIGHBOUR(scene_at, scene_dbobjs_release_all),
    NEIGHBOUR(scene_at, scene_dialogue_records_clear),
    NEIGHBOUR(scene_at, scene_dialogue_boxes_close_all),
    NEIGHBOUR(scene_at, func_1502460C),
    NEIGHBOUR(scene_at, func_150265CC),
    NEIGHBOUR(scene_at, scene_event_actions_media),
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
