/*
 * Spawns ring and pulse particles that carry their own state record in the particle's payload, and
 * moves the rings. Both spawners build the state and a particle template side by side on the stack
 * frame, spawn from the template, then copy the state into the new particle. ring_particle_motion
 * works from that copy on each call: it derives size and alpha from the elapsed time, then
 * advances the time and the angles. The spawners return the particle's address, or 0 if none was
 * made.
 */
#include <cmath>

#include "game/attach_effects/burst_kit.h"
#include "game/attach_effects/external_routines.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/common/random.h"
#include "game/debris_effects/console_blocks.h"
#include "game/effects/particles.h"
#include "game/frame.h"

namespace game {

namespace {

namespace ptl = particle_template;

// The state a ring keeps in its particle's payload: elapsed and whole time,
// growth (size = g × √t), start alpha, fade coefficient A / T², level bit.
namespace ring_state {
// The level byte leaves three bytes of the 24 unused, which is why the ring spawner zeroes the
// record before setting fields. The pulse record is five floats with no gap and needs no clearing.
inline constexpr uint32_t size = 24;
inline constexpr RecordField<float> elapsed{0x00}, lifetime{0x04}, growth{0x08}, alpha{0x0C}, fade{0x10};
inline constexpr RecordField<uint8_t> level{0x14};
} // namespace ring_state

// A pulse's state: remaining time, peak size and alpha, phase and its rate.
namespace pulse_state {
inline constexpr uint32_t size = 20;
inline constexpr RecordField<float> remaining{0x00}, peak_size{0x04}, peak_alpha{0x08}, phase{0x0C}, rate{0x10};
} // namespace pulse_state

constexpr uint16_t ring_sprite = 84, pulse_sprite = 85;
constexpr uint32_t ring_flags = 0x100140, pulse_flags = 0x140;
// The payload has no mark of its kind, so a handler number must go with the state layout its
// handler reads.
constexpr uint8_t ring_motion = 15, pulse_motion = 18;

// Game-data spin ranges and minimums of the rings (range first).
constexpr vaddr free_spin_x = piece_burst_data::ring_spins, level_spin = free_spin_x + 8,
                free_spin_z = free_spin_x + 16;
// One lone float comes first, then two range-and-minimum pairs of 8 bytes each, hence the offsets
// 4 and 12.
constexpr vaddr pulse_rate = piece_burst_data::pulse_constants, pulse_spin_x = pulse_rate + 4,
                pulse_spin_z = pulse_rate + 12;

float spin_draw(uint8_t* rdram, recomp_context* ctx, vaddr range_then_min) {
    return burst_kit::float_draw(rdram, ctx, range_then_min, 4, 0);
}

// Wipes the whole template before filling it, so it must run before a caller stores its own alpha,
// height, angles or spin.
void fill_constants(uint8_t* rdram, vaddr t, vaddr position, uint32_t flags, uint16_t sprite, uint8_t motion) {
    zero_words(rdram, t, ptl::size / 4);
    store(rdram, t, ptl::radius, 1.0f);
    store(rdram, t, ptl::rebound, 1.0f);
    write_vec3(rdram, t + ptl::scale, {1.0f, 1.0f, 1.0f});
    write_vec3(rdram, t + ptl::position, read_vec3(rdram, position));
    store(rdram, t, ptl::flags, flags);
    store(rdram, t, ptl::life, 300);
    store(rdram, t, ptl::sprite, sprite);
    store(rdram, t, ptl::motion, motion);
    store(rdram, t, ptl::matrix, 2);
    store(rdram, t, ptl::fade_start, 1);
    store(rdram, t, ptl::fade_factor, 255);
}

// One particle with its state record in the payload, or 0.
void spawn_with_state(uint8_t* rdram, recomp_context* ctx, vaddr t, vaddr state, uint32_t state_size, uint32_t tag,
                      uint32_t group) {
    const vaddr made =
        U32(fn::particle_spawn_simple(rdram, ctx, ptr(t), 0u, 0u, state_size, tag, group));
    // The spawn was asked for state_size payload bytes, so the copy just fills them. If no
    // particle was made there is nowhere to copy to, and the result is 0.
    if (made != 0) copy_bytes(rdram, made + particle::payload, state, state_size);
    ctx->r2 = reg_of(made);
}

} // namespace

RECOMP_FUNC void particle_ring_spawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr position = U32(ctx->r4);
    const float lifetime = arg_float(rdram, ctx, 1), growth = arg_float(rdram, ctx, 2),
                alpha = arg_float(rdram, ctx, 3), height = arg_float(rdram, ctx, 4);
    const uint32_t tag = arg_word(rdram, ctx, 5) & 0xFF, group = arg_word(rdram, ctx, 6);
    ctx->r2 = 0;
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // values. The division by the squared lifetime below relies on it.
    if (!(lifetime > 0.0f)) return;
    StackFrame frame(rdram, ctx, ring_state::size + ptl::size);
    // The state must sit at the start of the frame: frame.set counts its offsets from there, and
    // the ring_state offsets are used with it unchanged.
    const vaddr state = frame.at(0), t = frame.at(ring_state::size);
    zero_words(rdram, state, ring_state::size / 4);
    frame.set(rdram, ring_state::lifetime, lifetime);
    frame.set(rdram, ring_state::growth, growth);
    frame.set(rdram, ring_state::alpha, alpha);
    // Chosen so that alpha reaches zero just at the end of the lifetime. Alpha 200 over a lifetime
    // of 2 gives 50: after 1 the ring shows 200 - 50 = 150, after 2 it shows 0.
    frame.set(rdram, ring_state::fade, alpha / (lifetime * lifetime));
    const bool level = height != 0.0f;
    frame.set(rdram, ring_state::level, level ? 1 : 0);
    fill_constants(rdram, t, position, ring_flags, ring_sprite, ring_motion);
    store(rdram, t, ptl::height, height);
    store(rdram, t, ptl::alpha, static_cast<uint8_t>(truncation_to_unsigned(alpha)));
    // A ring without a height tumbles: its angles are random and it spins about the first and
    // third axes. A level ring gets only a random middle angle and a spin about that axis; its
    // other angles and spins stay zero from fill_constants.
    if (!level) {
        burst_kit::rotations(rdram, ctx, t + ptl::angles);
        write_f32(rdram, t + ptl::spin, spin_draw(rdram, ctx, free_spin_x));
        write_f32(rdram, t + ptl::spin + 8, spin_draw(rdram, ctx, free_spin_z));
    } else {
        write_f32(rdram, t + ptl::angles + 4, draw_unit(rdram, ctx) * 360.0f);
        write_f32(rdram, t + ptl::spin + 4, spin_draw(rdram, ctx, level_spin));
    }
    spawn_with_state(rdram, ctx, t, state, ring_state::size, tag, group);
}

