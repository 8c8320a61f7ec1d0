#pragma once
// A console for game routines that call other subsystems and may stop the
// game: the console fixture with recording neighbour fakes and the trap seam.
#include <optional>

#include "support/console_fixture.h"
#include "support/neighbours.h"
#include "support/trap_seam.h"

namespace test {

class GameFixture : public ConsoleFixture {
protected:
    // Runs f; the stop it ran into, or nothing when it returned.
    template <typename F>
    std::optional<GameStopped> stop_of(F&& f) {
        try {
            f();
        } catch (const GameStopped& stop) {
            return stop;
        }
        return std::nullopt;
    }

    Neighbours neighbours;
    TrapSeam trap_seam;
};

} // namespace test
