#pragma once
// The bubbles a character trails while its effect holder asks for them: a
// bursting class-41 stream at one joint and a class-40 joint emitter at
// another, both kept alive frame by frame by the holder's hook and both
// making class-71 bubbles laid out for the game's rising-bubble step.
#include "game/record_view.h"

namespace game {

namespace bubble_holder {
inline constexpr RecordField<uint32_t> character{0x18}, stream{0x6C}, joint{0x74};
inline constexpr uint32_t end = 0x78;
} // namespace bubble_holder

// The stream's tail at +0x80 and the fields its hooks read.
#define GAME_BUBBLE_STREAM_FIELDS(X)   \
    X(first_point, 0x58, float, 3)     \
    X(rate, 0x74, float, 1)            \
    X(holder, 0x80, uint32_t, 1)       \
    X(keep, 0x84, uint8_t, 1)          \
    X(phase, 0x88, uint32_t, 1)        \
    X(phase_step, 0x8C, uint32_t, 1)   \
    X(speed_base, 0x90, float, 1)      \
    X(speed_swing, 0x94, float, 1)

namespace bubble_stream {
GAME_BUBBLE_STREAM_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_BUBBLE_STREAM_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t tail_size = 24, end = 0x98;
} // namespace bubble_stream

// The joint emitter's tail at +0x58.
#define GAME_BUBBLE_JOINT_FIELDS(X) \
    X(holder, 0x58, uint32_t, 1)    \
    X(keep, 0x5C, uint8_t, 1)       \
    X(sound, 0x5E, uint16_t, 1)     \
    X(water, 0x60, float, 1)

namespace bubble_joint {
GAME_BUBBLE_JOINT_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_BUBBLE_JOINT_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t tail_size = 12, end = 0x64;
inline constexpr uint32_t sound_id = 853;
} // namespace bubble_joint

namespace bubble_data {
inline constexpr vaddr stream_speed = 0x800A8FA4;  // base, swing (game data)
inline constexpr vaddr stream_sway = 0x800A8FAC;   // factor, width, height, x sway (2), z sway (2), lift
inline constexpr vaddr joint_rate = 0x800A8FF0;    // emission rate, speed k, width, height, x sway (2), z sway (2), lift
inline constexpr uint32_t bubble_tail = 0xA8, bubble_tail_size = 40;
inline constexpr uint32_t water_height = 0x118;    // the character's float
} // namespace bubble_data

// The holder's per-frame hook.
GAME_ROUTINE(bubble_effects_keep, 0x151AAABC, void(Out holder));
GAME_ROUTINE(bubble_stream_create, 0x151AA48C, PtrOrNull(Ptr character, Ptr holder));
GAME_ROUTINE(bubble_joint_create, 0x151AB2C4, PtrOrNull(Ptr character, Ptr holder));
// The stream's hooks: burst start (-> 1), rate, emission, frame (-> kept),
// destroy, free.
GAME_ROUTINE(bubble_stream_sound, 0x151AA5A4, uint32_t(Out stream));
GAME_ROUTINE(bubble_stream_rate, 0x151AAA4C, float(Out stream));
GAME_ROUTINE(bubble_stream_spawn, 0x151AA6D8, void(Ptr a, Ptr b, Ptr not_read_a, Ptr not_read_b, float time, Ptr stream));
GAME_ROUTINE(bubble_stream_alive, 0x151AABA0, uint32_t(Out stream));
GAME_ROUTINE(bubble_stream_destroy, 0x151AAB50, void(Out stream));
GAME_ROUTINE(bubble_stream_free, 0x151AAB78, void(Out stream));
// The joint emitter's hooks: emission, frame (-> kept), destroy, free.
GAME_ROUTINE(bubble_joint_spawn, 0x151AB3A4, void(FloatReg x, FloatReg y, float z, float dx, float not_read_a, float dz, Ptr effect));
GAME_ROUTINE(bubble_joint_alive, 0x151AB6B8, uint32_t(Out effect));
GAME_ROUTINE(bubble_joint_destroy, 0x151AB788, void(Out effect));
GAME_ROUTINE(bubble_joint_free, 0x151AB7D8, void(Out effect));

} // namespace game
