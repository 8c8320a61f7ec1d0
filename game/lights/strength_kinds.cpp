/*
 * Computes how bright or what colour a light is on each call, with one routine per kind of
 * behaviour: pulse, flicker, flashes, cycle, bursts, decay and effect table. A light_kind routine
 * takes the controller in r4, reads its parameters and running state from the controller's block,
 * writes the light record, stores the advanced state back and returns 1 to stay or 0 to end.
 * Shared steps such as pulse_step work on a block address, so the same motion can run from a block
 * stored elsewhere. The ambient pulse uses the colour pulse layout too, but sends its colour as a
 * request instead of writing a light.
 */
#include "game/behaviours/common/random.h"
#include "game/lights/controller_kit.h"
#include "game/kit.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/emitters/effect_table.h"
#include "game/gfx/dbobj.h"
#include "game/lights/light_controllers.h"
#include "game/lights/lights.h"
#include "game/effects/halos.h"

namespace game {

using namespace light_kit;
namespace lp = light_presets;
namespace lr = light_record;

namespace {

// Pulse block: base, amplitude, phase, rate.
namespace pulse_block {
// The block namespaces give offsets into a controller's block. They overlap, since a block holds
// the layout of one kind, so a routine must only be run on a block filled for it.
inline constexpr RecordField<float> base{0x00}, amplitude{0x04}, phase{0x08}, rate{0x0C};
}
namespace flicker_block {
inline constexpr RecordField<float> middle{0x00}, low{0x04}, high{0x08}, target{0x0C}, timer{0x10}, interval{0x14},
    smoothing{0x18}, current{0x1C};
}
namespace flash_block {
inline constexpr RecordField<float> peak{0x00}, level{0x04}, rate{0x08}, delay{0x0C};
inline constexpr RecordField<int16_t> left{0x10};
inline constexpr RecordField<uint8_t> sound{0x12};
} // namespace flash_block
namespace cycle_block {
inline constexpr RecordField<float> high{0x00}, low{0x04}, span{0x08}, time{0x0C}, t1{0x10}, t2{0x14}, t3{0x18}, t4{0x1C},
    ramp_factor{0x20};
inline constexpr RecordField<uint8_t> phase{0x24};
inline constexpr RecordField<int8_t> action{0x25};  // one per phase
// The first byte here is the id that cycle_dbobj_switch looks up.
inline constexpr uint32_t extra = 0x30;
} // namespace cycle_block
namespace colour_pulse_block {
inline constexpr RecordField<float> base{0x00}, amplitude{0x0C}, phase{0x18}, rate{0x1C};
}
namespace burst_block {
inline constexpr RecordField<float> level{0x00}, decay{0x04}, burst_timer{0x08}, burst_gap_min{0x0C},
    burst_gap_range{0x10};
inline constexpr RecordField<int32_t> left{0x14}, flashes_min{0x18}, flashes_range{0x1C};
inline constexpr RecordField<float> flash_timer{0x20}, flash_gap_min{0x24}, flash_gap_range{0x28}, flash_level_min{0x2C},
    flash_level_range{0x30};
} // namespace burst_block
namespace effect_block {
inline constexpr RecordField<int32_t> index{0x00};
inline constexpr RecordField<float> base{0x04}, scale{0x08};
} // namespace effect_block

inline constexpr uint32_t ambient_pulse_block = 0x28;  // in the handler object
inline constexpr uint32_t chained_pulse_block = 0x30;  // in the controller, after the follow block
inline constexpr uint32_t dbobj_removed = 1;
inline constexpr vaddr dbobj_state = 0x6E;
inline constexpr vaddr dbobj_flag_word = 0x7C;
// A float with these bits marks an output the effect table left alone.
inline constexpr uint32_t untouched_bits = 0x7FC0DEAD;

// The strength comes from the phase as it stood on entry; the phase is advanced afterwards for the
// next call. With base 100 and amplitude 50, a sine of 0.5 gives 125.
void pulse_step(uint8_t* rdram, recomp_context* ctx, vaddr block, vaddr controller) {
    const float s = sine(rdram, ctx, load(rdram, block, pulse_block::phase));
    set_strength(rdram, controller, load(rdram, block, pulse_block::base) + load(rdram, block, pulse_block::amplitude) * s);
    advance_phase(rdram, ctx, block + pulse_block::phase, load(rdram, block, pulse_block::rate));
}

// Level, peak, rate and delay come in as addresses, so the caller decides where they are stored;
// only the sound byte is taken from the controller's own block.
void flash_start(uint8_t* rdram, recomp_context* ctx, vaddr level, vaddr peak, vaddr rate, vaddr delay, vaddr controller) {
    write_f32(rdram, level, 0.0f);
    // The climb to the peak takes rise units of frame time. A draw of 0.5 gives 0.5 * 12 + 8 = 14,
    // so a peak of 70 yields a rate of 5. The delay for the same draw would be 0.5 * 28 + 1 = 15.
    const float rise = draw_unit(rdram, ctx) * 12.0f + 8.0f;
    write_f32(rdram, rate, read_f32(rdram, peak) / rise);
    write_f32(rdram, delay, draw_unit(rdram, ctx) * 28.0f + 1.0f);
    if (load(rdram, block_of(controller), flash_block::sound) == 0) return;
    const LightPosition p = light_world_position(rdram, light_of(rdram, controller));
    // The position is handed to the sound routine by address, so the three floats are laid out one
    // after another in a 12-byte stack frame.
    StackFrame frame(rdram, ctx, 12);
    write_f32(rdram, frame.at(0), static_cast<float>(p.x));
    write_f32(rdram, frame.at(4), static_cast<float>(p.y));
    write_f32(rdram, frame.at(8), static_cast<float>(p.z));
    fn::light_sound_random(rdram, ctx, 25000u, 0u, 0u, 0u, ptr(frame.at(0)), 500u, 1500u);
}

// light_flash_start on the controller's own block.
void flash_start_in(uint8_t* rdram, recomp_context* ctx, vaddr controller) {
    const vaddr b = block_of(controller);
    fn::light_flash_start(rdram, ctx, into(b + flash_block::level), ptr(b + flash_block::peak), into(b + flash_block::rate),
                          into(b + flash_block::delay), ptr(controller));
}

// Phase 0 low, 1 rising, 2 high, 3 falling.
uint8_t cycle_phase(float t, vaddr b, uint8_t* rdram, float& level) {
    namespace cb = cycle_block;
    const float low = load(rdram, b, cb::low), span = load(rdram, b, cb::span), factor = load(rdram, b, cb::ramp_factor);
    if (t < load(rdram, b, cb::t1)) {
        level = low;
        return 0;
    }
    if (t < load(rdram, b, cb::t2)) {
        level = low + span * (t - load(rdram, b, cb::t1)) * factor;
        return 1;
    }
    if (t < load(rdram, b, cb::t3)) {
        level = load(rdram, b, cb::high);
        return 2;
    }
    // A ramp of no length keeps factor 0 (see the creator): its fall is over
    // as soon as it starts, the level the formula tends to as the ramp
    // shrinks, rather than the full height a factor of 0 would give.
    level = factor == 0.0f ? low : low + span * (1.0f - (t - load(rdram, b, cb::t3)) * factor);
    return 3;
}

void cycle_dbobj_switch(uint8_t* rdram, recomp_context* ctx, bool on) {
    // The controller is the first argument, in r4, which is where light_kind_cycle puts it when it
    // calls a phase action.
    const vaddr controller = U32(ctx->r4);
    const uint32_t id = read_u8(rdram, block_of(controller) + cycle_block::extra);
    if (const vaddr object = U32(fn::dbobj_find(rdram, ctx, id)); object != 0) {
        const uint32_t flags = read_u32(rdram, object + dbobj_flag_word);
        // Only bit 0 of the flag word changes. When no object has the id, this step is skipped but
        // the broadcast below still goes out.
        write_u32(rdram, object + dbobj_flag_word, on ? flags | 1 : flags & ~1u);
    }
    StackFrame frame(rdram, ctx, 8);
    // The word is cleared first so that the three bytes after the one written next are zero. That
    // byte is the controller type less 21, so type 23 sends 2.
    write_u32(rdram, frame.at(0), 0);
    write_u8(rdram, frame.at(0), static_cast<uint8_t>(load(rdram, controller, light_controller::type) - 21));
    fn::broadcast_halo_classes(rdram, ctx, ptr(frame.at(0)), on ? 36u : 37u);
}

} // namespace

RECOMP_FUNC void light_kind_full_strength(uint8_t* rdram, recomp_context* ctx) {
    const vaddr controller = U32(ctx->r4);
    const uint32_t level = fn::arg5_passthrough(rdram, ctx, 0u, 0u, 0u, 255u, 255u);
    store(rdram, light_of(rdram, controller), lr::strength, level);
    set_return(ctx, 1);
}

// The block comes first and the controller second, the opposite of light_flicker_step.
RECOMP_FUNC void light_pulse_step(uint8_t* rdram, recomp_context* ctx) {
    pulse_step(rdram, ctx, U32(ctx->r4), U32(ctx->r5));
}

RECOMP_FUNC void light_kind_pulse(uint8_t* rdram, recomp_context* ctx) {
    const vaddr controller = U32(ctx->r4);
    fn::light_pulse_step(rdram, ctx, into(block_of(controller)), ptr(controller));
    set_return(ctx, 1);
}

// Moves the strength smoothly toward a target that is drawn anew whenever the timer falls below
// zero. The timer is replaced rather than added to, so an overshoot is not carried into the next
// interval.
RECOMP_FUNC void light_flicker_step(uint8_t* rdram, recomp_context* ctx) {
    namespace fb = flicker_block;
    const vaddr controller = U32(ctx->r4), b = U32(ctx->r5);
    const float timer = load(rdram, b, fb::timer) - frame_time(rdram);
    store(rdram, b, fb::timer, timer);
    if (timer < 0.0f) {
        store(rdram, b, fb::timer, draw_unit(rdram, ctx) * load(rdram, b, fb::interval));
        const float middle = load(rdram, b, fb::middle);
        // Three of the four values of the low two bits choose a target between low and middle, and
        // one chooses middle to high, so the light dips more often than it flares. With low 20 and
        // middle 60, a draw of 0.5 gives a target of 40.
        if (draw_u32(rdram, ctx) & 3) {
            const float low = load(rdram, b, fb::low);
            store(rdram, b, fb::target, low + draw_unit(rdram, ctx) * (middle - low));
        } else {
            store(rdram, b, fb::target, middle + draw_unit(rdram, ctx) * (load(rdram, b, fb::high) - middle));
        }
    }
    const float current = load(rdram, b, fb::current);
    // Covers a fixed share of the remaining distance per call, whatever the frame time: from 60
    // toward 40 with smoothing 0.25 the next value is 55.
    const float next = current + (load(rdram, b, fb::target) - current) * load(rdram, b, fb::smoothing);
    store(rdram, b, fb::current, next);
    set_strength(rdram, controller, next);
}

RECOMP_FUNC void light_kind_flicker(uint8_t* rdram, recomp_context* ctx) {
    const vaddr controller = U32(ctx->r4);
    fn::light_flicker_step(rdram, ctx, ptr(controller), into(block_of(controller)));
    set_return(ctx, 1);
}

RECOMP_FUNC void light_flash_start(uint8_t* rdram, recomp_context* ctx) {
    // The fifth argument, the controller, does not fit in r4 to r7 and is fetched with arg_word.
    flash_start(rdram, ctx, U32(ctx->r4), U32(ctx->r5), U32(ctx->r6), U32(ctx->r7), arg_word(rdram, ctx, 4));
}

// Runs a series of flashes, with left counting those still to come. In each flash the level stays
// 0 until the delay drops below zero, then climbs to the peak. When none are left, each call makes
// one random draw against flash_chance to begin a new series.
RECOMP_FUNC void light_kind_flashes(uint8_t* rdram, recomp_context* ctx) {
    namespace fb = flash_block;
    const vaddr controller = U32(ctx->r4), b = block_of(controller);
    if (const int16_t left = load(rdram, b, fb::left); left != 0) {
        const float delay = load(rdram, b, fb::delay);
        if (delay < 0.0f) {
            const float level = load(rdram, b, fb::level) + load(rdram, b, fb::rate) * frame_time(rdram);
            store(rdram, b, fb::level, level);
            if (level > load(rdram, b, fb::peak)) {
                // The overshoot is cut to the peak. If flashes remain, flash_start_in sets the
                // level back to 0 at once; after the last one it stays at the peak until a new
                // series begins.
                store(rdram, b, fb::level, load(rdram, b, fb::peak));
                store(rdram, b, fb::left, left - 1);
                if (left - 1 != 0) flash_start_in(rdram, ctx, controller);
            }
        } else {
            store(rdram, b, fb::delay, delay - frame_time(rdram));
        }
    } else if (draw_unit(rdram, ctx) < read_f32(rdram, lp::flash_chance)) {
        // Gives 1 to 5 flashes: a draw of 13 gives 13 % 5 + 1 = 4.
        store(rdram, b, fb::left, draw_u32(rdram, ctx) % 5 + 1);
        flash_start_in(rdram, ctx, controller);
    }
    set_strength(rdram, controller, load(rdram, b, fb::level));
    set_return(ctx, 1);
}

RECOMP_FUNC void light_kind_cycle(uint8_t* rdram, recomp_context* ctx) {
    namespace cb = cycle_block;
    const vaddr controller = U32(ctx->r4), b = block_of(controller);
    // The stored phase is read before it is overwritten below, because the phase action must run
    // only on a change and not on every call.
    const uint8_t before = load(rdram, b, cb::phase);
    float level = 0.0f;
    const float t = load(rdram, b, cb::time);
    const uint8_t phase = cycle_phase(t, b, rdram, level);
    set_strength(rdram, controller, level);
    store(rdram, b, cb::phase, phase);
    if (phase != before) {
        // An action of -1 means that entering this phase calls nothing. A time step long enough to
        // jump over a phase also skips that phase's action, as only the phase now reached is
        // looked up.
        if (const int8_t action = load(rdram, b, cb::action[phase]); action != -1) {
            const vaddr routine = read_u32(rdram, light_tables::cycle_action_table + 4 * static_cast<uint8_t>(action));
            call_address(rdram, ctx, routine, controller, uint32_t{phase});
        }
    }
    // A cycle of no length (or a time too large to step down) stays where it is.
    float next = t + frame_time(rdram);
    const float length = load(rdram, b, cb::t4);
    while (length > 0.0f && next > length && next - length != next) next -= length;
    store(rdram, b, cb::time, next);
    set_return(ctx, 1);
}

RECOMP_FUNC void light_cycle_dbobj_on(uint8_t* rdram, recomp_context* ctx) { cycle_dbobj_switch(rdram, ctx, true); }
RECOMP_FUNC void light_cycle_dbobj_off(uint8_t* rdram, recomp_context* ctx) { cycle_dbobj_switch(rdram, ctx, false); }

RECOMP_FUNC void light_kind_colour_pulse(uint8_t* rdram, recomp_context* ctx) {
    namespace cp = colour_pulse_block;
    const vaddr controller = U32(ctx->r4), b = block_of(controller), light = light_of(rdram, controller);
    // One sine serves all three channels, so they swing together and differ only in base and
    // amplitude. The light's strength is not touched.
    const float s = sine(rdram, ctx, load(rdram, b, cp::phase));
    for (uint32_t c = 0; c < 3; c++) {
        store(rdram, light, lr::colour[c], light_byte(load(rdram, b, cp::base[c]) + s * load(rdram, b, cp::amplitude[c])));
    }
    advance_phase(rdram, ctx, b + cp::phase, load(rdram, b, cp::rate));
    set_return(ctx, 1);
}

RECOMP_FUNC void ambient_pulse_spawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(fn::spawn_simple_object(rdram, ctx, 300u, 0xFFFFFFFFu, 30u, 0xFFFFFFFFu, 0u, 0u, 32u,
                                                     0xFFu, 1u));
    if (object == 0) return;
    // The values follow colour_pulse_block: three bases, three amplitudes, phase and rate. The
    // first channel is 42.5 + 37.5 * s, from 5 at s = -1 to 80 at s = 1; the second runs from 0 to
    // 30 and the third stays 0.
    LightBlock()
        .f32(42.5f).f32(15.0f).f32(0.0f)
        .f32(37.5f).f32(15.0f).f32(0.0f)
        .f32(0.0f).f32(read_f32(rdram, lp::ambient_pulse_rate))
        .copy_to(rdram, object + ambient_pulse_block);
}

