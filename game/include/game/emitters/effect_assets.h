#pragma once
// Effect assets by number, counted: the first user downloads the asset,
// loads the textures its display list names and relocates the list; the last
// release hands the textures back and leaves the block to the heap's ageing.
// The arrays are those of the small-model cache (game/chardraw), which counts
// its users in the same bytes.
#include "game/chardraw/model_assets.h"

namespace game {

namespace effect_asset_data {
inline constexpr uint32_t directory = 9;
inline constexpr uint32_t asset_count = model_cache::model_count;  // assets 0 .. 483
inline constexpr uint32_t effect_asset_none = 484;               // held by callers that hold nothing
inline constexpr uint32_t texture_retention = 62;
} // namespace effect_asset_data

// -> the asset's display list, or 0 when it could not be had
GAME_ROUTINE(effect_asset_load, 0x1518C900, PtrOrNull(uint32_t n));
GAME_ROUTINE(effect_asset_release, 0x1518CA04, void(uint32_t n));

} // namespace game
