// Rising and damped bubbles, the disc-stream and bubble emitters and the
// bubble regions of level entities.
#include <cmath>

#include "game/attach_effects/water_effects.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/random.h"
#include "game/attach_effects/external_routines.h"
#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/gfx/matrix.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/debris_effects/image_passes.h"
#include "game/debris_effects/landing.h"
#include "game/effects/template_effects.h"
#include "game/hud/floor_contact.h"
#include "game/hud/trig.h"
#include "game/spray_effects/area_emitters.h"
#include "game/behaviours/common/vectors.h"

namespace game {

namespace {

namespace bt = bubble_tail;

// frame_time is read as a float and scales the emission rates and the stream's swing. frame_ticks
// is a whole count that steps the byte phases and the damping.
constexpr vaddr frame_time = 0x800BE9A4, frame_ticks = 0x800BE9E4;
constexpr vaddr view_index_byte = 0x800BE9EB;
// Two words for the region template come first, followed by the 44 bytes that go to the region
// object at +0x80.
constexpr vaddr entity_bubble_records = 0x800A636C;

// Tuning constants are read from game memory at each use, so the ranges below depend on the data
// there and not on this source.
float gd(uint8_t* rdram, vaddr at) { return read_f32(rdram, at); }

// A fresh EffectTemplate on the console stack with the fields every bubble
// and stream particle shares.
struct Template {
    uint8_t* rdram;
    vaddr t;
    // Covers the whole 112-byte template. The spawners place it at frame offset 0x20 and their
    // tail right behind it, 0x20 + 112 = 0x90, so a longer template would run into the tail.
    void clear() {
        for (uint32_t i = 0; i < 112; i += 4) write_u32(rdram, t + i, 0);
    }
    // Writes both fade fields, so a caller that works out its own fade must store it after this
    // call. The fixed pairs follow the rule the stream emitter computes, rate = 255 / start in
    // whole numbers: 255 / 30 = 8 and 255 / 1 = 255.
    void common(uint16_t word_08, int16_t fade_start, int16_t fade_rate) {
        write_u32(rdram, t + 0x00, 0x200005);
        write_u16(rdram, t + 0x08, word_08);
        write_u8(rdram, t + 0x1C, 0xFF);
        write_u8(rdram, t + 0x1D, 0x2F);
        write_u16(rdram, t + 0x1E, static_cast<uint16_t>(fade_start));
        write_u16(rdram, t + 0x20, static_cast<uint16_t>(fade_rate));
    }
    void f(uint32_t at, float v) { write_f32(rdram, t + at, v); }
    void vec(uint32_t at, vaddr from) {
        for (uint32_t i = 0; i < 12; i += 4) write_u32(rdram, t + at + i, read_u32(rdram, from + i));
    }
    // The last two are signed so that callers can pass -1, which is stored as 0xFF.
    void callbacks(uint8_t a, uint8_t b, int8_t frame_cb, int8_t end_cb) {
        write_u8(rdram, t + 0x60, a);
        write_u8(rdram, t + 0x61, b);
        write_u8(rdram, t + 0x62, static_cast<uint8_t>(frame_cb));
        write_u8(rdram, t + 0x63, static_cast<uint8_t>(end_cb));
    }
};

// Makes two draws whatever the outcome, one for each flag. From base 0x3207 the result is 0x3207,
// 0x3247, 0x3287 or 0x32C7 with equal weight if the low bits are even.
uint32_t random_flags(uint8_t* rdram, recomp_context* ctx, uint32_t base) {
    if (draw_u32(rdram, ctx) & 1) base |= 0x40;
    if (draw_u32(rdram, ctx) & 1) base |= 0x80;
    return base;
}

// Gives base up to base + n - 1, so (4, 5) yields 4 to 8 and (30, 25) yields 30 to 54. The draw is
// unsigned, which keeps the remainder from going negative; n must not be 0.
int32_t rand_mod(uint8_t* rdram, recomp_context* ctx, uint32_t base, uint32_t n) {
    return static_cast<int32_t>(base + draw_u32(rdram, ctx) % n);
}

// cos of a byte angle as the bubbles use it: the game's table routine at a - 64.
float wave(uint8_t* rdram, recomp_context* ctx, uint32_t phase) {
    // The subtraction may wrap below zero, and the mask brings it back into 0 to 255: phase 10
    // becomes 202.
    return cosine_of_byte_angle(rdram, ctx, (phase - 64) & 0xFF);
}

void copy_tail(uint8_t* rdram, recomp_context* ctx, vaddr effect, vaddr tail, uint32_t size) {
    // Runs only once the effect exists, and with the same size that was given to its creator,
    // since that is the room behind the effect's own fields.
    fn::memcpy(rdram, ctx, into(effect + bt::at), ptr(tail), size);
}

float tf(uint8_t* rdram, vaddr e, uint32_t at) { return read_f32(rdram, e + bt::at + at); }

// The size wobble of both families: phases, speeds and amplitudes at the
// tail's +0x04..+0x0F.
void size_wobble(uint8_t* rdram, recomp_context* ctx, vaddr e) {
    // Sets the two sizes at +0x38 and +0x3C around the base size, each with its own phase and
    // amplitude. It does not step the phases, so the caller decides whether they advance before or
    // after.
    const float base = tf(rdram, e, bt::base);
    write_f32(rdram, e + 0x38, base + tf(rdram, e, bt::amp_x) * wave(rdram, ctx, read_u8(rdram, e + bt::at + bt::phase_x)));
    write_f32(rdram, e + 0x3C, base + tf(rdram, e, bt::amp_y) * wave(rdram, ctx, read_u8(rdram, e + bt::at + bt::phase_y)));
}

void advance(uint8_t* rdram, vaddr at_phase, vaddr at_speed, int32_t ticks) {
    // The phase wraps as a byte, which is what makes it cyclic: phase 250 with speed 6 over 2
    // ticks is 262, stored as 6. The speed is read signed, so a negative one would turn the phase
    // backwards.
    write_u8(rdram, at_phase, static_cast<uint8_t>(read_u8(rdram, at_phase) + read_s8(rdram, at_speed) * ticks));
}

void pop_marks(uint8_t* rdram, recomp_context* ctx, vaddr e, float size_factor, uint32_t alpha, vaddr point) {
    // Marks scale with the bubble's base size, not its wobbling one. The pointer at +0x84 lies
    // inside the surface record that the ceiling search fills from +0x80.
    const uint32_t variant = U32(fn::room_effect_variant(rdram, ctx)) & 0xFF;
    fn::splat_scatter(rdram, ctx, variant, tf(rdram, e, bt::base) * size_factor, alpha, ptr(e + 0x84), ptr(point),
                      uint32_t{read_u8(rdram, e + 0x0C)}, uint32_t{read_u8(rdram, e + 0x01)});
}

} // namespace

RECOMP_FUNC void bubble_spawn(uint8_t* rdram, recomp_context* ctx) {
    // Builds template and tail on the console stack, then creates the effect and copies the tail
    // behind it. Each random value is the next draw in sequence, so moving these lines changes
    // which value every later field gets. Returns the effect, or 0 if none could be created.
    const vaddr position = U32(ctx->r4), velocity = U32(ctx->r5);
    // The creator used takes tag 255 and group 0 whatever the caller passes.
    (void)ctx->r6;
    (void)ctx->r7;
    StackFrame frame(rdram, ctx, 0xB8);
    Template t{rdram, frame.at(0x20)};
    const vaddr tail = frame.at(0x90);
    t.clear();
    // Zeroing matters for the phases: none is set below, so each of these bubbles starts its
    // wobble and sway at phase 0.
    for (uint32_t i = 0; i < bt::size; i += 4) write_u32(rdram, tail + i, 0);
    const uint32_t flags = random_flags(rdram, ctx, 0x3207);
    write_u16(rdram, t.t + 0x0A, static_cast<uint16_t>(rand_mod(rdram, ctx, 30, 25)));
    write_u8(rdram, t.t + 0x1B, static_cast<uint8_t>(rand_mod(rdram, ctx, 100, 101)));
    // A draw of 0.5 gives 59. Both sizes start equal, and the wobble later moves them apart.
    const float size = draw_unit(rdram, ctx) * 20.0f + 49.0f;
    t.f(0x28, size);
    t.f(0x2C, size);
    write_u8(rdram, tail + bt::speed_x, static_cast<uint8_t>(rand_mod(rdram, ctx, 4, 5)));
    write_u8(rdram, tail + bt::speed_y, static_cast<uint8_t>(rand_mod(rdram, ctx, 4, 5)));
    // Amplitudes are stored as a share of the size, so large and small bubbles wobble and sway in
    // proportion.
    write_f32(rdram, tail + bt::amp_x, (draw_unit(rdram, ctx) * 0.25f + gd(rdram, 0x800A63A8)) * size);
    write_f32(rdram, tail + bt::amp_y, (draw_unit(rdram, ctx) * 0.25f + gd(rdram, 0x800A63AC)) * size);
    write_u8(rdram, tail + bt::drift_speed_x, static_cast<uint8_t>(rand_mod(rdram, ctx, 4, 5)));
    write_u8(rdram, tail + bt::drift_speed_z, static_cast<uint8_t>(rand_mod(rdram, ctx, 4, 5)));
    write_f32(rdram, tail + bt::drift_x, (draw_unit(rdram, ctx) * gd(rdram, 0x800A63B0) + gd(rdram, 0x800A63B4)) * size);
    write_f32(rdram, tail + bt::drift_z, (draw_unit(rdram, ctx) * gd(rdram, 0x800A63B8) + gd(rdram, 0x800A63BC)) * size);
    t.f(0x54, (draw_unit(rdram, ctx) * 254.0f + 108.0f) * gd(rdram, 0x800A63C0));
    t.common(0xC01, 30, 8);
    t.vec(0x30, position);
    t.vec(0x48, velocity);
    write_u32(rdram, t.t + 0x58, flags);
    t.callbacks(5, 5, 4, -1);
    write_f32(rdram, tail + bt::base, size);
    // With these two values the sway factor in bubble_wobble reaches at most 4.0 * 0.25 = 1, which
    // is the full drift amplitude at the fastest rise.
    write_f32(rdram, tail + bt::max_rise, 4.0f);
    write_f32(rdram, tail + bt::drift_scale, 0.25f);
    write_f32(rdram, tail + bt::top, 1000.0f);
    const vaddr e = U32(fn::effect_from_template_g255(rdram, ctx, ptr(t.t), 2u, bt::size));
    if (e != 0) copy_tail(rdram, ctx, e, tail, bt::size);
    ctx->r2 = reg_of(e);
}

RECOMP_FUNC void bubble_spawn_at(uint8_t* rdram, recomp_context* ctx) {
    // Two leading floats travel in f12 and f14, the third in a2.
    const uint32_t x = float_bits(ctx->f12.fl), y = float_bits(ctx->f14.fl), z = U32(ctx->r6);
    const vaddr object = arg_word(rdram, ctx, 4);
    StackFrame frame(rdram, ctx, 0x38);
    const vaddr p = frame.at(0x18), v = frame.at(0x24);
    write_u32(rdram, p, x);
    write_u32(rdram, p + 4, y);
    write_u32(rdram, p + 8, z);
    // The bubble starts at rest, so its rise has to come from the acceleration that bubble_spawn
    // draws.
    for (uint32_t i = 0; i < 12; i += 4) write_f32(rdram, v + i, 0.0f);
    ctx->r2 = reg_of(fn::bubble_spawn(rdram, ctx, ptr(p), ptr(v), uint32_t{read_u8(rdram, object + 0x0C)},
                                      uint32_t{read_u8(rdram, object + 0x01)}));
}

// contract: 2 words -> v0; writes a0
RECOMP_FUNC void bubble_wobble(uint8_t* rdram, recomp_context* ctx) {
    // Steps and applies the wobble, limits the rise speed and sets the sideways sway for this
    // frame. The result is 1 to go on and 0 once the bubble is above its top height;
    // bubble_rise_update passes that 0 on.
    const vaddr e = U32(ctx->r4);
    const int32_t ticks = read_s32(rdram, frame_ticks);
    advance(rdram, e + bt::at + bt::phase_x, e + bt::at + bt::speed_x, ticks);
    advance(rdram, e + bt::at + bt::phase_y, e + bt::at + bt::speed_y, ticks);
    size_wobble(rdram, ctx, e);
    float vy = read_f32(rdram, e + 0x5C);
    // The sway is only worked out while the bubble rises. At zero or downward speed its phases
    // stand still and the last offsets stay in place.
    if (vy > 0.0f) {
        const float most = tf(rdram, e, bt::max_rise);
        if (vy > most) {
            vy = most;
            write_f32(rdram, e + 0x5C, vy);
        }
        // Sway grows with rise speed: at speed 2 and scale 0.25 the offsets are half their
        // amplitude. The cap above has to come first, or a fast bubble would swing past the drift
        // amplitude set for it.
        const float k = vy * tf(rdram, e, bt::drift_scale);
        advance(rdram, e + bt::at + bt::drift_phase_x, e + bt::at + bt::drift_speed_x, ticks);
        advance(rdram, e + bt::at + bt::drift_phase_z, e + bt::at + bt::drift_speed_z, ticks);
        write_f32(rdram, e + 0x4C, tf(rdram, e, bt::drift_x) * wave(rdram, ctx, read_u8(rdram, e + bt::at + bt::drift_phase_x)) * k);
        write_f32(rdram, e + 0x54, tf(rdram, e, bt::drift_z) * wave(rdram, ctx, read_u8(rdram, e + bt::at + bt::drift_phase_z)) * k);
    }
    // The top height counts only for effects with bit 0x2000 in the word at +0x68. The height
    // tested includes the vertical offset at +0x50, which the sway above leaves alone.
    const bool above = (read_u32(rdram, e + 0x68) & 0x2000) &&
                       tf(rdram, e, bt::top) < read_f32(rdram, e + 0x44) + read_f32(rdram, e + 0x50);
    ctx->r2 = above ? 0 : 1;
}

RECOMP_FUNC void bubble_rise_update(uint8_t* rdram, recomp_context* ctx) {
    // Returns 1 to go on and 0 to end the bubble, with r5 pointing at the position before this
    // frame's move. A bubble ends above its top height, outside the world bounds or at a ceiling.
    const vaddr e = U32(ctx->r4), previous = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 0x30);
    if (fn::bubble_wobble(rdram, ctx, into(e), ptr(previous)) == 0) {
        ctx->r2 = 0;
        return;
    }
    // A bubble that isn't rising can't have met a ceiling, so the search is skipped.
    if (read_f32(rdram, e + 0x5C) <= 0.0f) {
        ctx->r2 = 1;
        return;
    }
    // The search point takes X and Z with the sway added but the previous Y, and the current Y
    // goes in as the other height. That way a ceiling crossed within one frame is still found,
    // such as one at 102 when the bubble moved from 100 to 105.
    const vaddr p = frame.at(0x20);
    write_f32(rdram, p, read_f32(rdram, e + 0x40) + read_f32(rdram, e + 0x4C));
    write_f32(rdram, p + 4, read_f32(rdram, previous + 4));
    write_f32(rdram, p + 8, read_f32(rdram, e + 0x48) + read_f32(rdram, e + 0x54));
    if (fn::pos_in_world_bounds(rdram, ctx, ptr(p)) == 0) {
        ctx->r2 = 0;
        return;
    }
    if (fn::ceiling_find_cached(rdram, ctx, ptr(p), 0u, read_f32(rdram, e + 0x44), into(e + 0x80)) == 0) {
        ctx->r2 = 1;
        return;
    }
    // The first word of the record is the ceiling's height, so the marks land on the surface and
    // not where the bubble overshot to.
    write_f32(rdram, p + 4, read_f32(rdram, e + 0x80));
    if (read_u8(rdram, e + 0x9D) == 3) pop_marks(rdram, ctx, e, gd(rdram, 0x800A63A4), 0xFF, p);
    ctx->r2 = 0;
}

