/*
 * Thin wrappers over the game's random routines, plus the reduction of a drawn word to a base plus
 * an offset from 0 to the range inclusive.
 */
#include "game/behaviours/common/random.h"

#include "game/behaviours/common/external_routines.h"
#include "game/frame.h"
#include "game/hud/refusal_log.h"
#include "game/gfx/leaf_maths.h"

namespace game {

namespace {
RefusalLog empty_range_log("random draw over range -1: the range's base is used");
} // namespace

uint32_t draw_u32(uint8_t* rdram, recomp_context* ctx) {
    return U32(fn::rand_u32(rdram, ctx));
}

float draw_unit(uint8_t* rdram, recomp_context* ctx) {
    fn::rand_unit(rdram, ctx);
    return ctx->f0.fl;
}

int32_t draw_range(uint8_t* rdram, recomp_context* ctx, int32_t base, int32_t range) {
    return value_in_range(draw_u32(rdram, ctx), base, range);
}

int32_t value_in_range(uint32_t drawn, int32_t base, int32_t range) {
    // The extra 1 makes both ends reachable: base 10 with range 5 divides by 6 and gives 10..15.
    // Range -1 wraps the divisor to 0.
    const uint32_t divisor = U32(range) + 1;
    if (divisor == 0) {
        empty_range_log.report();
        return base;
    }
    return low32(int64_t{base} + (drawn % divisor));
}

} // namespace game
