#pragma once
// Surface impacts: the mark, chips, flash and puff a strike leaves on a
// surface, the bouncing chip particle, the shared mark and handler-object
// spawners, and the small shot impact handlers.
#include "game/kit.h"

namespace game {

// Game data and work memory the impacts read and write.
namespace surface_impact_data {
inline constexpr vaddr kind_table = 0x800A1070;   // 20 entries of 8 bytes
inline constexpr uint32_t kind_count = 20;
inline constexpr vaddr mode_table = 0x800A1110;   // 3 x (u16 puff width, u16 puff height)
inline constexpr vaddr mode_scale = 0x800A111C;   // 3 floats: mark size factor
inline constexpr uint32_t mode_count = 3;
inline constexpr vaddr chip_speed = 0x800A112C;       // K0
inline constexpr vaddr degenerate_length = 0x800A1130;
inline constexpr vaddr steep_limit = 0x800A1134;
inline constexpr vaddr across_scale = 0x800A1138;     // K
inline constexpr vaddr speed_spread = 0x800A113C;
inline constexpr vaddr bounce_angle_y = 0x800A1140;
inline constexpr vaddr bounce_angle_z = 0x800A1144;
inline constexpr vaddr bounce_size = 0x800A1148;
inline constexpr vaddr bounce_restitution = 0x800A114C;  // kinds 4, 9, other
inline constexpr vaddr bounce_gravity = 0x800A1158;
inline constexpr vaddr bounce_speed_spread = 0x800A115C;
inline constexpr vaddr rest_height = 0x800A1160;
inline constexpr vaddr bounce_min_normal = 0x800A1164;
inline constexpr vaddr bounce_across = 0x800A1168;
inline constexpr vaddr facing_scale = 0x800A1050;
inline constexpr vaddr light_chance = 0x800A1054;
inline constexpr vaddr player_aim_hits = 0x800D9960;  // 28 bytes per player
inline constexpr uint32_t aim_hit_size = 28, ricochet = 0x03, wall_normal = 0x10;
inline constexpr vaddr plane = 0x800CC210;            // plane_from_points' result
} // namespace surface_impact_data

// Console addresses of the services the impacts call.
namespace surface_impact_at {
inline constexpr vaddr rand_u32 = 0x150ADA20;
inline constexpr vaddr rand_unit = 0x150ADA68;
inline constexpr vaddr util_random = 0x151EF610;
inline constexpr vaddr plane_from_points = 0x15049350;     // (9 floats)
inline constexpr vaddr mtx_look_at_unguarded = 0x150440A0; // (matrix, 9 floats)
inline constexpr vaddr byte_angle_sinf = 0x15048A40;
inline constexpr vaddr byte_angle_cosf = 0x150489B0;
inline constexpr vaddr atan2f_positive = 0x150484A0;       // (f12, f14) -> f0
inline constexpr vaddr fast_vec3_length = 0x150AD930;      // (vector*) -> f0
inline constexpr vaddr object_create_from_template56 = 0x15167D84;
inline constexpr vaddr sprite_quad_init = 0x1516865C;
inline constexpr vaddr sprite_object_create = 0x15168800;
inline constexpr vaddr particle_spawn_simple = 0x15132A4C;
inline constexpr vaddr floor_decal_create = 0x15171D4C;
inline constexpr vaddr floor_decal_create_b = 0x15171F04;
inline constexpr vaddr flash_burst_spawn = 0x151C329C;
inline constexpr vaddr decal_on_surface = 0x1513C650;
inline constexpr vaddr spawn_simple_object = 0x15149130;
inline constexpr vaddr area_attack_at = 0x1505D1C4;
inline constexpr vaddr surface_hit_effects = 0x151C3B0C;
} // namespace surface_impact_at

// The routines' own addresses.
namespace surface_impact_routines {
inline constexpr vaddr surface_impact_effect = 0x150E4550;
inline constexpr vaddr impact_chip_spray = 0x150E4E04;
inline constexpr vaddr impact_bounce_chip = 0x150E5558;
} // namespace surface_impact_routines

GAME_ROUTINE(surface_impact_effect, 0x150E4550, void(FloatReg a0, FloatReg a1, float a2, uint32_t mode, uint32_t kind, Ptr triangle, uint32_t player));
GAME_ROUTINE(impact_puff_behaviour, 0x150E4CBC, void(Out q));
GAME_ROUTINE(impact_chip_spray, 0x150E4E04, void(FloatReg a0, FloatReg a1, float a2, uint32_t kind, uint32_t mode, Ptr triangle, uint32_t player));
GAME_ROUTINE(impact_bounce_chip, 0x150E5558, uint32_t(FloatReg a0, FloatReg a1, float a2, float a3, float w4, float w5, uint32_t kind));
GAME_ROUTINE(func_150E5810, 0x150E5810, uint32_t(Out o, uint32_t a1, uint32_t a2, uint32_t a3, float w4, uint32_t triangle));  // bouncing chip floor contact
GAME_ROUTINE(splat_random_on_surface, 0x150E7FEC, uint32_t(FloatReg a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t w4, uint32_t w5, uint32_t w6, uint32_t w7, uint32_t w8, uint32_t w9, uint32_t w10, uint32_t w11));
GAME_ROUTINE(simple_object_with_payload, 0x150E83AC, uint32_t(Ptr position, uint32_t a1, uint32_t tag, uint32_t group));
GAME_ROUTINE(handler_object_53, 0x150E8854, uint32_t());
GAME_ROUTINE(shot_impact_area_attack, 0x150E4010, void(Ptr shot));
GAME_ROUTINE(shot_hit_surface_effects_b, 0x150E411C, float(Ptr shot));
GAME_ROUTINE(sprite_grow_step, 0x150E4174, uint32_t(Out a0));


// (level object): an impact of mode 1 on top of the object's moving mesh.
GAME_ROUTINE(dynamic_mesh_effect, 0x150E4928, void(Ptr o));

// Scenery a shot sets tumbling: the room's shot-end hook (end point, object
// index), the released object's per-frame fall (object), and the hook that
// forwards to the stray-shot ambience (argument).
GAME_ROUTINE(dbobj_shot_release, 0x150EA904, void(uint32_t a0, uint32_t index));
GAME_ROUTINE(dbobj_tumble_fall_update, 0x150EA944, void(Out o));
GAME_ROUTINE(stray_shot_ambience_hook, 0x150EA8E0, void(uint32_t a0));
} // namespace game