RECOMP_FUNC void ambient_pulse_update(uint8_t* rdram, recomp_context* ctx) {
    namespace cp = colour_pulse_block;
    // The block sits inside the object itself at the offset where ambient_pulse_spawn copied it,
    // and the two must agree.
    const vaddr b = U32(ctx->r4) + ambient_pulse_block;
    const float s = sine(rdram, ctx, load(rdram, b, cp::phase));
    uint32_t c[3];
    for (uint32_t i = 0; i < 3; i++) c[i] = light_byte(load(rdram, b, cp::base[i]) + s * load(rdram, b, cp::amplitude[i]));
    fn::ambient_color_request(rdram, ctx, c[0], c[1], c[2], 0u);
    advance_phase(rdram, ctx, b + cp::phase, load(rdram, b, cp::rate));
}

// Alternates between bursts of flashes and pauses. While left is above zero only the flash timer
// runs; the burst timer counts just between bursts, so the pause begins after the last flash.
RECOMP_FUNC void light_kind_burst_flashes(uint8_t* rdram, recomp_context* ctx) {
    namespace bb = burst_block;
    const vaddr controller = U32(ctx->r4), b = block_of(controller);
    const auto step = [&] {
        // A light that is off freezes here: neither its timers nor its level move until it is on
        // again.
        if (load(rdram, light_of(rdram, controller), lr::off) == 1) return;
        float level = load(rdram, b, bb::level);
        // The strength is set before the level changes, so a flash drawn further down is first
        // seen on the next call.
        set_strength(rdram, controller, level);
        const float decay = load(rdram, b, bb::decay);
        // The decay is applied once per elapsed tick, so the fade follows game time and not the
        // number of calls. Level 200 with decay 0.1 over two ticks goes to 180 and then 162.
        for (int32_t i = 0; i < read_s32(rdram, character_frame::frame_ticks); i++) level = level - level * decay;
        store(rdram, b, bb::level, level);
        if (const int32_t left = load(rdram, b, bb::left); left > 0) {
            const float timer = load(rdram, b, bb::flash_timer) - frame_time(rdram);
            store(rdram, b, bb::flash_timer, timer);
            if (timer < 0.0f) {
                store(rdram, b, bb::level, draw_unit(rdram, ctx) * load(rdram, b, bb::flash_level_range) +
                                               load(rdram, b, bb::flash_level_min));
                store(rdram, b, bb::flash_timer, draw_unit(rdram, ctx) * load(rdram, b, bb::flash_gap_range) +
                                                     load(rdram, b, bb::flash_gap_min));
                store(rdram, b, bb::left, left - 1);
            }
            return;
        }
        const float timer = load(rdram, b, bb::burst_timer) - frame_time(rdram);
        store(rdram, b, bb::burst_timer, timer);
        if (timer >= 0.0f) return;
        store(rdram, b, bb::left,
              draw_range(rdram, ctx, load(rdram, b, bb::flashes_min), load(rdram, b, bb::flashes_range)));
        // With the flash timer at zero, the next call that sees any frame time takes it below zero
        // and fires the first flash at once.
        store(rdram, b, bb::flash_timer, 0.0f);
        store(rdram, b, bb::burst_timer,
              draw_unit(rdram, ctx) * load(rdram, b, bb::burst_gap_range) + load(rdram, b, bb::burst_gap_min));
    };
    step();
    set_return(ctx, 1);  // the light stays, whichever way the burst went on
}

