#pragma once
// Collision meshes carried by characters (collision set 3): runs of model
// vertices that follow joints of the skeleton, placed in world space while
// the character is drawn, with their triangles' bounds. A mesh exists only
// while another character is within the character's mesh radius.
#include "game/collision/world.h"

namespace game {

// Places or releases the character's mesh; run by
// character drawing once the frame's joint matrices are built.
GAME_ROUTINE(col_update_char_mesh, 0x150A4B04, void(Out character));
// v0 = hits (0..39) on every character's mesh, owner = slot.
GAME_ROUTINE(col_query_char_meshes, 0x150A4FA0, uint32_t(int32_t x, int32_t z));

} // namespace game
