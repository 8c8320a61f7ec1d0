#pragma once
// Console addresses of routines other subsystems own that the block-1
// behaviours reach through the function registry.
#include "game/kit.h"

namespace game::block1_at {

} // namespace game::block1_at

// Services the per-type character behaviours of the block run.
namespace game::block1_chars_at {

} // namespace game::block1_chars_at

// What the level-object contact, lift and sinking-pair routines reach.
namespace game::block1_scenery_at {

} // namespace game::block1_scenery_at
