#pragma once
// A fixed pair of particle emitters mirrored across z = 0, and the
// emitter-particle callback that fades a particle in, then out, while its
// sizes change.
#include "game/kit.h"

namespace game {

GAME_ROUTINE(class11_spawn_b, 0x150BEF7C, void(uint16_t value));
// -> 1 when the class-18 particle is finished
GAME_ROUTINE(emitter_particle_fade_grow, 0x150BF0F4, uint32_t(Out particle));

} // namespace game
