#pragma once
// Console addresses of routines and globals other subsystems own that the
// character attachment lists, their handlers, the motion tracker, the spawn
// patterns, sprite handlers, bursts and the textured quad reach through the
// function registry.
#include "game/kit.h"

namespace game::attach_at {

// Object lists.
inline constexpr vaddr object_create = 0x15167A68;  // (class, group, size, align mode, tag, heap policy)
inline constexpr vaddr object_destroy = 0x1516972C;
inline constexpr vaddr object_retire = 0x15169804;
inline constexpr vaddr object_unlink_free = 0x15169824;
inline constexpr vaddr object_message_owner_helper = 0x15169850;  // (data, message, owner word, id byte, object)
inline constexpr vaddr object_broadcast_classes = 0x15169260;     // (classes, count, data, message)
inline constexpr vaddr spawn_simple_object_nq = 0x151491F4;       // (timer, expire, update, flags, sp: kind, payload size, tag, group)

// Dynamic lights.
inline constexpr vaddr light_remove = 0x1515F10C;  // (light record)
inline constexpr vaddr light_at_position = 0x151602C0;  // (template, position*, range, r, sp: g, b, group mask, off, block size, tag, group)

// Kernel and standard library.
inline constexpr vaddr bzero = 0x100226F0;   // (address, count)
inline constexpr vaddr memcpy = 0x10022EC0;  // (to, from, count)
inline constexpr vaddr sinf = 0x15047D60;    // f12 -> f0

// Model instances, effect assets and matrices.
inline constexpr vaddr model_instance_create = 0x1503F62C;  // (asset, word, dl table*, count*, base*, word*, instance*)
inline constexpr vaddr model_instance_set_animation = 0x1503F5B8;  // (instance, 1, animation, value, 0.0, 0)
inline constexpr vaddr model_instance_update_pose = 0x1503F4B0;    // (instance)
inline constexpr vaddr model_instance_free = 0x1503F7B8;           // (instance)
inline constexpr vaddr effect_asset_release = 0x1518CA04;          // (asset)
inline constexpr vaddr mtx_identity = 0x150A7BC0;                  // (matrix)
inline constexpr vaddr mtx_from_angles = 0x150A8050;               // (matrix, x, y, z degrees)
inline constexpr vaddr mtx_to_fixed = 0x150A7790;                  // (float matrix, fixed matrix)

// Lit objects and their light sets.
inline constexpr vaddr lit_object_create = 0x15147A80;   // 11 arguments -> object or 0
inline constexpr vaddr object_lights_emit = 0x151462C8;  // (list, block, mode, owner, sp: id, view, position, flag, word)

// Attached emitters.
inline constexpr vaddr attached_emitter_clear = 0x1518E308;       // (emitter): its child effects go
inline constexpr vaddr attached_emitter_clear_wrap = 0x1518E37C;  // (emitter, mode): clears on a change of mode

// Kernel heap.
inline constexpr vaddr heap_free = 0x10004074;  // (data)

// Frame timing.
inline constexpr vaddr frame_time = 0x800BE9A4;      // float: this frame's time step
inline constexpr vaddr frame_ticks = 0x800BE9E4;     // word: whole ticks of this frame
inline constexpr vaddr frame_time_inv = 0x800BE9A8;  // float: 1 / frame time, 0 when that is 0

// Shared maths.
inline constexpr vaddr cos_byte_angle = 0x151423D8;   // (byte angle) -> f0
inline constexpr vaddr dir_from_angles = 0x15143794;  // (yaw, pitch, length f32, out)
inline constexpr vaddr polar_to_xz = 0x15143874;      // (byte angle, radius f32, x*, z*)
inline constexpr vaddr vec3_dot = 0x15144A74;         // (a, b) -> f0
inline constexpr vaddr triangle_normal = 0x15144E80;  // (triangle, in-plane out, edge out, normal out) -> 0 degenerate
inline constexpr vaddr vec3_normalize = 0x15145128;   // (in, out, length* or 0, inverse* or 0) -> 0 for zero
inline constexpr vaddr vec3_perpendicular_basis = 0x15146078;  // (direction, u out, v out) -> 0 for zero

// Effect system: sprites, particles, sprite frames and colours.
inline constexpr vaddr sprite_effect_create = 0x1513D2F0;      // 12 arguments -> sprite or 0
inline constexpr vaddr sprite_set_handler_kinds = 0x1513F680;  // (sprite, four kinds)
inline constexpr vaddr particle_spawn_simple = 0x15132A4C;     // (template, lights, light word, tail, tag, group)
inline constexpr vaddr sprite_anim_advance = 0x1514401C;       // (texture, speed*, phase*, mode) -> 1 ended
inline constexpr vaddr func_151441A4 = 0x151441A4;             // primitive colour of two colours
inline constexpr vaddr func_151442FC = 0x151442FC;             // environment colour of two colours
inline constexpr vaddr particle_spawn = 0x1513264C;  // (template, lights, light word, contact, tail, tag, group)
inline constexpr vaddr sprite_effect_create_b = 0x1513D668;  // 15 arguments, placed at a point -> sprite or 0
inline constexpr vaddr effect_from_template = 0x15130280;    // (template, kind, FloorContact, tail, tag, group)
inline constexpr vaddr vertex_shading_table = 0x800A4AA0;    // game data: the standard sprite shading

// Object lists, lit objects and lit chunks, level objects, floors and rays.
inline constexpr vaddr object_create_from_template56 = 0x15167D84;  // (template, 0, 0, byte, sp: tag, group)
inline constexpr vaddr lit_model_chunk_create = 0x15147DA0;         // 15 arguments -> object or 0
inline constexpr vaddr dbobj_flag_test = 0x15145C90;                // (scenery index) -> 0 unmarked
inline constexpr vaddr floor_find_cached = 0x15046C80;  // (point, mask, lowest height, FloorContact) -> found
inline constexpr vaddr col_segment_test = 0x150AC9C0;   // (start x f12, y f14, z, direction x, sp: y, z, 8 outs, max length) -> hit

// Streaks, lit model effects and lit tumblers of this subsystem and the emitters.
inline constexpr vaddr class83_effect_create = 0x15156190;     // (StreakDesc, kind, tail, tag, group) -> streak or 0
inline constexpr vaddr lit_matrix_motion_create = 0x15157898;  // (template, motion, animation, start f32, 5 more)
inline constexpr vaddr lit_tumbler_spawn = 0x1518A3C0;         // 13 arguments

// Other effect families.
inline constexpr vaddr flutter_sprite_spawn = 0x150CCEB0;      // (piece, tag, group)
inline constexpr vaddr ground_sprite_effect = 0x15149550;    // (block, vertex kind, region lookup, image, tag, group)
inline constexpr vaddr effect_template_random = 0x151C5F44;  // 11 arguments
inline constexpr vaddr splat_on_surface = 0x151D9B8C;        // 11 arguments
inline constexpr vaddr effect_from_template_std = 0x15130374;  // (template, kind, tail size, tag, group)

// Render-state cache.
inline constexpr vaddr rs_set_combine = 0x1513F4E4;        // (dl, mode, flag*)
inline constexpr vaddr rs_set_geometry_mode = 0x15142B7C;  // (dl, set, clear)
inline constexpr vaddr rs_set_env_color = 0x15142C10;      // (dl, r, g, b, a, flag*)
inline constexpr vaddr rs_set_prim_color = 0x15142CF0;     // (dl, min level, fraction, r, g, b, a, flag*)
inline constexpr vaddr rs_set_texture = 0x15142E24;        // (dl, record, phase, 2, 0, 0, number, 0, 0, flag*, 3)
inline constexpr vaddr rs_set_othermode = 0x15142FBC;      // (dl, high, low, flag*)

// Debris effects.
inline constexpr vaddr frame_scratch_get = 0x151D5D60;   // (slots, view, half size, result*, fresh*)
inline constexpr vaddr frame_scratch_release = 0x151D5E30;  // (slots)
inline constexpr vaddr drop_effect_create = 0x151D9014;  // one templated effect: 16 arguments
inline constexpr vaddr debris_chunk_spawn = 0x151DA6F8;  // 18 arguments

// Ranged sprays.
inline constexpr vaddr ranged_spray_angles = 0x151A2A14;  // 20 arguments
inline constexpr vaddr ranged_spray_vector = 0x151A2AD4;  // 18 arguments

// Bursts of this subsystem built beside these routines.
inline constexpr vaddr class83_effect_burst = 0x151539B4;  // (StreakBurst, tag)
inline constexpr vaddr lit_piece_burst = 0x15152B38;       // (LitPieceBurst, tag, group)


// Start-up effects, set-ups, the trigger marker, screen template effects,
// water watchers, bubbles, attached emitters and spawn-by-type handlers.
inline constexpr vaddr light_at_character = 0x15160A58;  // (character, P1..P15)
inline constexpr vaddr light_follow_create = 0x15160CDC;  // (character, 15 words)
inline constexpr vaddr light_add = 0x1515D5F8;  // (x, y, z, strength, sp: r, g, b, mask, off, owner id)
inline constexpr vaddr class70_effect_create = 0x150C5370;  // (block, extra) -> effect or 0
inline constexpr vaddr rope_rider_create = 0x151ACA60;  // (character, value f32, extra) -> effect or 0
inline constexpr vaddr char_attach = 0x15083568;  // (character, set, scale f32, word) -> record or 0
inline constexpr vaddr joint_handler_create = 0x151D74B0;  // (character, kind, value, tag, group)
inline constexpr vaddr ground_trail_follower_create = 0x151D0F60;  // (character, index, tag, group)
inline constexpr vaddr char_motion_sound_start = 0x151BB044;  // (character)
inline constexpr vaddr char_light_follow_start = 0x151BC074;  // (character)
inline constexpr vaddr char_side_effect_pair_create = 0x151BD2F8;  // (character, unused tag, unused group)
inline constexpr vaddr char_projected_asset_effect_create = 0x151B9F00;  // (character, tag, group)
inline constexpr vaddr tether_watcher_spawn = 0x151B2060;  // (character)
inline constexpr vaddr handler_object_u69 = 0x1500EE18;  // (character, unused tag, unused group): char_follow_object_69
inline constexpr vaddr char_glow_attach = 0x1501175C;  // (character, tag, group)
inline constexpr vaddr handler_object_u85 = 0x15011A78;  // (character, tag, group)
inline constexpr vaddr spawn_simple_object = 0x15149130;  // (timer, expire, update, query, sp: flags, kind, size, tag, group)
inline constexpr vaddr handler_effect_pair = 0x150C4120;  // (character, value, tag, group)
inline constexpr vaddr trail_spawner_create = 0x150C0AC0;  // (block, tag, group) -> effect or 0
inline constexpr vaddr char_slot_by_id = 0x15083FB0;  // (id) -> slot or -1
inline constexpr vaddr effect_asset_load = 0x1518C900;  // (asset) -> display list or 0
inline constexpr vaddr sound_play = 0x10010F30;  // (id, volume, pan, 0, sp: flags)
inline constexpr vaddr byte_angle_sinf = 0x15048A40;  // (byte angle) -> f0
inline constexpr vaddr sprite_begin = 0x15096934;  // (list) -> list
inline constexpr vaddr mtx_fixed_rot_scale_trans = 0x15043D90;  // (out, 3 angles, 3 scales, 3 translations)
inline constexpr vaddr iris_is_clear = 0x15181CC8;  // (viewport) -> 1 while its iris is closed
inline constexpr vaddr fade_level = 0x1517EF00;  // (channel) -> 0..255
inline constexpr vaddr object_free = 0x1516979C;
inline constexpr vaddr side_trail_pair_stop = 0x1519F400;  // (holder): both side trails let go, their watchers end
inline constexpr vaddr effect_from_template_g255 = 0x151303BC;  // (template, kind, tail)
inline constexpr vaddr pos_in_world_bounds = 0x1514672C;  // (point) -> 1 inside
inline constexpr vaddr ceiling_find_cached = 0x15046C00;  // (point, exclude, limit f32, contact) -> 1 found
inline constexpr vaddr room_effect_variant = 0x151D8E20;  // () -> byte
inline constexpr vaddr splat_scatter = 0x151DBCBC;  // (material, size f32, alpha, triangle, sp: point, tag, group)
inline constexpr vaddr point_near_camera = 0x151454BC;  // (view, distance f32, point) -> 1 near
inline constexpr vaddr mtx_xform_point = 0x150A7960;  // (matrix, x, y, z, out x*, y*, z*)
inline constexpr vaddr cosf = 0x15047C00;  // f12 -> f0
inline constexpr vaddr wrap_angle_360 = 0x15144B68;  // f12 -> f0
inline constexpr vaddr region_handler_object = 0x151A8B20;  // (template, life, payload, tag, group) -> object
inline constexpr vaddr floor_find = 0x1504697C;  // (point, exclude, limit f32, contact) -> 1 found

} // namespace game::attach_at
