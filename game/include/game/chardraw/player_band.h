#pragma once
// The first player's band: while the player carries attach set 8 and its
// second trigger kind is 2 or 19, a band of two triangles runs from four
// points on joint 4 to a free point kept from frame to frame.
#include "game/kit.h"

namespace game {

namespace band_data {
inline constexpr vaddr band_vertices = 0x800C3FC0;    // word: five 16-byte vertices
inline constexpr vaddr band_point = 0x800C3FC4;       // 3 x s16: the free point
inline constexpr vaddr band_setup_list = 0x80084350;  // game data
inline constexpr vaddr band_sprite = 0x800903BC;
inline constexpr vaddr band_matrix = 0x80089470;
inline constexpr vaddr easing_factor = 0x80097D80;    // float, game data
} // namespace band_data

GAME_ROUTINE(player_band_draw, 0x150368C4, Ptr(Out dl, uint32_t slot, int16_t view));
GAME_ROUTINE(player_band_point_update, 0x15036570, void(uint32_t slot, Ptr joint9, Ptr joint4));

} // namespace game