RECOMP_FUNC void bubble_spawn_damped(uint8_t* rdram, recomp_context* ctx) {
    // Like bubble_spawn, but the caller sets motion, size, life and alpha, and the tail has the
    // damped layout. Four arguments come in registers, two of them floats as raw bits, and seven
    // from the stack, which are read before this function opens its own frame.
    const vaddr position = U32(ctx->r4), velocity = U32(ctx->r5);
    const float acceleration = bits_float(ctx->r6), damping = bits_float(ctx->r7);
    const vaddr contact = arg_word(rdram, ctx, 4);
    const float size = arg_float(rdram, ctx, 5);
    const int16_t life = static_cast<int16_t>(arg_word(rdram, ctx, 6));
    const uint8_t alpha = static_cast<uint8_t>(arg_word(rdram, ctx, 7));
    const bool variant = (arg_word(rdram, ctx, 8) & 0xFF) != 0;
    const uint32_t tag = arg_word(rdram, ctx, 9) & 0xFF, group = arg_word(rdram, ctx, 10);
    StackFrame frame(rdram, ctx, 0xE0);
    Template t{rdram, frame.at(0x20)};
    // The tail has 0xB8 - 0x90 = 40 bytes before the local surface record, and that record's 36
    // bytes end at 0xDC, inside the 0xE0 frame. A larger damped_size needs these offsets moved.
    const vaddr tail = frame.at(0x90), local = frame.at(0xB8);
    t.clear();
    for (uint32_t i = 0; i < bt::damped_size; i += 4) write_u32(rdram, tail + i, 0);
    const uint32_t flags = random_flags(rdram, ctx, 0xD007);
    t.common(0x2203, 1, 255);
    write_u16(rdram, t.t + 0x0A, static_cast<uint16_t>(life));
    write_u8(rdram, t.t + 0x1B, alpha);
    t.f(0x28, size);
    t.f(0x2C, size);
    t.vec(0x30, position);
    t.vec(0x48, velocity);
    t.f(0x54, acceleration);
    write_u32(rdram, t.t + 0x58, flags);
    t.callbacks(6, 8, variant ? 21 : 20, -1);
    write_u8(rdram, t.t + 0x64, 0xFF);
    write_u8(rdram, t.t + 0x65, 0);
    // Size phases start at random here, so bubbles spawned together don't pulse in step. The two
    // drift phases keep the zero from the clearing loop.
    write_u8(rdram, tail + bt::phase_x, static_cast<uint8_t>(draw_u32(rdram, ctx)));
    write_u8(rdram, tail + bt::phase_y, static_cast<uint8_t>(draw_u32(rdram, ctx)));
    write_u8(rdram, tail + bt::speed_x, static_cast<uint8_t>(rand_mod(rdram, ctx, 4, 5)));
    write_u8(rdram, tail + bt::speed_y, static_cast<uint8_t>(rand_mod(rdram, ctx, 4, 5)));
    write_f32(rdram, tail + bt::amp_x, (draw_unit(rdram, ctx) * 0.25f + gd(rdram, 0x800A63E4)) * size);
    write_f32(rdram, tail + bt::amp_y, (draw_unit(rdram, ctx) * 0.25f + gd(rdram, 0x800A63E8)) * size);
    write_u8(rdram, tail + bt::d_drift_speed_x, static_cast<uint8_t>(rand_mod(rdram, ctx, 4, 5)));
    write_u8(rdram, tail + bt::d_drift_speed_z, static_cast<uint8_t>(rand_mod(rdram, ctx, 4, 5)));
    write_f32(rdram, tail + bt::d_drift_x, (draw_unit(rdram, ctx) * gd(rdram, 0x800A63EC) + gd(rdram, 0x800A63F0)) * size);
    write_f32(rdram, tail + bt::d_drift_z, (draw_unit(rdram, ctx) * gd(rdram, 0x800A63F4) + gd(rdram, 0x800A63F8)) * size);
    write_f32(rdram, tail + bt::d_damping, damping);
    write_f32(rdram, tail + bt::base, size);
    // Settles the top height once, at spawn, for bubbles that go straight up. Sideways speed would
    // carry a bubble out from under the ceiling found here, so such bubbles get a constant from
    // game data and no search.
    vaddr handed = contact;
    float top;
    if (read_f32(rdram, velocity) != 0.0f || read_f32(rdram, velocity + 8) != 0.0f) {
        top = gd(rdram, 0x800A63FC);
    } else {
        // The search works on a copy, so the caller's record stays unchanged. With no record given
        // the copy is zeroed, as the search would otherwise be handed leftover stack bytes.
        if (contact != 0) {
            fn::memcpy(rdram, ctx, into(local), ptr(contact), 36u);
        } else {
            for (uint32_t i = 0; i < 36; i += 4) write_u32(rdram, local + i, 0);
        }
        if (fn::pos_in_world_bounds(rdram, ctx, ptr(position)) != 0) {
            if (fn::ceiling_find_cached(rdram, ctx, ptr(position), 0u, 19500.0f, into(local)) != 0) {
                top = read_f32(rdram, local);
                // Only a successful search replaces the record given to the new effect; in the
                // other cases the caller's own pointer goes through, which may be 0.
                handed = local;
            } else {
                top = gd(rdram, 0x800A6400);
            }
        } else {
            top = gd(rdram, 0x800A6404);
        }
    }
    write_f32(rdram, tail + bt::d_top, top);
    const vaddr e = U32(fn::effect_from_template(rdram, ctx, ptr(t.t), 2u, ptr(handed), bt::damped_size, tag, group));
    if (e != 0) copy_tail(rdram, ctx, e, tail, bt::damped_size);
    ctx->r2 = reg_of(e);
}

