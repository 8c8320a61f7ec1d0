#pragma once
// Where a shot strikes the world: ricochet sounds, lit pieces, a spark or a
// swaying puff along the shot and a mark on the struck surface.
#include "game/kit.h"

namespace game {

namespace world_impact_data {
inline constexpr vaddr piece_second_float = 0x800AB188;  // floats of game data, by address
inline constexpr vaddr particle_size = 0x800AB18C;
inline constexpr vaddr spark_spin = 0x800AB190;          // 3 x (range, base, factor)
inline constexpr vaddr spark_gravity_range = 0x800AB1B4;
inline constexpr vaddr spark_gravity_factor = 0x800AB1B8;
inline constexpr vaddr puff_rate = 0x800AB1BC;
inline constexpr vaddr puff_rate_factor = 0x800AB1C0;
inline constexpr vaddr puff_amplitude_range = 0x800AB1C4;
inline constexpr vaddr puff_amplitude_factor = 0x800AB1C8;
inline constexpr vaddr effect_detail_shift = 0x800DCA20;  // byte: counts shift right by it
inline constexpr vaddr effect_detail_scale = 0x800DCA24;  // float: chance scale for the views shown
inline constexpr vaddr last_view_index = 0x80082FA0;      // s32
inline constexpr uint32_t kinds = 6;
inline constexpr uint32_t lit_piece_descriptor_size = 116;
inline constexpr uint32_t sway_block = 0x170;  // the puff's 16 extra bytes
} // namespace world_impact_data

GAME_ROUTINE(func_151D3480, 0x151D3480, void(Ptr point, Ptr direction, PtrOrNull triangle, uint8_t kind, uint8_t tag, uint32_t group));
// The puff's per-frame step -> 1.
GAME_ROUTINE(impact_puff_sway, 0x151D3D50, uint32_t(Out particle));

} // namespace game
