// Update callbacks of template effects: velocity damping, floor landing with
// a bounce, a pulsing size and a grow-and-fade, with the damping and
// oscillator routines other behaviours call directly.
#include <cmath>

#include "game/behaviours/common/angles.h"
#include "game/characters/character_frame.h"
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/hud/floor_contact.h"
#include "game/kit.h"
#include "game/behaviours/common/entities.h"

namespace game {

namespace {

namespace et = effect_template;
namespace ef = effect_flags;
namespace te = template_effect;
namespace el = effect_landing;
namespace gf = grow_fade_payload;

// Bit n selects the float at vector + 4 * n, so x_axis | z_axis is 0x5 and touches offsets 0 and
// 8. The order has to match the layout of the three floats in game memory.
constexpr uint32_t x_axis = 0x1, y_axis = 0x2, z_axis = 0x4;
constexpr vaddr velocity_of(vaddr effect) { return effect + te::body + et::velocity; }
constexpr vaddr position_of(vaddr effect) { return effect + te::body + et::position; }

int32_t ticks(uint8_t* rdram) { return read_s32(rdram, character_frame::frame_ticks); }

// Multiplies once per elapsed tick, so the result is factor to the power of the tick count
// whatever the frame length: 10 with factor 0.9 becomes 7.29 after 3 ticks. A tick count of zero
// or less leaves the vector untouched, and axes outside the mask are not written.
void damp(uint8_t* rdram, vaddr vector, float factor, uint32_t axes) {
    for (int32_t n = ticks(rdram); n > 0; n--) {
        for (uint32_t axis = 0; axis < 3; axis++) {
            if (axes & (1u << axis)) write_f32(rdram, vector + 4 * axis, read_f32(rdram, vector + 4 * axis) * factor);
        }
    }
}

using Damping = RoutineOf<void(Out, float)>;

// The callback shape of the damping wrappers: the payload factor on the
// effect's velocity, through the damping routine of their axes; keeps the
// effect.
void damp_effect(uint8_t* rdram, recomp_context* ctx, Damping damping) {
    const vaddr effect = U32(ctx->r4);
    // The factor is the first float of the payload, which lies behind the template body and is
    // sized by whoever creates the effect.
    damping(rdram, ctx, into(velocity_of(effect)), read_f32(rdram, effect + te::payload));
    ctx->r2 = 1;
}

gpr landing_check(uint8_t* rdram, recomp_context* ctx, vaddr effect, vaddr previous, vaddr block) {
    return fn::effect_landing_check(rdram, ctx, into(effect), ptr(previous), into(block));
}

// Damping with the payload factor, then the landing test of the block
// behind it.
void damp_then_land(uint8_t* rdram, recomp_context* ctx, Damping damping) {
    // Both registers are copied out before the first nested call, because that call runs on the
    // same context. They match what template_effect_update hands its callbacks: the object, then a
    // pointer to its position before this frame's move.
    const vaddr effect = U32(ctx->r4), previous = U32(ctx->r5);
    damping(rdram, ctx, into(velocity_of(effect)), read_f32(rdram, effect + te::payload));
    // The landing block starts 8 bytes into the payload here, leaving room for the damping factor;
    // effect_landing_wrap has no factor and finds its block at the payload's start.
    ctx->r2 = landing_check(rdram, ctx, effect, previous, effect + te::payload + 8);
}

// The cosine curve of an oscillator phase: amplitude × sin of the phase.
float wave(uint8_t* rdram, recomp_context* ctx, vaddr amplitude, uint8_t phase) {
    // A byte angle has 256 steps to the turn, so 64 is a quarter turn and cos(phase - 64) equals
    // sin(phase). Phase 0 wraps to 192 and gives 0; phase 64 gives the full amplitude.
    return read_f32(rdram, amplitude) * cosine_of_byte_angle(rdram, ctx, static_cast<uint8_t>(phase - 64));
}

} // namespace

// The factor arrives as raw float bits in an integer register, hence bits_float rather than a
// numeric conversion.
RECOMP_FUNC void vec3_damp_per_tick(uint8_t* rdram, recomp_context* ctx) {
    damp(rdram, U32(ctx->r4), bits_float(ctx->r5), x_axis | y_axis | z_axis);
}

RECOMP_FUNC void vec3_damp_y_per_tick(uint8_t* rdram, recomp_context* ctx) {
    damp(rdram, U32(ctx->r4), bits_float(ctx->r5), y_axis);
}

RECOMP_FUNC void vec3_damp_xz_per_tick(uint8_t* rdram, recomp_context* ctx) {
    damp(rdram, U32(ctx->r4), bits_float(ctx->r5), x_axis | z_axis);
}

RECOMP_FUNC void wobble_2axis_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr offset = U32(ctx->r4) + te::body + et::draw_offset;
    const vaddr amplitudes = U32(ctx->r5), phases = U32(ctx->r6), speeds = U32(ctx->r7);
    // The offsets are written from the phases as they stand and the phases advance afterwards, so
    // the first call shows the starting phase. Only x and z of the draw offset change; the y slot
    // between them is left as it was.
    write_f32(rdram, offset, wave(rdram, ctx, amplitudes, read_u8(rdram, phases)));
    write_f32(rdram, offset + 8, wave(rdram, ctx, amplitudes + 4, read_u8(rdram, phases + 1)));
    for (uint32_t i = 0; i < 2; i++) {
        // The cast wraps the phase at a full turn: 250 with speed 4 over 2 ticks is 258, stored as
        // 2. Reading the speed unsigned does not prevent backward motion, since 0xFF steps the
        // phase back by one per tick once the sum is cut to a byte.
        write_u8(rdram, phases + i, static_cast<uint8_t>(read_u8(rdram, phases + i) + read_u8(rdram, speeds + i) * ticks(rdram)));
    }
}

