#pragma once
// Particle emitters: listed objects that live for a number of ticks and, on
// a timer, spawn volleys of emitter particles with randomised position,
// size, colour bytes and motion, from a fixed point, a followed position in
// console memory, or a joint of a character.
#include "game/characters/character_record.h"
#include "game/record_view.h"

namespace game {

// ParticleEmitter (76 bytes, class 0x11, or 0x66 whose particles are 0x67).
#define GAME_PARTICLE_EMITTER_FIELDS(X)                                                      \
    X(position, 0x0E, int16_t, 3)    /* or source address halves, or attach index */         \
    X(width, 0x14, int16_t, 1)                                                               \
    X(height, 0x16, int16_t, 1)                                                              \
    X(width_range, 0x18, int16_t, 1)                                                         \
    X(height_range, 0x1A, int16_t, 1)                                                        \
    X(speed_y, 0x1C, int16_t, 1)                                                             \
    X(speed_y_range, 0x1E, uint16_t, 1)                                                      \
    X(life, 0x20, uint16_t, 1)       /* 0xFFFF: endless */                                   \
    X(flags, 0x22, uint16_t, 1)                                                              \
    X(looks, 0x24, uint8_t, 10)      /* the particle's bytes +0x1A..+0x23 */                 \
    X(motion_base, 0x2E, uint8_t, 4)                                                         \
    X(behaviour_bytes, 0x32, uint8_t, 6)                                                     \
    X(motion_range, 0x38, uint8_t, 4)                                                        \
    X(initial_life, 0x3C, uint8_t, 1)                                                        \
    X(scatter_radius, 0x3D, uint8_t, 1)                                                      \
    X(scatter_height, 0x3E, uint8_t, 1)                                                      \
    X(character_slot, 0x3F, uint8_t, 1) /* 0xFF: none */                                     \
    X(particle_timer, 0x40, uint8_t, 1)                                                      \
    X(interval, 0x41, uint8_t, 1)                                                            \
    X(countdown, 0x42, uint8_t, 1)                                                           \
    X(chance, 0x43, uint8_t, 1)                                                              \
    X(count, 0x44, uint8_t, 1)                                                               \
    X(launch_speed, 0x45, uint8_t, 1)                                                        \
    X(launch_offset, 0x46, uint8_t, 1)                                                       \
    X(joint, 0x47, uint8_t, 1)                                                               \
    X(timed_action, 0x48, uint8_t, 1)

namespace particle_emitter {
inline constexpr uint32_t size = 76;
inline constexpr uint8_t class_plain = 0x11, class_alt = 0x66;
inline constexpr uint8_t alt_max_count = 3;
inline constexpr uint16_t endless = 0xFFFF;
inline constexpr uint8_t no_character = 0xFF;
GAME_PARTICLE_EMITTER_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_PARTICLE_EMITTER_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace particle_emitter

namespace emitter_flags {
inline constexpr uint16_t uniform_size = 0x01;
inline constexpr uint16_t chance_by_life = 0x04;
inline constexpr uint16_t launch = 0x08;
inline constexpr uint16_t follow_halfwords = 0x10;
inline constexpr uint16_t follow_floats = 0x20;
inline constexpr uint16_t upper_half = 0x40;
inline constexpr uint16_t keep_attach_motion = 0x80;
} // namespace emitter_flags

namespace particle_emitter_data {
// EmitterAttachPoint: point A, point B (three s16 each, joint space), mask.
inline constexpr vaddr emitter_attach_points = 0x800A6E30;
inline constexpr uint32_t attach_point_size = 14;
inline constexpr vaddr character_records = 0x800CC2D0;
inline constexpr uint32_t character_joints = 0x1D4;  // float matrices, 64 bytes a joint
inline constexpr uint32_t character_speed = 0x3C;    // float
inline constexpr uint32_t character_heading = 0x76;  // u16
} // namespace particle_emitter_data

// -> the emitter or 0.
GAME_ROUTINE(particle_emitter_create, 0x1516D99C,
             PtrOrNull(int16_t x, int16_t y, int16_t z, uint8_t sprite, uint8_t frame, uint8_t r, uint8_t g, uint8_t b,
                       uint8_t alpha, uint8_t env_r, uint8_t env_g, uint8_t env_b, uint8_t kind, uint8_t motion_0,
                       uint8_t motion_1, uint8_t motion_2, uint8_t motion_3, uint8_t behaviour_0, uint8_t behaviour_1,
                       uint8_t behaviour_2, uint8_t behaviour_3, uint8_t behaviour_4, uint8_t behaviour_5,
                       uint8_t motion_range_0, uint8_t motion_range_1, uint8_t motion_range_2, uint8_t motion_range_3,
                       int16_t width, int16_t height, int16_t width_range, int16_t height_range, uint16_t life,
                       uint8_t scatter_radius, uint8_t scatter_height, uint8_t character_slot, uint8_t particle_timer,
                       int16_t speed_y, uint16_t speed_y_range, uint16_t flags, uint8_t interval, uint8_t chance,
                       uint8_t count, uint8_t launch_speed, uint8_t launch_offset, uint32_t class_flag, uint8_t joint,
                       uint8_t timed_action, uint8_t tag, uint32_t group));
GAME_ROUTINE(particle_emitter_update, 0x1516DB90, void(Out emitter));
// A unit direction from two byte angles.
GAME_ROUTINE(random_unit_direction, 0x15170034, void(uint8_t flags, OutTo<float> x, OutTo<float> y, OutTo<float> z));

} // namespace game
