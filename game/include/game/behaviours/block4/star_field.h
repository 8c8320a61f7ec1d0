#pragma once
// The starry-sky backdrop: a pass that clears the viewport and sets the fill
// state, and the renderer that projects the level's 8,000 stars.
#include "game/kit.h"

namespace game {

namespace star_field {
inline constexpr uint32_t bytes_per_star = 64;  // four colour + fill-rectangle pairs
inline constexpr float nearest_w = 203.0f;      // stars at or nearer than this are skipped
} // namespace star_field

GAME_ROUTINE(star_field_pass, 0x150F9AB0,
             Ptr(Out dl, uint32_t not_read_a, uint32_t not_read_b, uint32_t not_read_c, float a, float b, float c));
// The rotation is 16 floats.
GAME_ROUTINE(star_field_draw, 0x150FB4C0, Ptr(Out dl, Ptr rotation));

} // namespace game
