#pragma once
// Console addresses of the character services other subsystems own that the
// block-2 character behaviours reach through the function registry.
#include "game/kit.h"

namespace game::block2_chars_at {

} // namespace game::block2_chars_at
