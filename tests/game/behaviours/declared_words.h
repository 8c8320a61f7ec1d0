#pragma once
// Recorded calls read as their routines' declarations take them: a word
// declared to travel in f12 or f14 is read there, every other word from
// a0-a3 and the stack, and no more words than declared.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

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

// A recorded call's words, as many as its routine declares (20 as passed for
// a test's own callback): reading a word past them states another contract
// than the routine's owner and throws.
struct DeclaredWords : std::vector<uint32_t> {
    using std::vector<uint32_t>::vector;
    const uint32_t& operator[](size_t i) const { return at(i); }
};
inline DeclaredWords declared_args(const NeighbourCall& call) {
    const game::RoutineShape* shape = game::declared_routine(call.vram);
    const std::vector<uint32_t> words = declared_words(call, shape != nullptr ? shape->words : 20);
    return {words.begin(), words.end()};
}

// Fakes of display-list writers that hand back the list they were given:
// each answers its first word, where its declaration puts it.
template <typename... Routines>
void fake_list_writers(Neighbours& neighbours, const Routines&... routines) {
    (neighbours.fake(routines,
                     [&neighbours](uint8_t*, recomp_context* c) {
                         c->r2 = game::reg_of(declared_word(neighbours.calls().back(), 0));
                     }),
     ...);
}

} // namespace test
