#pragma once
// Integer clamps and wraps, the midpoint of a table row, the weights of the
// game's four-point cubic interpolation and a read of its curve table.
#include "game/kit.h"

namespace game {

namespace behaviour_scalar_data {
inline constexpr vaddr cubic_prev_scale = 0x800A5624;  // float, game data
inline constexpr vaddr cubic_next_scale = 0x800A5628;  // float, game data (one sixth)
inline constexpr vaddr curve_table = 0x800A548C;       // floats, game data
} // namespace behaviour_scalar_data

// (s32* value, lo, hi) -> v0: 1 raised to lo, 2 lowered to hi, 0 kept; the
// bounds are swapped when hi < lo.
GAME_ROUTINE(clamp_int_in_place, 0x15143DA8, uint32_t(Out a0, uint32_t lo, uint32_t hi));
// (s32* first, s32* last, lo, hi): orders first and last, raises first to
// lo and lowers last to hi.
GAME_ROUTINE(index_range_clamp, 0x15143D18, void(Out first_at, Out last_at, uint32_t lo, uint32_t hi));
// (value, maximum, minimum) -> v0 in [minimum, maximum].
GAME_ROUTINE(wrap_int_range, 0x151444DC, uint32_t(uint32_t value, uint32_t maximum, uint32_t minimum));
// (s16 value) -> v0 in 0..255, wrapping by 255.
GAME_ROUTINE(wrap_byte_range, 0x15144C2C, uint32_t(uint32_t v));
// (six words) -> v0 = (third + fourth) >> 1.
GAME_ROUTINE(range_midpoint, 0x151422C0, uint32_t(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3));
// (t f12) -> f0: the weights of the nodes before, at the start of, at the
// end of and after the segment.
GAME_ROUTINE(cubic_weight_prev, 0x15142A80, float(FloatReg a0));
GAME_ROUTINE(cubic_weight_node0, 0x15142AC0, float(FloatReg a0));
GAME_ROUTINE(cubic_weight_node1, 0x15142B04, float(FloatReg a0));
GAME_ROUTINE(cubic_weight_node2, 0x15142B44, float(FloatReg a0));
// (a f12, b f14, c f32) -> f0 = curve[trunc(a c 100)] × b.
GAME_ROUTINE(curve_table_lookup, 0x15145A0C, float(FloatReg a0, FloatReg a1, float a2));

} // namespace game
