#pragma once
// A single tumbling piece lit by the dynamic lights (a chip, a spark or a
// shard thrown by an impact): a lit display-list effect that falls under its
// own gravity, loses speed by a drag factor per tick, spins at a constant
// rate, draws with a uniform scale and fades out over its last 12 ticks.
#include "game/record_view.h"

namespace game {

// The tumbler's tail after the lit effect's fixed fields.
namespace lit_tumbler {
inline constexpr uint32_t tail_size = 56;
inline constexpr RecordField<int16_t> fade_start{0xF8};
inline constexpr RecordField<int32_t> fade_step{0xFC};
inline constexpr uint32_t angles = 0x100;
inline constexpr RecordField<float> scale{0x10C};
inline constexpr uint32_t velocity = 0x110, spin = 0x11C;
inline constexpr RecordField<float> gravity{0x128}, drag{0x12C};
inline constexpr int16_t fade_ticks = 12;
inline constexpr int32_t fade_per_tick = 21;
inline constexpr uint32_t lights = 3;
} // namespace lit_tumbler

namespace lit_tumbler_data {
inline constexpr vaddr looks = 0x8008D5B0, looks_paired = 0x8008D5B8;  // two words each
} // namespace lit_tumbler_data

// (position*, angles*, scale bits, velocity*, sp: spin*, gravity bits, drag
// bits, model byte, life, pair flag, extra tail, tag, group) -> effect or 0.
GAME_ROUTINE(lit_tumbler_spawn, 0x1518A3C0, uint32_t(uint32_t a0, uint32_t a1, float a2, uint32_t a3, uint32_t w4, float w5, float w6, uint32_t w7, uint32_t w8, uint32_t w9, uint32_t w10, uint32_t w11, uint32_t w12));
// (effect) -> 1.
GAME_ROUTINE(lit_tumbler_motion, 0x1518A5F4, uint32_t(Out e));
// (fixed matrix*, effect) -> 1.
GAME_ROUTINE(lit_tumbler_matrix, 0x1518A914, uint32_t(uint32_t out, Ptr e));

} // namespace game
