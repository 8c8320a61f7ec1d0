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

// -> 1 raised to lo, 2 lowered to hi, 0 kept; the bounds are swapped when
// hi < lo.
GAME_ROUTINE(clamp_int_in_place, 0x15143DA8, uint32_t(Out value, int32_t lo, int32_t hi));
// Orders first and last, raises first to lo and lowers last to hi.
GAME_ROUTINE(index_range_clamp, 0x15143D18, void(OutTo<uint32_t> first, OutTo<uint32_t> last, int32_t lo, int32_t hi));
// -> the value in [minimum, maximum].
GAME_ROUTINE(wrap_int_range, 0x151444DC, int32_t(int32_t value, int32_t maximum, int32_t minimum));
// -> the value in 0..255, wrapping by 255.
GAME_ROUTINE(wrap_byte_range, 0x15144C2C, int16_t(int16_t value));
// -> (low + high) >> 1.
GAME_ROUTINE(range_midpoint, 0x151422C0,
             int32_t(uint32_t not_read_a, uint32_t not_read_b, int32_t third, int32_t fourth, uint32_t not_read_c,
                     uint32_t not_read_d));
// The weights of the nodes before, at the start of, at the
// end of and after the segment.
GAME_ROUTINE(cubic_weight_prev, 0x15142A80, float(FloatReg t));
GAME_ROUTINE(cubic_weight_node0, 0x15142AC0, float(FloatReg t));
GAME_ROUTINE(cubic_weight_node1, 0x15142B04, float(FloatReg t));
GAME_ROUTINE(cubic_weight_node2, 0x15142B44, float(FloatReg t));
// -> curve[trunc(a c 100)] × b.
GAME_ROUTINE(curve_table_lookup, 0x15145A0C, float(FloatReg a, FloatReg b, float c));

} // namespace game
