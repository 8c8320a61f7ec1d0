/*
 * Stores the fatal code before entering the trap, with r31 naming the raiser's address.
 */
#include "game/kernel/fatal.h"

#include "game/gfx/leaf_maths.h"

namespace game {

void raise_fatal(uint8_t* rdram, recomp_context* ctx, FatalCode code, vaddr raiser) {
    write_u32(rdram, run_phase, fatal_word(code));
    ctx->r31 = reg_of(raiser);
    fn::fatal_error_trap(rdram, ctx);
}

} // namespace game
