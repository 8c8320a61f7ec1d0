/*
 * Gives compile-time names to the console addresses that life, idle, expression and conversation
 * code calls, including routines that belong to that same code. Going through the address is what
 * lets a registered replacement take effect, so a direct call to the C++ body would bypass it.
 * Some names also exist in characters_at with the same value, such as player_lose_life and
 * char_remove_attachments. Those pairs must stay equal, and code that opens both namespaces has to
 * qualify them.
 */
#pragma once
// Console addresses of the routines that entrances, deaths, respawns, hit
// reactions, idle actions, expressions and conversations call: other
// subsystems' routines and the character services they reach by address
// (so a mod's replacement, or a test's fake, is the one that runs).
#include "game/kit.h"

namespace game::life_at {

// Audio and dialogue.
inline constexpr vaddr music_crossfade = 0x1000D96C;
inline constexpr vaddr music_stop = 0x1000DE1C;
inline constexpr vaddr sound_post_request = 0x1000E7A0;
inline constexpr vaddr music_clear_event_flag = 0x1000E8C4;  // the request clear
inline constexpr vaddr sound_stop_character_voice = 0x100109D0;
inline constexpr vaddr sound_play_speech = 0x1001263C;
inline constexpr vaddr sequence_marker_read = 0x100126E8;
inline constexpr vaddr dialogue_box_create = 0x1516A7B0;
inline constexpr vaddr dialogue_box_destroy = 0x1516D2E0;
inline constexpr vaddr voice_stream_set_volume = 0x151F2D6C;

// Framework, modes, scenes and scripts.
inline constexpr vaddr func_1501C730 = 0x1501C730;  // a game-mode request
inline constexpr vaddr scene_start = 0x1501D348;
inline constexpr vaddr scene_anchor_store = 0x15022190;
inline constexpr vaddr asset_download = 0x1502B6BC;
inline constexpr vaddr camera_init = 0x150054C4;
inline constexpr vaddr camera_place_at_entry = 0x15005818;
inline constexpr vaddr path_mover_place_char = 0x15088D58;
inline constexpr vaddr progress_autosave_check = 0x1509C3A0;
inline constexpr vaddr entity_find_at_point = 0x150A3194;
inline constexpr vaddr object_broadcast_all = 0x15169040;

// Maths.
inline constexpr vaddr cosf = 0x15047C00;
// Not the routine that characters_at calls fast_sinf, which sits at 0x150AD78C. Replacing one
// leaves callers of the other unchanged.
inline constexpr vaddr sinf = 0x15047D60;
inline constexpr vaddr rand_unit = 0x150ADA68;
inline constexpr vaddr util_random = 0x151EF610;

// Character services.
inline constexpr vaddr char_remove_attachments = 0x150302F0;
inline constexpr vaddr char_find_attachment = 0x1503195C;
inline constexpr vaddr char_look_at_point = 0x15037698;
inline constexpr vaddr char_part_mask_add = 0x1503DE70;
inline constexpr vaddr char_release_link = 0x1504BAF0;
inline constexpr vaddr char_start_knockback = 0x1505D2B8;
// Takes the character record and then a slot number, not a second record.
inline constexpr vaddr char_collide_chars = 0x1505D6F0;
inline constexpr vaddr char_fade = 0x1506160C;
inline constexpr vaddr char_first_child = 0x1507515C;
// The first argument is a slot number, not a record address, followed by four command words. Code
// that holds only a record has to work out its slot before the call.
inline constexpr vaddr char_script_command = 0x1507D158;
// Returns nothing; the point comes back through three separate float outputs for x, y and z, and
// none of them is declared as optional.
inline constexpr vaddr char_joint_position = 0x1507E1D0;
inline constexpr vaddr char_face_attach = 0x1507EA44;
inline constexpr vaddr char_attach = 0x15083568;
inline constexpr vaddr char_list_selected = 0x150849A0;
inline constexpr vaddr func_15085710 = 0x15085710;  // a player stats operation
inline constexpr vaddr func_150859AC = 0x150859AC;  // a player stats field

// Effects, fades and the iris.
inline constexpr vaddr type_death_handler = 0x150AEB9C;
inline constexpr vaddr type_death_ring_particles = 0x150B0348;
inline constexpr vaddr type_death_joint_burst = 0x150B7B40;
inline constexpr vaddr type_death_shatter = 0x150BBB5C;
// The type_death_ addresses have no fixed stride, so one cannot be computed from another by a type
// number. Pick each by name.
inline constexpr vaddr type_death_shatter_b = 0x150BC488;
inline constexpr vaddr type_death_debris_bursts = 0x150BE494;
inline constexpr vaddr type_death_debris_ring = 0x150BFFE0;
inline constexpr vaddr type_death_floor_splat = 0x150D85AC;
inline constexpr vaddr explosion_effect = 0x150E0870;
inline constexpr vaddr kill_shake_rumble = 0x150E7994;
inline constexpr vaddr type_death_explosion = 0x150F1D10;
inline constexpr vaddr broadcast_message4_code26 = 0x151027E8;
inline constexpr vaddr asset_load_inflate = 0x1510D0EC;
inline constexpr vaddr dbobj_find = 0x151149AC;
inline constexpr vaddr char_debris_effects = 0x15136C3C;
inline constexpr vaddr char_mark_finished = 0x15145A50;
inline constexpr vaddr broadcast_event = 0x151494E0;
inline constexpr vaddr char_water_state_match = 0x1515942C;  // an attached effect of a kind
inline constexpr vaddr effect_class13_create = 0x151669A0;
inline constexpr vaddr fade_start = 0x1517EE40;
inline constexpr vaddr fade_is_full = 0x1517EFAC;
inline constexpr vaddr iris_set_center = 0x1517F814;
inline constexpr vaddr iris_death_start = 0x15181D70;
inline constexpr vaddr iris_off = 0x15181DC8;
inline constexpr vaddr broadcast_event_pair = 0x15191B8C;
inline constexpr vaddr type_death_spray_explosion = 0x151A6C90;
inline constexpr vaddr type_death_joint_particles = 0x151BA518;
inline constexpr vaddr explosion_effect_b = 0x151C9740;
inline constexpr vaddr char_death_burst = 0x151CFA4C;
inline constexpr vaddr type_death_voice_burst = 0x151D22B0;

// This issue's own routines, for the calls between them.
inline constexpr vaddr player_place_at_entry = 0x15085430;
inline constexpr vaddr room_entrance_select = 0x15084D70;
inline constexpr vaddr func_1507CD64 = 0x1507CD64;
inline constexpr vaddr player_mark_dying = 0x1507C8E0;
inline constexpr vaddr player_lose_life = 0x1507D4F8;
inline constexpr vaddr player_respawn = 0x1507D1D8;
inline constexpr vaddr func_1507D754 = 0x1507D754;
inline constexpr vaddr char_die = 0x15053430;
// Leaves the priority and time of the current request untouched, unlike char_set_expression, which
// takes both as arguments. Swapping one for the other changes how long a face lasts and what may
// override it.
inline constexpr vaddr char_expression_force = 0x1507E500;
inline constexpr vaddr char_expression_is_idle = 0x1507E6B8;
inline constexpr vaddr char_set_expression = 0x1507E7E4;
// Returns 0 when there is no record to give, so check the result before reading fields. Records
// are 10 bytes apart.
inline constexpr vaddr char_expression_record = 0x1507E908;
// Gives a number of records, whereas the word stored before the type's info is a size in bytes.
// With 10-byte records, a size of 40 stands for 4 of them.
inline constexpr vaddr char_expression_count = 0x1507E968;
inline constexpr vaddr char_expression_attach_sets = 0x1507E9F8;
inline constexpr vaddr char_reset_expression = 0x1507EABC;
inline constexpr vaddr char_event13_announce = 0x1507FF94;
// Has no parameters and works on the current player, so that player must already be selected when
// it is called. player_idle_step_effects, next, takes its character as an argument instead.
inline constexpr vaddr player_idle_choose = 0x1507EFD0;
inline constexpr vaddr player_idle_step_effects = 0x1507FC2C;
// Kinds 17 and 18 enter the history as a pair, so one call with either can use up two entries.
inline constexpr vaddr player_hit_kind_push = 0x1507EE58;
inline constexpr vaddr flag_bit_locate = 0x15080718;
inline constexpr vaddr talk_expression_command = 0x15080430;
inline constexpr vaddr talk_speech_next = 0x15080784;
inline constexpr vaddr talk_box_callback = 0x150807F4;
// Its counterpart talk_dialogue_watch, at 0x15080C64, is named in characters_at and not here.
inline constexpr vaddr talk_dialogue_close = 0x15080BE8;

} // namespace game::life_at
