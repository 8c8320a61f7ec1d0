#pragma once
// Panels: framed backgrounds, title plates and pictures drawn as a grid of
// equal pieces of one image, scaled and centred on a point of the 320 × 240
// layout. The pieces come from consecutive assets, several from one asset
// while it holds more than texture memory (4,096 bytes); the caller sets the
// other modes, combiner and colours.
#include "game/kit.h"

namespace game {

inline constexpr uint32_t texture_memory_bytes = 4096;

// (list, header, centre x, centre y, columns, rows, scale, first-image
// offset) -> list: an offset below 0 scales only the height.
GAME_ROUTINE(frontend_panel_draw, 0x151ED430, uint32_t(Ptr list, Ptr header, uint32_t centre_x, uint32_t centre_y, uint32_t w4, uint32_t w5, float w6, uint32_t w7));
// (list, header, int* load units of one piece) -> list: the load and render
// tiles of the pieces.
GAME_ROUTINE(panel_tiles_setup, 0x151ED29C, uint32_t(Ptr a0, Ptr header, Out units_out));

} // namespace game
