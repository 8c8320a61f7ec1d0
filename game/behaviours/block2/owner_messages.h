#pragma once
// The owner pair every character-bound effect of this block keeps (the
// character's record and its id byte), and the two notices about it: a
// character removed ({record, id at +4}) and two characters exchanging
// records ({A, B, id of A at +8, id of B at +9}).
#include "game/kit.h"

namespace game::owner_messages {

inline constexpr uint32_t removed = 0, exchanged = 45;

// Whether a removal notice names the owner, by record or by id.
inline bool names_owner(uint8_t* rdram, vaddr data, vaddr owner, uint8_t id) {
    return read_u32(rdram, data) == owner || read_u8(rdram, data + 4) == id;
}

// The record and id the owner becomes after an exchange, when it takes part.
struct Owner {
    vaddr record;
    uint8_t id;
};
inline bool exchanged_owner(uint8_t* rdram, vaddr data, vaddr owner, Owner& out) {
    const vaddr a = read_u32(rdram, data), b = read_u32(rdram, data + 4);
    if (a == owner) {
        out = {b, read_u8(rdram, data + 9)};
        return true;
    }
    if (b == owner) {
        out = {a, read_u8(rdram, data + 8)};
        return true;
    }
    return false;
}

} // namespace game::owner_messages
