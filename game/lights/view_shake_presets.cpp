/*
 * Builds view shakes from a table of presets and shapes them over time and distance. func_15164F0C
 * resolves a preset to 15 floats, and view_shake_from_preset turns those into shake parameters
 * plus an envelope stored behind them in the object. While the shake lives, view_shake_envelope
 * computes amplitudes and speeds from the elapsed time and reports when the time is used up.
 * view_shake_distance_scale fades a shake by the camera's distance from a source point, which
 * func_15164F0C copies in after creation.
 */
#include <array>

#include "game/characters/character_frame.h"
#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/lights/external_routines.h"
#include "game/lights/view_shake.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/vectors.h"

namespace game {

namespace vs = view_shake;
namespace env = view_shake_envelope_block;

namespace {

// A preset: six full amplitudes, six full speeds, then the ramp-in, hold and
// ramp-out times. A value is either built in or a game-data float.
struct PresetValue {
    float value;
    vaddr data;  // 0: the built-in value
};
constexpr PresetValue v(float f) { return {f, 0}; }
// Address 0 marks a built-in value, so a game-data value needs an address other than 0.
constexpr PresetValue d(vaddr a) { return {0.0f, a}; }

// The order of values is a contract with view_shake_from_preset, which reads the three times at
// byte offsets 48, 52 and 56, that is at indexes 12 to 14.
struct Preset {
    std::array<PresetValue, 15> values;
    // -1 means no scale routine. It travels as the byte 0xFF and is read back as a signed -1 in
    // view_shake_update.
    int8_t scale_routine;
    uint32_t extra;  // payload beyond the envelope
};

// Three or six consecutive game-data floats from a.
constexpr PresetValue at(vaddr a, uint32_t i) { return d(a + 4 * i); }

constexpr Preset preset(float x, float y, float z, std::array<PresetValue, 3> angles, std::array<PresetValue, 6> speeds,
                        float in, float hold, float out, int8_t scale = -1, uint32_t extra = 0) {
    return {{v(x), v(y), v(z), angles[0], angles[1], angles[2], speeds[0], speeds[1], speeds[2], speeds[3], speeds[4],
             speeds[5], v(in), v(hold), v(out)},
            scale, extra};
}
constexpr std::array<PresetValue, 3> angles_from(vaddr a) { return {at(a, 0), at(a, 1), at(a, 2)}; }
constexpr std::array<PresetValue, 6> speeds_from(vaddr a) {
    return {at(a, 0), at(a, 1), at(a, 2), at(a, 3), at(a, 4), at(a, 5)};
}

// The position in this list is the kind passed to func_15164F0C, so reordering changes what
// callers get. Kind 0 ramps in for 6, holds for 17 and ramps out for 48, ending at 71.
constexpr Preset presets[] = {
    preset(10, 4, 7, angles_from(0x800A6B78), speeds_from(0x800A6B84), 6, 17, 48),
    preset(20, 19, 53, {v(0), v(0), d(0x800A6B9C)}, {d(0x800A6BA0), d(0x800A6BA4), d(0x800A6BA8), v(0), v(0), d(0x800A6BAC)},
           3, 5, 30),
    preset(10, 7, 6, angles_from(0x800A6BB0), speeds_from(0x800A6BBC), 2, 27, 15),
    preset(7, 11, 5, angles_from(0x800A6BD4), speeds_from(0x800A6BE0), 5, 15, 12),
    preset(8, 17, 4, angles_from(0x800A6BF8), speeds_from(0x800A6C04), 5, 3, 45, 0),
    preset(15, 10, 19, angles_from(0x800A6C1C), speeds_from(0x800A6C28), 5, 5, 25, 1, env::source_size),
    preset(15, 10, 19, angles_from(0x800A6C40), speeds_from(0x800A6C4C), 5, 5, 25, 1, env::source_size),
    preset(8, 12, 9, {v(0.5f), d(0x800A6B58), d(0x800A6B5C)}, speeds_from(0x800A6B60), 4, 10, 16),
};
constexpr uint32_t kinds = sizeof(presets) / sizeof(presets[0]);
// These must be the kinds whose extra is env::source_size. The extra bytes are the room the source
// is copied into, and a kind listed here without them would be written past its end.
constexpr uint32_t source_kinds[] = {5, 6};

// Where ramp-out rate i is kept: halves of three swapped in each group of six.
constexpr uint32_t ramp_out_slot(uint32_t i) { return (i / 6) * 6 + (i % 6 + 3) % 6; }

// Channel value i of the shake: amplitudes, then speeds.
vaddr channel_value(vaddr shake, uint32_t i) {
    // Amplitudes and speeds lie in separate arrays, so value i has to be split at the channel
    // count.
    return i < vs::channels ? shake + vs::amplitude[i] : shake + vs::speed[i - vs::channels];
}

} // namespace

RECOMP_FUNC void func_15164F0C(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t kind = U32(ctx->r4) & 0xFF, viewport = U32(ctx->r5) & 0xFF, tag = U32(ctx->r7) & 0xFF;
    const vaddr source = U32(ctx->r6);
    const uint32_t group = arg_word(rdram, ctx, 4);
    ctx->r2 = 0;
    if (kind >= kinds) return;
    const Preset& p = presets[kind];
    vaddr shake;
    {
        // Fifteen floats of four bytes. The inner scope gives the frame back before the source is
        // copied.
        StackFrame frame(rdram, ctx, 60);
        for (uint32_t i = 0; i < 15; i++) {
            const PresetValue& value = p.values[i];
            // The address decides, not the number, so a built-in 0 stays 0 instead of being looked
            // up.
            write_f32(rdram, frame.at(4 * i), value.data ? read_f32(rdram, value.data) : value.value);
        }
        shake = U32(fn::view_shake_from_preset(rdram, ctx, ptr(frame.at(0)), viewport, U32(int32_t{p.scale_routine}),
                                               p.extra, tag, group));
    }
    // The other kinds ignore the source argument, and a refused shake has nowhere to copy it to.
    if (shake != 0 && (kind == source_kinds[0] || kind == source_kinds[1])) {
        fn::memcpy(rdram, ctx, into(shake + env::source_at), ptr(source), env::source_size);
    }
    ctx->r2 = reg_of(shake);
}

RECOMP_FUNC void view_shake_from_preset(uint8_t* rdram, recomp_context* ctx) {
    const vaddr preset = U32(ctx->r4);
    const uint32_t viewport = U32(ctx->r5) & 0xFF, scale = U32(ctx->r6) & 0xFF, extra = U32(ctx->r7);
    const uint32_t tag = arg_word(rdram, ctx, 4) & 0xFF, group = arg_word(rdram, ctx, 5);
    ctx->r2 = 0;
    const float in = read_f32(rdram, preset + 48), hold = read_f32(rdram, preset + 52), out = read_f32(rdram, preset + 56);
    // Both ramp times are divisors below, so a 0 in either gives no shake. A hold of 0 is allowed
    // and simply joins the ramps.
    if (in == 0.0f || out == 0.0f) return;

    StackFrame frame(rdram, ctx, vs::params_size + env::size);
    const vaddr params = frame.at(0), envelope = frame.at(vs::params_size);
    // Cleared as words first, so parameters not written below start at 0.
    for (uint32_t i = 0; i < vs::params_size; i += 4) write_u32(rdram, params + i, 0);
    // This flag makes view_shake_update consult the scale routine; with index 0xFF the scale stays
    // 1.
    write_u8(rdram, params, vs::scaled);
    write_u8(rdram, params + 1, 0);  // the envelope
    write_u8(rdram, params + 2, static_cast<uint8_t>(scale));
    write_u16(rdram, params + 4, 300);
    write_u8(rdram, params + 6, static_cast<uint8_t>(viewport));
    // The envelope as it will lie in the shake: its fields at their object
    // offsets from envelope - env::at.
    const vaddr e = envelope - env::at;
    const float in_inverse = 1.0f / in, out_inverse = 1.0f / out;
    for (uint32_t i = 0; i < env::values; i++) {
        const float full = read_f32(rdram, preset + 4 * i);
        // Rates are change per unit of time: a full value of 10 with a ramp-in of 6 gives about
        // 1.67, and with a ramp-out of 48 about 0.21.
        store(rdram, e, env::ramp_in_rate[i], full * in_inverse);
        store(rdram, e, env::ramp_out_rate[ramp_out_slot(i)], full * out_inverse);
        store(rdram, e, env::full[i], full);
    }
    store(rdram, e, env::ramp_in, in);
    store(rdram, e, env::hold, hold);
    store(rdram, e, env::ramp_out, out);
    store(rdram, e, env::elapsed, 0.0f);
    // The size asked for covers the envelope and any extra payload, because view_shake_create
    // itself adds only the head.
    const vaddr shake = U32(fn::view_shake_create(rdram, ctx, ptr(params), extra + env::size, tag, group));
    if (shake == 0) return;
    // view_shake_create copies just the parameters, so the envelope has to follow separately.
    fn::memcpy(rdram, ctx, into(shake + env::at), ptr(envelope), env::size);
    ctx->r2 = reg_of(shake);
}

RECOMP_FUNC void view_shake_envelope(uint8_t* rdram, recomp_context* ctx) {
    const vaddr shake = U32(ctx->r4);
    // The time is advanced first, so the first call already works one frame into the ramp.
    const float elapsed = load(rdram, shake, env::elapsed) + read_f32(rdram, character_frame::frame_time);
    store(rdram, shake, env::elapsed, elapsed);
    const float in = load(rdram, shake, env::ramp_in), hold = load(rdram, shake, env::hold);
    const float out = load(rdram, shake, env::ramp_out);
    ctx->r2 = 1;
    for (uint32_t i = 0; i < env::values; i++) {
        float value;
        // For a full value of 10 and times 6, 17 and 48: elapsed 3 gives 5, elapsed 20 gives 10,
        // and elapsed 47 is 24 into the ramp-out and gives 5.
        if (elapsed < in) {
            value = load(rdram, shake, env::ramp_in_rate[i]) * elapsed;
        } else if (elapsed < in + hold) {
            value = load(rdram, shake, env::full[i]);
        } else if (elapsed < in + hold + out) {
            value = load(rdram, shake, env::full[i]) - load(rdram, shake, env::ramp_out_rate[ramp_out_slot(i)]) * (elapsed - (in + hold));
        } else {
            // The elapsed time is the same for each i, so this is reached at i = 0 before anything
            // is written. The channels keep their last speeds and amplitudes, which carry them to
            // the half-wave where they stop.
            ctx->r2 = 0;
            return;
        }
        write_f32(rdram, channel_value(shake, i), value);
    }
}

RECOMP_FUNC void view_shake_distance_scale(uint8_t* rdram, recomp_context* ctx) {
    const vaddr shake = U32(ctx->r4);
    // distance_falloff leaves the factor in f0, where view_shake_update picks it up as its scale.
    fn::distance_falloff(rdram, ctx, ptr(shake), ptr(shake + env::source_at), read_f32(rdram, shake + env::near),
                         read_f32(rdram, shake + env::span), read_f32(rdram, shake + env::factor));
}

RECOMP_FUNC void distance_falloff(uint8_t* rdram, recomp_context* ctx) {
    const vaddr shake = U32(ctx->r4), point = U32(ctx->r5);
    const float near = arg_float(rdram, ctx, 2), span = arg_float(rdram, ctx, 3), factor = arg_float(rdram, ctx, 4);
    // The distance is measured from the camera of the shake's own viewport, so the same source can
    // be strong in one view and faint in another.
    const vaddr eye = U32(fn::camera_eye_position(rdram, ctx, uint32_t{load(rdram, shake, vs::viewport)}));
    float d;
    {
        StackFrame frame(rdram, ctx, 12);
        for (uint32_t i = 0; i < 3; i++) write_f32(rdram, frame.at(4 * i), read_f32(rdram, point + 4 * i) - read_f32(rdram, eye + 4 * i));
        fn::vec3_length(rdram, ctx, ptr(frame.at(0)));
        d = ctx->f0.fl;
    }
    // With near 100, span 400 and factor 0.0025, a distance of 200 gives 0.75 and anything past
    // 500 gives 0. The slope reaches 0 exactly at the far edge only when factor is 1 / span.
    if (d < near) ctx->f0.fl = 1.0f;
    else if (near + span < d) ctx->f0.fl = 0.0f;
    else ctx->f0.fl = 1.0f - (d - near) * factor;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_15164F0C, 0x15164F0C, 1820),
    GAME_FUNC(view_shake_from_preset, 0x15165628, 692),
    GAME_FUNC(view_shake_envelope, 0x151658DC, 676),
    GAME_FUNC(view_shake_distance_scale, 0x15165B80, 48),
    GAME_FUNC(distance_falloff, 0x15165BB0, 208),
};
} // namespace

extern const FunctionTable view_shake_preset_functions = functions;

} // namespace game
