/*
 * Moves floating effect objects up and down on a sine wave, one step per call. Each entry point
 * pairs the object address in r4 with a table of field offsets, so one routine serves objects
 * whose fields lie in different places. Three entries answer 1, while the effect entry answers
 * with the result of drop_wobble_step.
 */
#include "game/spray_effects/bob_steps.h"

#include "game/characters/character_frame.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/behaviours/common/angles.h"
#include "game/hud/trig.h"
#include "game/debris_effects/drops.h"

namespace game {

namespace {

constexpr uint32_t largest_offset = 0x14C;

// The phase is wrapped at 360 while the sine reads it as radians, so the
// height jumps a little at each wrap; that is the game's bobbing.
void bob(uint8_t* rdram, recomp_context* ctx, vaddr o, const BobLayout& l) {
    const auto f = [&](uint32_t at) { return read_f32(rdram, o + at); };
    const float phase = f(l.phase);
    // The height uses the phase from before this step. With base 100, amplitude 5, speed 3 and dt
    // 0.5, phase 0 gives 100; the next call sees phase 1.5 and gives about 105.
    write_f32(rdram, o + l.height, f(l.base) + f(l.amplitude) * fn::sinf(rdram, ctx, phase));
    const float dt = read_f32(rdram, character_frame::frame_time);
    write_f32(rdram, o + l.phase, fn::wrap_angle_360(rdram, ctx, phase + f(l.speed) * dt));
    for (uint32_t i = 0; i < 2; i++) {
        // Offset 0 marks an unused drift slot. A drift keeps adding up and is not wrapped.
        if (l.drift[i] != 0) write_f32(rdram, o + l.drift[i], f(l.drift[i]) + f(l.rate[i]) * dt);
    }
}

void step(uint8_t* rdram, recomp_context* ctx, const BobLayout& l) {
    const vaddr o = U32(ctx->r4);
    if (in_ram(o, largest_offset)) bob(rdram, ctx, o, l);
    ctx->r2 = 1;
}

} // namespace

RECOMP_FUNC void bob_step_particle(uint8_t* rdram, recomp_context* ctx) { step(rdram, ctx, bob_layouts::particle); }
RECOMP_FUNC void bob_step_tail_a(uint8_t* rdram, recomp_context* ctx) { step(rdram, ctx, bob_layouts::tail_a); }
RECOMP_FUNC void bob_step_tail_b(uint8_t* rdram, recomp_context* ctx) { step(rdram, ctx, bob_layouts::tail_b); }

RECOMP_FUNC void bob_step_effect(uint8_t* rdram, recomp_context* ctx) {
    // Both registers are read first because the calls inside bob share ctx and may change them.
    const vaddr o = U32(ctx->r4), previous = U32(ctx->r5);
    if (in_ram(o, largest_offset)) bob(rdram, ctx, o, bob_layouts::effect);
    // The behaviour call's second word goes on unchanged.
    ctx->r2 = fn::drop_wobble_step(rdram, ctx, into(o), ptr(previous));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(bob_step_particle, 0x151B8B40, 0),
    GAME_FUNC(bob_step_effect, 0x151B8BE0, 0),
    GAME_FUNC(bob_step_tail_a, 0x151B8C54, 0),
    GAME_FUNC(bob_step_tail_b, 0x151B8CFC, 0),
};
} // namespace

extern const FunctionTable bob_step_functions = functions;

} // namespace game
