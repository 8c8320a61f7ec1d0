#pragma once
// A lamp hung for a room's dynamic light: a lit particle that swings about
// its z axis, a light controller that carries the light to the lamp's tip,
// and a stretched beam sprite along the lamp's axis. A kick swings it wider
// and faster for a moment before it settles back.
#include "game/record_view.h"

namespace game {

// The lamp particle's 36-byte tail at +0x170.
#define GAME_SWING_LAMP_FIELDS(X)          \
    X(angle, 0x170, float, 1)              /* degrees about z */ \
    X(amplitude, 0x174, float, 1)          \
    X(phase, 0x178, float, 1)              \
    X(phase_speed, 0x17C, float, 1)        \
    X(rest_amplitude, 0x180, float, 1)     \
    X(rest_phase_speed, 0x184, float, 1)   \
    X(kick_time, 0x188, float, 1)          \
    X(amplitude_ramp, 0x18C, float, 1)     \
    X(speed_ramp, 0x190, float, 1)

namespace swing_lamp {
GAME_SWING_LAMP_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_SWING_LAMP_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t tail_size = 36, end = 0x194;
inline constexpr uint16_t sprite = 34;
inline constexpr uint8_t step_callback = 9, matrix_callback = 4;
inline constexpr float kick_length = 5.0f;
} // namespace swing_lamp

// The light controller's 12-byte block (controller +0x18).
namespace lamp_light_block {
inline constexpr uint32_t size = 12;
inline constexpr RecordField<uint32_t> lamp{0x18};
inline constexpr RecordField<uint32_t> beam{0x1C};  // 0 = none
inline constexpr RecordField<float> inverse_size{0x20};
inline constexpr uint8_t follow_routine = 7, channel = 18;
} // namespace lamp_light_block

// Game data: six presets and the swing and beam constants.
namespace swing_lamp_data {
inline constexpr uint32_t presets = 6;
inline constexpr vaddr positions = 0x800AA4E0;  // 3 floats per preset
inline constexpr vaddr sizes = 0x800AA528;      // a float per preset
inline constexpr vaddr rest_amplitude = 0x800AA540, rest_speed = 0x800AA544, phase_spread = 0x800AA548;
inline constexpr vaddr beam_size_a = 0x800AA54C, beam_size_b = 0x800AA550, beam_word_10 = 0x800AA554;
inline constexpr vaddr beam_words_18 = 0x800AA558;  // 3 floats
inline constexpr vaddr relax = 0x800AA564, beam_reach = 0x800AA568;
inline constexpr vaddr kick_amplitude_ramp = 0x800AA56C, kick_speed_ramp = 0x800AA570;
} // namespace swing_lamp_data

// A LightRecord's position: three signed halves.
namespace light_position {
inline constexpr uint32_t x = 0x0E;
} // namespace light_position

// preset 0..5.
GAME_ROUTINE(swing_lamp_spawn, 0x151B8DB0, void(Ptr light, uint8_t preset, uint8_t tag, uint32_t group));
// Particle first per-frame hook 9 -> 1.
GAME_ROUTINE(swing_lamp_step, 0x151B9214, uint32_t(Out lamp));
// Particle matrix hook 4: the fixed-point matrix -> 1.
GAME_ROUTINE(swing_lamp_matrix, 0x151B9310, uint32_t(Out out, Ptr lamp));
// Light-controller routine 7 -> 1, 0 once the lamp is gone.
GAME_ROUTINE(swing_lamp_light_follow, 0x151B9408, uint32_t(Out controller));
// Starts or restarts a kick.
GAME_ROUTINE(swing_lamp_kick, 0x151B9660, void(Out lamp));

} // namespace game