// contract: 2 words -> v0; writes a0
RECOMP_FUNC void bubble_wobble_damped(uint8_t* rdram, recomp_context* ctx) {
    // Applies the sizes and sway from the current phases and only then steps them, the reverse of
    // bubble_wobble. The sway is not tied to rise speed here. The result is always 1, so ending
    // the bubble is left to the update below.
    const vaddr e = U32(ctx->r4);
    const int32_t ticks = read_s32(rdram, frame_ticks);
    size_wobble(rdram, ctx, e);
    write_f32(rdram, e + 0x4C, wave(rdram, ctx, read_u8(rdram, e + bt::at + bt::d_drift_phase_x)) * tf(rdram, e, bt::d_drift_x));
    write_f32(rdram, e + 0x54, wave(rdram, ctx, read_u8(rdram, e + bt::at + bt::d_drift_phase_z)) * tf(rdram, e, bt::d_drift_z));
    advance(rdram, e + bt::at + bt::phase_x, e + bt::at + bt::speed_x, ticks);
    advance(rdram, e + bt::at + bt::phase_y, e + bt::at + bt::speed_y, ticks);
    advance(rdram, e + bt::at + bt::d_drift_phase_x, e + bt::at + bt::d_drift_speed_x, ticks);
    advance(rdram, e + bt::at + bt::d_drift_phase_z, e + bt::at + bt::d_drift_speed_z, ticks);
    const float k = tf(rdram, e, bt::d_damping);
    // Damping is applied once per tick to all three speed components, so a long frame slows the
    // bubble as much as several short ones: 0.9 over 3 ticks leaves 0.729 of the speed. With 0
    // ticks nothing changes.
    for (int32_t i = 0; i < ticks; i++) {
        for (uint32_t a = 0x58; a <= 0x60; a += 4) write_f32(rdram, e + a, read_f32(rdram, e + a) * k);
    }
    ctx->r2 = 1;
}

