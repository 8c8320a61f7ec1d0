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
RECOMP_FUNC void star_field_pass(uint8_t* rdram, recomp_context* ctx);
// (list, rotation: 16 floats) -> list
RECOMP_FUNC void star_field_draw(uint8_t* rdram, recomp_context* ctx);

} // namespace game
