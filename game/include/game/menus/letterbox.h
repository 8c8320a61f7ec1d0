#pragma once
// Cut-scene letterbox: black bars slid in from the top and bottom of view 0
// by an amount a script moves, each with a 30-pixel soft edge on its inner
// side. The host wraps the drawing with two hooks that stretch the bars to
// the window's edges.
#include "game/kit.h"

namespace game {

// The address of the float that gives the bars' amount; 0 = no bars.
inline constexpr vaddr letterbox_source = 0x800DDE18;

// Game data: the scale of the source value, the share of the view's height
// the top bar covers at full amount, the share at which the bottom bar
// begins, and the asset ids (words) of the two 128 × 64 edge images.
namespace letterbox_data {
inline constexpr vaddr source_scale = 0x800A72B8;
inline constexpr vaddr top_share = 0x800A72BC;
inline constexpr vaddr bottom_start = 0x800A72C0;
inline constexpr vaddr top_edge_image = 0x800902C8;
inline constexpr vaddr bottom_edge_image = 0x800902CC;
} // namespace letterbox_data

GAME_ROUTINE(letterbox_draw, 0x15181EE0, Ptr(Out list));

} // namespace game