RECOMP_FUNC void bubble_rise_damped_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4), previous = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 0x30);
    fn::bubble_wobble_damped(rdram, ctx, into(e), ptr(previous));
    // Only downward speed skips the ceiling test. A bubble damped to exactly 0 is still tested,
    // unlike in bubble_rise_update.
    if (read_f32(rdram, e + 0x5C) < 0.0f) {
        ctx->r2 = 1;
        return;
    }
    const vaddr p = frame.at(0x20);
    write_f32(rdram, p, read_f32(rdram, e + 0x40) + read_f32(rdram, e + 0x4C));
    write_f32(rdram, p + 4, read_f32(rdram, previous + 4));
    write_f32(rdram, p + 8, read_f32(rdram, e + 0x48) + read_f32(rdram, e + 0x54));
    const float top = tf(rdram, e, bt::d_top), y = read_f32(rdram, e + 0x44);
    // Exact equality with this constant selects a ceiling search in every frame; any other value
    // is taken as the fixed height found at spawn. Rounding or adjusting d_top after it is stored
    // could therefore switch the mode.
    if (top == gd(rdram, 0x800A6408)) {
        if (fn::pos_in_world_bounds(rdram, ctx, ptr(p)) == 0) {
            ctx->r2 = 0;
            return;
        }
        if (fn::ceiling_find_cached(rdram, ctx, ptr(p), 0u, y, into(e + 0x80)) == 0) {
            ctx->r2 = 1;
            return;
        }
        write_f32(rdram, p + 4, read_f32(rdram, e + 0x80));
    } else if (top <= y) {
        write_f32(rdram, p + 4, top);
    } else {
        ctx->r2 = 1;
        return;
    }
    // The draw stands first, so one random number is used for each bubble that gets here, even
    // when the surface byte rules marks out. Swapping the two tests would shift the random
    // sequence for everything after it.
    if (draw_unit(rdram, ctx) < gd(rdram, 0x800A640C) && read_u8(rdram, e + 0x9D) == 3) {
        pop_marks(rdram, ctx, e, gd(rdram, 0x800A6410), read_u8(rdram, e + 0x2B), p);
    }
    ctx->r2 = 0;
}

