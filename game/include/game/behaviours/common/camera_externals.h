#pragma once
// Console addresses of game data other subsystems own that the behaviour
// blocks' camera hooks read.
#include "game/kit.h"

namespace game::camera_hook_at {

inline constexpr vaddr current_room = 0x800BE9F0;  // word

} // namespace game::camera_hook_at
