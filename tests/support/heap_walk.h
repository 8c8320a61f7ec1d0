/*
 * Walks the heap's block chain in emulated memory and checks it against the free list. heap_blocks
 * decodes each header on the chain, and heap_consistent uses that result to test links, sizes and
 * the free list in both directions, stopping at the first mismatch with a message. Both only read
 * memory.
 */
#pragma once
// The game heap seen from outside: its blocks in address order, and a check
// that they tile the heap with consistent links and that the free list
// holds exactly the free blocks.
#include <gtest/gtest.h>

#include <vector>

#include "game/kernel/heap.h"

namespace test {

struct HeapBlock {
    game::vaddr at;  // the 12-byte header
    uint32_t owner;
    uint32_t size;
    bool operator==(const HeapBlock&) const = default;
};

inline std::vector<HeapBlock> heap_blocks(uint8_t* rdram) {
    std::vector<HeapBlock> out;
    for (game::vaddr b = game::read_u32(rdram, game::heap_globals::first_block); b != 0; b = game::read_u32(rdram, b)) {
        // The third header word packs the owner into the top byte and the size into the low 24
        // bits: 0x05000040 is owner 5, size 0x40.
        const uint32_t word = game::read_u32(rdram, b + 8);
        out.push_back({b, word >> 24, word & 0xFFFFFF});
    }
    return out;
}

inline ::testing::AssertionResult heap_consistent(uint8_t* rdram) {
    using namespace game::heap_globals;
    const auto read = [&](game::vaddr a) { return game::read_u32(rdram, a); };
    std::vector<game::vaddr> free_blocks;
    game::vaddr prev = 0;
    for (const HeapBlock& b : heap_blocks(rdram)) {
        if (read(b.at + 4) != prev) return ::testing::AssertionFailure() << std::hex << b.at << ": back link " << read(b.at + 4);
        const game::vaddr next = read(b.at);
        // The last block has no successor and must end 8 bytes before heap_end.
        const game::vaddr end = next != 0 ? next : read(heap_end) - 8;
        // The size leaves out the header: a block at 0x80100000 of size 0x34 must end at
        // 0x80100040.
        if (b.at + 12 + b.size != end) return ::testing::AssertionFailure() << std::hex << b.at << ": size does not reach " << end;
        // A free block keeps its two list links in its first 8 bytes after the header, at +12 and
        // +16.
        if (b.size < 8) return ::testing::AssertionFailure() << std::hex << b.at << ": below the minimum block";
        if (b.owner == 0) free_blocks.push_back(b.at);
        prev = b.at;
    }
    std::vector<game::vaddr> listed;
    for (game::vaddr b = read(free_head); b != 0; b = read(b + 12)) listed.push_back(b);
    // The comparison is ordered, so the free list must also run by ascending address.
    if (listed != free_blocks) return ::testing::AssertionFailure() << "free list differs from the free blocks";
    game::vaddr back = 0;
    for (game::vaddr b = read(free_tail); b != 0; b = read(b + 16)) back = b;
    if (back != (free_blocks.empty() ? 0 : free_blocks.front())) return ::testing::AssertionFailure() << "free list's back links";
    if (read(free_tail) != (free_blocks.empty() ? 0 : free_blocks.back())) return ::testing::AssertionFailure() << "free tail";
    return ::testing::AssertionSuccess();
}

} // namespace test
