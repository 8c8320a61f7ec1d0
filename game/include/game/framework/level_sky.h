#pragma once
// The sky of the level being entered: a star field, a colour gradient with a
// quad per view, or an image sky with two vertex-buffer halves per view.
#include "game/kit.h"

namespace game {

namespace level_sky {
inline constexpr vaddr sky_data = 0x800DBE80;        // stars, gradient table or sky image
inline constexpr vaddr view_buffers = 0x800DBE88;    // two words per view
inline constexpr vaddr background = 0x800DBEA8;      // 3 bytes
inline constexpr vaddr hidden_rows = 0x800DBEAB;     // byte
inline constexpr vaddr tile_swap = 0x800DBEAC;       // byte
inline constexpr vaddr sky_matrices = 0x800DBEB0;    // 128 bytes per view
inline constexpr uint32_t max_views = 4;
inline constexpr uint8_t stars = 1;
inline constexpr uint8_t gradient = 2;
inline constexpr uint8_t image = 4;
} // namespace level_sky

GAME_ROUTINE(func_15000AD0, 0x15000AD0, void(uint32_t not_read_a));

} // namespace game
