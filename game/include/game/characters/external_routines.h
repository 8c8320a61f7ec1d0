#pragma once
// Console addresses of routines other subsystems own (and character services
// other issues build) that the character record services call through the
// function registry.
#include "game/kit.h"

namespace game::characters_at {

inline constexpr vaddr player_look_anim_flags = 0x1503B840;
inline constexpr vaddr char_look_block_check = 0x15039CC8;
inline constexpr vaddr atan2f_positive = 0x150484A0;
inline constexpr vaddr char_set_animation = 0x1505E650;
inline constexpr vaddr char_action_index = 0x1505E7CC;
inline constexpr vaddr func_1505E874 = 0x1505E874;  // runs a character's current action on
inline constexpr vaddr char_remove = 0x15060F28;
inline constexpr vaddr char_visibility_reset = 0x150615DC;
inline constexpr vaddr func_1507DF10 = 0x1507DF10;  // gives a character an item
inline constexpr vaddr char_blink_allowed = 0x1507E6B8;
inline constexpr vaddr char_reset_expression = 0x1507EABC;
inline constexpr vaddr char_init_from_placement = 0x15082A44;
inline constexpr vaddr script_command_call_b = 0x1509BFB0;
inline constexpr vaddr rand_u32 = 0x150ADA20;
inline constexpr vaddr joint_point_to_world = 0x15143134;

// Neighbours of animation, creation, removal, sounds, fades, texture
// animation and the frame pass.
inline constexpr vaddr sound_play_3d = 0x10010F88;
inline constexpr vaddr sound_play_character_voice = 0x10010154;
inline constexpr vaddr sound_play_character_effect = 0x10010344;
inline constexpr vaddr sound_play_character_once = 0x10010630;
inline constexpr vaddr sound_stop_character_all = 0x10010AA8;
inline constexpr vaddr sound_set_param = 0x1000F85C;
inline constexpr vaddr sound_update_position = 0x1000F91C;
inline constexpr vaddr sound_start_channel = 0x10010BE8;
inline constexpr vaddr sound_play_3d_impl = 0x10010E78;
inline constexpr vaddr sound_handle_state = 0x1001147C;
inline constexpr vaddr char_vertex_colour_ramp = 0x1501B660;
inline constexpr vaddr scene_has_character = 0x150229E4;
inline constexpr vaddr char_remove_attachments = 0x150302F0;
inline constexpr vaddr char_remove_all_attachments = 0x150303E4;
inline constexpr vaddr char_attachment_create = 0x15030AF4;
inline constexpr vaddr char_look_state_alloc = 0x15036C70;
inline constexpr vaddr char_type_load_anims = 0x1503D660;
inline constexpr vaddr char_type_load_info = 0x1503D774;
inline constexpr vaddr char_type_ensure_loaded = 0x1503DA9C;
inline constexpr vaddr char_parts_release = 0x1503E260;
inline constexpr vaddr byte_angle_cosf = 0x150489B0;
inline constexpr vaddr char_anim_events_run = 0x1506AD30;
inline constexpr vaddr char_sound_resolve = 0x1506E46C;
inline constexpr vaddr char_voice_cue_300_1800 = 0x1506E5FC;
inline constexpr vaddr char_effect_cue_300_1800 = 0x1506E8D8;
inline constexpr vaddr func_1507CD64 = 0x1507CD64;  // a player's death of a kind
inline constexpr vaddr player_lose_life = 0x1507D4F8;
inline constexpr vaddr char_expression_attach_sets = 0x1507E9F8;
inline constexpr vaddr talk_dialogue_watch = 0x15080C64;
inline constexpr vaddr vtx2d_rotate = 0x15094AB8;
inline constexpr vaddr func_150A11C4 = 0x150A11C4;  // a player's level-entity trigger pass
inline constexpr vaddr char_warp_zones_check = 0x150A278C;
inline constexpr vaddr sphere_in_view = 0x150A6360;
inline constexpr vaddr tank_sight_mark = 0x150ED578;
inline constexpr vaddr char_type123_texture_frames = 0x150F1CB0;
inline constexpr vaddr char_group1_init = 0x1514D15C;
inline constexpr vaddr char_group1_cleanup = 0x1514D310;
inline constexpr vaddr light_state_alloc = 0x1515D440;
inline constexpr vaddr light_array_alloc = 0x1515D480;
inline constexpr vaddr screen_tint_set = 0x1517F488;
inline constexpr vaddr char_afterimage_remove = 0x15188AD0;
inline constexpr vaddr mp_player_setting = 0x151E5F64;

} // namespace game::characters_at
