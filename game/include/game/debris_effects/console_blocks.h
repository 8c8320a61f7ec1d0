#pragma once
// The stack blocks effect routines fill for a creator to copy, and the
// tails they copy into what was made: cleared first, so bytes no field sets
// are 0, and copied a word at a time (every block is whole words).
#include "game/kit.h"

namespace game {

inline void zero_words(uint8_t* rdram, vaddr at, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) write_u32(rdram, at + 4 * i, 0);
}

inline void copy_words(uint8_t* rdram, vaddr to, vaddr from, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) write_u32(rdram, to + 4 * i, read_u32(rdram, from + 4 * i));
}

// For the blocks that are not whole words (model data copied per object).
inline void copy_bytes(uint8_t* rdram, vaddr to, vaddr from, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) write_u8(rdram, to + i, read_u8(rdram, from + i));
}

} // namespace game
