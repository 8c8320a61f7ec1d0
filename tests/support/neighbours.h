#pragma once
// Recording fakes for the routines of other subsystems that a routine under
// test calls by console address. Each fake is entered in the function
// registry at its address, records every call (argument words and the first
// stack arguments) in one ordered list, and sets v0 or runs a body.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "recomp.h"

namespace test {

struct NeighbourCall {
    static constexpr int stack_words = 24;  // the longest argument lists of game routines
    uint32_t vram;
    uint32_t args[4];             // a0-a3, low words
    uint32_t stack[stack_words];  // the words at sp+0x10, sp+0x14, ...
    float f12 = 0, f14 = 0;       // leading float arguments, for routines that take them there
};

class Neighbours {
public:
    using Body = std::function<void(uint8_t* rdram, recomp_context* ctx)>;

    // One set of fakes is alive at a time; destroying it forgets them (the
    // registry entries go with the fixture's registry reset).
    Neighbours();
    ~Neighbours();
    Neighbours(const Neighbours&) = delete;
    Neighbours& operator=(const Neighbours&) = delete;

    // Enters a fake at vram that returns result in v0, or runs body.
    void fake(uint32_t vram, gpr result = 0);
    void fake(uint32_t vram, Body body);

    const std::vector<NeighbourCall>& calls() const { return calls_; }
    std::vector<NeighbourCall> calls_to(uint32_t vram) const;
    size_t count(uint32_t vram) const;
    void clear_calls() { calls_.clear(); }

    // Called by the entered trampolines.
    void run(size_t slot, uint8_t* rdram, recomp_context* ctx);

private:
    struct Slot {
        uint32_t vram;
        gpr result;
        Body body;
    };
    std::vector<Slot> slots_;
    std::vector<NeighbourCall> calls_;
};

} // namespace test
