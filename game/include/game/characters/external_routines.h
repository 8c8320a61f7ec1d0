/*
 * Names fixed console addresses as compile-time vaddr constants, so callers can reach a routine by
 * its address instead of by a direct C++ call. The constants carry no signature, so the call site
 * has to supply the argument types and order that belong to the address. Several values repeat the
 * address given in a GAME_ROUTINE declaration of the character headers. The two literals are
 * independent, so the compiler reports nothing if one is changed alone, and calls by address would
 * then go somewhere other than the declared routine.
 */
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
// A func_ name spells out its own address in hex, which gives a quick check on the value: 1505E874
// stands on both sides here. Change the two together.
inline constexpr vaddr func_1505E874 = 0x1505E874;  // runs a character's current action on
inline constexpr vaddr char_remove = 0x15060F28;
inline constexpr vaddr char_visibility_reset = 0x150615DC;
inline constexpr vaddr func_1507DF10 = 0x1507DF10;
// Same address as char_expression_is_idle in expressions.h and in life_at, so this is a second
// name for one routine and not a separate test. It returns 1 when blinking may run. A changed
// result therefore reaches the callers of both names.
inline constexpr vaddr char_blink_allowed = 0x1507E6B8;
// Takes the character record alone. life_at holds the same constant, so a file that opens both
// namespaces with using-directives must qualify this name or the lookup is ambiguous.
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
// A separate entry 0x110 bytes below sound_play_3d. The two constants are not interchangeable, and
// a replacement placed at one address does not cover the other.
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
// Returns a list address or 0, so test it before reading. The count output may be null. The
// attach_set byte of an expression record is 1-based into this list: 3 means index 2, and 0 means
// no set at all.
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

// Neighbours of the physics step, moves, ground contact, contact, rays,
// attacks, damage and shots.
inline constexpr vaddr fast_sinf = 0x150AD78C;
// Only 12 bytes below fast_sinf (0x150AD780 against 0x150AD78C). They are still two entry points,
// so the close values are not a duplicate to merge.
inline constexpr vaddr fast_cosf = 0x150AD780;
inline constexpr vaddr mtx_look_at = 0x15047390;
inline constexpr vaddr plane_from_points = 0x15049350;
inline constexpr vaddr mtx_xform_point_cols = 0x15049440;
inline constexpr vaddr char_col_probe_sets = 0x15044380;
inline constexpr vaddr col_tri_height_at = 0x150A3FC4;
inline constexpr vaddr col_segment_test = 0x150AC9C0;
inline constexpr vaddr col_find_floor = 0x1510E8BC;
inline constexpr vaddr col_height_dynamic = 0x1510F648;
inline constexpr vaddr scene_char_place = 0x1502178C;
inline constexpr vaddr attachments_swap_owner = 0x15033EC4;
inline constexpr vaddr char_attach_to_joint = 0x150335C8;
inline constexpr vaddr char_ground_slope_update = 0x150511E8;
inline constexpr vaddr char_lean_towards = 0x1504C9E4;
inline constexpr vaddr player_die_fall = 0x15055C88;
inline constexpr vaddr char_tether_clamp = 0x15056150;
inline constexpr vaddr char_follow_water_level = 0x15056258;
inline constexpr vaddr char_blend_zone_push = 0x150593C4;
inline constexpr vaddr char_link_to = 0x1505959C;
// Clears the record before setting defaults, so a caller that needs an old field has to save it
// first.
inline constexpr vaddr char_record_reset = 0x1505F188;
// The sound id comes first and the character record second, the reverse of the record-first order
// of most character routines. The same holds for the next three constants. Since an address
// carries no types, swapped arguments may not be noticed at compile time.
inline constexpr vaddr char_effect_sound = 0x15060A30;
inline constexpr vaddr char_sound_once = 0x15060A9C;
// Takes a 16-bit volume as a third argument, after the id and the record, so it cannot share a
// call signature with char_sound_once.
inline constexpr vaddr char_sound_once_volume = 0x15060B04;
inline constexpr vaddr char_voice_sound = 0x15060B70;
inline constexpr vaddr char_look_reset = 0x150627D4;
inline constexpr vaddr char_anim_frame_copy = 0x150649A0;
inline constexpr vaddr current_char_splash = 0x1506B078;
inline constexpr vaddr spawn_kind_at = 0x1506AC8C;
inline constexpr vaddr char_type_find_move = 0x1507BB28;
inline constexpr vaddr char_move_advance = 0x1507BC14;
// Writes up to three signed 16-bit values, and each output may be null when not wanted. Give it
// int16_t storage: a 4-byte variable would have only half of its bytes written.
inline constexpr vaddr func_1507C3E0 = 0x1507C3E0;  // a character's height and radii
inline constexpr vaddr char_give_item = 0x15081E0C;
inline constexpr vaddr room_placement_index = 0x15083E0C;
inline constexpr vaddr char_detach = 0x150836CC;
inline constexpr vaddr entity_test_for_player = 0x150A29C8;
inline constexpr vaddr char_lit_piece_burst = 0x150B5C38;
inline constexpr vaddr shot_impact_flash = 0x150B6754;
inline constexpr vaddr char_wall_hit_marks = 0x150B9ED0;
inline constexpr vaddr shot_impact_burst = 0x150D7120;
inline constexpr vaddr shot_impact_surface = 0x150D728C;
inline constexpr vaddr entity_shot_test = 0x150EB484;  // a segment against the room's target entities
inline constexpr vaddr func_15104608 = 0x15104608;
inline constexpr vaddr func_15137610 = 0x15137610;  // hit effect on a damaged character
inline constexpr vaddr char_break_apart_full = 0x1513783C;
inline constexpr vaddr func_15138C80 = 0x15138C80;  // break-apart debris
inline constexpr vaddr vec3_length = 0x15143E64;
inline constexpr vaddr vec3_normalize = 0x15145128;
inline constexpr vaddr ray_sphere_intersect = 0x151452C4;
inline constexpr vaddr broadcast_all_code45 = 0x15146508;
inline constexpr vaddr angles_from_vector = 0x15145974;
inline constexpr vaddr object_broadcast_range = 0x15169070;
inline constexpr vaddr object_destroy = 0x1516972C;
inline constexpr vaddr char_spawn_puff_ahead = 0x15174690;
inline constexpr vaddr func_15194FF4 = 0x15194FF4;  // a player's reaction to a contact
inline constexpr vaddr rope_release = 0x151AE264;   // effect reaction of a hit player on a rope
inline constexpr vaddr func_151D3480 = 0x151D3480;  // world impact effect of a shot
// Differs from mp_player_setting in a single hex digit (0x151E5FF4 against 0x151E5F64), so a
// copying slip between them would still compile.
inline constexpr vaddr mp_hit_record = 0x151E5FF4;

} // namespace game::characters_at
