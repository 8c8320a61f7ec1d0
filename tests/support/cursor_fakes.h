#pragma once
// Fakes of display-list writers that write nothing: each hands back the
// cursor it was given, its first declared word, as if it had emitted no
// command.
#include <gtest/gtest.h>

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

// Every call to the writers was handed `list` as its cursor. With writers
// that write nothing the cursor never moves, so a draw that hands a
// writer's flag (or any other address) in the cursor's place shows here.
template <typename... Writers>
void expect_cursor_kept(const Neighbours& neighbours, game::vaddr list, const Writers&... writers) {
    const auto check = [&](const auto& writer) {
        for (const DeclaredCall& c : neighbours.calls_to(writer)) {
            EXPECT_EQ(declared_words(c, 0, 1)[0], list) << c.describe();
        }
    };
    (check(writers), ...);
}

} // namespace test
