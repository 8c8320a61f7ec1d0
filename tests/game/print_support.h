#pragma once
// What tests of the print engine's users need: the engine's constant tables
// planted where a copy of the engine reads them, every game routine entered
// at its address (test::enter_game_routines), and fakes for the runtime's
// 64-bit arithmetic.
#include <cstdint>

#include "game/kernel/print_engine.h"
#include "support/console_fixture.h"
#include "support/neighbours.h"

namespace test {

void plant_print_tables(uint8_t* rdram, const game::PrintEngineKit& kit);

// The runtime's 64-bit helpers the game's division routines call:
// (a0:a1, a2:a3) -> v0:v1.
void fake_runtime_arithmetic(Neighbours& neighbours);

} // namespace test
