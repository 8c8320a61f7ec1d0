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

GAME_ROUTINE(surface_impact_effect, 0x150E4550, void(FloatReg a0, FloatReg a1, float a2, uint32_t mode, uint32_t kind, PtrOrNull triangle, uint32_t player));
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
GAME_ROUTINE(stray_shot_ambience_hook, 0x150EA8E0, void());
} // namespace game
