#pragma once
// Console addresses of the routines of other subsystems that the player
// items, the type callbacks and the joint effects call; reached through the
// function registry.
#include "game/kit.h"

namespace game::block2_item_at {

} // namespace game::block2_item_at

namespace game::block2_carry_at {

} // namespace game::block2_carry_at