RECOMP_FUNC void ring_particle_motion(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4), s = p + particle::payload, t = p + particle::body;
    const float elapsed = load(rdram, s, ring_state::elapsed);
    // A growth of 10 gives size 10 after a time of 1 and size 20 after 4, so the ring widens fast
    // at first and then slows.
    const float size = std::sqrt(elapsed) * load(rdram, s, ring_state::growth);
    store(rdram, t, ptl::width, size);
    // A level ring keeps the height stored at its spawn and grows in width only.
    if ((load(rdram, s, ring_state::level) & 1) == 0) store(rdram, t, ptl::height, size);
    // Uses the time before this step, which the previous call found within the lifetime. With the
    // advanced time the last step could go below zero: alpha 200, lifetime 2 and time 2.1 give
    // about -20.
    const float alpha = load(rdram, s, ring_state::alpha) - load(rdram, s, ring_state::fade) * elapsed * elapsed;
    store(rdram, t, ptl::alpha, static_cast<uint8_t>(truncation_to_unsigned(alpha)));
    const float dt = read_f32(rdram, attach_at::frame_time);
    const float now = elapsed + dt;
    store(rdram, s, ring_state::elapsed, now);
    // Strictly greater, so a ring that lands exactly on its lifetime gets one more call. The
    // result is 0 once the time is over, 1 until then.
    if (now > load(rdram, s, ring_state::lifetime)) {
        ctx->r2 = 0;
        return;
    }
    for (uint32_t axis = 0; axis < 3; axis++) {
        const vaddr angle = t + ptl::angles + 4 * axis;
        write_f32(rdram, angle, read_f32(rdram, angle) + read_f32(rdram, t + ptl::spin + 4 * axis) * dt);
    }
    ctx->r2 = 1;
}

RECOMP_FUNC void pulse_particle_spawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr position = U32(ctx->r4);
    const float lifetime = arg_float(rdram, ctx, 1), peak_size = arg_float(rdram, ctx, 2),
                peak_alpha = arg_float(rdram, ctx, 3);
    const uint32_t tag = arg_word(rdram, ctx, 4) & 0xFF, group = arg_word(rdram, ctx, 5);
    ctx->r2 = 0;
    if (!(lifetime > 0.0f)) return;
    StackFrame frame(rdram, ctx, pulse_state::size + ptl::size);
    const vaddr state = frame.at(0), t = frame.at(pulse_state::size);
    frame.set(rdram, pulse_state::remaining, lifetime);
    frame.set(rdram, pulse_state::peak_size, peak_size);
    frame.set(rdram, pulse_state::peak_alpha, peak_alpha);
    frame.set(rdram, pulse_state::phase, 0.0f);
    // Dividing by the lifetime makes rate times lifetime equal the constant for any length of
    // pulse; the check above keeps the divisor from being zero.
    frame.set(rdram, pulse_state::rate, read_f32(rdram, pulse_rate) / lifetime);
    fill_constants(rdram, t, position, pulse_flags, pulse_sprite, pulse_motion);
    store(rdram, t, ptl::alpha, 255);
    burst_kit::rotations(rdram, ctx, t + ptl::angles);
    write_f32(rdram, t + ptl::spin, spin_draw(rdram, ctx, pulse_spin_x));
    write_f32(rdram, t + ptl::spin + 8, spin_draw(rdram, ctx, pulse_spin_z));
    spawn_with_state(rdram, ctx, t, state, pulse_state::size, tag, group);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(particle_ring_spawn, 0x151541B8, 884),
    GAME_FUNC(ring_particle_motion, 0x1515452C, 344),
    GAME_FUNC(pulse_particle_spawn, 0x15154884, 516),
};
} // namespace

extern const FunctionTable ring_particle_functions = functions;

} // namespace game
