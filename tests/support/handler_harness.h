#pragma once
// A table-driven harness for the character behaviours' event handlers:
// characters planted in their slots (players with a PlayerState), every
// neighbour routine of the behaviours faked and recorded, the game's own
// generator behind rand_u32 and rand_unit (scripted values first), and the
// calls a handler made compared as argument words with a table of expected
// calls. Low console memory is poisoned and must stay untouched.
#include <optional>
#include <ostream>
#include <vector>

#include "game/kit.h"
#include "support/game_fixture.h"
#include "support/random_draws.h"

namespace test {

// One call as a test states it: the callee and its first argument words
// (a0-a3, then the stack words in order).
struct CallWords {
    uint32_t vram;
    std::vector<uint32_t> words;
    bool operator==(const CallWords&) const = default;
};
std::ostream& operator<<(std::ostream& out, const CallWords& call);

// A float argument as its word.
uint32_t fbits(float f);

class HandlerHarness : public GameFixture {
protected:
    static constexpr game::vaddr player_states = 0x80600000;  // 0x200 bytes per slot
    static constexpr game::vaddr poisoned_end = 0x80000400;   // [0x80000000, here)
    static constexpr game::vaddr snapshot_end = 0x807F0000;   // the stack lies above

    void SetUp() override;
    void TearDown() override;

    // A cleared record of `type` in use in its slot, made current (with the
    // slot byte); with_player_state gives it a zeroed PlayerState.
    game::vaddr plant(uint32_t slot, uint8_t type, bool with_player_state = false);
    // Runs the handler at `handler` for an event kind with the command word.
    void run(game::vaddr handler, uint32_t word, uint32_t kind = 0);
    // The calls made since the last run, random draws aside, each cut to the
    // length of the expected call at its index: a table names only the
    // words it checks, and a missing or extra call still shows.
    std::vector<CallWords> calls_like(const std::vector<CallWords>& expected) const;
    // The calls to one callee as their first n words.
    std::vector<CallWords> calls_to(uint32_t callee, size_t n) const;
    template <game::vaddr A, typename S>
    std::vector<CallWords> calls_to(const game::Routine<A, S>&, size_t n) const {
        return calls_to(A, n);
    }

    // Console RAM below the stack, to show that a call changed nothing.
    std::vector<uint8_t> snapshot();

    std::optional<RandomDraws> random;
};

} // namespace test
