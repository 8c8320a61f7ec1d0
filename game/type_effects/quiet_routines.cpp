#include "game/type_effects/quiet_routines.h"

#include "game/frame.h"

namespace game {

RECOMP_FUNC void empty_callback_b(uint8_t*, recomp_context*) {}

RECOMP_FUNC void empty_callback_c(uint8_t*, recomp_context*) {}

// The parameters it derives go to a routine that ignores them, so only the
// call is kept: the two floats and the third word as they came.
RECOMP_FUNC void effect_params_unused(uint8_t* rdram, recomp_context* ctx) {
    fn::empty_callback_c(rdram, ctx, ctx->f12.fl, ctx->f14.fl, U32(ctx->r6));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(empty_callback_b, 0x1519EF70, 32),
    GAME_FUNC(effect_params_unused, 0x151A1010, 444),
    GAME_FUNC(empty_callback_c, 0x151A11CC, 24),
};
} // namespace

extern const FunctionTable quiet_routine_functions = functions;

} // namespace game