RECOMP_FUNC void disc_stream_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr h = U32(ctx->r4);
    const vaddr pl = h + 0x28;
    StackFrame frame(rdram, ctx, 0x140);
    // Leaving before the accumulator is touched means a far emitter saves nothing up, so it
    // doesn't release a burst when the camera comes near.
    if (fn::point_near_camera(rdram, ctx, uint32_t{read_u8(rdram, view_index_byte)}, 3000.0f, ptr(pl)) == 0) return;
    float acc = read_f32(rdram, pl + 0x28);
    // The accumulator holds the particles owed, and each one spawned takes 1 off. At 2.5 two are
    // spawned and 0.5 is carried to the next frame; exactly 1.0 still waits.
    acc += (read_f32(rdram, pl + 0x2C) + draw_unit(rdram, ctx) * read_f32(rdram, pl + 0x30)) * read_f32(rdram, frame_time);
    write_f32(rdram, pl + 0x28, acc);
    if (acc <= 1.0f) return;
    Template t{rdram, frame.at(0x20)};
    const vaddr tail = frame.at(0x90), matrix = frame.at(0xB8), axis = frame.at(0xF8);
    while (read_f32(rdram, pl + 0x28) > 1.0f) {
        t.clear();
        for (uint32_t i = 0; i < bt::damped_size; i += 4) write_u32(rdram, tail + i, 0);
        // Picks a point on a flat disc, which the matrix then tilts to the emitter's two angles.
        // The radius is drawn evenly along its length, so points gather towards the centre. The
        // result is the particle's swing vector, not its starting place.
        const float theta = draw_unit(rdram, ctx) * gd(rdram, 0x800A63C4);
        const float rho = draw_unit(rdram, ctx) * read_f32(rdram, pl + 0x1C);
        const float sx = fn::sinf(rdram, ctx, theta) * rho;
        const float cz = fn::cosf(rdram, ctx, theta) * rho;
        fn::mtx_from_angles(rdram, ctx, into(matrix), read_f32(rdram, pl + 0x20), read_f32(rdram, pl + 0x24), 0.0f);
        fn::mtx_xform_point(rdram, ctx, ptr(matrix), sx, 0.0f, cz, into(axis), into(axis + 4), into(axis + 8));
        const float angle = draw_unit(rdram, ctx) * gd(rdram, 0x800A63C4);
        const float spin = (draw_unit(rdram, ctx) * 320.0f - 160.0f) * gd(rdram, 0x800A63C8);
        // k is the particle's speed, and the distance at +0x18 divided by it gives the travel
        // time. This holds only if the direction at +0x0C has length 1, since the velocity below
        // is that direction times k.
        const float k = (draw_unit(rdram, ctx) * 161.0f + 446.0f) * gd(rdram, 0x800A63CC);
        const float travel = read_f32(rdram, pl + 0x18) / k;
        const float fade = (draw_unit(rdram, ctx) * gd(rdram, 0x800A63D0) + gd(rdram, 0x800A63D4)) * gd(rdram, 0x800A63D8) / k;
        t.common(0xC01, 0, 0);
        // The limit tests the travel time before half the fade is added. It keeps a slow, long
        // stream from overflowing the 16-bit life: a travel time of 40000 would not fit.
        const int16_t life = travel > 500.0f ? 500 : static_cast<int16_t>(trunc_w_s(fade * 0.5f + travel));
        write_u16(rdram, t.t + 0x0A, static_cast<uint16_t>(life));
        // For a fade of 20.7 the start is 20 and the rate 255 / 20 = 12. Both stores must follow
        // common(), which has just put 0 in these fields.
        const int16_t fade_start = static_cast<int16_t>(trunc_w_s(fade));
        write_u16(rdram, t.t + 0x1E, static_cast<uint16_t>(fade_start));
        // A fade time that truncates to 0 fades at no rate instead of dividing by 0.
        write_u16(rdram, t.t + 0x20, static_cast<uint16_t>(fade_start == 0 ? 0 : 255 / fade_start));
        t.vec(0x30, pl);
        for (uint32_t i = 0; i < 3; i++) t.f(0x48 + 4 * i, read_f32(rdram, pl + 0x0C + 4 * i) * k);
        write_u32(rdram, t.t + 0x58, random_flags(rdram, ctx, 0x1205));
        t.callbacks(5, 5, 12, -1);
        write_u8(rdram, t.t + 0x1B, static_cast<uint8_t>(rand_mod(rdram, ctx, 124, 51)));
        const float size = draw_unit(rdram, ctx) * 100.0f + 240.0f;
        t.f(0x28, size);
        t.f(0x2C, size);
        write_f32(rdram, tail + bt::base, size);
        write_u8(rdram, tail + bt::speed_x, static_cast<uint8_t>(rand_mod(rdram, ctx, 4, 5)));
        write_u8(rdram, tail + bt::speed_y, static_cast<uint8_t>(rand_mod(rdram, ctx, 4, 5)));
        write_f32(rdram, tail + bt::amp_x, (draw_unit(rdram, ctx) * 0.25f + gd(rdram, 0x800A63DC)) * size);
        write_f32(rdram, tail + bt::amp_y, (draw_unit(rdram, ctx) * 0.25f + gd(rdram, 0x800A63E0)) * size);
        // The stream has its own use for the tail from +0x10: swing vector, angle and spin, which
        // disc_stream_particle_update reads back. The size fields stay in their usual places
        // because size_wobble needs them.
        for (uint32_t i = 0; i < 12; i += 4) write_u32(rdram, tail + 0x10 + i, read_u32(rdram, axis + i));
        write_f32(rdram, tail + 0x1C, angle);
        write_f32(rdram, tail + 0x20, spin);
        const vaddr e = U32(fn::effect_from_template_g255(rdram, ctx, ptr(t.t), 2u, bt::damped_size));
        if (e != 0) copy_tail(rdram, ctx, e, tail, bt::damped_size);
        // The count goes down even if no effect could be created, so the loop ends when the effect
        // pool is exhausted.
        write_f32(rdram, pl + 0x28, read_f32(rdram, pl + 0x28) - 1.0f);
    }
}