RECOMP_FUNC void osc_2axis(uint8_t* rdram, recomp_context* ctx) {
    const vaddr phases = U32(ctx->r4), speeds = U32(ctx->r5), amplitudes = U32(ctx->r7);
    const float centre = bits_float(ctx->r6);
    const vaddr outputs[2] = {arg_word(rdram, ctx, 4), arg_word(rdram, ctx, 5)};
    for (uint32_t i = 0; i < 2; i++) {
        // Unlike wobble_2axis_update, the phase advances before the curve is read, so the output
        // belongs to the phase just stored.
        const uint8_t phase = static_cast<uint8_t>(read_u8(rdram, phases + i) + read_s8(rdram, speeds + i) * ticks(rdram));
        write_u8(rdram, phases + i, phase);
        // Each output swings between centre minus amplitude and centre plus amplitude; both share
        // one centre but have their own amplitude, phase and speed.
        write_f32(rdram, outputs[i], wave(rdram, ctx, amplitudes + 4 * i, phase) + centre);
    }
}

RECOMP_FUNC void vec3_damp_y_wrap(uint8_t* rdram, recomp_context* ctx) { damp_effect(rdram, ctx, fn::vec3_damp_y_per_tick); }
RECOMP_FUNC void vec3_damp_xz_wrap(uint8_t* rdram, recomp_context* ctx) { damp_effect(rdram, ctx, fn::vec3_damp_xz_per_tick); }
RECOMP_FUNC void vec3_damp_wrap(uint8_t* rdram, recomp_context* ctx) { damp_effect(rdram, ctx, fn::vec3_damp_per_tick); }

RECOMP_FUNC void effect_landing_wrap(uint8_t* rdram, recomp_context* ctx) {
    const vaddr effect = U32(ctx->r4);
    ctx->r2 = landing_check(rdram, ctx, effect, U32(ctx->r5), effect + te::payload);
}

RECOMP_FUNC void effect_damp_land(uint8_t* rdram, recomp_context* ctx) {
    damp_then_land(rdram, ctx, fn::vec3_damp_per_tick);
}

RECOMP_FUNC void effect_damp_xz_land(uint8_t* rdram, recomp_context* ctx) {
    damp_then_land(rdram, ctx, fn::vec3_damp_xz_per_tick);
}

