#pragma once
// What the bot routines share: the current board (checked to lie in RAM),
// its per-slot words, the slot ranges of the match and the services they
// reach by address.
#include <algorithm>
#include <cmath>

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/scripting/bot_board.h"
#include "game/gfx/leaf_maths.h"

namespace game::bot_kit {

using namespace bot_board;

// The current board, or 0 when there is none (or it does not lie in RAM).
inline vaddr current_board(uint8_t* rdram) {
    const vaddr b = read_u32(rdram, current);
    return in_ram(b, board::size) ? b : 0;
}

// A character's PlayerState when it has one in RAM, else 0.
inline vaddr player_state_of(uint8_t* rdram, vaddr character) {
    const vaddr ps = read_u32(rdram, character + 0x31C);
    return in_ram(ps, 0x200) ? ps : 0;
}

inline vaddr slot_field(vaddr b, uint32_t field, uint32_t slot) { return b + field + 4 * slot; }
inline int32_t slot_word(uint8_t* rdram, vaddr b, uint32_t field, uint32_t slot) {
    return read_s32(rdram, slot_field(b, field, slot));
}
inline void set_slot_word(uint8_t* rdram, vaddr b, uint32_t field, uint32_t slot, int32_t v) {
    write_u32(rdram, slot_field(b, field, slot), U32(v));
}

// The slots the board's own count covers, never more than its arrays hold.
inline uint32_t board_slots(uint8_t* rdram, vaddr b) {
    return static_cast<uint32_t>(std::clamp<int32_t>(read_s32(rdram, b + board::slot_count), 0, slots));
}

// Entry bot_level of a game-data table of s8 values.
inline int32_t level_s8(uint8_t* rdram, vaddr table) { return read_s8(rdram, table + U32(int32_t{read_s8(rdram, bot_level)})); }

// Horizontal (x, z) distance between the characters of two slots.
inline float horizontal_distance(uint8_t* rdram, uint32_t a, uint32_t b) {
    const vaddr ca = character_of_slot(a), cb = character_of_slot(b);
    const float dx = read_f32(rdram, cb + 0x14) - read_f32(rdram, ca + 0x14);
    const float dz = read_f32(rdram, cb + 0x1C) - read_f32(rdram, ca + 0x1C);
    return std::sqrt(dx * dx + dz * dz);
}

// Slots 0..n-1 of the match, never more than the board holds.
inline uint32_t participants(uint8_t* rdram) {
    return static_cast<uint32_t>(std::clamp<int32_t>(read_s8(rdram, participant_count), 0, slots));
}
inline uint32_t humans(uint8_t* rdram) {
    return static_cast<uint32_t>(std::clamp<int32_t>(read_s8(rdram, human_player_count), 0, slots));
}

} // namespace game::bot_kit
