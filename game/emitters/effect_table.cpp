// The colour-level table: each entry's level held, pulsed by a sine, flashed
// by a pattern of waits or flickered at random, then its colour blended
// between its two colours by that level.
#include "game/emitters/effect_table.h"

#include "game/characters/character_frame.h"
#include "game/emitters/external_routines.h"
#include "game/frame.h"
#include "game/hud/trig.h"
#include "game/kernel/segment_library.h"
#include "game/kernel/standard_library.h"

namespace game {

namespace {

using namespace effect_table_data;
namespace e = effect_table_entry;

// Steps run from 0 to 7 and index the bytes at flash_waits.
constexpr uint32_t flash_pattern_length = 8;
constexpr int32_t flash_ticks = 8;

// Does no range check; callers keep the number below capacity.
vaddr entry(uint32_t n) { return effect_table + e::size * n; }
uint32_t count(uint8_t* rdram) { return read_u32(rdram, effect_table_count); }

// The entry of an accessor's index, or 0 for one outside the table.
vaddr entry_of(uint8_t* rdram, uint32_t index) {
    // Read as signed, so an index of 0xFFFFFFFF, which a refused add returns, is negative and
    // gives 0. The capacity test still holds when the stored count is too large.
    const int32_t n = S32(index);
    return n >= 0 && n < S32(count(rdram)) && static_cast<uint32_t>(n) < capacity ? entry(static_cast<uint32_t>(n)) : 0;
}

int32_t draw(uint8_t* rdram, recomp_context* ctx) { return S32(fn::util_random(rdram, ctx)); }
// A draw of 64 gives 64 % 30 + 30 = 34 ticks. The remainder is signed, so even a negative draw
// gives at least 1.
int32_t wait(uint8_t* rdram, recomp_context* ctx) { return draw(rdram, ctx) % 30 + 30; }
bool odd(uint8_t* rdram, recomp_context* ctx) { return (draw(rdram, ctx) & 1) != 0; }

void pulse(uint8_t* rdram, recomp_context* ctx, vaddr t) {
    float phase = load(rdram, t, e::phase);
    // The sine's -1..1 becomes a level of 0..1, taken from the phase before it advances; phase 0
    // gives 0.5.
    store(rdram, t, e::level, (fn::sinf(rdram, ctx, phase) + 1.0f) * 0.5f);
    phase += load(rdram, t, e::speed) * read_f32(rdram, character_frame::frame_time);
    const float wrap = read_f32(rdram, pulse_wrap);
    // Subtracting the wrap keeps the part of the step beyond it, so the wave runs on without a
    // jump.
    if (phase >= wrap) phase -= wrap;
    store(rdram, t, e::phase, phase);
}

// The countdown's sign is the state: below zero the entry is lit, above zero it is dark and
// waiting, and zero lights it on this update. At 2 ticks per update a flash goes -8, -6, -4, -2,
// then 0, where the level drops to 0 and the next wait is loaded.
void flash(uint8_t* rdram, vaddr t, int32_t ticks) {
    int32_t c = load(rdram, t, e::countdown);
    if (c == 0) {
        c = -flash_ticks;
        store(rdram, t, e::level, 1.0f);
    } else if (c < 0) {
        c += ticks;
        if (c >= 0) {
            store(rdram, t, e::level, 0.0f);
            uint32_t step = U32(load(rdram, t, e::step)) + 1;
            if (step >= flash_pattern_length) step = 0;
            store(rdram, t, e::step, step);
            // The wait replaces the countdown outright, so ticks past the end of the flash are not
            // carried over. A wait of 0 lights the entry again on the next update.
            c = read_u8(rdram, flash_waits + step);
        }
    } else {
        // Stops at 0, because a value below zero would be taken for a lit flash.
        c = std::max(c - ticks, 0);
    }
    store(rdram, t, e::countdown, c);
}

// A four-state machine held in the step: 0 rises to the target, 1 waits at a level, 2 falls to the
// target, 3 waits in the dark. The level moves by speed times ticks, so speed 0.05 over 2 ticks
// moves it 0.1.
void flicker(uint8_t* rdram, recomp_context* ctx, vaddr t, int32_t ticks) {
    const float change = load(rdram, t, e::speed) * static_cast<float>(ticks);
    float level = load(rdram, t, e::level);
    switch (load(rdram, t, e::step)) {
    case 0: {
        const float target = load(rdram, t, e::target);
        level += change;
        store(rdram, t, e::level, level);
        if (level < target) break;
        store(rdram, t, e::level, target);
        // The exact comparison works because the level's targets are stored here as the literals
        // 0, 0.5 and 1. Full brightness turns straight into a fall, while any other target is held
        // for a random wait.
        if (target == 1.0f) {
            store(rdram, t, e::target, odd(rdram, ctx) ? 0.5f : 0.0f);
            store(rdram, t, e::step, 2);
        } else {
            store(rdram, t, e::step, 1);
            store(rdram, t, e::countdown, wait(rdram, ctx));
        }
        break;
    }
    case 1: {
        const int32_t c = load(rdram, t, e::countdown) - ticks;
        store(rdram, t, e::countdown, c);
        if (c > 0) break;
        // Leaving the wait, the entry either falls all the way to 0 or rises all the way to 1,
        // never back to half.
        const int32_t step = odd(rdram, ctx) ? 2 : 0;
        store(rdram, t, e::step, step);
        store(rdram, t, e::target, step == 0 ? 1.0f : 0.0f);
        break;
    }
    case 2: {
        const float target = load(rdram, t, e::target);
        level -= change;
        store(rdram, t, e::level, level);
        // An overshoot is pulled back to the target: 0.55 less 0.1 is 0.45, so with target 0.5 the
        // level becomes 0.5 and the wait of step 1 begins.
        if (level > target) break;
        store(rdram, t, e::level, target);
        store(rdram, t, e::step, target == 0.0f ? 3 : 1);
        store(rdram, t, e::countdown, wait(rdram, ctx));
        break;
    }
    case 3: {
        const int32_t c = load(rdram, t, e::countdown) - ticks;
        store(rdram, t, e::countdown, c);
        if (c > 0) break;
        store(rdram, t, e::step, 0);
        // From the dark the next rise goes either to full or to half brightness.
        store(rdram, t, e::target, odd(rdram, ctx) ? 1.0f : 0.5f);
        break;
    }
    default: break;
    }
}

void blend(uint8_t* rdram, vaddr t) {
    const float level = load(rdram, t, e::level);
    for (uint32_t c = 0; c < 3; c++) {
        const float a = read_u8(rdram, t + e::colour_a.offset + c);
        const float b = read_u8(rdram, t + e::colour_b.offset + c);
        // Level 0 gives colour a and level 1 colour b. Working in floats lets a channel fall as
        // well as rise: a 200, b 100 and level 0.25 give 175. A level within 0..1 keeps the result
        // within a byte.
        write_u8(rdram, t + e::current.offset + c, static_cast<uint8_t>(trunc_w_s(level * (b - a) + a)));
    }
}

} // namespace

RECOMP_FUNC void effect_table_add(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t mode = U32(ctx->r4), speed = U32(ctx->r5);
    uint8_t colours[6];
    // Arguments 2 to 4 are colour a and 5 to 7 colour b, each cut to its low byte.
    for (uint32_t i = 0; i < 6; i++) colours[i] = static_cast<uint8_t>(arg_word(rdram, ctx, 2 + i));
    const uint32_t n = count(rdram);
    // A count outside the table (bad data) adds nothing rather than write past it.
    if (n >= capacity) {
        ctx->r2 = reg_of(0xFFFFFFFF);
        return;
    }
    const vaddr t = entry(n);
    for (uint32_t c = 0; c < 3; c++) {
        write_u8(rdram, t + e::colour_a.offset + c, colours[c]);
        // The current colour starts as colour a, so a read before the first update gets a usable
        // colour.
        write_u8(rdram, t + e::current.offset + c, colours[c]);
        write_u8(rdram, t + e::colour_b.offset + c, colours[3 + c]);
    }
    store(rdram, t, e::mode, mode);
    // The register already holds the bits of a float, so they are stored as a word without
    // conversion.
    write_u32(rdram, t + e::speed.offset, speed);
    // The clear follows the writes, so it has to start beyond every field set above it, or those
    // would be lost.
    fn::bzero(rdram, ctx, into(t + 0x18), S32(e::size - 0x18));
    write_u32(rdram, effect_table_count, n + 1);
    // The old count is the new entry's index, which callers pass to the accessors; a full table
    // returns 0xFFFFFFFF instead.
    ctx->r2 = reg_of(n);
}

RECOMP_FUNC void effect_table_reset(uint8_t* rdram, recomp_context* ctx) {
    fn::bzero(rdram, ctx, into(effect_table), S32(capacity * e::size));
    // With the count at 0, the accessors ignore indices handed out earlier until new entries are
    // added.
    write_u32(rdram, effect_table_count, 0);
}

RECOMP_FUNC void effect_table_color(uint8_t* rdram, recomp_context* ctx) {
    const vaddr t = entry_of(rdram, U32(ctx->r4)), out = U32(ctx->r5);
    if (t == 0) return;
    // Each channel byte is widened to a word of its own, so the output needs 12 bytes; a bad index
    // leaves it untouched.
    for (uint32_t c = 0; c < 3; c++) write_u32(rdram, out + 4 * c, read_u8(rdram, t + e::current.offset + c));
}

RECOMP_FUNC void effect_table_float(uint8_t* rdram, recomp_context* ctx) {
    const vaddr t = entry_of(rdram, U32(ctx->r4)), out = U32(ctx->r5);
    if (t != 0) write_f32(rdram, out, load(rdram, t, e::level));
}

RECOMP_FUNC void effect_table_float_set(uint8_t* rdram, recomp_context* ctx) {
    const vaddr t = entry_of(rdram, U32(ctx->r4));
    const float v = bits_float(ctx->r5);
    // Clamped to 0..1 to keep the blend within its byte range. On an entry whose mode holds the
    // level the value stays, while pulse overwrites it at the next update.
    if (t != 0) store(rdram, t, e::level, v > 1.0f ? 1.0f : v < 0.0f ? 0.0f : v);
}

RECOMP_FUNC void effect_table_update(uint8_t* rdram, recomp_context* ctx) {
    const int32_t ticks = read_s32(rdram, character_frame::frame_ticks);
    const uint32_t n = std::min(count(rdram), capacity);
    for (uint32_t i = 0; i < n; i++) {
        const vaddr t = entry(i);
        switch (load(rdram, t, e::mode)) {
        case e::pulse: pulse(rdram, ctx, t); break;
        case e::flash: flash(rdram, t, ticks); break;
        case e::flicker: flicker(rdram, ctx, t, ticks); break;
        default: break;
        }
        // Held entries are blended too, which is how a level set through the accessor reaches the
        // colour.
        blend(rdram, t);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(effect_table_add, 0x15187EC0, 208),
    GAME_FUNC(effect_table_reset, 0x15187F90, 48),
    GAME_FUNC(effect_table_color, 0x15187FC0, 80),
    GAME_FUNC(effect_table_float, 0x15188010, 60),
    GAME_FUNC(effect_table_float_set, 0x1518804C, 116),
    GAME_FUNC(effect_table_update, 0x151880C0, 1872),
};
} // namespace

extern const FunctionTable effect_table_functions = functions;

} // namespace game
