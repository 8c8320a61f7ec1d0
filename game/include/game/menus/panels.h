#pragma once
// Panels: framed backgrounds, title plates and pictures drawn as a grid of
// equal pieces of one image, scaled and centred on a point of the 320 × 240
// layout. The pieces come from consecutive assets, several from one asset
// while it holds more than texture memory (4,096 bytes); the caller sets the
// other modes, combiner and colours.
#include "game/kit.h"

namespace game {

inline constexpr uint32_t texture_memory_bytes = 4096;

// No pieces for columns or rows of 0 or less; an offset below 0 scales only
// the height.
GAME_ROUTINE(frontend_panel_draw, 0x151ED430, Ptr(Out list, Ptr header, int32_t centre_x, int32_t centre_y, int32_t columns, int32_t rows, float scale, int32_t offset));
// The load and render tiles of the pieces; units: the load units of one piece.
GAME_ROUTINE(panel_tiles_setup, 0x151ED29C, Ptr(Out list, Ptr header, OutTo<uint32_t> units));

} // namespace game
