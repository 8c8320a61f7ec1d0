#pragma once
// Console addresses of routines and data other subsystems own that the
// spray, remains and lit-prop effects reach through the function registry.
#include "game/kit.h"

namespace game::spray_at {


// Effect creators and their pieces.

// This subsystem's own, reached by address (the handler tables of game data
// name them by index).

// The effect holder's hooks and the impact ring pair.
inline constexpr vaddr side_trail_pair_stop = 0x1519F400;

// Joint ribbon trails and the character trail set.

// Object and follow trails.

// Lamps, splashes, pulsing particles, sprite hooks and bobbing.

} // namespace game::spray_at
