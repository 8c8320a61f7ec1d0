/*
 * Spawns and updates two kinds of pulsing particle. Both spawn entry points pass a constant
 * description of their kind to one shared routine, which checks the pointers, fills a stack
 * template and leaves a phase and a base size in the new particle's tail. Each update advances the
 * phase by frame time, derives the size from that unchanged base, so the throb cannot drift, and
 * then runs the common particle move. A separate hook stops a kept sound once.
 */
#include "game/spray_effects/pulse_particles.h"

#include <algorithm>
#include <cmath>

#include "game/characters/character_frame.h"
#include "game/debris_effects/console_blocks.h"
#include "game/effects/particles.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/refusal_log.h"
#include "game/kit.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/hud/trig.h"

namespace game {

namespace {

namespace pt = particle_template;
namespace tl = pulse_tail;
namespace pd = pulse_data;

// What the two spawners differ in.
struct PulseKind {
    // Named in the break that stops the game when the fade length is 0.
    vaddr routine;
    vaddr radius_factor;
    // The first set is for a lifetime of -1, the second for a counted one; spawn adds the move,
    // spin and floor bits to either.
    uint32_t flags_long, flags_timed;
    uint16_t sprite;
    uint8_t callbacks[8];  // template bytes 0x61 .. 0x68
};
constexpr PulseKind sound_kind{fn::func_151B5BF0.address, pd::sound_radius, 0xB908, 0xB988, 2, {5, 0, 6, 0, 0, 2, 0, 2}};
constexpr PulseKind lit_kind{fn::pulse_particle_spawn_b.address, pd::lit_radius, 0x3900, 0x3980, 3, {6, 0, 6, 0, 0, 0, 0, 2}};

constexpr uint32_t light_sets = 3, light_word = 255;
constexpr uint32_t sound_word = 0x78;  // template offset of the kept sound handle
// Stored as the life when the caller passes -1; no fade length is added to it.
constexpr uint32_t long_life = 300;

RefusalLog bad_pointer_log("pulsing particle with a position, vector or rates outside console RAM: none made");

// Twelve bytes are the three words of a vector. Null passes only for an optional vector, which
// spawn then leaves out.
bool usable(vaddr at, bool optional) { return (optional && at == 0) || in_ram(at, 12); }

void spawn(uint8_t* rdram, recomp_context* ctx, const PulseKind& kind) {
    const vaddr position = U32(ctx->r4), velocity = U32(ctx->r5), angles = U32(ctx->r7);
    const float size = bits_float(ctx->r6);
    const vaddr rates = arg_word(rdram, ctx, 4);
    const float gravity = arg_float(rdram, ctx, 5);
    // The narrowing comes before the test for -1, so any argument whose low half is 0xFFFF counts
    // as the long life.
    const auto lifetime = static_cast<int16_t>(arg_word(rdram, ctx, 6));
    const auto alpha = static_cast<uint8_t>(arg_word(rdram, ctx, 7));
    const float bounce = arg_float(rdram, ctx, 9);
    const uint32_t shift = arg_word(rdram, ctx, 10) & 0xFF;
    const bool flagged = (arg_word(rdram, ctx, 11) & 0xFF) != 0;
    const uint32_t tag = arg_word(rdram, ctx, 12) & 0xFF, group = arg_word(rdram, ctx, 13);
    // The result stays 0 when a pointer is refused, the same value as for a particle that could
    // not be made.
    ctx->r2 = 0;
    if (!usable(position, false) || !usable(angles, false) || !usable(velocity, true) || !usable(rates, true)) {
        bad_pointer_log.report();
        return;
    }
    // The callers pass shifts of 0 to 8; beyond 8 the fade length is 0, and
    // the game stops at the step's division, as the console's code does.
    const int32_t fade_length = shift > pd::largest_fade_shift ? 0 : 256 >> shift;
    if (fade_length == 0) do_break(kind.routine);
    // Shift 4 gives a fade length of 16 and a step of 255 / 16 = 15. Shift 0 gives 256 and a step
    // of 0, since the division is in whole numbers.
    const int32_t fade_step = 255 / fade_length;

    StackFrame frame(rdram, ctx, pt::size);
    const vaddr t = frame.at(0);
    // Fields not set below, such as the velocity when its pointer is null, rely on this clearing.
    zero_words(rdram, t, pt::size / 4);
    uint32_t flags = lifetime == -1 ? kind.flags_long : kind.flags_timed;
    if (velocity != 0) flags |= particle_flags::move;
    if (rates != 0) flags |= particle_flags::spin;
    if (flagged) flags |= particle_flags::floor;
    store(rdram, t, pt::radius, size * read_f32(rdram, kind.radius_factor));
    store(rdram, t, pt::rebound, bounce);
    store(rdram, t, pt::width, size);
    store(rdram, t, pt::height, size);
    copy_words(rdram, t + pt::angles, angles, 3);
    write_vec3(rdram, t + pt::scale, {1.0f, 1.0f, 1.0f});
    copy_words(rdram, t + pt::position, position, 3);
    if (velocity != 0) copy_words(rdram, t + pt::velocity, velocity, 3);
    if (rates != 0) copy_words(rdram, t + pt::spin, rates, 3);
    store(rdram, t, pt::gravity, gravity);
    store(rdram, t, pt::flags, flags);
    // The fade is added after the requested time: a lifetime of 60 with shift 4 is stored as 76.
    store(rdram, t, pt::life, static_cast<int16_t>(lifetime == -1 ? long_life : lifetime + fade_length));
    store(rdram, t, pt::sprite, kind.sprite);
    store(rdram, t, pt::alpha, alpha);
    for (uint32_t i = 0; i < 8; i++) write_u8(rdram, t + pt::motion.offset + i, kind.callbacks[i]);
    store(rdram, t, pt::fade_start, static_cast<int16_t>(fade_length));
    store(rdram, t, pt::fade_factor, static_cast<int16_t>(fade_step));
    // The kept sound's word starts empty, so the sound-stop hook never stops
    // a handle left over in the stack.
    write_u32(rdram, t + sound_word, 0);
    const vaddr particle = U32(fn::particle_spawn_simple(rdram, ctx, ptr(t), light_sets, light_word, tl::size, tag, group));
    if (particle != 0) {
        // The updates read both tail fields on their first run, so they are set as soon as the
        // particle exists.
        store(rdram, particle, tl::phase, 0.0f);
        store(rdram, particle, tl::base_size, size);
    }
    ctx->r2 = reg_of(particle);
}

float game_sinf(uint8_t* rdram, recomp_context* ctx, float a) {
    return fn::sinf(rdram, ctx, a);
}

void set_size(uint8_t* rdram, vaddr particle, float size) {
    store(rdram, particle + particle::body, pt::width, size);
    store(rdram, particle + particle::body, pt::height, size);
}

// Truncates towards zero: -2.7 becomes -2.
int32_t whole(float v) { return trunc_w_s(v); }

} // namespace

RECOMP_FUNC void func_151B5BF0(uint8_t* rdram, recomp_context* ctx) { spawn(rdram, ctx, sound_kind); }

RECOMP_FUNC void pulse_particle_spawn_b(uint8_t* rdram, recomp_context* ctx) { spawn(rdram, ctx, lit_kind); }

// Swells along a sine for the first part of the cycle, then rests at the base size until the phase
// wraps.
RECOMP_FUNC void pulse_particle_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    float phase = load(rdram, p, tl::phase) + read_f32(rdram, pd::sound_rate) * read_f32(rdram, character_frame::frame_time);
    // Each cycle starts again from 0 with its sound; the overshoot is dropped.
    if (phase > read_f32(rdram, pd::sound_wrap)) {
        phase = 0.0f;
        // Read before the move at the end of this update, so the sound starts from where the
        // particle stood until now.
        const Vec3 at = read_vec3(rdram, p + particle::body + pt::position);
        fn::sound_play_3d(rdram, ctx, pd::cycle_sound, pd::cycle_volume, 0u, 0u, U32(-1), whole(at.x), whole(at.y),
                          whole(at.z), pd::cycle_near, pd::cycle_far);
    }
    store(rdram, p, tl::phase, phase);
    const float base = load(rdram, p, tl::base_size);
    // With a sine of 1 and a swell of 0.25, a base of 40 gives 40 + 10 = 50.
    const float size = phase < read_f32(rdram, pd::sound_throb_end)
                           ? base + game_sinf(rdram, ctx, phase) * read_f32(rdram, pd::sound_swell) * base
                           : base;
    set_size(rdram, p, size);
    ctx->r2 = reg_of(fn::particle_move_simple(rdram, ctx, into(p)));
}

