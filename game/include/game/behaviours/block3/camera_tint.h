#pragma once
// The camera tint filter, a per-frame camera routine reached through a
// routine table in game data (a0 = camera record): while a script state
// holds it switches the tint flags on, lowers one colour channel to 128 when
// a further state asks, and hands two clamped script values on; three
// channels spring towards their target and go to the scripts as bytes.
#include "game/kit.h"

namespace game {

namespace camera_tint_data {
inline constexpr vaddr camera_tint_state = 0x80088AD0;  // current, target, velocity: three floats each
} // namespace camera_tint_data

GAME_ROUTINE(camera_tint_filter_update, 0x150ECC70, void(Out camera));

} // namespace game
