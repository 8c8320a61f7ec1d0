#pragma once
// Copies of a few screen pixels into console memory: display-list commands
// that have the graphics hardware copy four pixels of one row of the depth
// image and of the colour frame buffer into two small buffers, which the
// game reads once that frame's list has run.
#include "game/kit.h"

namespace game {

// The copies of pixels x..x+3 of row y, then the frame buffer and the view's
// scissor set again.
GAME_ROUTINE(screen_pixels_sample, 0x15173D00, Ptr(Out list, uint32_t x, uint32_t y, uint32_t not_read_a, Ptr depth, Ptr colour, int16_t view));

} // namespace game