// contract: 2 words -> v0; writes a0
RECOMP_FUNC void disc_stream_particle_update(uint8_t* rdram, recomp_context* ctx) {
    // Swings the particle along its stored vector by the sine of a running angle, so it crosses
    // the stream's centre line and reaches the drawn disc radius on either side. It always returns
    // 1 and so never ends the particle itself.
    const vaddr e = U32(ctx->r4);
    const int32_t ticks = read_s32(rdram, frame_ticks);
    advance(rdram, e + bt::at + bt::phase_x, e + bt::at + bt::speed_x, ticks);
    advance(rdram, e + bt::at + bt::phase_y, e + bt::at + bt::speed_y, ticks);
    size_wobble(rdram, ctx, e);
    // The wrapped angle is stored back, which keeps it from growing without limit and losing float
    // precision over a long life.
    const float angle = fn::wrap_angle_360(rdram, ctx,
                                           tf(rdram, e, 0x1C) + tf(rdram, e, 0x20) * read_f32(rdram, frame_time));
    write_f32(rdram, e + bt::at + 0x1C, angle);
    const float s = fn::sinf(rdram, ctx, angle);
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, e + 0x4C + 4 * i, tf(rdram, e, 0x10 + 4 * i) * s);
    ctx->r2 = 1;
}

