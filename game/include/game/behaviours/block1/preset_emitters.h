#pragma once
// A fixed pair of particle emitters mirrored across z = 0, and the
// emitter-particle callback that fades a particle in, then out, while its
// sizes change.
#include "game/kit.h"

namespace game {

// (value: low 16 bits)
RECOMP_FUNC void class11_spawn_b(uint8_t* rdram, recomp_context* ctx);
// (class-18 particle) -> 1 when it is finished
RECOMP_FUNC void emitter_particle_fade_grow(uint8_t* rdram, recomp_context* ctx);

} // namespace game
