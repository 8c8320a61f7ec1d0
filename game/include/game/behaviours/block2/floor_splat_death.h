#pragma once
// The death of character types 58 and 61: a mark on the floor under the
// character, a short-lived marker object there and a ring of 26 to 33
// templated pieces thrown up and out from just above it.
#include "game/kit.h"

namespace game {

namespace floor_splat_data {
inline constexpr vaddr piece_resize = 0x800A0B18;  // float: the pieces' resize factor (template +0x24)
inline constexpr vaddr piece_rise = 0x800A0B1C;    // floats: the pieces' vertical acceleration (template +0x54), base and range
inline constexpr vaddr piece_tail = 0x800A0B24;   // float: each piece's tail
inline constexpr uint32_t ring_size = 108;
inline constexpr uint8_t usable_floor = 0x01;     // FloorContact +0x1C
} // namespace floor_splat_data

GAME_ROUTINE(type_death_floor_splat, 0x150D85AC, void(Ptr character));

} // namespace game
