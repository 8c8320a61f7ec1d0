#pragma once
// Particles that throb: two spawners of one form that give a particle a
// phase and a base size in its tail, and the per-frame hooks that swell and
// shrink it with the phase. The first kind plays a sound at the start of
// each cycle and rests between cycles; the lit kind throbs without a pause.
#include "game/record_view.h"

namespace game {

// The 8-byte tail at particle +0x170.
namespace pulse_tail {
inline constexpr uint32_t size = 8;
inline constexpr RecordField<float> phase{0x170};
inline constexpr RecordField<float> base_size{0x174};
} // namespace pulse_tail

// Game data of the two kinds: collision factor, phase rate, wrap point,
// the end of the throbbing part of a cycle (sound kind) and the swell.
namespace pulse_data {
inline constexpr vaddr sound_radius = 0x800AA430, sound_rate = 0x800AA434, sound_wrap = 0x800AA438,
                       sound_throb_end = 0x800AA43C, sound_swell = 0x800AA440;
inline constexpr vaddr lit_radius = 0x800AA450, lit_wrap = 0x800AA454, lit_rate = 0x800AA458,
                       lit_swell = 0x800AA45C;
inline constexpr uint32_t cycle_sound = 1282, cycle_volume = 24000, cycle_near = 100, cycle_far = 500;
inline constexpr uint32_t largest_fade_shift = 8;
} // namespace pulse_data

// A kept sound's handle (particle +0x88, template word 0x78).
namespace particle_kept_sound {
inline constexpr RecordField<uint32_t> handle{0x88};
} // namespace particle_kept_sound

// lifetime -1: long-lived. -> the particle or 0. 0x151B5BF0 is the sound
// kind.
GAME_ROUTINE(func_151B5BF0, 0x151B5BF0, PtrOrNull(Ptr position, PtrOrNull velocity, float size, Ptr vector, PtrOrNull rates, float gravity, int16_t lifetime, uint8_t alpha, uint32_t not_read_a, float bounce, uint8_t fade_shift, uint8_t flag, uint8_t tag, uint32_t group));
GAME_ROUTINE(pulse_particle_spawn_b, 0x151B6010, PtrOrNull(Ptr position, PtrOrNull velocity, float size, Ptr vector, PtrOrNull rates, float gravity, int16_t lifetime, uint8_t alpha, uint32_t not_read_a, float bounce, uint8_t fade_shift, uint8_t flag, uint8_t tag, uint32_t group));
// First per-frame hooks -> keep, from the standard step.
GAME_ROUTINE(pulse_particle_update, 0x151B5E94, uint32_t(Out particle));
GAME_ROUTINE(pulse_particle_update_b, 0x151B6254, uint32_t(Out particle));
// End hook: stops the sound kept in the particle.
GAME_ROUTINE(particle_sound_stop, 0x151B5FCC, void(Out particle));

} // namespace game
