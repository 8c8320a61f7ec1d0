#pragma once
// The argument words of the call a fake is running, as its routine's
// declaration takes them: a word declared to travel in f12 or f14 is read
// there, every other word from a0-a3 and the stack.
#include <bit>
#include <cstdint>

#include "game/kit.h"
#include "support/neighbours.h"

namespace test {

inline uint32_t declared_word(const NeighbourCall& call, unsigned k) {
    const game::RoutineShape* shape = game::declared_routine(call.vram);
    if (shape != nullptr && k < 2 && (shape->float_regs >> k & 1) != 0) {
        return std::bit_cast<uint32_t>(k == 0 ? call.f12 : call.f14);
    }
    return k < 4 ? call.args[k] : call.stack[k - 4];
}

} // namespace test
