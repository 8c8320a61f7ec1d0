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

// Kind bit 0x8000: no chip pieces; player 255: none.
GAME_ROUTINE(surface_impact_effect, 0x150E4550,
             void(FloatReg x, FloatReg y, float z, uint32_t mode, uint32_t kind, PtrOrNull triangle, uint32_t player));
GAME_ROUTINE(impact_puff_behaviour, 0x150E4CBC, void(Out quad));
GAME_ROUTINE(impact_chip_spray, 0x150E4E04,
             void(FloatReg x, FloatReg y, float z, uint32_t kind, uint32_t mode, PtrOrNull triangle, uint32_t player));
// The eighth word is the mode.
GAME_ROUTINE(impact_bounce_chip, 0x150E5558,
             void(FloatReg x, FloatReg y, float z, float dx, float dy, float dz, uint32_t kind, uint32_t not_read_a));
// The bouncing chip's floor contact -> 1.
GAME_ROUTINE(func_150E5810, 0x150E5810,
             uint32_t(Out particle, uint32_t not_read_a, uint32_t not_read_b, uint32_t not_read_c, float floor_height,
                      PtrOrNull triangle));
// -> the decal or 0; a lifetime of -1 is the default.
GAME_ROUTINE(splat_random_on_surface, 0x150E7FEC,
             PtrOrNull(FloatReg size, uint8_t byte_10, PtrOrNull triangle, Ptr position, int16_t lifetime, uint8_t lit,
                       uint8_t seventh, uint8_t byte_12, uint8_t byte_13, uint8_t byte_14, uint8_t tag, int32_t group));
// A lifetime of -1 is none.
GAME_ROUTINE(simple_object_with_payload, 0x150E83AC, void(Ptr position, int16_t lifetime, uint8_t tag, int32_t group));
GAME_ROUTINE(handler_object_53, 0x150E8854, void());
GAME_ROUTINE(shot_impact_area_attack, 0x150E4010, void(Ptr shot));
GAME_ROUTINE(shot_hit_surface_effects_b, 0x150E411C, void(Ptr shot));
GAME_ROUTINE(sprite_grow_step, 0x150E4174, uint32_t(Out sprite));  // -> 1

// An impact of mode 1 on top of the object's moving mesh.
GAME_ROUTINE(dynamic_mesh_effect, 0x150E4928, void(Ptr dbobj));

// Scenery a shot sets tumbling: the room's shot-end hook (its first word the
// end point), the released object's per-frame fall, and the hook that
// forwards to the stray-shot ambience.
GAME_ROUTINE(dbobj_shot_release, 0x150EA904, void(uint32_t not_read_a, uint32_t index));
GAME_ROUTINE(dbobj_tumble_fall_update, 0x150EA944, void(Out dbobj));
GAME_ROUTINE(stray_shot_ambience_hook, 0x150EA8E0, void(uint32_t argument));

} // namespace game
