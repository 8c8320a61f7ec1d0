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
RECOMP_FUNC void screen_pixels_sample(uint8_t* rdram, recomp_context* ctx);

} // namespace game
