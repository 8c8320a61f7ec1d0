// A voice's sample stages: ADPCM decoding, resampling, gain-group
// normalisation and the voice filter, and the parameters of the first two.
#include <algorithm>

#include "game/audio/command_list.h"
#include "game/audio/effects.h"
#include "game/audio/synth_access.h"
#include "game/audio/voice_pipeline.h"
#include "game/frame.h"
#include "game/kernel/fatal.h"
#include "game/kernel/kernel_remnants.h"
#include "game/kernel/standard_library.h"

namespace game {

using namespace audio;

namespace {

// adpcm_set_param handles the first two numbers and resampler_set_param the rest, though a reset
// passes through both.
enum : uint32_t { param_reset = 4, param_wave_table = 5, param_gain_group = 17, param_resonance = 18, param_cutoff = 19 };

// The voice filter's flag for coefficients out of date (a cutoff or
// resonance change); a start sets the flag that restarts its history, 1.
constexpr int32_t filter_changed = 2;

constexpr uint32_t frame_bytes = 9;     // 16 samples
constexpr uint32_t frame_samples = 16;
constexpr uint32_t decoder_flag_loop = 2;
constexpr uint32_t history_bytes = 32;  // the decoder's output starts with 16 samples of history
constexpr float voice_filter_rate = 22050.0f;

// Codebooks must lie in the console's 8 MiB of RAM.
constexpr uint32_t ram_limit = 0x800000;
constexpr uint32_t fatal_codebook_outside_ram = 0x0F000003;

// Places the compressed input at buffer offset 0 on every call, so each chunk overwrites the input
// of the one before.
vaddr decode(uint8_t* rdram, recomp_context* ctx, vaddr cmd, vaddr pv, int32_t samples, int32_t bytes, uint32_t out,
             uint32_t flags) {
    return U32(fn::adpcm_decode_chunk(rdram, ctx, into(cmd), into(pv), samples, bytes, out, 0, flags));
}

vaddr clear(uint8_t* rdram, vaddr cmd, uint32_t at, uint32_t bytes) {
    return emit(rdram, cmd, op_word(Op::clear_buffer, at & 0xFFFFFF), bytes);
}

} // namespace

// Each stage appends its commands at the cursor and returns the new end. Gain and filter both work
// in place on the buffer that the resampler filled, so the resampler's commands must come first.
RECOMP_FUNC void voice_pull_resampled(uint8_t* rdram, recomp_context* ctx) {
    const vaddr pv = U32(ctx->r4);
    const vaddr out = U32(ctx->r5);
    vaddr cmd = U32(ctx->r7);
    cmd = U32(fn::resample_pull(rdram, ctx, into(pv), ptr(out), into(cmd)));
    const uint32_t buffer_at = read_u16(rdram, out);

    // Gain groups 1-63 normalise the voice alone: the gain raises by n + 1
    // and the fraction brings it back, so loud voices saturate less.
    const uint32_t group = load(rdram, pv, pvoice::gain_group);
    if (group >= 1 && group <= 63) {
        const uint32_t n = group + 1;
        // The gain is a fraction of 65536. Group 1 gives n = 2 and 32768, a half; group 3 gives n
        // = 4 and 16384. From group 6 on the fraction falls with the square root of n, so larger
        // groups come out louder than an exact inverse would make them.
        float gain = group <= 5 ? 65536.0f / static_cast<float>(n)
                                : read_f32(rdram, audio_at::voice_class_gain_scale) / fn::sqrtf(rdram, ctx, static_cast<float>(n));
        // The floor is only the test; what replaces a gain below it is a separate value.
        if (gain < read_f32(rdram, audio_at::voice_class_gain_floor)) gain = read_f32(rdram, audio_at::voice_class_gain_minimum);
        cmd = emit(rdram, cmd, op_word(Op::apply_gain, buffer_at), U32(trunc_w_s(gain)) << 16 | n);
    }

    if (load(rdram, pv, pvoice::filter_resonance) > 0) {
        const vaddr filter = pv + pvoice::filter;
        if (load(rdram, pv, pvoice::filter_flags) != 0) {
            fn::filter_compute_coefs(rdram, ctx, into(filter), voice_filter_rate);
        }
        // The coefficients go through the same command as the ADPCM codebook, so they may only be
        // loaded after the decode commands. adpcm_pull loads its own book again before it next
        // decodes.
        cmd = emit(rdram, cmd, op_word(Op::load_codebook, 32), physical(rdram, ctx, pv + pvoice::filter_coefficients));
        // With only the changed flag set, the command below gets flags 0 and the filter carries on
        // from its history. With the start flag set as well, the value 3 stays and bit 0 still
        // asks for a restart.
        if (load(rdram, pv, pvoice::filter_flags) == filter_changed) store(rdram, pv, pvoice::filter_flags, 0);
        const uint32_t flags = static_cast<uint32_t>(load(rdram, pv, pvoice::filter_flags)) & 0xFF;
        cmd = emit(rdram, cmd, op_word(Op::pole_filter, flags << 16 | buffer_at),
                   physical(rdram, ctx, load(rdram, pv, pvoice::filter_state)) & 0xFFFFFF);
        store(rdram, pv, pvoice::filter_flags, 0);
    }
    ctx->r2 = reg_of(cmd);
}

// Pulls as many decoded samples as one output chunk consumes at the voice's pitch, then resamples
// them. A voice at unity pitch skips the resampler and has its samples moved straight to the
// output buffer.
RECOMP_FUNC void resample_pull(uint8_t* rdram, recomp_context* ctx) {
    const vaddr pv = U32(ctx->r4);
    const vaddr out = U32(ctx->r5);
    vaddr cmd = U32(ctx->r6);

    const StackFrame frame(rdram, ctx, 8);
    const RecordField<int16_t> in{0};
    // This halfword on the guest stack is both input and output: adpcm_pull reads where to decode
    // and moves it to the first wanted sample.
    frame.set(rdram, in, buffer::decoded);

    if (load(rdram, pv, pvoice::unity_pitch) != 0) {
        cmd = U32(fn::adpcm_pull(rdram, ctx, into(pv), into(frame.at(in)), chunk_samples, into(cmd)));
        const uint32_t from = static_cast<uint16_t>(frame.get(rdram, in));
        cmd = emit(rdram, cmd, op_word(Op::move_buffer, from), (static_cast<uint32_t>(read_u16(rdram, out)) << 16) + buffer::bytes);
        ctx->r2 = reg_of(cmd);
        return;
    }

    float ratio = load(rdram, pv, pvoice::pitch);
    const double threshold = __builtin_bit_cast(double, read_u64(rdram, audio_at::pitch_ratio_threshold));
    if (threshold < static_cast<double>(ratio)) ratio = read_f32(rdram, audio_at::pitch_ratio_largest);
    // Rounds the ratio down to a multiple of 1/32768, the precision the command carries, so the
    // sample count below agrees with the step the resampler really takes.
    ratio = static_cast<float>(trunc_w_s(ratio * 32768.0f)) * (1.0f / 32768.0f);
    store(rdram, pv, pvoice::pitch, ratio);
    // The fraction is carried so the input does not drift from the output. If ratio times chunk is
    // 240.75, four chunks starting with no carry pull 240, 241, 241 and 241 samples, which is
    // exactly 963.
    const float wanted = ratio * static_cast<float>(chunk_samples) + load(rdram, pv, pvoice::resampler_carry);
    const int32_t samples = trunc_w_s(wanted);
    store(rdram, pv, pvoice::resampler_carry, wanted - static_cast<float>(samples));

    cmd = U32(fn::adpcm_pull(rdram, ctx, into(pv), into(frame.at(in)), samples, into(cmd)));
    const uint32_t pitch = U32(trunc_w_s(ratio * 32768.0f));
    const uint32_t state = physical(rdram, ctx, load(rdram, pv, pvoice::resampler_state));
    const uint32_t from = static_cast<uint16_t>(frame.get(rdram, in));
    // The second word holds the restart flag from bit 30, the pitch in bits 14 to 29 and the input
    // offset from bit 2. Ratio 1.0 is 0x8000 there; 2.0 would be 0x10000 and be masked to zero, so
    // the clamped ratio must stay below 2.
    cmd = emit(rdram, cmd, op_word(Op::resample, state & 0xFFFFFF),
               U32(load(rdram, pv, pvoice::resampler_first)) << 30 | ((pitch << 14) & 0x3FFFFFFF) | (from & 0xFFF) << 2);
    // Later chunks continue from the saved resampler state instead of starting afresh.
    store(rdram, pv, pvoice::resampler_first, 0);
    ctx->r2 = reg_of(cmd);
}

// Emits commands that leave `count` samples in the buffer and moves the caller's offset to the
// first of them. A count of 0 emits nothing, and a voice without a wave table gets zeroes at the
// unmoved offset.
RECOMP_FUNC void adpcm_pull(uint8_t* rdram, recomp_context* ctx) {
    const vaddr pv = U32(ctx->r4);
    const vaddr outp = U32(ctx->r5);
    int32_t count = S32(ctx->r6);
    vaddr cmd = U32(ctx->r7);
    const auto out_at = [&] { return static_cast<uint32_t>(read_u16(rdram, outp)); };
    const auto advance_out = [&](uint32_t bytes) { write_u16(rdram, outp, static_cast<uint16_t>(out_at() + bytes)); };
    const auto result = [&] { ctx->r2 = reg_of(cmd); };

    if (count == 0) return result();
    const vaddr table = load(rdram, pv, pvoice::wave_table);
    if (table == 0) {
        cmd = clear(rdram, cmd, out_at(), static_cast<uint32_t>(count) * 2);
        return result();
    }
    const uint32_t book = load(rdram, table, wave_table::codebook) + codebook::entries;
    if ((book & 0x1FFFFFFF) > ram_limit) {
        write_u32(rdram, run_phase, fatal_codebook_outside_ram);
        // r31 is the return address register, so the trap finds adpcm_pull's address there.
        ctx->r31 = reg_of(fn::adpcm_pull.address);
        fn::fatal_error_trap_boot(rdram, ctx);
    }
    cmd = emit(rdram, cmd, op_word(Op::load_codebook, U32(load(rdram, pv, pvoice::codebook_size)) & 0xFFFFFF),
               book & 0x1FFFFFFF);

    const uint32_t position = load(rdram, pv, pvoice::sample);
    const uint32_t loop_start = load(rdram, pv, pvoice::loop_start), loop_end = load(rdram, pv, pvoice::loop_end);
    int32_t lastsam = load(rdram, pv, pvoice::frame_position);
    // True only if this pull would run past the loop's end: at position 100 with count 50, an end
    // of 120 loops, while an end of 150 is merely reached.
    const bool looped = loop_end < static_cast<uint32_t>(count) + position && load(rdram, pv, pvoice::loop_count) != 0;

    int32_t wanted = looped ? static_cast<int32_t>(loop_end - position) : count;
    // frame_position counts the samples already used from the last decoded frame; the others come
    // from the decoder's history. With position 5 and 100 wanted, 11 are left over, so 89 must be
    // decoded, which takes 6 frames or 54 bytes.
    const int32_t left_in_frame = lastsam != 0 ? static_cast<int32_t>(frame_samples) - lastsam : 0;
    int32_t to_decode = std::max(wanted - left_in_frame, 0);
    int32_t frames = (to_decode + 15) >> 4;
    int32_t bytes = frames * static_cast<int32_t>(frame_bytes);
    const uint32_t first = U32(load(rdram, pv, pvoice::decoder_first));

    if (looped) {
        cmd = decode(rdram, ctx, cmd, pv, to_decode, bytes, out_at(), first);
        // Output begins with the previous frame's 16 samples. At frame position 5 the first unused
        // one is 10 bytes in; at 0 the whole history is skipped.
        advance_out(lastsam != 0 ? lastsam * 2 : history_bytes);
        lastsam = static_cast<int32_t>(loop_start & 15);
        store(rdram, pv, pvoice::frame_position, lastsam);
        // The saved loop state supplies the frame that contains the loop start, so reading resumes
        // one frame later. A loop start of 37 gives frame position 5 and an address 27 bytes past
        // the base.
        store(rdram, pv, pvoice::next_frame, load(rdram, table, wave_table::base) + (loop_start >> 4) * frame_bytes + frame_bytes);
        store(rdram, pv, pvoice::sample, loop_start);
        uint32_t end = out_at();
        // Each pass decodes the loop again past the data already decoded and
        // moves it to the end of the samples so far.
        while (wanted < count) {
            // From here `count` is what remains to be delivered. With loop 96 to 120, position 100
            // and count 50, the first decode gives 20 samples, and the passes then take 24 and 6.
            count -= wanted;
            const uint32_t scratch = (end + static_cast<uint32_t>(frames) * 32 + 48) & ~0x1Fu;
            end += static_cast<uint32_t>(wanted) * 2;
            const int32_t loops = load(rdram, pv, pvoice::loop_count);
            // A count of -1 loops for ever and is never decremented.
            if (loops != -1 && loops != 0) store(rdram, pv, pvoice::loop_count, loops - 1);
            const uint32_t loop_length = loop_end - loop_start;
            wanted = static_cast<int32_t>(std::min(loop_length, static_cast<uint32_t>(count)));
            // Samples from the loop start to the end of its frame come with the loop state. If the
            // pass needs no more than those, nothing is loaded, but the decode command is still
            // needed to write them out.
            to_decode = std::max(wanted + lastsam - static_cast<int32_t>(frame_samples), 0);
            frames = (to_decode + 15) >> 4;
            bytes = frames * static_cast<int32_t>(frame_bytes);
            cmd = decode(rdram, ctx, cmd, pv, to_decode, bytes, scratch,
                         U32(load(rdram, pv, pvoice::decoder_first)) | decoder_flag_loop);
            cmd = emit(rdram, cmd, op_word(Op::move_buffer, (scratch + static_cast<uint32_t>(lastsam) * 2) & 0xFFFFFF),
                       end << 16 | ((static_cast<uint32_t>(wanted) * 2) & 0xFFFF));
        }
        store(rdram, pv, pvoice::frame_position, (count + lastsam) & 15);
        store(rdram, pv, pvoice::sample, loop_start + static_cast<uint32_t>(count));
        // next_frame stayed at the loop's resume point through all the passes, so only the frames
        // of the last one are added.
        store(rdram, pv, pvoice::next_frame, load(rdram, pv, pvoice::next_frame) + static_cast<uint32_t>(frames) * frame_bytes);
        return result();
    }

    // One shot: what lies past the table's end is cleared, not decoded.
    const int32_t decoded_samples = frames * static_cast<int32_t>(frame_samples);
    const uint32_t next = load(rdram, pv, pvoice::next_frame);
    const uint32_t table_end = load(rdram, table, wave_table::base) + load(rdram, table, wave_table::length);
    const int32_t overflow = std::max(static_cast<int32_t>(next + static_cast<uint32_t>(bytes) - table_end), 0);
    // Turns the bytes past the end into whole frames of samples. If 54 bytes are asked for and 18
    // remain, the overflow is 36 bytes or 64 samples, leaving 32 of the 96 samples to decode. The
    // cap keeps the clear within this pull's samples.
    const int32_t over = std::min(overflow / static_cast<int32_t>(frame_bytes) * static_cast<int32_t>(frame_samples),
                                  decoded_samples + left_in_frame);
    bytes -= overflow;
    const bool decoded = over - (over & 15) < count;
    if (decoded) {
        cmd = decode(rdram, ctx, cmd, pv, decoded_samples - over, bytes, out_at(), first);
        advance_out(lastsam != 0 ? lastsam * 2 : history_bytes);
        store(rdram, pv, pvoice::frame_position, (count + lastsam) & 15);
        store(rdram, pv, pvoice::sample, position + static_cast<uint32_t>(count));
    } else {
        // Nothing was decoded, so the caller's offset has not moved and the clear below starts
        // right at it.
        store(rdram, pv, pvoice::frame_position, 0);
    }
    // Advances even past the table's end, so later pulls of a finished voice overflow as well and
    // yield silence.
    store(rdram, pv, pvoice::next_frame, next + static_cast<uint32_t>(frames) * frame_bytes);
    if (over != 0) {
        // A frame cut off by the end leaves no usable remainder, so the next pull must not count
        // on any.
        store(rdram, pv, pvoice::frame_position, 0);
        const uint32_t start = decoded ? static_cast<uint32_t>(left_in_frame + decoded_samples - over) * 2 : 0;
        cmd = clear(rdram, cmd, out_at() + start, static_cast<uint32_t>(over) * 2);
    }
    result();
}

// Appends the commands for one run of frames: load the input if there is any, set the loop state
// if asked, then decode. If the voice's dma callback returns 0, the cursor comes back unchanged
// and no decode is emitted.
RECOMP_FUNC void adpcm_decode_chunk(uint8_t* rdram, recomp_context* ctx) {
    vaddr cmd = U32(ctx->r4);
    const vaddr pv = U32(ctx->r5);
    const int32_t samples = S32(ctx->r6);
    int32_t bytes = S32(ctx->r7);
    const uint32_t out = arg_word(rdram, ctx, 4);
    const uint32_t in = arg_word(rdram, ctx, 5);
    const uint32_t flags = arg_word(rdram, ctx, 6);

    uint32_t align = 0;
    if (bytes > 0) {
        const uint32_t at = U32(call_address(rdram, ctx, load(rdram, pv, pvoice::dma), load(rdram, pv, pvoice::next_frame),
                                             bytes, pv + pvoice::dma_state));
        if (at == 0) {
            // The samples are not there: the voice falls silent.
            store(rdram, pv, pvoice::envelope_changed, 1);
            store(rdram, pv, pvoice::volume, 0);
            store(rdram, pv, pvoice::decoder_first, 0);
            ctx->r2 = reg_of(cmd);
            return;
        }
        align = at & 7;
        bytes += static_cast<int32_t>(align);
        // Loads must start on an 8-byte boundary, so the load begins early and its size is rounded
        // up. Data at 0x1005 with 54 bytes becomes 64 bytes from 0x1000, and the decode command is
        // told to skip the 5 extra bytes.
        cmd = emit(rdram, cmd, op_word(Op::load_buffer, ((((U32(bytes) & ~7u) + 8) & 0xFFF) << 12) | (in & 0xFFF)), at - align);
    }
    if (flags & decoder_flag_loop) {
        cmd = emit(rdram, cmd, op_word(Op::set_loop), load(rdram, pv, pvoice::loop_state) & 0x1FFFFFFF);
    }
    // The second word packs the flags from bit 28, the output byte count from bit 16, the input
    // misalignment from bit 12 and the output offset in the low 12 bits. A run of 89 samples is
    // sent as 178 bytes.
    cmd = emit(rdram, cmd, op_word(Op::adpcm_decode, load(rdram, pv, pvoice::decoder_state) & 0xFFFFFF),
               flags << 28 | ((U32(samples) * 2 & 0xFFF) << 16) | ((align & 15) << 12) | (out & 0xFFF));
    store(rdram, pv, pvoice::decoder_first, 0);
    ctx->r2 = reg_of(cmd);
}

RECOMP_FUNC void adpcm_set_param(uint8_t* rdram, recomp_context* ctx) {
    const vaddr pv = U32(ctx->r4);
    const uint32_t parameter = U32(ctx->r5);
    const uint32_t value = U32(ctx->r6);
    ctx->r2 = 0;
    if (parameter == param_reset) {
        store(rdram, pv, pvoice::frame_position, 0);
        store(rdram, pv, pvoice::decoder_first, 1);
        store(rdram, pv, pvoice::sample, 0);
        if (const vaddr table = load(rdram, pv, pvoice::wave_table); table != 0) {
            store(rdram, pv, pvoice::next_frame, load(rdram, table, wave_table::base));
            // After a reset the voice no longer loops until a wave table is set again, which
            // reloads the count.
            store(rdram, pv, pvoice::loop_count, 0);
        }
        return;
    }
    if (parameter != param_wave_table) return;

    const vaddr table = value;
    store(rdram, pv, pvoice::wave_table, table);
    store(rdram, pv, pvoice::next_frame, load(rdram, table, wave_table::base));
    store(rdram, pv, pvoice::sample, 0);
    const uint32_t length = load(rdram, table, wave_table::length);
    // Trims the length to whole 9-byte frames in the table itself, so 100 becomes 99. Setting the
    // same table again changes nothing more.
    store(rdram, table, wave_table::length, length - length % frame_bytes);

    const vaddr book = load(rdram, table, wave_table::codebook);
    const vaddr loop = load(rdram, table, wave_table::loop);
    const bool valid_book = (book & 3) == 0 && (book >> 24) == 0x80;
    if (valid_book) {
        // Each predictor takes 16 bytes per order, so order 2 with 4 predictors gives 128 bytes.
        store(rdram, pv, pvoice::codebook_size,
              2 * load(rdram, book, codebook::order) * load(rdram, book, codebook::predictors) * 8);
    }
    if (valid_book && loop != 0) {
        store(rdram, pv, pvoice::loop_start, load(rdram, loop, loop_record::start));
        store(rdram, pv, pvoice::loop_end, load(rdram, loop, loop_record::end));
        store(rdram, pv, pvoice::loop_count, load(rdram, loop, loop_record::count));
        // The loop's decoder state is copied into the voice's own buffer, which adpcm_decode_chunk
        // later names in its set_loop command.
        fn::bcopy(rdram, ctx, ptr(loop + loop_record::state), into(load(rdram, pv, pvoice::loop_state)),
                  loop_record::state_bytes);
    } else {
        store(rdram, pv, pvoice::loop_start, 0);
        store(rdram, pv, pvoice::loop_end, 0);
        store(rdram, pv, pvoice::loop_count, 0);
    }
    ctx->r2 = 0;  // the copy of the loop state leaves v0 as it found it
}

// Keeps the parameters for gain group and filter here and passes any other number down to
// adpcm_set_param, which ignores those it does not know.
RECOMP_FUNC void resampler_set_param(uint8_t* rdram, recomp_context* ctx) {
    const vaddr pv = U32(ctx->r4);
    const uint32_t parameter = U32(ctx->r5);
    const uint32_t value = U32(ctx->r6);
    switch (parameter) {
    case param_reset:
        // Zero resonance switches the filter off, since voice_pull_resampled emits it only for
        // values above 0.
        store(rdram, pv, pvoice::filter_resonance, 0);
        fn::adpcm_set_param(rdram, ctx, into(pv), param_reset, value);
        break;
    case param_gain_group:
        store(rdram, pv, pvoice::gain_group, value);
        break;
    case param_resonance:
        store(rdram, pv, pvoice::filter_resonance, value);
        // Or-ing keeps a pending restart flag, so a parameter change right after a start does not
        // lose the restart.
        store(rdram, pv, pvoice::filter_flags, load(rdram, pv, pvoice::filter_flags) | filter_changed);
        break;
    case param_cutoff:
        // The value arrives as the bits of a float and is stored as a whole number, so 1000.7
        // becomes 1000.
        store(rdram, pv, pvoice::filter_cutoff, trunc_w_s(bits_float(value)));
        store(rdram, pv, pvoice::filter_flags, load(rdram, pv, pvoice::filter_flags) | filter_changed);
        break;
    default:
        fn::adpcm_set_param(rdram, ctx, into(pv), parameter, value);
        break;
    }
    ctx->r2 = 0;
}

} // namespace game
