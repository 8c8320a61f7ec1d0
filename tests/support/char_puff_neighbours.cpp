// The emitters' and the debris effects' puff headers both define the puff
// emitter's fields, so no translation unit includes both: the address of the
// character puffs' surface routine is read here for the units that need the
// other header.
#include "game/emitters/char_puffs.h"
#include "support/game_neighbours.h"

namespace test {

uint32_t char_surface_effect_address() {
    return game::fn::char_surface_effect.address;
}

} // namespace test
