/*
 * Gives each routine the dispatchers call a compile-time constant with its console address, used
 * as the key for a registry lookup instead of a direct C++ call. It holds no code or state, and
 * inline constexpr lets many sources include it and share one definition of each constant. Since
 * each constant has the same type, the compiler can't notice a mistyped digit, two swapped
 * routines or wrong arguments; where a bracketed note gives a signature, callers must follow it by
 * hand. Routine addresses begin with 0x10 or 0x15, while the data addresses in the neighbouring
 * headers begin with 0x80.
 */
#pragma once
// Console addresses of the routines the script command dispatchers reach
// through the function registry: their own subsystem's (so that mods and
// tests meet them where the game does) and the services of the others.
#include "game/kit.h"

namespace game::scripting_at {

// Console library.
inline constexpr vaddr bzero = 0x100226F0;                 // (address, count)
// The processor's count runs freely in 32 bits and wraps, so take an interval by unsigned
// subtraction: from 0xFFFFFFF0 to 0x00000010 is 0x20 counts.
inline constexpr vaddr clock_get_count = 0x10024770;       // () -> processor clock count

// Sound manager.
inline constexpr vaddr sound_post_request = 0x1000E7A0;
inline constexpr vaddr music_crossfade = 0x1000D96C;
inline constexpr vaddr music_stop = 0x1000DE1C;
inline constexpr vaddr music_set_track_param = 0x1000DF68;
inline constexpr vaddr music_pause = 0x1000E054;
inline constexpr vaddr music_track_idle = 0x1000E0F8;
inline constexpr vaddr music_set_volume = 0x1000E46C;
inline constexpr vaddr music_track_set_next = 0x1000E654;
inline constexpr vaddr music_track_status = 0x1000E8F0;
// The second argument is how many ids there are, not the last id: to choose among 40, 41, 42 and
// 43, pass (40, 4).
inline constexpr vaddr sound_random_id = 0x1000F568;       // (first, count) -> id
inline constexpr vaddr sound_update_position = 0x1000F91C;
inline constexpr vaddr sound_play_character_effect = 0x10010344;
inline constexpr vaddr sound_character_effect_active = 0x10010894;
inline constexpr vaddr sound_stop_character_voice = 0x100109D0;
inline constexpr vaddr sound_stop_character_effect = 0x10010A3C;
inline constexpr vaddr sound_play = 0x10010F30;
inline constexpr vaddr sound_play_3d = 0x10010F88;
inline constexpr vaddr sound_stop = 0x100111C8;
inline constexpr vaddr sound_play_speech = 0x1001263C;

// Framework, rooms and the front end.
inline constexpr vaddr room_enter_place_player = 0x1501D348;
// The name spells out the address, so the two must change together.
inline constexpr vaddr func_1501C730 = 0x1501C730;         // the game-mode request
inline constexpr vaddr room_set_entry_position = 0x15022190;
inline constexpr vaddr room_set_entry_position_b = 0x150221E8;
inline constexpr vaddr room_warp_character = 0x15172E7C;
inline constexpr vaddr dbobj_draw_group = 0x15173C90;
inline constexpr vaddr particle_cluster_spawn = 0x15177F90;
inline constexpr vaddr particle_cluster_follow = 0x15178BE4;
inline constexpr vaddr particle_cluster_place = 0x15178C34;
inline constexpr vaddr particle_cluster_attach_char = 0x15178C9C;
inline constexpr vaddr particle_cluster_destroy = 0x15178E14;
inline constexpr vaddr weather_request = 0x15178EFC;
inline constexpr vaddr fade_start = 0x1517EE40;
inline constexpr vaddr fade_is_full = 0x1517EFAC;
inline constexpr vaddr frontend_goto_screen10 = 0x151E4DC4;
inline constexpr vaddr mp_round_setup = 0x151E53E8;
inline constexpr vaddr mp_player_setting = 0x151E5F64;
inline constexpr vaddr frontend_script_exit = 0x151E8214;

// Text, maths, floors, the HUD.
inline constexpr vaddr print_text = 0x15042D94;
inline constexpr vaddr print_text_cont = 0x15042E3C;
inline constexpr vaddr text_colour = 0x1504332C;
inline constexpr vaddr spring_approach = 0x150495B0;
inline constexpr vaddr angle_spring_approach = 0x15049688;
inline constexpr vaddr hud_element_enable = 0x15093818;
inline constexpr vaddr wheel_angle_of_point = 0x150CF040;
inline constexpr vaddr viewport_fx_reset = 0x15181E18;
inline constexpr vaddr floor_find_cached = 0x15046C80;
// Inside this namespace cosf and sinf are address constants, not the C functions. After a
// using-directive for scripting_at, an unqualified cosf can find the constant or become ambiguous,
// so keep the qualifier.
inline constexpr vaddr cosf = 0x15047C00;
inline constexpr vaddr sinf = 0x15047D60;
// The order sets the sign, because the result points from a to b: a = (1, 2, 3) and b = (4, 6, 3)
// give (3, 4, 0). Swapping the arguments reverses the direction.
inline constexpr vaddr vec3_delta = 0x15048F90;            // (a, b, out = b - a)
// Follows vec3_delta when only the direction matters: (3, 4, 0) has length 5 and becomes (0.6,
// 0.8, 0).
inline constexpr vaddr vec3_normalize_to = 0x1504917C;     // (v, out)
inline constexpr vaddr mtx_xform_point = 0x150A7960;
inline constexpr vaddr rand_u32 = 0x150ADA20;
// The result comes back in the floating-point register f0, so a caller must fetch it as a float
// and not from the integer result register. As 1 is excluded, multiplying by n and truncating
// gives 0 to n - 1: with n = 6, 0.99 gives 5 and 6 can't occur.
inline constexpr vaddr rand_unit = 0x150ADA68;             // () -> f0 in [0, 1)
inline constexpr vaddr fatal_error_trap = 0x150AD770;
inline constexpr vaddr dbobj_contact_test = 0x15114050;
inline constexpr vaddr dbobj_first_contact = 0x151140C4;
// Test for 0 before reading a field, since an id without an object is an ordinary outcome that the
// level object commands also answer with 0. Those commands take the id from the low byte of their
// code, so code 0x0134 means object 0x34.
inline constexpr vaddr dbobj_find = 0x151149AC;            // (id) -> object or 0
inline constexpr vaddr object_sound_update = 0x15114D24;
inline constexpr vaddr dbobj_clear = 0x15114B94;
inline constexpr vaddr dbobj_draw_entry_clear = 0x1503DDD0;

// Characters.
inline constexpr vaddr char_die = 0x15053430;
// Takes a placement index, not an id; room_placement_index turns an id into one. Its failure value
// is 0, unlike the -1 of the index and slot lookups.
inline constexpr vaddr char_by_placement_index = 0x1505EEF4;  // (index) -> record or 0
inline constexpr vaddr char_remove = 0x15060F28;
inline constexpr vaddr char_init_from_placement = 0x15082A44;
// First step from an id to a record or slot. Index 0 is a valid answer, so compare with -1 rather
// than testing for zero, and do so before passing the result to char_by_placement_index or
// char_slot_by_placement.
inline constexpr vaddr room_placement_index = 0x15083E0C;     // (id) -> index, -1 none
// Goes from id to record in one call, for callers that need neither the index nor the slot.
inline constexpr vaddr char_lookup = 0x15083E90;              // (id) -> record or 0
// Slot 0 is valid as well, so only -1 means that the character has no slot.
inline constexpr vaddr char_slot_by_placement = 0x15084000;   // (index) -> slot, -1 none

// This subsystem's own.
inline constexpr vaddr room_marker_position = 0x15086CBC;  // (index, &x, &y, &z)
// The address is the same as in room_markers.h, which declares this routine and
// room_marker_position with full signatures; keep both headers in step. The answer is one unsigned
// byte, so a missing marker reads as 255, never as -1, and index 0 is a real marker.
inline constexpr vaddr room_marker_index_of_id = 0x15086D48;  // (id) -> index, 0xFF none
inline constexpr vaddr danger_sphere_add = 0x1508B20C;
inline constexpr vaddr script_load = 0x1509B5AC;
// The id is a signed 16-bit value, so 0xFFFF arrives as -1. Check the result for 0 before reading
// the header.
inline constexpr vaddr script_find = 0x1509B704;        // (s16 id) -> header or 0
inline constexpr vaddr script_native_abort = 0x150AE280;
inline constexpr vaddr camera_shots_busy = 0x150969A0;
inline constexpr vaddr camera_shot_step = 0x15096A68;

// Camera.
inline constexpr vaddr camera_push_mode = 0x15123934;
inline constexpr vaddr camera_pop_mode = 0x151239CC;
inline constexpr vaddr camera_set_target_character = 0x15124770;
inline constexpr vaddr camera_follow_character = 0x151254F4;
inline constexpr vaddr camera_reset_modes = 0x1512868C;
inline constexpr vaddr camera_follow_update = 0x1512A390;
inline constexpr vaddr camera_queue_command = 0x1512D560;  // (camera, kind, argument)
inline constexpr vaddr camera_shake_start = 0x1512D748;

// Object behaviours and effects.
inline constexpr vaddr script_broadcast_msg5_msg24 = 0x150B3DD0;
inline constexpr vaddr owner_asset6_object_create = 0x150B53D0;
inline constexpr vaddr script_entity_burst = 0x150BD070;
inline constexpr vaddr class11_spawn_b = 0x150BEF7C;
inline constexpr vaddr room_decals_clear = 0x150C522C;
inline constexpr vaddr attach_kind_test_21 = 0x150C5C9C;
inline constexpr vaddr char_death_explosion = 0x150D5A6C;
inline constexpr vaddr light_controllers_message34 = 0x150DEC28;
inline constexpr vaddr point_explosion_effect = 0x150DECC0;
inline constexpr vaddr light_group_toggle_b = 0x150E0300;
inline constexpr vaddr vent_object_spawn = 0x150E1060;
inline constexpr vaddr strafe_start_line = 0x150E3208;
inline constexpr vaddr strafe_start_homing = 0x150E32D0;
inline constexpr vaddr strafe_start_homing_sound = 0x150E3414;
inline constexpr vaddr strafe_finish_by_handle = 0x150E35DC;
inline constexpr vaddr strafe_aim_by_handle = 0x150E36BC;
inline constexpr vaddr dynamic_mesh_effect = 0x150E4928;
inline constexpr vaddr fixed_point_burst = 0x150E81A8;
inline constexpr vaddr tremor_event = 0x150E8930;
inline constexpr vaddr scripted_explosion = 0x150EB8C4;
inline constexpr vaddr script_char_ring_tint = 0x150ECC00;
inline constexpr vaddr aim_dot_remove_command = 0x150F6DB0;
inline constexpr vaddr aim_dot_create_command = 0x150F6DE4;
inline constexpr vaddr stage_break_finish_command = 0x150F9720;
inline constexpr vaddr handler_object_script = 0x150FAA40;
inline constexpr vaddr light_groups_toggle_event = 0x150FAD28;
inline constexpr vaddr light_groups_toggle_event_b = 0x150FAD78;
inline constexpr vaddr site_eruption_command = 0x150FCA30;
inline constexpr vaddr char_burn_command = 0x150FCFD4;
inline constexpr vaddr char_sound_loop_effect = 0x15103C14;
inline constexpr vaddr char_breakup_burst = 0x15108120;
inline constexpr vaddr char_debris_effects = 0x15136C3C;
inline constexpr vaddr broadcast_message4 = 0x151403A8;
inline constexpr vaddr rotation_from_angles_wrap = 0x15142914;
inline constexpr vaddr wrap_angle_360 = 0x15144B68;
inline constexpr vaddr broadcast_event = 0x151494E0;
inline constexpr vaddr char_attachment_add = 0x1514EC1C;
inline constexpr vaddr trigger_marker_show = 0x151557FC;
inline constexpr vaddr light_set_by_owner = 0x1515F170;
inline constexpr vaddr light_controllers_message = 0x151616D0;
inline constexpr vaddr dbobj_light_effect = 0x15163A60;
inline constexpr vaddr room_light_groups_setup = 0x151645C4;
inline constexpr vaddr object_broadcast_class = 0x1516944C;
inline constexpr vaddr char_effect_attach = 0x1518F51C;
inline constexpr vaddr msg_send_type2_code8 = 0x15197A7C;
inline constexpr vaddr impact_burst_surface = 0x151BFE84;
inline constexpr vaddr group5_setpiece_burst = 0x151C0098;
// This and the code 24 routine are separate entry points 0x38 bytes apart, not one routine with a
// code argument. Replacing one in the registry leaves calls to the other untouched.
inline constexpr vaddr broadcast_event_code23 = 0x151CD35C;
inline constexpr vaddr broadcast_event_code24 = 0x151CD394;
inline constexpr vaddr scroll_overlay_create = 0x151D26C0;
inline constexpr vaddr glow_fade_out_by_id = 0x151D2718;
inline constexpr vaddr frame_scratch_get = 0x151D5D60;

// Speech streams.
inline constexpr vaddr voice_stream_stop = 0x151F2BA8;
inline constexpr vaddr voice_stream_get_state = 0x151F2CDC;
inline constexpr vaddr voice_stream_set_volume = 0x151F2D6C;

} // namespace game::scripting_at
