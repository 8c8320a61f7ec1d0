#pragma once
// Level objects that animate only their texture coordinates: an elliptic
// scroll with the flip-book step, and a steady turn about the texture centre.
#include "game/kit.h"

namespace game {

namespace texture_animator {
inline constexpr uint32_t state = 0x7C;   // DbObject: circle state / spin base list
inline constexpr uint32_t angle = 0x80;   // DbObject: circle accumulator (bits 4-11) / spin degrees (float)
inline constexpr uint32_t circle_state_size = 12;
inline constexpr uint32_t circle_base = 0x00, circle_cache = 0x04, circle_frames = 0x08;
inline constexpr int16_t spin_centre = 0x2000;
inline constexpr vaddr spin_rate_scale = 0x800A3208;  // double, game data
} // namespace texture_animator

GAME_ROUTINE(texture_circle_scroll_update, 0x1511D7BC, void(Out object));
GAME_ROUTINE(texture_spin_update, 0x1511D9E4, void(Out object));

} // namespace game
