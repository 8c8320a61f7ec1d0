#include "game/gfx/leaf_maths.h"

#include "game/tables.h"

namespace game {

namespace {
// |a - b| in 32-bit wrap-around arithmetic, as the console computes it.
int32_t wrapping_distance(gpr a, gpr b) {
    const int32_t d = S32(U32(b) - U32(a));
    return d < 0 ? S32(0u - U32(d)) : d;
}
} // namespace

RECOMP_FUNC void dist2d_approx(uint8_t* rdram, recomp_context* ctx) {
    const int32_t dx = wrapping_distance(ctx->r4, ctx->r6);
    const int32_t dz = wrapping_distance(ctx->r5, ctx->r7);
    // The smaller one is halved (arithmetic shift); on a tie it is dx.
    const int32_t half = (dz < dx ? dz : dx) >> 1;
    ctx->r2 = SUB32(ADD32(dx, dz), half);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(dist2d_approx, 0x150AD960, 0x30),
};
} // namespace

const FunctionTable gfx_functions = functions;

} // namespace game
