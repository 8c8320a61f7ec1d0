#pragma once
// Tracer shots (a traced path flown by a fast particle that strikes the
// characters in its way and lays pulsing quads), trail particles that follow
// a moving source, the pulsing quads' handlers and the small impact ring and
// flash at a shot's end.
#include "game/kit.h"

namespace game {

namespace tracer_shot_data {
inline constexpr vaddr corner_colours = 0x800A4AA0;  // the shared default SpriteCornerColors
inline constexpr vaddr pulse_angles = 0x800A5480;    // three floats: quad angles, particle spin
inline constexpr vaddr shot_scale = 0x800A1BC0;
inline constexpr vaddr shot_per_unit = 0x800A1BC4;   // quads per unit of travel
inline constexpr vaddr shot_size = 0x800A1BC8;       // base half size and amplitude
inline constexpr vaddr shot_phase_speed = 0x800A1BCC;
inline constexpr vaddr shot_alpha_scale = 0x800A1BD0;
inline constexpr vaddr shot_phase = 0x800A1BD4;
inline constexpr vaddr pulse_alpha_scale = 0x800A1BD8;
inline constexpr vaddr trail_scale = 0x800A1BDC;
inline constexpr vaddr trail_per_unit = 0x800A1BE0;
inline constexpr vaddr trail_phase_speed = 0x800A1BE4;
inline constexpr vaddr trail_base = 0x800A1BE8;
inline constexpr vaddr trail_amplitude = 0x800A1BEC;
inline constexpr vaddr trail_alpha_scale = 0x800A1BF0;
inline constexpr vaddr trail_phase = 0x800A1BF4;
} // namespace tracer_shot_data

// The projectile's 180-byte tail at particle +0x170 (tail offsets).
namespace tracer_shot {
inline constexpr uint32_t size = 180;
inline constexpr uint32_t ray_distance = 0x04, ray_direction = 0x38, stored = 0x64, time_left = 0x68, speed = 0x6C,
                          flags = 0x70, right = 0x74, up = 0x80, distance = 0x8C, age = 0x90, age_step = 0x94,
                          next_trail = 0x98, trail_step = 0xA4, filter = 0xB0;
} // namespace tracer_shot

// (start, direction or 0, aim point or 0, aim direction or 0, aim unit flag,
// previous trace or 0, speed, time factor, time without hit, shooter, trace
// option, impact flash, test characters, option bit 2, stored word, target
// filter, sound id, last trace option, tag, group)
GAME_ROUTINE(tracer_shot_fire, 0x150F7470, uint32_t(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t w4, uint32_t w5, uint32_t w6, uint32_t w7, float w8, uint32_t w9, uint32_t w10, uint32_t w11, uint32_t w12, uint32_t w13, uint32_t w14, uint32_t w15, uint32_t w16, uint32_t w17, uint32_t w18, uint32_t w19));
// (particle) -> 1 on, 0 ended
GAME_ROUTINE(tracer_shot_update, 0x150F78B4, uint32_t(Out a0));
// (sprite) -> 1 on, 0 expired
GAME_ROUTINE(sprite_pulse_update, 0x150F7E20, uint32_t(Out a0));
// (sprite, view) -> four vertices or 0
GAME_ROUTINE(sprite_axis_quad_vertices, 0x150F7F58, uint32_t(Ptr a0, uint32_t a1));
// (position, tag, group)
GAME_ROUTINE(impact_ring_flash, 0x150F7F8C, void(uint32_t at, uint32_t tag, uint32_t group));
// (source: six floats, life, tag, group)
GAME_ROUTINE(type_spawn_particle_a, 0x150F802C, uint32_t(uint32_t source, uint32_t life, uint32_t tag, uint32_t group));
// (particle) -> 1
GAME_ROUTINE(particle_trail_update, 0x150F81BC, uint32_t(uint32_t a0));

} // namespace game
