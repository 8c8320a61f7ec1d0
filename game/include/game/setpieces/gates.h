#pragma once
// Gates that move the object's position: a portcullis that rises while its
// command is set and turns inactive at the top, a sliding gate leaf whose
// id's parity chooses its direction, and a door of four consecutive objects
// whose vertical leaves part before the sideways ones.
#include "game/kit.h"

namespace game {

GAME_ROUTINE(portcullis_update, 0x1511EC50, void(Out object));
GAME_ROUTINE(sliding_gate_update, 0x1511ED84, void(Out object));
GAME_ROUTINE(four_leaf_door_update, 0x1511F4D0, void(Out object));

} // namespace game
