// A physical voice's chunk: its due updates and the envelope mixer.
#include "game/audio/command_list.h"
#include "game/audio/synth_access.h"
#include "game/audio/voice_pipeline.h"
#include "game/audio/voices.h"
#include "game/frame.h"

namespace game {

using namespace audio;

namespace {

// The type numbers handled by name in the update loop. Any other number goes to pvoice_set_param
// as a parameter.
enum : uint16_t {
    update_free = 0,
    update_wave_table = 5,
    update_pitch = 7,
    update_unity_pitch = 8,
    update_volume = 11,
    update_pan = 12,
    update_start = 13,
    update_restart = 14,
    update_stop = 15,
    update_fx_mix = 16,
};

enum : uint32_t { param_reset = 4, param_wave_table = 5 };

// One table serves both sides: the left reads it at pan, the right at 127 - pan. The pan therefore
// has to stay within 0 to 127.
int16_t pan_gain(uint8_t* rdram, uint32_t pan) { return read_s16(rdram, audio_at::pan_gain_table + 2 * pan); }

// Fixed-point product in which 32768 would stand for 1: volume 16384 with gain 16384 gives 8192.
int16_t scaled(int32_t volume, int16_t gain) { return static_cast<int16_t>((volume * gain) >> 15); }

// Where a pan goes under the output modes: narrowed to the middle half, or
// the centre in mono.
int16_t adjusted_pan(uint8_t* rdram, int16_t pan) {
    // Pan 0 becomes 32, 64 stays 64 and 127 becomes 95. This flag is tested first, so it wins over
    // mono when both are set.
    if (read_u8(rdram, audio_at::audio_narrow_pan_flag) != 0) return static_cast<int16_t>((pan >> 1) + 32);
    if (read_u8(rdram, audio_at::audio_mono_flag) != 0) return 64;
    return pan;
}

// Rounds up to a multiple of 184: 0 stays 0, 1 gives 184 and 185 gives 368.
int32_t ceil_chunks(int32_t samples) { return (samples + 183) / 184 * 184; }

int16_t ramped(uint8_t* rdram, recomp_context* ctx, int16_t start, int32_t elapsed, int16_t rate, uint16_t fraction) {
    return static_cast<int16_t>(fn::ramp_value_at(rdram, ctx, start, elapsed, rate, fraction));
}

// Brings the current gains to where the running ramp has got; a ramp that
// has run its length leaves them at its targets. A gain never stays 0.
void gain_step(uint8_t* rdram, recomp_context* ctx, vaddr pv) {
    // Must run before the volume, pan or ramp length is overwritten, because a finished ramp is
    // worked out again from those old values. The next ramp's rates are then computed from the
    // gains left here.
    const int32_t time = load(rdram, pv, pvoice::ramp_time);
    const int32_t length = load(rdram, pv, pvoice::ramp_length);
    if (time < length) {
        store(rdram, pv, pvoice::left_gain,
              ramped(rdram, ctx, load(rdram, pv, pvoice::left_gain), time, load(rdram, pv, pvoice::left_rate),
                     load(rdram, pv, pvoice::left_rate_fraction)));
        store(rdram, pv, pvoice::right_gain,
              ramped(rdram, ctx, load(rdram, pv, pvoice::right_gain), time, load(rdram, pv, pvoice::right_rate),
                     load(rdram, pv, pvoice::right_rate_fraction)));
    } else {
        const int32_t volume = load(rdram, pv, pvoice::volume);
        const int16_t pan = load(rdram, pv, pvoice::pan);
        const int16_t left = scaled(volume, pan_gain(rdram, pan));
        const int16_t right = scaled(volume, pan_gain(rdram, 127 - pan));
        store(rdram, pv, pvoice::left_target, left);
        store(rdram, pv, pvoice::right_target, right);
        // Holds the time at the end of the ramp, so later calls take this branch again until a new
        // ramp starts.
        store(rdram, pv, pvoice::ramp_time, length);
        store(rdram, pv, pvoice::left_gain, left);
        store(rdram, pv, pvoice::right_gain, right);
    }
    if (load(rdram, pv, pvoice::left_gain) == 0) store(rdram, pv, pvoice::left_gain, 1);
    if (load(rdram, pv, pvoice::right_gain) == 0) store(rdram, pv, pvoice::right_gain, 1);
}

// The effect-send levels from the pan table; a phase change in surround
// flips the phase bit of the side away from the pan and asks that side to
// re-initialise the mixer.
void fx_send_step(uint8_t* rdram, vaddr pv, int32_t v) {
    // The low two bits of a send level are flags: bit 0 is the phase, bit 1 the request to
    // re-initialise. The rest is the level itself.
    int16_t left = load(rdram, pv, pvoice::send_left);
    int16_t right = load(rdram, pv, pvoice::send_right);
    const int16_t pan = load(rdram, pv, pvoice::pan);
    // Nonzero when the phase asked for by v differs from the present one, which is the two phase
    // bits combined. With both bits clear, v = 0x80 gives 1; at pan 30 in surround the right side
    // then ends with flags 3.
    const int32_t phase = (left & 1) ^ (right & 1) ^ ((v + 1) >> 7);
    if (phase != 0 && read_u8(rdram, audio_at::audio_surround_flag) != 0) {
        // Close to either end, at pan 16 or less or 111 and more, the phase bit flips without the
        // request to re-initialise.
        if (pan < 65) {
            right ^= 1;
            if (pan > 16) right |= 2;
        } else {
            left ^= 1;
            if (pan < 111) left |= 2;
        }
    }
    const uint32_t level = static_cast<uint32_t>(v) & 0x7F;
    // The gain gives up its low two bits to the flags: gain 0x1235 with flags 2 is stored as
    // 0x1236.
    store(rdram, pv, pvoice::send_left, (pan_gain(rdram, level) & 0xFFFC) | (left & 3));
    store(rdram, pv, pvoice::send_right, (pan_gain(rdram, 127 - level) & 0xFFFC) | (right & 3));
}

// Sets up the voice's whole envelope from a start update, whereas a restart changes just the wave
// table and the active mark. The unity-pitch mark is set when asked for but not cleared here.
void start_step(uint8_t* rdram, recomp_context* ctx, vaddr pv, vaddr u) {
    if (load(rdram, u, start_update::unity_pitch) != 0) store(rdram, pv, pvoice::unity_pitch, 1);
    fn::adpcm_set_param(rdram, ctx, into(pv), param_wave_table, load(rdram, u, start_update::wave_table));
    store(rdram, pv, pvoice::active, 1);
    // Makes the next envmixer_pull work out fresh rates and send the full volume set-up.
    store(rdram, pv, pvoice::envelope_changed, 1);
    store(rdram, pv, pvoice::ramp_time, 0);
    const int32_t attack = load(rdram, u, start_update::ramp_length);
    store(rdram, pv, pvoice::ramp_length, ceil_chunks(attack));

    const int16_t volume = load(rdram, u, start_update::volume);
    store(rdram, pv, pvoice::volume, volume);
    const uint8_t send = load(rdram, u, start_update::fx_mix);
    int16_t send_left = pan_gain(rdram, send & 0x7F) & 0xFFFC;
    // Bit 7 of the send byte becomes the left side's phase bit, and just in surround. The right
    // side starts with both flags clear.
    if (read_u8(rdram, audio_at::audio_surround_flag) != 0) send_left |= send >> 7;
    store(rdram, pv, pvoice::send_left, send_left);
    store(rdram, pv, pvoice::send_right, pan_gain(rdram, 127 - (send & 0x7F)) & 0xFFFC);
    const int16_t pan = adjusted_pan(rdram, load(rdram, u, start_update::pan));
    store(rdram, pv, pvoice::pan, pan);

    // With an attack the gains start at 1 and ramp up to their targets. Without one they start on
    // the targets, and the ramp length is 0.
    if (attack != 0) {
        store(rdram, pv, pvoice::left_gain, 1);
        store(rdram, pv, pvoice::right_gain, 1);
    } else {
        store(rdram, pv, pvoice::left_gain, scaled(volume, pan_gain(rdram, pan)));
        store(rdram, pv, pvoice::right_gain, scaled(volume, pan_gain(rdram, 127 - pan)));
    }
    store(rdram, pv, pvoice::pitch, load(rdram, u, start_update::pitch));
    store(rdram, pv, pvoice::filter_resonance, load(rdram, u, start_update::filter_resonance));
    store(rdram, pv, pvoice::filter_cutoff, trunc_w_s(load(rdram, u, start_update::filter_cutoff)));
    store(rdram, pv, pvoice::filter_flags, 1);
    store(rdram, pv, pvoice::gain_group, load(rdram, u, start_update::gain_group));
}

// The types applied before the chunk they fall in is rendered.
bool renders_first(uint16_t type) { return type != update_free && type != update_start && type != update_restart; }

} // namespace

// Renders one chunk of a voice, split at the updates that fall inside it. The arguments are the
// voice, the chunk's start time and the command pointer, and the result is the pointer past the
// commands added. Updates come off the head of the voice's queue, are applied in queue order and
// go back to the free list; what is left of the chunk is rendered at the end.
RECOMP_FUNC void func_10020000(uint8_t* rdram, recomp_context* ctx) {
    const vaddr pv = U32(ctx->r4);
    uint32_t now = U32(ctx->r5);
    vaddr cmd = U32(ctx->r6);
    int32_t remaining = chunk_samples;

    const StackFrame frame(rdram, ctx, 8);
    // The output offset lives in emulated memory because envmixer_pull takes its address and moves
    // it on after a piece it renders.
    const RecordField<int16_t> out{0};
    frame.set(rdram, out, 0);
    const auto render = [&](int32_t samples) {
        cmd = U32(fn::envmixer_pull(rdram, ctx, into(pv), into(frame.at(out)), samples, into(cmd)));
    };

    // The head is read again on each pass because the body unlinks the update it has just handled.
    for (vaddr u = load(rdram, pv, pvoice::updates_head); u != 0; u = load(rdram, pv, pvoice::updates_head)) {
        const uint32_t previous = now;
        now = load(rdram, u, param_update::time);
        // Due at or before the last boundary: applied at once, without
        // moving the clock back. The difference is signed, so an update
        // however overdue never holds the queue.
        const int32_t late = static_cast<int32_t>(now - previous);
        int32_t n = 0;
        // The wait is rounded up to whole multiples of 184, while the clock takes the update's
        // exact time. From 1000, an update at 1100 waits 184 samples; a second one at 1100 then
        // has n = 0 and is applied at the same point.
        if (late > 0) n = ceil_chunks(late);
        else now = previous;
        // The update stays queued for a later chunk, and so does everything behind it. The queue
        // therefore has to be in time order.
        if (remaining < n) break;

        const uint16_t type = load(rdram, u, param_update::type);
        const uint32_t value = load(rdram, u, param_update::value);
        // Start, restart and free skip this render, yet their n still comes off the remaining
        // samples below, so the last render is shorter by that much.
        if (renders_first(type)) render(n);
        switch (type) {
        case update_free:
            // Here value is the address of the voice to retire, which need not be the voice being
            // rendered.
            store(rdram, value, pvoice::sample_offset, 0);
            fn::pvoice_retire(rdram, ctx, into(value));
            break;
        case update_wave_table:
            fn::adpcm_set_param(rdram, ctx, into(pv), param_wave_table, value);
            break;
        case update_pitch:
            // The update word carries the bits of a float, so it is reinterpreted rather than
            // converted.
            store(rdram, pv, pvoice::pitch, bits_float(value));
            break;
        case update_unity_pitch:
            store(rdram, pv, pvoice::unity_pitch, 1);
            break;
        case update_volume:
            // The gains are settled first, while the old volume, ramp time and length are still in
            // place. Only then is the time reset for the new ramp.
            gain_step(rdram, ctx, pv);
            store(rdram, pv, pvoice::ramp_time, 0);
            store(rdram, pv, pvoice::volume, value);
            store(rdram, pv, pvoice::ramp_length, ceil_chunks(static_cast<int32_t>(load(rdram, u, param_update::value2))));
            store(rdram, pv, pvoice::envelope_changed, 1);
            break;
        case update_pan:
            // Settled with the old pan first. The ramp time and length are left as they are.
            gain_step(rdram, ctx, pv);
            store(rdram, pv, pvoice::pan, adjusted_pan(rdram, static_cast<int16_t>(value)));
            store(rdram, pv, pvoice::envelope_changed, 1);
            break;
        case update_start:
            start_step(rdram, ctx, pv, u);
            break;
        case update_restart:
            // This update is read through the start layout for its unity-pitch field, while value
            // holds the wave table.
            if (load(rdram, u, start_update::unity_pitch) != 0) store(rdram, pv, pvoice::unity_pitch, 1);
            fn::adpcm_set_param(rdram, ctx, into(pv), param_wave_table, value);
            store(rdram, pv, pvoice::active, 1);
            break;
        case update_stop:
            fn::pvoice_set_param(rdram, ctx, into(pv), param_reset, 0.0f);
            break;
        case update_fx_mix:
            gain_step(rdram, ctx, pv);
            fx_send_step(rdram, pv, static_cast<int32_t>(value));
            store(rdram, pv, pvoice::envelope_changed, 1);
            break;
        default:
            fn::pvoice_set_param(rdram, ctx, into(pv), type, bits_float(value));
            break;
        }
        remaining -= n;
        // Read before the update is freed, since a freed record's link may be reused for the free
        // list.
        const vaddr next = load(rdram, u, param_update::next);
        store(rdram, pv, pvoice::updates_head, next);
        // An emptied queue must lose its tail too, or the next append would link onto a freed
        // update.
        if (next == 0) store(rdram, pv, pvoice::updates_tail, 0);
        fn::synth_free_update(rdram, ctx, into(u));
    }
    // If the updates used up the chunk, this asks for 0 samples and envmixer_pull returns the
    // command pointer unchanged.
    render(remaining);
    // Capped at the ramp length, so the time does not keep growing on a voice that holds its level
    // for long.
    if (load(rdram, pv, pvoice::ramp_length) < load(rdram, pv, pvoice::ramp_time)) {
        store(rdram, pv, pvoice::ramp_time, load(rdram, pv, pvoice::ramp_length));
    }
    ctx->r2 = reg_of(cmd);
}

// Rates count per 8 samples. From 100, with 184 samples elapsed, rate 2 and fraction 0x8000, there
// are 23 steps: 100 + 46 + 11 = 157. Fewer than 8 samples return the start value.
RECOMP_FUNC void ramp_value_at(uint8_t* rdram, recomp_context* ctx) {
    const int16_t start = static_cast<int16_t>(ctx->r4);
    const int32_t steps = S32(ctx->r5) >> 3;
    const int16_t rate = static_cast<int16_t>(ctx->r6);
    const uint16_t fraction = static_cast<uint16_t>(ctx->r7);
    if (steps == 0) {
        ctx->r2 = start;
        return;
    }
    const int32_t value = low32(start + int64_t{steps} * rate + (low32(int64_t{steps} * fraction) >> 16));
    ctx->r2 = static_cast<int16_t>(value);
}

// Adds the commands that resample and mix one piece of the voice. The volume commands are sent
// just when the envelope has changed; otherwise the mixer carries on from its saved state.
RECOMP_FUNC void envmixer_pull(uint8_t* rdram, recomp_context* ctx) {
    const vaddr pv = U32(ctx->r4);
    const vaddr out = U32(ctx->r5);
    const int32_t count = S32(ctx->r6);
    vaddr cmd = U32(ctx->r7);

    // Done before the early return, so the table is marked in use even when the voice is inactive
    // or the count is 0.
    if (const vaddr table = load(rdram, pv, pvoice::wave_table); table != 0) store(rdram, table, wave_table::in_use, 1);
    // On this path the output offset and the ramp time do not move either.
    if (load(rdram, pv, pvoice::active) != 1 || count == 0) {
        ctx->r2 = reg_of(cmd);
        return;
    }
    // The resampling commands have to come first in the list, as the envelope mix works on their
    // output.
    cmd = U32(fn::voice_pull_resampled(rdram, ctx, into(pv), ptr(out), count, into(cmd)));

    const uint32_t state = physical(rdram, ctx, load(rdram, pv, pvoice::envmixer_state));
    if (load(rdram, pv, pvoice::envelope_changed) != 0) {
        store(rdram, pv, pvoice::envelope_changed, 0);
        const int32_t volume = load(rdram, pv, pvoice::volume);
        const int16_t pan = load(rdram, pv, pvoice::pan);
        const int32_t length = load(rdram, pv, pvoice::ramp_length);
        const StackFrame frame(rdram, ctx, 8);
        const RecordField<uint16_t> fraction{0};
        // Both sides share one fraction slot, so the left fraction must be copied into the voice
        // before the right rate is computed.
        const auto rate = [&](int16_t current, int16_t target) {
            return static_cast<uint16_t>(fn::env_ramp_rate(rdram, ctx, static_cast<float>(current),
                                                           static_cast<float>(target), length, into(frame.at(fraction))));
        };
        const int16_t left_target = scaled(volume, pan_gain(rdram, pan));
        store(rdram, pv, pvoice::left_target, left_target);
        store(rdram, pv, pvoice::left_rate, rate(load(rdram, pv, pvoice::left_gain), left_target));
        store(rdram, pv, pvoice::left_rate_fraction, frame.get(rdram, fraction));
        const int16_t right_target = scaled(volume, pan_gain(rdram, 127 - pan));
        store(rdram, pv, pvoice::right_target, right_target);
        store(rdram, pv, pvoice::right_rate, rate(load(rdram, pv, pvoice::right_gain), right_target));
        store(rdram, pv, pvoice::right_rate_fraction, frame.get(rdram, fraction));

        // The mask drops the sign extension. A rate of -1 becomes 0xFFFF and does not spill into
        // the neighbouring half of the command word.
        const auto half = [&](auto field) { return static_cast<uint32_t>(load(rdram, pv, field)) & 0xFFFF; };
        cmd = emit(rdram, cmd, op_word(Op::set_volume, 0x060000 | half(pvoice::left_gain)),
                   half(pvoice::send_left) << 16 | half(pvoice::send_right));
        cmd = emit(rdram, cmd, op_word(Op::set_volume, 0x040000 | half(pvoice::right_target)),
                   half(pvoice::right_rate) << 16 | half(pvoice::right_rate_fraction));
        cmd = emit(rdram, cmd, op_word(Op::set_volume, half(pvoice::left_target)),
                   half(pvoice::left_rate) << 16 | half(pvoice::left_rate_fraction));
        // The right gain travels in the mix command itself; the left gain went out with the send
        // levels in the first volume command.
        cmd = emit(rdram, cmd, op_word(Op::envelope_mix, 0x010000 | half(pvoice::right_gain)), state);
    } else {
        cmd = emit(rdram, cmd, op_word(Op::envelope_mix), state);
    }

    write_u16(rdram, out, static_cast<uint16_t>(read_u16(rdram, out) + buffer::bytes));
    store(rdram, pv, pvoice::ramp_time, load(rdram, pv, pvoice::ramp_time) + static_cast<int32_t>(chunk_samples));

    const int16_t left = load(rdram, pv, pvoice::send_left), right = load(rdram, pv, pvoice::send_right);
    // The request to re-initialise lasts for one piece. The bit is cleared once sent, and the
    // envelope is marked changed so that the next piece sends the levels without it.
    if ((left | right) & 2) {
        store(rdram, pv, pvoice::send_left, left & ~2);
        store(rdram, pv, pvoice::send_right, right & ~2);
        store(rdram, pv, pvoice::envelope_changed, 1);
    }
    ctx->r2 = reg_of(cmd);
}

// Gives the change per 8 samples as a signed whole part in the result and a 16-bit fraction
// through the pointer, the form ramp_value_at adds up.
RECOMP_FUNC void env_ramp_rate(uint8_t* rdram, recomp_context* ctx) {
    float current = ctx->f12.fl;
    float target = ctx->f14.fl;
    const int32_t samples = S32(ctx->r6);
    const vaddr fraction_out = U32(ctx->r7);
    // No length means the steepest rate in the right direction, and it also avoids a division by
    // zero. Equal values count as rising.
    if (samples == 0) {
        const bool rising = target >= current;
        write_u16(rdram, fraction_out, rising ? 0xFFFF : 0);
        ctx->r2 = rising ? 0x7FFF : reg_of(0xFFFF8000u);
        return;
    }
    // Both ends are kept above zero: a target below 1 and a current gain of 0 or less are raised
    // to 1.
    if (target < 1.0f) target = 1.0f;
    if (current <= 0.0f) current = 1.0f;
    // Split into a signed integer part and a fraction in [0, 1), whatever
    // the step's sign.
    float step = (target - current) * 8.0f / static_cast<float>(samples);
    int32_t whole = trunc_w_s(step);
    // Adding 1 and taking it back from the whole part keeps the fraction from being negative. From
    // 1000 to 425 over 368 samples the step is -12.5: whole goes from -12 to -13 and the fraction
    // is 0.5.
    step = step - static_cast<float>(whole) + 1.0f;
    whole = whole - 1 + trunc_w_s(step);
    step = step - static_cast<float>(trunc_w_s(step));
    write_u16(rdram, fraction_out, static_cast<uint16_t>(cvt_w_s(step * read_f32(rdram, audio_at::ramp_fraction_scale))));
    ctx->r2 = static_cast<int16_t>(whole);
}

} // namespace game
