#pragma once
// Console addresses of routines other subsystems own that the behaviour
// blocks' camera hooks reach through the function registry: the script
// command calls, the camera's save slots and services, the game's spring and
// the character lookup.
#include "game/kit.h"

namespace game::camera_hook_at {

inline constexpr vaddr current_room = 0x800BE9F0;  // word

} // namespace game::camera_hook_at