RECOMP_FUNC void bubble_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    // Releases bubbles by the same accumulator rule as the disc stream, but with no camera test,
    // and the count sits at the start of the payload. The payload layout is the one
    // region_bubble_emitter_spawn builds.
    const vaddr h = U32(ctx->r4);
    const vaddr pl = h + 0x28;
    float acc = read_f32(rdram, pl);
    acc += (read_f32(rdram, pl + 0x14) + draw_unit(rdram, ctx) * read_f32(rdram, pl + 0x18)) * read_f32(rdram, frame_time);
    write_f32(rdram, pl, acc);
    if (acc <= 1.0f) return;
    StackFrame frame(rdram, ctx, 0xC0);
    Template t{rdram, frame.at(0x20)};
    const vaddr tail = frame.at(0x90);
    // Template and tail are filled once and reused for all bubbles of this call. A field that
    // should differ between bubbles must be set inside the loop, or it keeps the previous bubble's
    // value.
    t.clear();
    for (uint32_t i = 0; i < bt::size; i += 4) write_u32(rdram, tail + i, 0);
    write_u32(rdram, t.t + 0x04, 0x9F0600);
    t.common(0x4403, 1, 255);
    write_u16(rdram, t.t + 0x0A, 300);
    for (uint32_t i = 0; i < 3; i++) write_u8(rdram, t.t + 0x14 + i, read_u8(rdram, pl + 0x36 + i));
    for (uint32_t i = 0x17; i <= 0x1A; i++) write_u8(rdram, t.t + i, 0xFF);
    write_u16(rdram, t.t + 0x22, 1);
    t.f(0x24, 1.0f);
    t.vec(0x30, pl + 0x04);
    t.callbacks(6, 9, 4, -1);
    write_u8(rdram, t.t + 0x64, 0xFF);
    write_f32(rdram, tail + bt::max_rise, read_f32(rdram, pl + 0x2C));
    write_f32(rdram, tail + bt::drift_scale, read_f32(rdram, pl + 0x30));
    write_f32(rdram, tail + bt::top, read_f32(rdram, pl + 0x10));
    // Bubbles take over these two bytes from the emitter object, unlike those of bubble_spawn.
    const uint32_t tag = read_u8(rdram, h + 0x0C), group = read_u8(rdram, h + 0x01);
    while (read_f32(rdram, pl) > 1.0f) {
        write_u8(rdram, tail + bt::speed_x, static_cast<uint8_t>(rand_mod(rdram, ctx, 4, 5)));
        write_u8(rdram, tail + bt::speed_y, static_cast<uint8_t>(rand_mod(rdram, ctx, 4, 5)));
        const float size = draw_unit(rdram, ctx) * read_f32(rdram, pl + 0x20) + read_f32(rdram, pl + 0x1C);
        t.f(0x28, size);
        t.f(0x2C, size);
        write_f32(rdram, tail + bt::base, size);
        write_f32(rdram, tail + bt::amp_x, (draw_unit(rdram, ctx) * 0.25f + gd(rdram, 0x800A641C)) * size);
        write_f32(rdram, tail + bt::amp_y, (draw_unit(rdram, ctx) * 0.25f + gd(rdram, 0x800A641C)) * size);
        write_u8(rdram, tail + bt::drift_speed_x, static_cast<uint8_t>(rand_mod(rdram, ctx, 4, 5)));
        write_u8(rdram, tail + bt::drift_speed_z, static_cast<uint8_t>(rand_mod(rdram, ctx, 4, 5)));
        write_f32(rdram, tail + bt::drift_x, (draw_unit(rdram, ctx) * gd(rdram, 0x800A6418) + gd(rdram, 0x800A6414)) * size);
        write_f32(rdram, tail + bt::drift_z, (draw_unit(rdram, ctx) * gd(rdram, 0x800A6418) + gd(rdram, 0x800A6414)) * size);
        t.f(0x54, draw_unit(rdram, ctx) * read_f32(rdram, pl + 0x28) + read_f32(rdram, pl + 0x24));
        // The + 1 makes the range inclusive and avoids a remainder by 0: range 0 always gives the
        // minimum. Minimum plus range should stay within 255, as 200 with 55 does, because the
        // cast would wrap a larger sum to a faint bubble.
        const uint32_t range = read_u8(rdram, pl + 0x35);
        write_u8(rdram, t.t + 0x1B, static_cast<uint8_t>(draw_u32(rdram, ctx) % (range + 1) + read_u8(rdram, pl + 0x34)));
        write_u32(rdram, t.t + 0x58, random_flags(rdram, ctx, 0xF006));
        const vaddr e = U32(fn::effect_from_template(rdram, ctx, ptr(t.t), 2u, nullptr, bt::size, tag, group));
        if (e != 0) copy_tail(rdram, ctx, e, tail, bt::size);
        write_f32(rdram, pl, read_f32(rdram, pl) - 1.0f);
    }
}

