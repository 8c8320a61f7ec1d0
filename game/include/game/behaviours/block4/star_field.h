#pragma once
// The starry-sky backdrop: a pass that clears the viewport and sets the fill
// state, and the renderer that projects the level's 8,000 stars.
#include "game/kit.h"

namespace game {

namespace star_field {
inline constexpr uint32_t bytes_per_star = 64;  // four colour + fill-rectangle pairs
inline constexpr float nearest_w = 203.0f;      // stars at or nearer than this are skipped
} // namespace star_field

// (list, three ignored words, sp: angle a, angle b, angle c) -> list
GAME_ROUTINE(star_field_pass, 0x150F9AB0, uint32_t(uint32_t list, uint32_t a1, uint32_t a2, uint32_t a3, float a, float b, float c));
// (list, rotation: 16 floats) -> list
GAME_ROUTINE(star_field_draw, 0x150FB4C0, uint32_t(Ptr a0, Ptr rotation));

} // namespace game
