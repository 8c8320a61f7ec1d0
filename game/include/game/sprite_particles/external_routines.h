#pragma once
// Console addresses of routines other subsystems own that the sprite
// particles reach through the function registry.
#include "game/kit.h"

namespace game::sprite_particles_at {

// (dl, header, frame, mode, sp: s, t, selector, kind, record, sync flag*, filter) -> dl

} // namespace game::sprite_particles_at

namespace game::sprite_particles_at {

inline constexpr vaddr emitter_particle_create = 0x1516D4E8;

} // namespace game::sprite_particles_at

namespace game::sprite_particles_at {

inline constexpr vaddr particle_emitter_create = 0x1516D99C;

} // namespace game::sprite_particles_at

namespace game::sprite_particles_at {


} // namespace game::sprite_particles_at

namespace game::sprite_particles_at {

// (dl, header, frame accumulator, descriptor slot, sp: texture address, tile,
// s addend, clamp mode, asset kind) -> dl
// (tri*, 0, floor*, 0, word*, 0, x, y, z, y ref, flags, 0)

} // namespace game::sprite_particles_at

namespace game::sprite_particles_at {


} // namespace game::sprite_particles_at

namespace game::sprite_particles_at {


} // namespace game::sprite_particles_at

namespace game::sprite_particles_at {


} // namespace game::sprite_particles_at

namespace game::sprite_particles_at {


} // namespace game::sprite_particles_at

namespace game::sprite_particles_at {


} // namespace game::sprite_particles_at
