/*
 * Finds a routine's address by index in a table; an index outside it yields 0 and is reported once
 * per table object.
 */
#include "game/lights/routine_table.h"

#include <cstdio>

namespace game {

vaddr RoutineTable::routine(uint8_t* rdram, int32_t index) {
    if (index >= 0 && static_cast<uint32_t>(index) < entries_) return read_u32(rdram, at_ + 4 * static_cast<uint32_t>(index));
    if (!reported_.exchange(true, std::memory_order_relaxed)) {
        std::fprintf(stderr, "[game] %s has no entry %d: nothing is called\n", name_, static_cast<int>(index));
    }
    return 0;
}

} // namespace game
