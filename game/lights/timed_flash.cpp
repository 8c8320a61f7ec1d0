/*
 * Starts a light at a point, with a life and a range drawn at random, by building its description
 * and truncated position on the game stack and handing both to light_at_position.
 */
#include "game/lights/timed_flash.h"

#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "game/lights/light_controllers.h"

namespace game {

namespace {
constexpr uint8_t timed_kind = 3, no_animation = 0xFF;
} // namespace

uint32_t timed_light_flash(uint8_t* rdram, recomp_context* ctx, vaddr position, const TimedFlash& flash, uint32_t tag,
                           uint32_t group) {
    StackFrame frame(rdram, ctx, 24);
    const vaddr light = frame.at(0), at = frame.at(8);
    write_u32(rdram, light, 0);
    write_u32(rdram, light + 4, 0);
    write_u8(rdram, light, timed_kind);
    write_u8(rdram, light + 1, no_animation);
    // Life is drawn before range, so swapping the draws changes both results. Both spans are
    // divisors and must not be 0; base 10 and span 5 give 10 to 14.
    write_u16(rdram, light + 2, static_cast<uint16_t>(flash.life_base + draw_u32(rdram, ctx) % flash.life_span));
    for (uint32_t i = 0; i < 3; i++) write_u32(rdram, at + 4 * i, U32(trunc_w_s(read_f32(rdram, position + 4 * i))));
    const uint32_t range = flash.range_base + draw_u32(rdram, ctx) % flash.range_span;
    return U32(fn::light_at_position(rdram, ctx, ptr(light), ptr(at), range, uint32_t{flash.r}, uint32_t{flash.g},
                                     uint32_t{flash.b}, 255u, 0u, 0u, tag, group));
}

} // namespace game