// contract: 2 words -> none
RECOMP_FUNC void entity_bubble_region_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4);
    // Only entities with 0 in this byte get a bubble region.
    if (read_u8(rdram, entity + 0x1F) != 0) return;
    StackFrame frame(rdram, ctx, 0x50);
    const vaddr t = frame.at(0x20);
    for (uint32_t i = 0; i < 40; i += 4) write_u32(rdram, t + i, 0);
    write_u8(rdram, t + 0x00, 15);
    write_u32(rdram, t + 0x04, entity);
    write_u32(rdram, t + 0x08, read_u32(rdram, entity_bubble_records));
    write_u32(rdram, t + 0x0C, read_u32(rdram, entity_bubble_records + 4));
    write_u8(rdram, t + 0x25, 0xFF);
    write_u8(rdram, t + 0x26, 2);
    const vaddr region = U32(fn::region_handler_object(rdram, ctx, ptr(t), 0xFFFFFFFFu, 44u, 0xFFu, 0u));
    // These 44 bytes are two 16-bit life limits followed by 40 bytes of emitter settings, 4 + 40 =
    // 44. The size matches the extra room asked for in the call above, and
    // region_bubble_emitter_spawn reads the same layout.
    if (region != 0) fn::memcpy(rdram, ctx, into(region + 0x80), ptr(entity_bubble_records + 8), 44u);
}

// contract: 4 words -> none
RECOMP_FUNC void region_bubble_emitter_spawn(uint8_t* rdram, recomp_context* ctx) {
    // Creates an emitter at the given point from the region's settings. The top height stays as
    // raw float bits throughout. Nothing is returned, and if the object can't be created the
    // payload is dropped.
    const vaddr region = U32(ctx->r4), point = U32(ctx->r5);
    const uint32_t top = U32(ctx->r6);
    StackFrame frame(rdram, ctx, 0x70);
    const vaddr pl = frame.at(0x28);
    // Starting at 0 means the first bubble appears only after the rate has added up to more than
    // 1.
    write_f32(rdram, pl, 0.0f);
    for (uint32_t i = 0; i < 12; i += 4) write_u32(rdram, pl + 4 + i, read_u32(rdram, point + i));
    write_u32(rdram, pl + 0x10, top);
    // The settings fill +0x14 up to +0x3C, which completes the 60-byte payload: 4 for the count,
    // 12 for the position, 4 for the top and 40 here.
    for (uint32_t i = 0; i < 40; i++) write_u8(rdram, pl + 0x14 + i, read_u8(rdram, region + 0x84 + i));
    // The emitter's life is drawn between the region's two limits, so emitters of one region don't
    // all end together.
    const int32_t life = draw_range(rdram, ctx, read_s16(rdram, region + 0x80), read_s16(rdram, region + 0x82));
    const vaddr h = U32(fn::spawn_simple_object(rdram, ctx, static_cast<uint32_t>(life), 0xFFFFFFFFu, 63u, 0xFFFFFFFFu,
                                                1u, 0u, 60u, uint32_t{read_u8(rdram, region + 0x0C)},
                                                uint32_t{read_u8(rdram, region + 0x01)}));
    if (h != 0) fn::memcpy(rdram, ctx, into(h + 0x28), ptr(pl), 60u);
}

namespace {
// The last number of each entry is a length in bytes: 0x15159594 + 296 = 0x151596BC, where
// bubble_wobble starts.
const GameFunction functions[] = {
    GAME_FUNC(bubble_rise_update, 0x15159594, 296),
    GAME_FUNC(bubble_wobble, 0x151596BC, 468),
    GAME_FUNC(bubble_spawn, 0x15159890, 800),
    GAME_FUNC(bubble_spawn_at, 0x15159BB0, 88),
    GAME_FUNC(disc_stream_emitter_update, 0x15159C08, 1300),
    GAME_FUNC(disc_stream_particle_update, 0x1515A11C, 284),
    GAME_FUNC(bubble_spawn_damped, 0x1515A238, 980),
    GAME_FUNC(bubble_wobble_damped, 0x1515A60C, 384),
    GAME_FUNC(bubble_rise_damped_update, 0x1515A78C, 404),
    GAME_FUNC(entity_bubble_region_create, 0x1515A974, 272),
    GAME_FUNC(region_bubble_emitter_spawn, 0x1515AA84, 260),
    GAME_FUNC(bubble_emitter_update, 0x1515AB88, 1032),
};
} // namespace

// Without extern a const at namespace scope would be local to this source file, and the table
// couldn't be linked from elsewhere.
extern const FunctionTable bubble_functions = functions;

} // namespace game
