#pragma once
// Emitter particles: camera-facing sprites that a behaviour routine, chosen
// by a kind byte, fades, grows, recolours and moves in 8.8 fixed point
// until it reports the particle finished. Emitters spawn them in volleys;
// bursts and other effects create them directly.
#include "game/record_view.h"

namespace game {

// EmitterParticle (52 bytes, class 0x12, or 0x67 for an emitter of class
// 0x66). Speeds are 1/256 unit per tick; the x and z speeds are halfwords
// stored high byte first, so they are read as big-endian halfwords.
#define GAME_EMITTER_PARTICLE_FIELDS(X)                                              \
    X(position, 0x0E, int16_t, 3)                                                    \
    X(width, 0x14, int16_t, 1)       /* 0 draws nothing */                           \
    X(height, 0x16, int16_t, 1)                                                      \
    X(speed_y, 0x18, int16_t, 1)                                                     \
    X(sprite, 0x1A, uint8_t, 1)      /* index of sprite_table */                     \
    X(frame, 0x1B, uint8_t, 1)                                                       \
    X(colour, 0x1C, uint8_t, 3)      /* primitive r, g, b */                         \
    X(alpha, 0x1F, uint8_t, 1)                                                       \
    X(env_colour, 0x20, uint8_t, 3)                                                  \
    X(kind, 0x23, uint8_t, 1)        /* index of particle_behaviours */              \
    X(timer, 0x24, uint8_t, 1)                                                       \
    X(y_fraction, 0x25, uint8_t, 1)                                                  \
    X(bytes, 0x26, uint8_t, 10)      /* the behaviour's own, below */                \
    X(timed_entry, 0x30, uint32_t, 1) /* 0: none */

namespace emitter_particle {
inline constexpr uint32_t size = 52;
inline constexpr uint8_t class_plain = 0x12, class_alt = 0x67;
GAME_EMITTER_PARTICLE_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_EMITTER_PARTICLE_FIELDS(GAME_RECORD_FIELD_INFO)};
// The behaviour bytes of the moving kinds.
inline constexpr RecordField<int16_t> speed_x{0x26}, speed_z{0x28};
inline constexpr RecordField<uint8_t> x_fraction{0x2A}, z_fraction{0x2B};
// Per kind: heat-ramp start, fade-out rate, puff kind, blend progress, ...
inline constexpr RecordField<uint8_t> param{0x2C};
} // namespace emitter_particle

namespace emitter_particle_data {
inline constexpr vaddr frame_ticks = 0x800BE9E4;          // word: whole ticks of this frame
inline constexpr vaddr particle_behaviours = 0x8008CBA0;  // routine per kind, game data
inline constexpr vaddr sprite_table = 0x8008CA4C;         // SpriteHeader address per index, game data
// Kind 0: 12 key bytes, falling along the ramp, then r, g, b per entry.
inline constexpr vaddr heat_ramp_keys = 0x800A6E00;
inline constexpr vaddr heat_ramp_colours = 0x800A6E0C;
inline constexpr uint32_t heat_ramp_entries = 12;
// Kind 2: one byte per puff kind 0..10 in each.
inline constexpr vaddr puff_drag = 0x8008CBC4;    // speed factor out of 256
inline constexpr vaddr puff_growth = 0x8008CBD0;  // size per tick
inline constexpr vaddr puff_alpha = 0x8008CBDC;   // alpha reached while the timer runs
inline constexpr vaddr puff_fade = 0x8008CBE8;    // alpha lost per tick after it
inline constexpr uint32_t puff_kinds = 11;
inline constexpr uint8_t rising_puff = 3;
} // namespace emitter_particle_data

// The draw's combiner and other-mode words per combine mode (1: one cycle,
// 2: two cycles, for sprites of format 5).
namespace emitter_particle_look {
inline constexpr uint32_t combine_one_cycle[2] = {0xFC30B261, 0x5566FF7F};
inline constexpr uint32_t combine_two_cycle[2] = {0xFC30B5FF, 0x5FFEFE38};
inline constexpr uint32_t two_cycle_bits = 0x00100000;
inline constexpr uint32_t bilinear_filter = 0x2C00;
inline constexpr uint32_t othermode_low = 0x005049DC;
inline constexpr uint8_t two_cycle_format = 5;
} // namespace emitter_particle_look

GAME_ROUTINE(emitter_particle_create, 0x1516D4E8,
             void(int16_t x, int16_t y, int16_t z, uint8_t sprite, uint8_t frame, uint8_t r, uint8_t g, uint8_t b,
                  uint8_t alpha, uint8_t env_r, uint8_t env_g, uint8_t env_b, uint8_t kind, uint8_t behaviour_0,
                  uint8_t behaviour_1, uint8_t behaviour_2, uint8_t behaviour_3, uint8_t behaviour_4,
                  uint8_t behaviour_5, uint8_t behaviour_6, uint8_t behaviour_7, uint8_t behaviour_8,
                  uint8_t behaviour_9, int16_t width, int16_t height, uint8_t timer, int16_t speed_y,
                  uint32_t class_flag, uint32_t timed_action, uint8_t tag, uint32_t group));
GAME_ROUTINE(emitter_particle_update, 0x1516D678, void(Out particle));
// -> the list after the particle
GAME_ROUTINE(emitter_particle_draw, 0x1516D738, Ptr(Out list, Ptr particle, int16_t not_read_a));

// Behaviours -> 1 when finished.
GAME_ROUTINE(particle_behave_heat_ramp, 0x1516E8CC, uint32_t(Out particle));
GAME_ROUTINE(particle_behave_alpha_size, 0x1516ECAC, uint32_t(Out particle));
GAME_ROUTINE(particle_behave_puff, 0x1516F024, uint32_t(Out particle));
GAME_ROUTINE(particle_behave_spark, 0x1516F9C4, uint32_t(Out particle));
GAME_ROUTINE(particle_behave_stretch_blend, 0x1516FBCC, uint32_t(Out particle));
GAME_ROUTINE(particle_behave_rise, 0x1516FD50, uint32_t(Out particle));

// Motion; the factors are out of 256.
GAME_ROUTINE(particle_move_horizontal, 0x1516F864, void(Out particle));
GAME_ROUTINE(particle_scale_vx, 0x1516F8EC, void(Out particle, uint32_t factor));
GAME_ROUTINE(particle_scale_vz, 0x1516F91C, void(Out particle, uint32_t factor));
GAME_ROUTINE(particle_scale_vxz, 0x1516F94C, void(Out particle, uint32_t factor));
GAME_ROUTINE(particle_scale_velocity, 0x1516F984, void(Out particle, uint32_t factor));

// What the behaviours of other effects share with these: one 8.8 step of a
// coordinate and one slowing of a speed.
namespace particle_motion {
void step(uint8_t* rdram, vaddr coordinate, vaddr fraction, int16_t speed, int32_t ticks);
void scale(uint8_t* rdram, vaddr speed, uint32_t factor);
} // namespace particle_motion

} // namespace game
