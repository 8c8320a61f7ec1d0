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
RECOMP_FUNC void frontend_panel_draw(uint8_t* rdram, recomp_context* ctx);
// (list, header, int* load units of one piece) -> list: the load and render
// tiles of the pieces.
RECOMP_FUNC void panel_tiles_setup(uint8_t* rdram, recomp_context* ctx);

} // namespace game