RECOMP_FUNC void light_kind_pulse_once(uint8_t* rdram, recomp_context* ctx) {
    const vaddr controller = U32(ctx->r4), b = block_of(controller);
    pulse_step(rdram, ctx, b, controller);
    // The phase is read after pulse_step has advanced it. The call that crosses the limit has
    // therefore already set its strength, and then returns 0 to end the light.
    set_return(ctx, load(rdram, b, pulse_block::phase) > read_f32(rdram, lp::pulse_limit) ? 0 : 1);
}

RECOMP_FUNC void light_kind_effect_table(uint8_t* rdram, recomp_context* ctx) {
    const vaddr controller = U32(ctx->r4), b = block_of(controller);
    StackFrame frame(rdram, ctx, 8);
    // The marker is a NaN, which compares unequal even to itself, so the test below compares the
    // raw bits and not floats.
    write_u32(rdram, frame.at(0), untouched_bits);
    fn::effect_table_float(rdram, ctx, U32(load(rdram, b, effect_block::index)), into(frame.at(0)));
    // An index past the effect table gives no value: the strength stays.
    if (read_u32(rdram, frame.at(0)) != untouched_bits) {
        set_strength(rdram, controller,
                     load(rdram, b, effect_block::base) + load(rdram, b, effect_block::scale) * read_f32(rdram, frame.at(0)));
    }
    set_return(ctx, 1);
}

