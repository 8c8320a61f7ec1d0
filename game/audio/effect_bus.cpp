// The pull of one effect bus for a chunk: its voices, the send written into
// the delay lines, the tap sections, and the return left in the bus buffer.
#include <cmath>
#include <utility>

#include "game/audio/command_list.h"
#include "game/audio/effects.h"
#include "game/audio/synth_access.h"
#include "game/audio/synthesizer.h"
#include "game/frame.h"

namespace game {

using namespace audio;

namespace {

constexpr uint16_t gain_half = 0x4000, gain_minus_half = 0xC000;
constexpr uint16_t gain_minus_3db = 0x5A82;

// The command adds from, times gain, to what to already holds, so a buffer can be scaled by mixing
// it into itself.
vaddr mix(uint8_t* rdram, vaddr cmd, uint32_t gain, uint32_t from, uint32_t to) {
    return emit(rdram, cmd, op_word(Op::mix, gain & 0xFFFF), from << 16 | to);
}

vaddr load_line(uint8_t* rdram, recomp_context* ctx, vaddr unit, uint32_t line, uint32_t position, uint32_t to,
                uint32_t samples, vaddr cmd) {
    return U32(fn::delay_line_load(rdram, ctx, ptr(unit), line, position, to, samples, into(cmd)));
}

vaddr save_line(uint8_t* rdram, recomp_context* ctx, vaddr unit, uint32_t line, uint32_t position, uint32_t from,
                vaddr cmd) {
    return U32(fn::reverb_save_buffer(rdram, ctx, ptr(unit), line, position, from, into(cmd)));
}

// A section's gain on a mono bus, scaled and kept below 0x8000.
uint32_t mono_gain(uint8_t* rdram, int16_t gain) {
    const uint32_t g = U32(trunc_w_s(static_cast<float>(gain) * read_f32(rdram, audio_at::mono_gain_scale)));
    return g >= 0x8000 ? 0x7FFF : g;
}

// The two transfers of a circular line: one, or two split at its end.
template <typename Transfer>
vaddr circular(uint8_t* rdram, vaddr unit, uint32_t line, uint32_t position, uint32_t bytes, Transfer transfer) {
    const uint32_t base = load(rdram, unit, effect_unit::line_base[line]);
    const uint32_t line_bytes = 2 * static_cast<uint32_t>(load(rdram, unit, effect_unit::length));
    const uint32_t end = base + line_bytes;
    // A tap behind the write position can fall before the line's start and then wraps to its far
    // end. One wrap is made, so a position must lie no more than a line below base, and a transfer
    // must not be longer than the line.
    if (position < base) position += line_bytes;
    // With base 0x1000, end 0x1800 and 0x170 bytes wanted at 0x1780, the first part takes 0x80
    // bytes and the second takes 0xF0 from 0x1000. A transfer that stops exactly at end stays
    // whole.
    if (end < position + bytes) {
        const uint32_t before = end - position;
        // This result is dropped, so transfer itself has to remember how far the command list has
        // got; the callers' lambdas do so by assigning to cmd.
        transfer(position, 0, before);
        return transfer(base, before, position + bytes - end);
    }
    return transfer(position, 0, bytes);
}

} // namespace

RECOMP_FUNC void fx_bus_pull(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t now = U32(ctx->r4);
    vaddr cmd = U32(ctx->r5);
    const uint32_t bus = U32(ctx->r6);
    const vaddr unit = load(rdram, bus_record(rdram, bus), fx_bus::effect);
    {
        const StackFrame frame(rdram, ctx, 8);
        cmd = U32(fn::bus_pull_voices(rdram, ctx, now, into(cmd), bus, into(frame.at(0))));
    }
    // A bus set up without an effect returns nothing.
    if (unit == 0) {
        ctx->r2 = reg_of(emit(rdram, cmd, op_word(Op::clear_buffer, buffer::bus_left), buffer::bytes));
        return;
    }

    uint32_t in = buffer::voice, out = buffer::decoded;
    const bool stereo = read_u8(rdram, audio_at::fx_bus_stereo + bus) != 0;
    const bool invert = read_u8(rdram, audio_at::fx_bus_invert + bus) != 0;
    if (!stereo) {
        // The first mix halves the left side in place, left - left / 2, and the second adds half
        // of the right, so a mono line gets the average of both.
        cmd = mix(rdram, cmd, gain_minus_half, buffer::bus_left, buffer::bus_left);
        cmd = mix(rdram, cmd, gain_half, buffer::bus_right, buffer::bus_left);
    }
    // The sends are saved before the sections run, because bus_right is cleared below to collect
    // the return and an input tap of 0 reads the chunk just saved.
    cmd = save_line(rdram, ctx, unit, 0, load(rdram, unit, effect_unit::write_position[0]), buffer::bus_left, cmd);
    if (stereo) cmd = save_line(rdram, ctx, unit, 1, load(rdram, unit, effect_unit::write_position[1]), buffer::bus_right, cmd);

    const uint32_t count = load(rdram, unit, effect_unit::section_count);
    const vaddr sections = load(rdram, unit, effect_unit::sections);
    uint32_t previous_end = 0;
    for (uint32_t line = 0; line < (stereo ? 2u : 1u); line++) {
        const uint32_t written = load(rdram, unit, effect_unit::write_position[line]);
        cmd = emit(rdram, cmd, op_word(Op::clear_buffer, buffer::bus_right), buffer::bytes);
        for (uint32_t d = 0; d < count; d++) {
            const vaddr s = sections + delay_section::size * d;
            // Taps count samples back from the write position, while positions are byte addresses,
            // hence the 2.
            const uint32_t input_at = written - 2 * load(rdram, s, delay_section::input_tap);
            const uint32_t output_at = written - 2 * load(rdram, s, delay_section::output_tap);
            if (invert && stereo) {
                store(rdram, s, delay_section::feed_forward, -load(rdram, s, delay_section::feed_forward));
                store(rdram, s, delay_section::feedback, -load(rdram, s, delay_section::feedback));
            }
            // A section reading where the one before ended takes its output
            // buffer as its input.
            if (input_at == previous_end) std::swap(in, out);
            else cmd = load_line(rdram, ctx, unit, line, input_at, in, chunk_samples, cmd);
            cmd = U32(fn::reverb_load_output(rdram, ctx, ptr(unit), into(s), line, out, into(cmd)));

            const int16_t feed_forward = load(rdram, s, delay_section::feed_forward);
            const int16_t feedback = load(rdram, s, delay_section::feedback);
            const int16_t gain = load(rdram, s, delay_section::gain);
            const vaddr filter = load(rdram, s, delay_section::filter);
            const bool chorus = load(rdram, s, delay_section::chorus) != 0;
            if (feed_forward != 0) {
                cmd = mix(rdram, cmd, static_cast<uint16_t>(feed_forward), in, out);
                if (!chorus && filter == 0) cmd = save_line(rdram, ctx, unit, line, output_at, out, cmd);
            }
            if (feedback != 0) {
                // The feedback goes into the input samples, which return to the line where they
                // were read, so later reads of that stretch include it.
                cmd = mix(rdram, cmd, static_cast<uint16_t>(feedback), out, in);
                cmd = save_line(rdram, ctx, unit, line, input_at, in, cmd);
            }
            if (filter != 0) cmd = U32(fn::section_filter_emit(rdram, ctx, into(filter), line, out, into(cmd)));
            // Written after the filter, so the line keeps the filtered samples. A chorus section
            // skips this: its output was read from a moving position, not from output_at.
            if (!chorus) cmd = save_line(rdram, ctx, unit, line, output_at, out, cmd);
            // Sections add up in bus_right. A gain of 0 leaves a section out of the return while
            // it still works on the line.
            if (gain != 0) cmd = mix(rdram, cmd, stereo ? static_cast<uint16_t>(gain) : mono_gain(rdram, gain), out, buffer::bus_right);
            previous_end = written + 2 * load(rdram, s, delay_section::output_tap);
        }
        if (stereo && line == 0) {
            cmd = load_line(rdram, ctx, unit, 1, load(rdram, unit, effect_unit::write_position[1]), buffer::bus_left,
                            chunk_samples, cmd);
            cmd = mix(rdram, cmd, gain_minus_3db, buffer::bus_right, invert ? buffer::main_right : buffer::main_left);
        }
        cmd = emit(rdram, cmd, op_word(Op::move_buffer, buffer::bus_right), buffer::bus_left << 16 | buffer::bytes);
        uint32_t next = written + buffer::bytes;
        const uint32_t line_bytes = 2 * static_cast<uint32_t>(load(rdram, unit, effect_unit::length));
        // A position equal to the line's end is left there; circular then takes 0 bytes at the end
        // and the whole chunk from the base.
        if (next > load(rdram, unit, effect_unit::line_base[line]) + line_bytes) next -= line_bytes;
        store(rdram, unit, effect_unit::write_position[line], next);
    }
    ctx->r2 = reg_of(cmd);
}

RECOMP_FUNC void delay_line_load(uint8_t* rdram, recomp_context* ctx) {
    const vaddr unit = U32(ctx->r4);
    const uint32_t line = U32(ctx->r5);
    const uint32_t position = U32(ctx->r6);
    const uint32_t to = U32(ctx->r7);
    const uint32_t samples = arg_word(rdram, ctx, 4);
    vaddr cmd = arg_word(rdram, ctx, 5);
    ctx->r2 = reg_of(circular(rdram, unit, line, position, 2 * samples, [&](uint32_t at, uint32_t offset, uint32_t bytes) {
        // Whole samples only.
        const uint32_t whole = bytes & ~1u;
        return cmd = emit(rdram, cmd, op_word(Op::load_buffer, (whole & 0xFFF) << 12 | ((to + (offset & ~1u)) & 0xFFF)),
                          physical(rdram, ctx, at));
    }));
}

RECOMP_FUNC void reverb_save_buffer(uint8_t* rdram, recomp_context* ctx) {
    const vaddr unit = U32(ctx->r4);
    const uint32_t line = U32(ctx->r5);
    const uint32_t position = U32(ctx->r6);
    const uint32_t from = U32(ctx->r7);
    vaddr cmd = arg_word(rdram, ctx, 4);
    ctx->r2 = reg_of(circular(rdram, unit, line, position, buffer::bytes, [&](uint32_t at, uint32_t offset, uint32_t bytes) {
        return cmd = emit(rdram, cmd, op_word(Op::save_buffer, (bytes & 0xFFF) << 12 | ((from + offset) & 0xFFF)),
                          physical(rdram, ctx, at));
    }));
}

RECOMP_FUNC void reverb_load_output(uint8_t* rdram, recomp_context* ctx) {
    const vaddr unit = U32(ctx->r4);
    const vaddr s = U32(ctx->r5);
    const uint32_t line = U32(ctx->r6);
    const uint32_t to = U32(ctx->r7);
    vaddr cmd = arg_word(rdram, ctx, 4);
    const uint32_t written = load(rdram, unit, effect_unit::write_position[line]);
    const uint32_t output_tap = load(rdram, s, delay_section::output_tap);
    const vaddr chorus = load(rdram, s, delay_section::chorus);
    if (chorus == 0) {
        ctx->r2 = reg_of(load_line(rdram, ctx, unit, line, written - 2 * output_tap, to, chunk_samples, cmd));
        return;
    }
    // The chorus moves the read tap: the samples from where the last chunk
    // ended, about 184 of them, are resampled to 184.
    const vaddr line_state = load(rdram, chorus, chorus_resampler::state[line]);
    // The swing is divided by this below, so the taps must differ; func_1001ED6C keeps the output
    // tap above the input tap.
    const float distance = static_cast<float>(output_tap - load(rdram, s, delay_section::input_tap));
    fn::chorus_lfo_step(rdram, ctx, into(s), chunk_samples);
    const float swing = ctx->f0.fl;
    // Cut to steps of 1/32768, the resolution of the pitch sent below, so the samples counted
    // match what the resampler consumes. A swing of 10 over a distance of 1000 gives 327 steps and
    // a ratio of 0.99002; 184 times that is 182.16, so 182 samples are read and 0.16 is carried
    // into the next chunk.
    const float ratio = 1.0f - static_cast<float>(trunc_w_s(swing / distance * 32768.0f)) / 32768.0f;
    const float wanted = static_cast<float>(chunk_samples) * ratio + load(rdram, chorus, chorus_resampler::carry);
    const int32_t samples = trunc_w_s(wanted);
    store(rdram, chorus, chorus_resampler::carry, wanted - static_cast<float>(samples));
    const int32_t offset = load(rdram, s, delay_section::chorus_offset);
    const uint32_t read_at = written + 2 * (static_cast<uint32_t>(offset) - output_tap);
    // The load starts on a multiple of 8 bytes, as RAM transfers need, and the resampler skips the
    // extra samples. For a read_at of 0x1006 align is 3: the load starts at 0x1000 and the
    // resampler 6 bytes into the buffer.
    const uint32_t align = (read_at >> 1) & 3;
    cmd = load_line(rdram, ctx, unit, line, read_at - 2 * align, buffer::chorus, static_cast<uint32_t>(samples) + align, cmd);
    const uint32_t pitch = U32(trunc_w_s(ratio * 32768.0f));
    // The second word packs the flag, a 16-bit pitch in which 0x8000 is one to one, the input
    // address, and bits 8 and 9 of the output address. The pitch field has room for ratios below
    // 2.
    cmd = emit(rdram, cmd, op_word(Op::resample, physical(rdram, ctx, line_state) & 0xFFFFFF),
               U32(load(rdram, chorus, chorus_resampler::first)) << 30 | ((pitch << 14) & 0x3FFFFFFF) |
                   ((buffer::chorus + 2 * align) & 0xFFF) << 2 | ((to >> 8) & 3));
    store(rdram, chorus, chorus_resampler::first, 0);
    // The offset is how far reading has drifted from the fixed tap. With 182 samples read it drops
    // by 2, and as the write position moves on by 184 the next read starts exactly 182 samples
    // after this one.
    store(rdram, s, delay_section::chorus_offset, offset + samples - static_cast<int32_t>(chunk_samples));
    ctx->r2 = reg_of(cmd);
}

RECOMP_FUNC void chorus_lfo_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const int32_t samples = S32(ctx->r5);
    float phase = load(rdram, s, delay_section::chorus_phase) +
                  static_cast<float>(samples) * load(rdram, s, delay_section::chorus_step);
    // The phase runs from -2 to 2, and its absolute value less 1 is a triangle wave between -1 and
    // 1. Going from 2 to -2 keeps the absolute value, so the wave turns there without a jump: 2.01
    // becomes -1.99.
    if (phase > 2.0f) phase -= 4.0f;
    store(rdram, s, delay_section::chorus_phase, phase);
    ctx->f0.fl = load(rdram, s, delay_section::chorus_depth) * (std::fabs(phase) - 1.0f);
}

