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
RECOMP_FUNC void effect_spray_random(uint8_t* rdram, recomp_context* ctx);
// Per-frame hook of a piece: (piece, previous position) -> 1.
RECOMP_FUNC void spray_piece_hook(uint8_t* rdram, recomp_context* ctx);
// (origin*, line vector*, yaw, pitch, sp: length, size base, size per t,
// count, spread, damping, gravity base, gravity range, life base, life
// range, alpha base, alpha range, fade ticks, fade-out ticks, event index,
// tag, group, line mode).
RECOMP_FUNC void ranged_spray_spawn(uint8_t* rdram, recomp_context* ctx);
// Line routines: (vector*, yaw, pitch, length f32, sp: t f32, out*).
RECOMP_FUNC void ranged_offset_vector(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void ranged_offset_angles(uint8_t* rdram, recomp_context* ctx);
// ranged_spray_spawn with the line as yaw, pitch and length (20 arguments),
// or as a vector (18 arguments).
RECOMP_FUNC void ranged_spray_angles(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void ranged_spray_vector(uint8_t* rdram, recomp_context* ctx);

} // namespace game
