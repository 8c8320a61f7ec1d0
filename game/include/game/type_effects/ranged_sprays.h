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

// (origin*, offset*, velocity*, damping f32, sp: gravity, size, life,
// alpha, fade ticks, fade-out ticks, trigger life, event index, r, g, b,
// tag, group) -> 0.
GAME_ROUTINE(effect_spray_random, 0x151A26EC, uint32_t(uint32_t a0, uint32_t a1, uint32_t a2, float a3, float w4, float w5, uint32_t w6, uint32_t w7, uint32_t w8, uint32_t w9, uint32_t w10, uint32_t w11, uint32_t w12, uint32_t w13, uint32_t w14, uint32_t w15, uint32_t w16));
// Per-frame hook of a piece: (piece, previous position) -> 1.
GAME_ROUTINE(spray_piece_hook, 0x151A2960, uint32_t(uint32_t piece, uint32_t previous));
// (origin*, line vector*, yaw, pitch, sp: length, size base, size per t,
// count, spread, damping, gravity base, gravity range, life base, life
// range, alpha base, alpha range, fade ticks, fade-out ticks, event index,
// tag, group, line mode).
GAME_ROUTINE(ranged_spray_spawn, 0x151A2C24,
             void(Ptr origin, PtrOrNull line_vector, uint32_t yaw, uint32_t pitch, float length, float size_base,
                  float size_per_t, uint32_t count, float spread, float damping, float gravity_base,
                  float gravity_range, uint32_t life_base, uint32_t life_range, uint32_t alpha_base,
                  uint32_t alpha_range, uint32_t fade_ticks, uint32_t fade_out_ticks, uint32_t event_index,
                  uint32_t tag, uint32_t group, uint32_t line_mode));
// Line routines: (vector*, yaw, pitch, length f32, sp: t f32, out*).
GAME_ROUTINE(ranged_offset_vector, 0x151A2B84, void(Ptr vector, uint32_t a1, uint32_t a2, uint32_t a3, float w4, Out out));
GAME_ROUTINE(ranged_offset_angles, 0x151A2BD0,
             void(uint32_t a0, uint32_t yaw, uint32_t pitch, float a3, float w4, Out out));
// ranged_spray_spawn with the line as yaw, pitch and length (20 arguments),
// or as a vector (18 arguments).
GAME_ROUTINE(ranged_spray_angles, 0x151A2A14, void(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t w4, uint32_t w5, uint32_t w6, uint32_t w7, uint32_t w8, uint32_t w9, uint32_t w10, uint32_t w11, uint32_t w12, uint32_t w13, uint32_t w14, uint32_t w15, uint32_t w16, uint32_t w17, uint32_t w18, uint32_t w19));
GAME_ROUTINE(ranged_spray_vector, 0x151A2AD4,
             void(Ptr origin, PtrOrNull line_vector, float size_base, float size_per_t, uint32_t count, float spread,
                  float damping, float gravity_base, float gravity_range, uint32_t life_base, uint32_t life_range,
                  uint32_t alpha_base, uint32_t alpha_range, uint32_t fade_ticks, uint32_t fade_out_ticks,
                  uint32_t event_index, uint32_t tag, uint32_t group));

} // namespace game
