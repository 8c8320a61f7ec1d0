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

// (ignored, x, z, bit n) -> 0 inside regions marked with bit n down to a
// leaf, else 1.
RECOMP_FUNC void col_region_at(uint8_t* rdram, recomp_context* ctx);
// (character, bit n, ignored) -> col_region_at at its position.
RECOMP_FUNC void char_region_hidden(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_region_cursor_advance(uint8_t* rdram, recomp_context* ctx);

} // namespace game
