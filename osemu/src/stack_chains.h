#pragma once
// Host call chains a thread has unwound before, recognised again without
// unwinding. A remembered chain is reused only where the unwinder is bound to
// walk it the same way again: every frame finds its caller at a fixed
// distance up the stack (its unwind rules say so at that return address),
// and every return-address slot on the way still holds the same address.
// Anything else (frame-pointer or realigned frames, signal frames, rules
// this reader does not know, code loaded after the program started) is
// unwound in full every time.
#include <cstdint>
#include <vector>

namespace osemu {

// One frame as the unwinder reports it: where its code continues, and its
// stack pointer there, which is the canonical frame address of the frame it
// called (what the unwinder's CFA query answers while it reports the frame).
struct ChainFrame {
    uintptr_t ip;
    uintptr_t sp;
};

// What a walk of the chain produced.
struct ChainWalk {
    uint64_t hash;
    uint32_t frames;
};

// The remembered walk of the calling thread whose first frame has canonical
// frame address `cfa` and returns to `return_address`, if the stack above
// still holds that chain; otherwise null.
const ChainWalk* find_known_chain(uintptr_t cfa, uintptr_t return_address);

// Remembers a complete walk for the calling thread, if it can be recognised
// safely. `frames[0]` is the frame that started the walk.
void remember_chain(const std::vector<ChainFrame>& frames, uintptr_t cfa, uintptr_t return_address, ChainWalk walk);

} // namespace osemu
