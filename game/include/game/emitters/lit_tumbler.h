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

GAME_ROUTINE(lit_tumbler_spawn, 0x1518A3C0, PtrOrNull(Ptr position, Ptr angles, float scale, Ptr velocity, Ptr spin, float gravity, float drag, uint8_t model, int16_t life, uint8_t pair, uint32_t extra, uint8_t tag, uint32_t group));
// -> 1.
GAME_ROUTINE(lit_tumbler_motion, 0x1518A5F4, uint32_t(Out effect));
// -> 1.
GAME_ROUTINE(lit_tumbler_matrix, 0x1518A914, uint32_t(Out out, Ptr effect));

} // namespace game
