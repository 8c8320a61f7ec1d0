#pragma once
// Console addresses of routines and data other subsystems own that the
// debris, rumble and screen-pass effects reach through the function registry.
#include "game/kit.h"

namespace game::debris_at {

// Kernel and framework.
inline constexpr vaddr asset_load = 0x1502B5C8;

// Object lists.

// Controller service.

// Views, fades and shakes.
inline constexpr vaddr fade_level = 0x1517EF00;

// This subsystem's own routines that others reach by address.

} // namespace game::debris_at

namespace game::debris_at {

// Lit objects, bursts and floors.

} // namespace game::debris_at

namespace game::debris_at {


} // namespace game::debris_at

namespace game::debris_at {

// This subsystem's own, reached by address.

} // namespace game::debris_at

namespace game::debris_at {

// This subsystem's marks, reached by address.

} // namespace game::debris_at

namespace game::debris_at {

// Effect creators, maths and weapons.
// This subsystem's own, reached by address.

} // namespace game::debris_at

namespace game::debris_at {

// Hits, rays and character services.

// Maths.

// Sounds.

// Particles, bursts and marks.

// This subsystem's own, reached by address.

} // namespace game::debris_at

namespace game::debris_at {

// The fixed bursts' spawners of other subsystems.
// What the ribbons (streams, wavy ribbons, ground trails) call.
// This subsystem's own, reached by address.

} // namespace game::debris_at
