#pragma once
// Console addresses of the routines of other subsystems that the tank, the
// flyer and the ridden creature call; reached through the function registry.
#include "game/kit.h"

namespace game::block3_at {

} // namespace game::block3_at

// What the level-object motion, impact, room 19, room 60, light group,
// ambient sound, type-123 and sway routines of this block reach.
namespace game::block3_scenery_at {

} // namespace game::block3_scenery_at