RECOMP_FUNC void section_filter_emit(uint8_t* rdram, recomp_context* ctx) {
    const vaddr filter = U32(ctx->r4);
    const uint32_t line = U32(ctx->r5);
    const uint32_t buffer_at = U32(ctx->r6);
    vaddr cmd = U32(ctx->r7);
    // These 32 bytes are the filter's 16 coefficients. The pole filter in the next command works
    // from them, so the order matters.
    cmd = emit(rdram, cmd, op_word(Op::load_codebook, 32), physical(rdram, ctx, filter + lowpass_filter::coefficients));
    const uint32_t flag = load(rdram, filter, lowpass_filter::first) & 0xFF;
    const uint32_t gain = static_cast<uint16_t>(load(rdram, filter, lowpass_filter::gain));
    const uint32_t state = physical(rdram, ctx, load(rdram, filter, lowpass_filter::state[line])) & 0xFFFFFF;
    // The buffer is passed as its address divided by 256, so it must start on a 256-byte boundary.
    // The state is separate for the two lines, which carry different signals.
    cmd = emit(rdram, cmd, op_word(Op::pole_filter, flag << 16 | gain), ((buffer_at >> 8) & 0xFF) << 24 | state);
    // Later commands then carry on from the saved state instead of starting anew.
    store(rdram, filter, lowpass_filter::first, 0);
    ctx->r2 = reg_of(cmd);
}

} // namespace game
