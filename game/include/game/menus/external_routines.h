#pragma once
// Console addresses of routines other subsystems own that the game's menus
// and screen effects call.
#include "game/kit.h"

namespace game::menus_at {

// (lifetime, expire, update and draw handler indices, flags, kind, payload
// size, tag, group) -> the simple object, or 0.
inline constexpr vaddr spawn_simple_object = 0x15149130;

} // namespace game::menus_at
