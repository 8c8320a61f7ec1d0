#pragma once
// Console-memory words that a host thread and a console thread both touch.
#include "game/kit.h"

namespace game {

// Stores v into a halfword of console memory and returns what it held, as
// one atomic step: for flags a host thread sets while a console thread reads
// and clears them.
uint16_t exchange_u16(uint8_t* rdram, vaddr a, uint16_t v);

} // namespace game
