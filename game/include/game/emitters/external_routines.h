#pragma once
// Console addresses of routines other subsystems own that the effect asset
// slots, the ambient sets and the colour-level table reach through the
// function registry.
#include "game/kit.h"

namespace game::emitters_at {

// Assets, textures and display lists.
inline constexpr vaddr asset_download = 0x1502B6BC;        // (size out, relocations, count out, depth, path...) -> block or 0
inline constexpr vaddr gfx_dl_load_textures = 0x1510CE60;  // (list, flag, add reference, retention, sp: ids out)
inline constexpr vaddr gfx_dl_relocate = 0x15168E54;       // (display list, offset)
inline constexpr vaddr texture_release_list = 0x1510D630;  // (id list)

// The ambient creators and slot animations of the framework.
inline constexpr vaddr particle_cluster_spawn = 0x15177F90;  // (count, anchor, 0xFE, x, y, z, 0, 0x7FFF, 0xFF, 1, 0)
// Class-10 flocks: (count, set, x, y, sp: z, camera, two floats, extra).
inline constexpr vaddr flyer_flock_spawn = 0x15174BF0;
// Class-19 scatter: (count, set, x, y, sp: z, spread, camera, flag, two floats).
inline constexpr vaddr flyer_scatter_spawn = 0x15174FA4;
// Eighteen words: count, set, x, y, z, ..., camera, ..., class base, classes,
// slot base, slot mask, ..., two floats, extra.
inline constexpr vaddr flyer_spawn = 0x15175390;
inline constexpr vaddr flyer_wing_animate = 0x1517725C;   // (slot): slot 7's swing
inline constexpr vaddr effect_vertex_sway = 0x15179DB0;   // (slot): the mesh sway of slots 8 and 9
// (phase, vertices, radius bits, speed, sp: upper, lower, index list, count)
inline constexpr vaddr vertex_pair_swing = 0x15165C80;

// Maths.
inline constexpr vaddr sinf = 0x15047D60;         // (f12 radians) -> f0
inline constexpr vaddr util_random = 0x151EF610;  // () -> 0 .. 2^30 - 1

// Lit display-list effects and the matrices of their callbacks.
inline constexpr vaddr lit_dl_effect_create = 0x151580B0;  // (template, lights, word, class select, sp: tail, tag, group)
inline constexpr vaddr lit_dl_cb_fade = 0x15158AFC;        // (effect) -> 1
inline constexpr vaddr rand_u32 = 0x150ADA20;              // () -> v0

// Frame timing.
inline constexpr vaddr frame_time = 0x800BE9A4;          // float
inline constexpr vaddr frame_time_inverse = 0x800BE9A8;  // float: 1 / frame time, 0 when that is 0
inline constexpr vaddr frame_ticks = 0x800BE9E4;         // word


// Attached emitters, their children and joint sprites.
inline constexpr vaddr object_create = 0x15167A68;
inline constexpr vaddr object_destroy = 0x1516972C;
inline constexpr vaddr object_retire = 0x15169804;
inline constexpr vaddr object_unlink_free = 0x15169824;
inline constexpr vaddr object_message_owner_helper = 0x15169850;  // (data, message, owner*, id*, object)
inline constexpr vaddr object_broadcast_classes = 0x15169260;  // (classes, count, data, message)
inline constexpr vaddr mtx_xform_point = 0x150A7960;  // (matrix, x, y, z, out x*, y*, z*)
inline constexpr vaddr joint_point_to_world = 0x15143134;  // (point or 0, out, joint matrix)
inline constexpr vaddr sprite_effect_create_std = 0x1513D524;  // (template, 4 routine bytes, flips, tail, tag, group)
inline constexpr vaddr sprite_set_handler_kinds = 0x1513F680;  // (sprite, a, b, c, d)
inline constexpr vaddr frame_scratch_get = 0x151D5D60;  // (slots, view, size, out*, fresh*)
inline constexpr vaddr random_palette_color = 0x151429E0;  // (set, r*, g*, b*)
inline constexpr vaddr byte_angle_sinf = 0x15048A40;
inline constexpr vaddr byte_angle_cosf = 0x150489B0;
inline constexpr vaddr halo_create = 0x151407D0;  // (data, size, template, 4 bytes, view hook, tag, group)
inline constexpr vaddr char_lookup = 0x15083E90;  // (id) -> record or 0

// Wobble strips and shard bursts.
inline constexpr vaddr mtx_from_angles = 0x150A8050;          // (matrix, x, y, z degrees)
inline constexpr vaddr mtx_translate = 0x150A7DA0;            // (matrix, x, y, z)
inline constexpr vaddr mtx_mul = 0x150A7A48;                  // (a, b, out)
inline constexpr vaddr mtx_to_fixed = 0x150A7790;             // (float matrix, fixed matrix)
inline constexpr vaddr util_mtx_float_to_fixed = 0x151EFD00;  // (float matrix, fixed matrix)
inline constexpr vaddr util_mtx_identity_float = 0x151EFE00;  // (matrix)
inline constexpr vaddr sound_play_3d = 0x10010F88;  // (id, volume, 0, 0, sp: flags, x, y, z, near, far)
inline constexpr vaddr heap_alloc = 0x10003C40;     // (size, owner, mode, policy)
inline constexpr vaddr heap_free = 0x10004074;      // (data)
inline constexpr vaddr cosf = 0x15047C00;
inline constexpr vaddr frame_parity = 0x800BE9C0;  // byte

} // namespace game::emitters_at
