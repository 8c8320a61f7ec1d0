#pragma once
// Console addresses of routines other subsystems own that the block-2
// behaviours reach through the function registry.
#include "game/kit.h"

namespace game::block2_at {

} // namespace game::block2_at

// What the rocking and scrolling objects, the room scenery, the hazard room
// and the room handlers of this block reach.
namespace game::block2_scenery_at {

} // namespace game::block2_scenery_at
