#pragma once
// A fixed pair of particle emitters mirrored across z = 0, and the
// emitter-particle callback that fades a particle in, then out, while its
// sizes change.
#include "game/kit.h"

namespace game {

// (value: low 16 bits)
GAME_ROUTINE(class11_spawn_b, 0x150BEF7C, void(uint32_t v));
// (class-18 particle) -> 1 when it is finished
GAME_ROUTINE(emitter_particle_fade_grow, 0x150BF0F4, uint32_t(Out a0));

} // namespace game
