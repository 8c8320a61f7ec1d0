#pragma once
// Ranged sprays: bursts of small templated sprite pieces along a line,
// piece i of n flying with the line scaled by 1 - i/n and growing with
// i/n, every other value drawn from a (base, range) pair; each piece fades
// at the end of its life and may fire a one-shot event before it ends.
#include "game/record_view.h"

namespace game {

// A piece's 16 bytes at effect object +0xA8.
namespace spray_piece_tail {
inline constexpr uint32_t object_offset = 0xA8, size = 16;
inline constexpr RecordField<float> damping{0x00};
inline constexpr RecordField<int16_t> fade_out_ticks_copy{0x04}, fade_out_step_copy{0x06};  // read by none
inline constexpr RecordField<int16_t> fade_out_ticks{0x08}, fade_out_step{0x0A}, trigger_life{0x0C};
inline constexpr RecordField<int8_t> event_index{0x0E};
inline constexpr RecordField<uint8_t> spare{0x0F};
} // namespace spray_piece_tail

namespace ranged_spray_data {
inline constexpr vaddr spray_colors = 0x8008F8E8;  // four RGB triples, game data
inline constexpr vaddr event_chance = 0x800A8D2C;  // float, game data
inline constexpr uint8_t piece_sprite = 39;
inline constexpr int8_t piece_hook = 17;  // spray_piece_hook's index
inline constexpr int16_t trigger_at = 25;
} // namespace ranged_spray_data

// Gives 0.
GAME_ROUTINE(effect_spray_random, 0x151A26EC, uint32_t(Ptr origin, Ptr offset, Ptr velocity, float damping, float gravity, float size, int16_t life, uint8_t alpha, int16_t fade_ticks, int16_t fade_out_ticks, int16_t trigger_life, int8_t event_index, uint8_t red, uint8_t green, uint8_t blue, uint8_t tag, uint32_t group));
// Per-frame hook of a piece: -> 1.
GAME_ROUTINE(spray_piece_hook, 0x151A2960, uint32_t(Out piece, Ptr previous));
GAME_ROUTINE(ranged_spray_spawn, 0x151A2C24,
             void(Ptr origin, PtrOrNull line_vector, int16_t yaw, int16_t pitch, float length, float size_base, float size_per_t, uint32_t count, float spread, float damping, float gravity_base, float gravity_range, int16_t life_base, int16_t life_range, int16_t alpha_base, int16_t alpha_range, int16_t fade_ticks, int16_t fade_out_ticks, int8_t event_index, uint8_t tag, uint32_t group, uint8_t line_mode));
// Line routines.
GAME_ROUTINE(ranged_offset_vector, 0x151A2B84, void(PtrOrNull vector, int16_t not_read_a, int16_t not_read_b, float not_read_c, float t, OutTo<float[3]> out));
GAME_ROUTINE(ranged_offset_angles, 0x151A2BD0, void(PtrOrNull not_read_a, int16_t yaw, int16_t pitch, float length, float t, OutTo<float[3]> out));
// ranged_spray_spawn with the line as yaw, pitch and length (20 arguments),
// or as a vector (18 arguments).
GAME_ROUTINE(ranged_spray_angles, 0x151A2A14, void(Ptr origin, int16_t yaw, int16_t pitch, float length, float size_base, float size_per_t, uint32_t count, float spread, float damping, float gravity_base, float gravity_range, int16_t life_base, int16_t life_range, int16_t alpha_base, int16_t alpha_range, int16_t fade_ticks, int16_t fade_out_ticks, int8_t event_index, uint8_t tag, uint32_t group));
GAME_ROUTINE(ranged_spray_vector, 0x151A2AD4,
             void(Ptr origin, PtrOrNull line_vector, float size_base, float size_per_t, uint32_t count, float spread, float damping, float gravity_base, float gravity_range, int16_t life_base, int16_t life_range, int16_t alpha_base, int16_t alpha_range, int16_t fade_ticks, int16_t fade_out_ticks, int8_t event_index, uint8_t tag, uint32_t group));

} // namespace game
