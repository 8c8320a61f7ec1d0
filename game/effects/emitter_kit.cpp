/*
 * Turns a fractional accumulator into whole emissions along a path, and dispatches through tables
 * of game routines.
 */
#include "emitter_kit.h"

#include "game/behaviours/common/random.h"

namespace game::emitter_kit {

float emit_along_path(uint8_t* rdram, recomp_context* ctx, float accumulator, vaddr routine, V3 point, V3 back,
                      float spread, vaddr emitter) {
    // An accumulator of 3.5 gives three rounds and returns 0.5; exactly 1.0 gives none.
    while (accumulator > 1.0f) {
        const float t = draw_unit(rdram, ctx);
        if (routine != 0) {
            float at[3];
            const float along[3] = {point.x + back.x * t, point.y + back.y * t, point.z + back.z * t};
            for (int axis = 0; axis < 3; axis++) {
                // A draw of 0 gives +spread and a draw near 1 gives -spread, with a fresh draw per
                // axis.
                at[axis] = along[axis] + spread - 2.0f * spread * draw_unit(rdram, ctx);
            }
            call_with_float_pair(rdram, ctx, LOOKUP_FUNC(routine), at[0], at[1], float_bits(at[2]), float_bits(back.x),
                                 float_bits(back.y), float_bits(back.z), emitter);
        }
        accumulator -= 1.0f;
    }
    return accumulator;
}

void run_kind_routine(uint8_t* rdram, recomp_context* ctx, vaddr table, uint32_t kind, uint32_t kinds) {
    if (kind >= kinds) kind = 0;
    LOOKUP_FUNC(read_u32(rdram, table + 4 * kind))(rdram, ctx);
}

} // namespace game::emitter_kit
