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

// A sound id of 0 is silent.
GAME_ROUTINE(tracer_shot_fire, 0x150F7470,
             void(Ptr start, PtrOrNull direction, PtrOrNull aim_point, PtrOrNull aim_direction, uint8_t aim_unit,
                  PtrOrNull previous, float speed, float time_factor, float time_without_hit, Ptr shooter,
                  uint8_t trace_option, uint8_t impact_flash, uint8_t test_characters, uint8_t option_bit2,
                  uint32_t stored, int8_t target_filter, int32_t sound, uint8_t last_trace_option, uint8_t tag,
                  uint32_t group));
// -> 1 on, 0 ended.
GAME_ROUTINE(tracer_shot_update, 0x150F78B4, uint32_t(Out particle));
// A pulsing quad's 44-byte tail at sprite +0x110: its right and up axes,
// time left, pulse phase and phase speed, base half size and amplitude.
namespace pulse_sprite_tail {
inline constexpr uint32_t size = 44;
} // namespace pulse_sprite_tail
// -> 1 on, 0 expired.
GAME_ROUTINE(sprite_pulse_update, 0x150F7E20, uint32_t(Out sprite));
// -> four vertices or 0.
GAME_ROUTINE(sprite_axis_quad_vertices, 0x150F7F58, PtrOrNull(Out sprite, int16_t view));
GAME_ROUTINE(impact_ring_flash, 0x150F7F8C, void(Ptr position, uint8_t tag, int32_t group));
// The source is six floats.
GAME_ROUTINE(type_spawn_particle_a, 0x150F802C, void(Ptr source, int16_t life, uint8_t tag, int32_t group));
GAME_ROUTINE(particle_trail_update, 0x150F81BC, uint32_t(Out particle));  // -> 1

} // namespace game
