#pragma once
// The frame's screen overlays: the pass after the scene that draws every
// enabled flare whose light is on the screen, judging whether it is covered
// from the depth image of the last finished frame; the projection of the
// sun's direction; and the sampling of that depth image under each flare
// once a frame's graphics task is done.
#include "game/kit.h"

namespace game {

namespace overlay_data {
// By the flare's kind (bytes of game data): flare_draw's ghost row, ghost
// count and flash factor.
inline constexpr vaddr kind_rows = 0x8008D004;
inline constexpr vaddr kind_counts = 0x8008D008;
inline constexpr vaddr kind_flash_factors = 0x8008D00C;
inline constexpr uint32_t level_sun_set = 0x10;  // level info byte: sun_direction_table index
inline constexpr int32_t point_visible_depth = 30;   // a point flare nearer than the sample by less counts as in front
inline constexpr float in_front_w = 10.0f;       // a direction projects in front above this w
} // namespace overlay_data

GAME_ROUTINE(screen_overlays_draw, 0x1517E28C, Ptr(Out list, uint32_t not_read_a));
// -> 1 with the screen point of the direction in the current view; 0 with
// both 0.0 when it points behind the camera.
GAME_ROUTINE(sun_screen_position, 0x1517EAAC, uint32_t(FloatReg x, FloatReg y, float z, Out screen_x, Out screen_y));
// Every flare on the screen gets the depth sample under it; the others keep
// their last one.
GAME_ROUTINE(overlay_depth_sample, 0x1517E1AC, void());

} // namespace game
