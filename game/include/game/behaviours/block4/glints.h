#pragma once
// Glint emitters: while switched on (message 43; 44 switches off) they
// scatter short glints over an upright cylinder, each a class-71 effect that
// grows through three frames, may flash in its middle phase and shrinks.
#include "game/kit.h"
#include "game/record_view.h"

namespace game {

// The emitter's payload (offsets from +0x28).
namespace glint_emitter {
inline constexpr RecordField<float> accumulator{0x00};
inline constexpr RecordField<uint32_t> ring{0x04};  // five int16: x, lowest y, z, radius, band height
inline constexpr RecordField<uint8_t> flags{0x08};  // bit 0: emitting
inline constexpr uint32_t on = 43, off = 44;
} // namespace glint_emitter

// The glint's 20-byte tail at effect +0xA8.
namespace glint_state {
inline constexpr uint32_t size = 20;
inline constexpr RecordField<float> life{0x00}, whole{0x04}, phase_a{0x08}, phase_b{0x0C}, flash{0x10};
inline constexpr float flash_length = 11.0f;
} // namespace glint_state

namespace glint_data {
inline constexpr vaddr rate = 0x800A2450, rate_range = 0x800A2454, phase_scale = 0x800A2458;
inline constexpr vaddr half_arc = 0x800A245C, flash_edge = 0x800A2460, flash_chance = 0x800A2464;
inline constexpr int8_t update_callback = 24, draw_check = 3;
} // namespace glint_data

GAME_ROUTINE(glint_emitter_update, 0x151082D0, void(Out emitter));
// -> 0 ends the glint; the second word is the position before this update.
GAME_ROUTINE(glint_update, 0x15108658, uint32_t(Out glint, uint32_t not_read_a));
GAME_ROUTINE(glint_emitter_message, 0x151087FC, void(Out emitter, Ptr data, uint8_t code));

} // namespace game
