#pragma once
// Region visibility: characters flagged for it are hidden in a view unless
// they stand in a square region of the level's collision tree marked for
// that view; a cursor cycles over the flagged characters.
#include "game/kit.h"

namespace game {

namespace region_data {
inline constexpr vaddr collision_root = 0x800DBE48;       // word: the active set's tree root
inline constexpr vaddr region_cursor_active = 0x800C67F0;
inline constexpr vaddr region_cursor = 0x800C67F1;        // byte: a slot
inline constexpr uint32_t region_flag = 0x00800000;       // CharacterRecord flags
} // namespace region_data

// -> 0 inside regions marked with bit n down to a leaf, else 1.
GAME_ROUTINE(col_region_at, 0x1503F800, uint32_t(uint32_t not_read_a, int16_t x, int16_t z, uint32_t bit));
// -> col_region_at at its position.
GAME_ROUTINE(char_region_hidden, 0x1503F904, uint32_t(Ptr character, uint32_t bit, uint32_t not_read_a));
GAME_ROUTINE(char_region_cursor_advance, 0x1503F964, void());

} // namespace game