RECOMP_FUNC void light_kind_pulse_dbobj(uint8_t* rdram, recomp_context* ctx) {
    const vaddr controller = U32(ctx->r4);
    if (fn::light_kind_pulse(rdram, ctx, into(controller)) == 0) return set_return(ctx, 0);
    // The object's address follows the four floats of the pulse block, which end at 0x10. A zero
    // address means there is no object to wait for, and the light stays.
    const vaddr object = read_u32(rdram, block_of(controller) + 0x10);
    set_return(ctx, object != 0 && read_u8(rdram, object + dbobj_state) == dbobj_removed ? 0 : 1);
}

// Fades by a fixed share per call, regardless of frame time. With a factor of 0.1 and a stored
// level of 200, this call shows 200 and the next one 180. It always returns 1, so the fade never
// ends the light by itself.
RECOMP_FUNC void light_kind_decay(uint8_t* rdram, recomp_context* ctx) {
    const vaddr controller = U32(ctx->r4), b = block_of(controller);
    const float level = read_f32(rdram, b);
    set_strength(rdram, controller, level);
    write_f32(rdram, b, level - level * read_f32(rdram, lp::decay_factor));
    set_return(ctx, 1);
}

RECOMP_FUNC void light_follow_chain_pulse(uint8_t* rdram, recomp_context* ctx) {
    const vaddr controller = U32(ctx->r4);
    // The pulse parameters are read from inside the controller, not from block_of(controller), so
    // the pulse can run beside the follow data.
    fn::light_pulse_step(rdram, ctx, into(controller + chained_pulse_block), ptr(controller));
    set_return(ctx, 1);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(light_kind_full_strength, 0x15160600, 92),
    GAME_FUNC(light_kind_pulse, 0x1516065C, 40),
    GAME_FUNC(light_kind_flicker, 0x15160684, 36),
    GAME_FUNC(light_kind_flashes, 0x151607A4, 432),
    GAME_FUNC(light_flash_start, 0x15160954, 260),
    GAME_FUNC(ambient_pulse_spawn, 0x15162110, 168),
    GAME_FUNC(ambient_pulse_update, 0x151621B8, 572),
    GAME_FUNC(light_kind_colour_pulse, 0x15162510, 560),
    GAME_FUNC(light_kind_cycle, 0x15162B28, 976),
    GAME_FUNC(light_cycle_dbobj_on, 0x15162EF8, 88),
    GAME_FUNC(light_cycle_dbobj_off, 0x15162F50, 92),
    GAME_FUNC(light_kind_burst_flashes, 0x151630F4, 800),
    GAME_FUNC(light_kind_pulse_once, 0x15163704, 280),
    GAME_FUNC(light_kind_effect_table, 0x151638E0, 240),
    GAME_FUNC(light_kind_pulse_dbobj, 0x15163B98, 80),
    GAME_FUNC(light_follow_chain_pulse, 0x15163CD0, 40),
    GAME_FUNC(light_pulse_step, 0x15163CF8, 244),
    GAME_FUNC(light_flicker_step, 0x15163DEC, 356),
    GAME_FUNC(light_kind_decay, 0x1516429C, 176),
};
} // namespace

extern const FunctionTable light_strength_functions = functions;

} // namespace game
