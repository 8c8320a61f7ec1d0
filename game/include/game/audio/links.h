#pragma once
// The audio library's doubly linked lists in console memory. A node and a
// list head are both a link of two words (next, previous); a node linked
// after the head has the head as its previous, and the last node's next is 0.
#include "game/audio/records.h"

namespace game::audio {

// Links node right after at (a head or another node).
inline void link_after(uint8_t* rdram, vaddr node, vaddr at) {
    const vaddr next = load(rdram, at, link::next);
    store(rdram, node, link::next, next);
    store(rdram, node, link::prev, at);
    if (next != 0) store(rdram, next, link::prev, node);
    store(rdram, at, link::next, node);
}

// Takes node out of its list; its own words keep their values.
inline void unlink(uint8_t* rdram, vaddr node) {
    const vaddr next = load(rdram, node, link::next);
    const vaddr prev = load(rdram, node, link::prev);
    if (next != 0) store(rdram, next, link::prev, prev);
    if (prev != 0) store(rdram, prev, link::next, next);
}

} // namespace game::audio
