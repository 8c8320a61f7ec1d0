#pragma once
// How much wider than 4:3 the picture is, and the widths in the game's frame
// that follow from it. Everything is computed afresh at every use: the window
// may be resized, and the aspect option changed, at any time.
#include <cstdint>

namespace fennik {

// The front end publishes the window's size in screen units when it makes
// the window and whenever it changes; 0 x 0 while there is none. Any thread.
void publish_window_size(int32_t width, int32_t height);
// The size last published.
void published_window_size(int32_t& width, int32_t& height);

// The window's width ÷ height as published; 0 while there is none.
float window_aspect();

// Window aspect ÷ (4/3), never below 1; 1 while the renderer's aspect option
// keeps the plain 4:3 picture or no window of positive size exists.
float wide_factor();

// The width in pixels of the game's frame (screen_width) the picture gains on
// each side; 0 in a 4:3 picture.
float widescreen_half_extra_width(uint8_t* rdram);
// The same plus a margin of 8 pixels (8 in a 4:3 picture).
float widescreen_edge_shift(uint8_t* rdram);

} // namespace fennik
