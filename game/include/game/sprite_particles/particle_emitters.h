#pragma once
// Particle emitters: listed objects that live for a number of ticks and, on
// a timer, spawn volleys of emitter particles with randomised position,
// size, colour bytes and motion, from a fixed point, a followed position in
// console memory, or a joint of a character.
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
inline constexpr uint32_t character_record_size = 812;
inline constexpr uint32_t character_joints = 0x1D4;  // float matrices, 64 bytes a joint
inline constexpr uint32_t character_speed = 0x3C;    // float
inline constexpr uint32_t character_heading = 0x76;  // u16
} // namespace particle_emitter_data

// 49 arguments (x, y, z, the 24 bytes +0x24..+0x3B, width, height, their
// ranges, life, scatter radius and height, character slot, particle timer,
// vertical speed and range, flags, interval, chance, count, launch speed
// and offset, class flag, joint, timed action, tag, group) -> emitter or 0.
GAME_ROUTINE(particle_emitter_create, 0x1516D99C, uint32_t(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t w4, uint32_t w5, uint32_t w6, uint32_t w7, uint32_t w8, uint32_t w9, uint32_t w10, uint32_t w11, uint32_t w12, uint32_t w13, uint32_t w14, uint32_t w15, uint32_t w16, uint32_t w17, uint32_t w18, uint32_t w19, uint32_t w20, uint32_t w21, uint32_t w22, uint32_t w23, uint32_t w24, uint32_t w25, uint32_t w26, uint32_t w27, uint32_t w28, uint32_t w29, uint32_t w30, uint32_t w31, uint32_t w32, uint32_t w33, uint32_t w34, uint32_t w35, uint32_t w36, uint32_t w37, uint32_t w38, uint32_t w39, uint32_t w40, uint32_t w41, uint32_t w42, uint32_t w43, uint32_t w44, uint32_t w45, uint32_t w46, uint32_t w47, uint32_t w48));
GAME_ROUTINE(particle_emitter_update, 0x1516DB90, void(Out e));
// (flags, x*, y*, z*): a unit direction from two byte angles.
GAME_ROUTINE(random_unit_direction, 0x15170034, void(uint32_t flags, uint32_t a1, uint32_t a2, uint32_t a3));

} // namespace game
