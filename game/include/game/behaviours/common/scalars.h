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
RECOMP_FUNC void clamp_int_in_place(uint8_t* rdram, recomp_context* ctx);
// (s32* first, s32* last, lo, hi): orders first and last, raises first to
// lo and lowers last to hi.
RECOMP_FUNC void index_range_clamp(uint8_t* rdram, recomp_context* ctx);
// (value, maximum, minimum) -> v0 in [minimum, maximum].
RECOMP_FUNC void wrap_int_range(uint8_t* rdram, recomp_context* ctx);
// (s16 value) -> v0 in 0..255, wrapping by 255.
RECOMP_FUNC void wrap_byte_range(uint8_t* rdram, recomp_context* ctx);
// (six words) -> v0 = (third + fourth) >> 1.
RECOMP_FUNC void range_midpoint(uint8_t* rdram, recomp_context* ctx);
// (t f12) -> f0: the weights of the nodes before, at the start of, at the
// end of and after the segment.
RECOMP_FUNC void cubic_weight_prev(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void cubic_weight_node0(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void cubic_weight_node1(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void cubic_weight_node2(uint8_t* rdram, recomp_context* ctx);
// (a f12, b f14, c f32) -> f0 = curve[trunc(a c 100)] × b.
RECOMP_FUNC void curve_table_lookup(uint8_t* rdram, recomp_context* ctx);

} // namespace game