RECOMP_FUNC void effect_pulse_size(uint8_t* rdram, recomp_context* ctx) {
    const vaddr effect = U32(ctx->r4), p = effect + te::payload, t = effect + te::body;
    // The payload holds two phase bytes, two speed bytes, the shared centre as a float at 4 and
    // the two amplitudes at 8 and 12. The phases are passed writable because the oscillator keeps
    // its state there between frames.
    fn::osc_2axis(rdram, ctx, into(p), ptr(p + 2), read_f32(rdram, p + 4), ptr(p + 8), into(t + et::width), into(t + et::height));
    ctx->r2 = 1;
}

RECOMP_FUNC void effect_grow_fade(uint8_t* rdram, recomp_context* ctx) {
    const vaddr effect = U32(ctx->r4), p = effect + te::payload, t = effect + te::body;
    const float time = load(rdram, p, gf::time);
    // The square root makes growth quick at first and slow later: with growth 10, time 4 gives
    // size 20 and time 9 gives 30. The stored time is used before it advances, so a payload
    // starting at time 0 has size 0 on its first update.
    const float size = std::sqrt(time) * load(rdram, p, gf::growth);
    store(rdram, t, et::width, size);
    store(rdram, t, et::height, size);
    // A payload whose decay outruns the effect's end would go below zero:
    // the glow is then fully faded, not wrapped round to a bright value.
    const float alpha = load(rdram, p, gf::alpha_start) - load(rdram, p, gf::alpha_decay) * time * time;
    // Alpha falls with the square of time: a start of 250 and a decay of 10 give 160 at time 3 and
    // 0 at time 5.
    store(rdram, t, et::colour_b_alpha, alpha < 0.0f ? 0u : truncation_to_unsigned(alpha));
    const float next = time + read_f32(rdram, character_frame::frame_time);
    store(rdram, p, gf::time, next);
    // The comparison is strict, so a time exactly equal to end_time keeps the effect for one more
    // update.
    ctx->r2 = next > load(rdram, p, gf::end_time) ? 0 : 1;
}

// Zero ends the effect when template_effect_update gets it from an update callback, and skips the
// drawing when draw_effect gets it from a pre-draw callback.
RECOMP_FUNC void effect_callback_false(uint8_t*, recomp_context* ctx) { ctx->r2 = 0; }

namespace {

// The landing test's verdict; 1 keeps the effect.
uint32_t landing_verdict(uint8_t* rdram, recomp_context* ctx, vaddr effect, vaddr previous, vaddr block) {
    const int8_t handler_index = load(rdram, block, el::handler);
    // Bit 0 of the block's flags switches the test on and index -1 means no handler; either way
    // the effect simply lives on.
    if (!(load(rdram, block, el::flags) & 0x1) || handler_index == -1) return 1;
    const vaddr handler = read_u32(rdram, effect_data::effect_landing_handlers + 4 * static_cast<uint8_t>(handler_index));
    if (handler == 0) return 1;
    const vaddr position = position_of(effect);
    const float y = read_f32(rdram, position + 4), previous_y = read_f32(rdram, previous + 4);
    // Only a falling effect can land, so one at rest or rising skips the floor search.
    if (!(y < previous_y)) return 1;

    StackFrame frame(rdram, ctx, 24);
    const vaddr test = frame.at(0), hit = frame.at(12);
    write_u32(rdram, test, read_u32(rdram, position));
    // The test point combines the new x and z with the old y. Falling from 12 to -3 past a floor
    // at 0, a search from the new height would start below that floor.
    write_f32(rdram, test + 4, previous_y);
    write_u32(rdram, test + 8, read_u32(rdram, position + 8));
    // Leaving the world bounds returns 0, which ends the effect when this verdict is the
    // callback's answer.
    if (fn::pos_in_world_bounds(rdram, ctx, ptr(test)) == 0) return 0;
    const float height = load(rdram, effect + te::body, et::height);
    // The search limit scales with the effect's height: y 100, height 20 and a depth factor of 0.5
    // give 90.
    const float lowest = y - height * read_f32(rdram, effect_data::landing_search_depth);
    const vaddr contact = effect + te::contact;
    if (fn::floor_find_cached(rdram, ctx, ptr(test), 0u, lowest, into(contact)) == 0) return 1;
    write_u32(rdram, hit, read_u32(rdram, test));
    write_f32(rdram, hit + 4, load(rdram, contact, floor_contact::height));
    write_u32(rdram, hit + 8, read_u32(rdram, test + 8));
    // Only the low byte of the handler's answer counts, so 0x100 would end the effect just as 0
    // does.
    return U32(call_address(rdram, ctx, handler, effect, previous, hit, block)) & 0xFF;
}

} // namespace

