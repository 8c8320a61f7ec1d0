#pragma once
// Fakes of display-list writers that write nothing: each hands back the
// cursor it was given, its first declared word, as if it had emitted no
// command.
#include "game/kit.h"
#include "support/neighbours.h"

namespace test {

template <typename... Writers>
void fake_cursor_hand_back(Neighbours& neighbours, const Writers&... writers) {
    (neighbours.fake(writers,
                     [&neighbours, &writers](uint8_t*, recomp_context* ctx) {
                         ctx->r2 = game::reg_of(declared_words(neighbours.last(writers), 0, 1)[0]);
                     }),
     ...);
}

} // namespace test
