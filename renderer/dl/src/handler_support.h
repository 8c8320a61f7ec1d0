#pragma once
// What every command handler shares: field extraction, and console-memory
// pointers that are checked before a command or record is read through them.
#include <cstdint>

#include "prism/dl/display_list_interpreter.h"
#include "prism/rdp/state.h"

namespace Prism {

// Bits [shift, shift + width) of a word.
constexpr uint32_t bits(uint32_t word, unsigned shift, unsigned width) {
    return (word >> shift) & (width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1));
}
constexpr uint32_t hi16(uint32_t word) { return word >> 16; }
constexpr uint32_t lo16(uint32_t word) { return word & 0xFFFF; }

// The command at a physical address, or null when it does not lie (whole
// and word-aligned) in console memory.
inline const DisplayList* commandAt(const State& state, uint32_t physical) {
    physical &= ~3u;
    if (!state.rdramRangeValid(physical, sizeof(DisplayList))) return nullptr;
    return reinterpret_cast<const DisplayList*>(state.rdram + physical);
}

// Whether the command lies in console memory.
inline bool commandInside(const State& state, const DisplayList* command) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(command);
    return p >= state.rdram && uint64_t(p - state.rdram) + sizeof(DisplayList) <= state.rdramSize;
}

// The command `k` places after the cursor, or null past console memory.
inline const DisplayList* followingCommand(const State& state, const DisplayList* cursor, uint32_t k) {
    const uint64_t offset = uint64_t(reinterpret_cast<const uint8_t*>(cursor) - state.rdram) + 8ull * k;
    if (offset + sizeof(DisplayList) > state.rdramSize) return nullptr;
    return reinterpret_cast<const DisplayList*>(state.rdram + offset);
}

// Continues the walk at a physical address (the walk adds one command after
// the handler); a target outside console memory ends the list.
inline void jumpTo(State& state, const DisplayList*& cursor, uint32_t physical) {
    const DisplayList* target = commandAt(state, physical);
    if (target == nullptr) {
        stopList(cursor, ListStop::OutsideMemory);
        return;
    }
    cursor = target - 1;
}

} // namespace Prism