RECOMP_FUNC void effect_landing_check(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = landing_verdict(rdram, ctx, U32(ctx->r4), U32(ctx->r5), U32(ctx->r6));
}

RECOMP_FUNC void effect_land_bounce(uint8_t* rdram, recomp_context* ctx) {
    const vaddr effect = U32(ctx->r4), hit = U32(ctx->r6), block = U32(ctx->r7);
    const vaddr t = effect + te::body, velocity = velocity_of(effect);
    const float rebound = load(rdram, block, el::rebound);
    // The effect is put back above the floor by a share of its height, undoing any depth it sank
    // during this move.
    write_f32(rdram, position_of(effect) + 4,
              read_f32(rdram, hit + 4) + load(rdram, t, et::height) * read_f32(rdram, effect_data::landing_rest_height));
    write_f32(rdram, velocity, read_f32(rdram, velocity) * rebound);
    // The vertical speed is reversed as well as scaled: rebound 0.5 turns (4, -10, 2) into (2, 5,
    // 1).
    write_f32(rdram, velocity + 4, read_f32(rdram, velocity + 4) * -rebound);
    write_f32(rdram, velocity + 8, read_f32(rdram, velocity + 8) * rebound);
    // The test uses the speed after the rebound, so a bounce too weak to matter becomes a stop at
    // once.
    if (std::fabs(read_f32(rdram, velocity + 4)) < read_f32(rdram, effect_data::landing_rest_speed)) {
        for (uint32_t axis = 0; axis < 12; axis += 4) write_f32(rdram, velocity + axis, 0.0f);
        store(rdram, t, et::vertical_acceleration, 0.0f);
        // With bit 0 cleared, landing_verdict returns early and a resting effect is not tested
        // again.
        store(rdram, block, el::flags, load(rdram, block, el::flags) & ~0x1u);
        // Clearing both flags keeps template_effect_update from rebuilding the velocity or moving
        // the effect; it stays alive until something else ends it.
        store(rdram, t, et::flags, load(rdram, t, et::flags) & ~(ef::gravity | ef::moves));
    }
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(vec3_damp_y_wrap, 0x151316AC, 0x30),
    GAME_FUNC(vec3_damp_xz_wrap, 0x151316DC, 0x30),
    GAME_FUNC(vec3_damp_wrap, 0x1513170C, 0x30),
    GAME_FUNC(effect_callback_false, 0x15131814, 0x14),
    GAME_FUNC(wobble_2axis_update, 0x15131828, 0xC0),
    GAME_FUNC(vec3_damp_y_per_tick, 0x151318E8, 0x30),
    GAME_FUNC(vec3_damp_xz_per_tick, 0x15131918, 0x40),
    GAME_FUNC(vec3_damp_per_tick, 0x15131958, 0x4C),
    GAME_FUNC(effect_landing_wrap, 0x151319A4, 0x20),
    GAME_FUNC(effect_landing_check, 0x151319C4, 0x138),
    GAME_FUNC(effect_damp_land, 0x15131AFC, 0x40),
    GAME_FUNC(effect_damp_xz_land, 0x15131B3C, 0x40),
    GAME_FUNC(effect_land_bounce, 0x15131B7C, 0xB0),
    GAME_FUNC(osc_2axis, 0x15131C84, 0xC8),
    GAME_FUNC(effect_pulse_size, 0x15131D9C, 0x50),
    GAME_FUNC(effect_grow_fade, 0x15131DEC, 0xF8),
};
} // namespace

// A const at namespace scope has internal linkage unless declared extern, so the keyword is what
// lets other files link to this table.
extern const FunctionTable template_callback_functions = functions;

} // namespace game
