#pragma once
// Copies of a few screen pixels into console memory: display-list commands
// that have the graphics hardware copy four pixels of one row of the depth
// image and of the colour frame buffer into two small buffers, which the
// game reads once that frame's list has run.
#include "game/kit.h"

namespace game {

// (list, x, y, unused, sp: depth buffer, colour buffer, view) -> list: the
// copies of pixels x..x+3 of row y, then the frame buffer and the view's
// scissor set again.
GAME_ROUTINE(screen_pixels_sample, 0x15173D00, uint32_t(Ptr a0, uint32_t x, uint32_t y, uint32_t a3, uint32_t depth_cells, uint32_t colour_cells, uint32_t w6));

} // namespace game