// Throbs over the whole cycle, with neither the rest nor the sound of the other update.
RECOMP_FUNC void pulse_particle_update_b(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    float phase = load(rdram, p, tl::phase) + read_f32(rdram, pd::lit_rate) * read_f32(rdram, character_frame::frame_time);
    // The remainder is kept, so the throb runs on without a pause. A wrap
    // point that is not positive cannot be subtracted down to; a phase many
    // wraps past it is reduced at once instead of one wrap at a time.
    const float wrap = read_f32(rdram, pd::lit_wrap);
    if (wrap > 0.0f) {
        // With a wrap of 6 the limit is 384: a phase of 400 becomes 4 here, while 20 is left to
        // the loop, which brings it to 2.
        if (phase > wrap * 64.0f) phase = std::fmod(phase, wrap);
        while (phase > wrap) phase -= wrap;
    }
    store(rdram, p, tl::phase, phase);
    const float base = load(rdram, p, tl::base_size);
    set_size(rdram, p, base + game_sinf(rdram, ctx, phase) * (read_f32(rdram, pd::lit_swell) * base));
    ctx->r2 = reg_of(fn::particle_move_simple(rdram, ctx, into(p)));
}

RECOMP_FUNC void particle_sound_stop(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const uint32_t handle = load(rdram, p, particle_kept_sound::handle);
    if (handle == 0) return;
    // Only the low 16 bits of the kept word are passed on as the handle.
    fn::sound_stop(rdram, ctx, handle & 0xFFFF);
    // Clearing the word makes a second call return early instead of stopping the same handle
    // again.
    store(rdram, p, particle_kept_sound::handle, 0u);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_151B5BF0, 0x151B5BF0, 0),
    GAME_FUNC(pulse_particle_update, 0x151B5E94, 0),
    GAME_FUNC(particle_sound_stop, 0x151B5FCC, 0),
    GAME_FUNC(pulse_particle_spawn_b, 0x151B6010, 0),
    GAME_FUNC(pulse_particle_update_b, 0x151B6254, 0),
};
} // namespace

extern const FunctionTable pulse_particle_functions = functions;

} // namespace game
