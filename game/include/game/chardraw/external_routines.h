#pragma once
// Console addresses of routines the character drawing calls that other
// subsystems (and the rest of this one, built separately) own; they are
// reached through the function registry until their owners land.
#include "game/kit.h"

namespace game::chardraw_at {

// Game framework, graphics frame and dynamic lights.
inline constexpr vaddr char_type_mesh_tables_build = 0x150028BC;
inline constexpr vaddr skel_pose_matrices = 0x150A81D0;
inline constexpr vaddr shadow_create = 0x1510D970;
inline constexpr vaddr light_set_emit = 0x1515D914;
inline constexpr vaddr char_morph_update = 0x1517AD00;
inline constexpr vaddr effect_asset_release = 0x1518CA04;
inline constexpr vaddr func_150A4B04 = 0x150A4B04;
inline constexpr vaddr char_timer_gauge_scroll = 0x150C3160;

// The rest of the character drawing.

// Effects, lights, sounds and messages the attachments start and stop.
inline constexpr vaddr broadcast_event_code59 = 0x151BD7F4;
inline constexpr vaddr char_draw_handler_object = 0x150D5440;
inline constexpr vaddr char_attachment_lit_sound = 0x150D3360;
inline constexpr vaddr char_light_random = 0x15163BE8;
inline constexpr vaddr char_sprite_handler = 0x151BD828;
inline constexpr vaddr light_set_emit_cached = 0x1515E544;
inline constexpr vaddr joint_handler_create = 0x151D74B0;
inline constexpr vaddr broadcast_event_code60 = 0x151D4668;
inline constexpr vaddr broadcast_event_code61 = 0x151D747C;
inline constexpr vaddr broadcast_message4_code26 = 0x151027E8;
inline constexpr vaddr sound_stop_positional_by_owner = 0x1000FD38;
inline constexpr vaddr sound_play_for_object = 0x10010FFC;
inline constexpr vaddr light_controllers_message = 0x151616D0;
inline constexpr vaddr msg_send_type2 = 0x15147D64;
inline constexpr vaddr broadcast_event = 0x151494E0;
inline constexpr vaddr func_151026BC = 0x151026BC;

// Per-type pose offsets and corrections of the object behaviour blocks.
inline constexpr vaddr type75_pose_joint26 = 0x150B58F0;
inline constexpr vaddr type33_pose_entries = 0x150BE438;
inline constexpr vaddr pose_override_type43 = 0x150D8590;
inline constexpr vaddr pose_fold_angle_pairs = 0x150F1B48;
inline constexpr vaddr char_joint_pulse_scale = 0x150F1A00;

// Scenes.
inline constexpr vaddr scene_char_look_target = 0x15021DB8;
inline constexpr vaddr scene_char_look_angles = 0x15022024;

// World collision.
inline constexpr vaddr col_height_nearest = 0x1510F8D8;

// Character core.
inline constexpr vaddr char_face_parts_select = 0x1507E3C0;
inline constexpr vaddr char_expression_record = 0x1507E908;
inline constexpr vaddr char_nth_child = 0x15072208;

} // namespace game::chardraw_at
