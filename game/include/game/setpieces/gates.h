#pragma once
// Gates that move the object's position: a portcullis that rises while its
// command is set and turns inactive at the top, a sliding gate leaf whose
// id's parity chooses its direction, and a door of four consecutive objects
// whose vertical leaves part before the sideways ones.
#include "game/kit.h"

namespace game {

RECOMP_FUNC void portcullis_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sliding_gate_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void four_leaf_door_update(uint8_t* rdram, recomp_context* ctx);

} // namespace game
