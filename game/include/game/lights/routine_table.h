#pragma once
// A game-data table of routine addresses indexed by a byte of an object. An
// index past the table's entries is refused with one "[game]" line naming
// the table and the index (the first time for that table), never a call
// through whatever words follow the table.
#include <atomic>

#include "game/kit.h"

namespace game {

class RoutineTable {
public:
    constexpr RoutineTable(const char* name, vaddr at, uint32_t entries) : name_(name), at_(at), entries_(entries) {}

    // The entry's routine address (0 where the data holds none), or 0 for
    // an index outside the table.
    vaddr routine(uint8_t* rdram, int32_t index);

private:
    const char* name_;
    vaddr at_;
    uint32_t entries_;
    std::atomic<bool> reported_{false};
};

} // namespace game
