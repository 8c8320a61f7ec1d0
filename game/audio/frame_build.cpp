// The frame build: the clients due in the frame, then the command list
// chunk by chunk, each chunk every bus with its voices.
#include <atomic>
#include <cstdio>

#include "game/audio/command_list.h"
#include "game/audio/effects.h"
#include "game/audio/external_routines.h"
#include "game/audio/synth_access.h"
#include "game/audio/synthesizer.h"
#include "game/audio/voice_pipeline.h"
#include "game/audio/voices.h"
#include "game/frame.h"
#include "game/dialogue/speech.h"
#include "game/kernel/standard_library.h"
#include "game/sections/console_library.h"

namespace game {

namespace audio {

namespace {

// The list being written by the frame build on this thread.
struct Bounds {
    vaddr start = 0, end = 0;  // end 0: no limit
};
// Thread-local, so emit finds the limit without a parameter and builds on other threads do not
// share it.
thread_local Bounds bounds;
// Shared by all threads, so the message is printed once per run of the program.
std::atomic<bool> overflow_logged{false};

} // namespace

vaddr emit(uint8_t* rdram, vaddr cmd, uint32_t w0, uint32_t w1) {
    // A list at 0x1000 with room for 2 commands ends at 0x1010: a command at 0x1008 fits, one at
    // 0x1010 does not. Addresses below the start belong to no bounded list and are written
    // unchecked.
    if (bounds.end != 0 && cmd >= bounds.start && cmd + 8 > bounds.end) {
        if (!overflow_logged.exchange(true)) {
            std::fprintf(stderr, "[game] audio command list full (%u commands): the rest of the frame is left out\n",
                         (bounds.end - bounds.start) / 8);
        }
        // The unmoved address makes later commands fail the same test, so the list ends on a whole
        // command and its length stays right.
        return cmd;
    }
    write_u32(rdram, cmd, w0);
    write_u32(rdram, cmd + 4, w1);
    return cmd + 8;
}

// Capacity counts commands of 8 bytes; 0 means no limit.
ListBounds::ListBounds(vaddr start, uint32_t capacity) { bounds = {start, capacity != 0 ? start + capacity * 8 : 0}; }

// Clears the limit instead of restoring an earlier one, so these must not be nested on a thread.
ListBounds::~ListBounds() { bounds = {}; }

uint32_t physical(uint8_t* rdram, recomp_context* ctx, vaddr address) {
    return U32(fn::virtual_to_physical_recomp(rdram, ctx, address));
}

} // namespace audio

using namespace audio;

namespace {

constexpr uint32_t class_grouped = 64;  // gain groups from here are normalised per bus

vaddr clear(uint8_t* rdram, vaddr cmd, uint32_t at, uint32_t bytes) {
    return emit(rdram, cmd, op_word(Op::clear_buffer, at), bytes);
}

vaddr mix(uint8_t* rdram, vaddr cmd, uint32_t gain, uint32_t from, uint32_t to) {
    return emit(rdram, cmd, op_word(Op::mix, gain), from << 16 | to);
}

} // namespace

RECOMP_FUNC void synth_frame_build(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4);
    const vaddr count_out = U32(ctx->r5);
    uint32_t output = U32(ctx->r6);
    const int32_t samples = S32(ctx->r7);
    const vaddr synth = synth_record(rdram);
    // Without clients the list stays empty and the sample clock does not advance.
    if (load(rdram, synth, synthesizer::clients) == 0) {
        write_u32(rdram, count_out, 0);
        ctx->r2 = reg_of(list);
        return;
    }
    // Lives to the end of the build, so it also limits what the chunk and voice routines emit.
    const ListBounds limit(list, read_u32(rdram, audio_at::audio_list_capacity));

    // Every client due within the frame runs first; its changes carry
    // their sample times, at which the chunks below apply them.
    {
        const StackFrame frame(rdram, ctx, 8);
        const RecordField<uint32_t> chosen{0};
        for (;;) {
            const uint32_t due = U32(fn::synth_next_client(rdram, ctx, into(frame.at(chosen))));
            store(rdram, synth, synthesizer::param_time, due);
            const vaddr client = frame.get(rdram, chosen);
            // The unsigned difference stays right when the clock wraps: clock 0xFFFFFFF0 and due
            // 0x10 are 32 samples apart.
            if (client == 0 || due - load(rdram, synth, synthesizer::sample_clock) >= static_cast<uint32_t>(samples)) break;
            // Rounds down to a multiple of 16 samples, so 1000 becomes 992, before the handler
            // runs.
            store(rdram, synth, synthesizer::param_time, due & ~15u);
            const int32_t usec = S32(call_address(rdram, ctx, load(rdram, client, audio_client::handler), client));
            const uint32_t later = U32(fn::usec_to_samples(rdram, ctx, usec));
            // Counts from the old due time, not from the clock, so the handler's intervals follow
            // on exactly. The loop ends only when no client is chosen or the chosen one is due
            // past the frame, so an interval has to move its client on.
            store(rdram, client, audio_client::due, load(rdram, client, audio_client::due) + later);
        }
    }
    // The loop leaves the unrounded due time of its last choice here.
    store(rdram, synth, synthesizer::param_time, load(rdram, synth, synthesizer::param_time) & ~15u);

    vaddr cmd = list;
    for (int32_t left = samples; left > 0;) {
        const int32_t n = left < static_cast<int32_t>(chunk_samples) ? left : static_cast<int32_t>(chunk_samples);
        const uint32_t clock = load(rdram, synth, synthesizer::sample_clock);
        cmd = U32(fn::synth_pull_chunk(rdram, ctx, clock, into(cmd)));
        cmd = emit(rdram, cmd, op_word(Op::interleave), 0);
        // A shorter last chunk still saves the full pair of buffers, so the output needs room for
        // a whole chunk.
        cmd = emit(rdram, cmd, op_word(Op::save_buffer, buffer::pair_bytes << 12), output);
        left -= n;
        // Four bytes per sample: 16 bits for each of two sides.
        output += static_cast<uint32_t>(n) * 4;
        // Moves on only after the pull, which takes the old clock as the chunk's start time.
        store(rdram, synth, synthesizer::sample_clock, clock + static_cast<uint32_t>(n));
    }
    write_u32(rdram, count_out, (cmd - list) / 8);
    // Comes after the last chunk, since voices without an owner are still pulled while chunks are
    // built.
    fn::synth_collect_retired(rdram, ctx);
    ctx->r2 = reg_of(cmd);
}

RECOMP_FUNC void synth_pull_chunk(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t now = U32(ctx->r4);
    vaddr cmd = U32(ctx->r5);
    const vaddr synth = synth_record(rdram);

    bool speech = false;
    if (read_u32(rdram, audio_ext::speech_stream_state) != 0) {
        const StackFrame frame(rdram, ctx, 8);
        const RecordField<uint32_t> pointer{0};
        // The list position goes through a word on the console stack, which the service can move
        // forward.
        frame.set(rdram, pointer, cmd);
        speech = fn::voice_stream_service(rdram, ctx, chunk_samples, into(frame.at(pointer))) != 0;
        cmd = frame.get(rdram, pointer);
    }
    // When the service reports speech, both buffer pairs are kept as it left them and the first
    // bus adds to them.
    if (!speech) {
        cmd = clear(rdram, cmd, buffer::main_left, buffer::pair_bytes);
        cmd = clear(rdram, cmd, buffer::bus_left, buffer::pair_bytes);
    }

    // A filtered bus goes first: its filter runs on the main mix as it
    // stands, so the bus after it stays unfiltered.
    const uint32_t buses = load(rdram, synth, synthesizer::fx_bus_count);
    // Bus 0 is the default and needs no test; of several filtered buses the highest goes first.
    uint32_t first = 0;
    for (uint32_t b = 1; b < buses; b++) {
        if (load(rdram, load(rdram, bus_record(rdram, b), fx_bus::filter), lowpass_filter::resonance) > 0) first = b;
    }
    const vaddr pull = load(rdram, load(rdram, synth, synthesizer::main_bus), main_bus::pull_handler);
    const float rate = static_cast<float>(load(rdram, synth, synthesizer::output_rate));
    for (uint32_t k = 0; k < buses; k++) {
        // Rotates the order without skipping a bus: 3 buses with first 2 run as 2, 0, 1.
        const uint32_t bus = (first + k) % buses;
        if (k != 0) cmd = clear(rdram, cmd, buffer::bus_left, buffer::pair_bytes);
        cmd = U32(call_address(rdram, ctx, pull, now, cmd, bus));

        const bool stereo = read_u8(rdram, audio_at::fx_bus_stereo + bus) != 0;
        const bool invert = read_u8(rdram, audio_at::fx_bus_invert + bus) != 0;
        if (stereo) {
            cmd = invert ? mix(rdram, cmd, 0x8000, buffer::bus_left, buffer::main_left)
                         : mix(rdram, cmd, 0x7FFF, buffer::bus_left, buffer::main_right);
        } else {
            // As a signed 16-bit gain 0x8000 is the negative extreme, so inversion flips the right
            // side only and leaves the two sides in opposite phase.
            cmd = mix(rdram, cmd, invert ? 0x8000 : 0x7FFF, buffer::bus_left, buffer::main_right);
            cmd = mix(rdram, cmd, 0x7FFF, buffer::bus_left, buffer::main_left);
        }

        const vaddr filter = load(rdram, bus_record(rdram, bus), fx_bus::filter);
        if (load(rdram, filter, lowpass_filter::resonance) > 0) {
            // Coefficients are computed only while the flag is set; it is cleared below once both
            // sides are queued, so later chunks reuse them.
            if (load(rdram, filter, lowpass_filter::first) != 0) fn::filter_compute_coefs(rdram, ctx, into(filter), rate);
            cmd = emit(rdram, cmd, op_word(Op::load_codebook, 32), physical(rdram, ctx, filter + lowpass_filter::coefficients));
            for (uint32_t side = 0; side < 2; side++) {
                // Each side has its own state, which keeps the left and right filter histories
                // apart.
                const uint32_t state = physical(rdram, ctx, load(rdram, filter, lowpass_filter::state[side])) & 0xFFFFFF;
                cmd = emit(rdram, cmd, op_word(Op::pole_filter, side == 0 ? buffer::main_left : buffer::main_right), state);
            }
            store(rdram, filter, lowpass_filter::first, 0);
        }
    }
    ctx->r2 = reg_of(cmd);
}

RECOMP_FUNC void bus_pull_voices(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t now = U32(ctx->r4);
    vaddr cmd = U32(ctx->r5);
    const uint32_t bus = U32(ctx->r6);
    const vaddr counter = U32(ctx->r7);
    write_u32(rdram, counter, 0);
    const auto count_one = [&] { write_u32(rdram, counter, read_u32(rdram, counter) + 1); };
    const auto pull = [&](vaddr pv) { return U32(fn::func_10020000(rdram, ctx, into(pv), now, into(cmd))); };
    const vaddr head = bus_record(rdram, bus) + fx_bus::voices;
    const auto voices = [&](auto each) {
        // The next link is read after the callback, so a pull must not unlink its voice from the
        // bus.
        for (vaddr node = load(rdram, head, link::next); node != 0; node = load(rdram, node, link::next)) {
            // The link sits inside the voice record, so its offset is taken off to reach the
            // record's start.
            each(node - pvoice::bus_next);
        }
    };
    const auto grouped = [&](vaddr pv, vaddr owner) {
        return owner != 0 && load(rdram, owner, synth_voice::pvoice) != 0 && load(rdram, pv, pvoice::gain_group) >= class_grouped;
    };

    // Voices of gain group 64 and up are normalised together: their mix is
    // scaled by the largest group's gain.
    uint32_t largest = 0;
    voices([&](vaddr pv) {
        if (!grouped(pv, load(rdram, pv, pvoice::owner))) return;
        cmd = pull(pv);
        count_one();
        if (load(rdram, pv, pvoice::gain_group) > largest) largest = load(rdram, pv, pvoice::gain_group);
    });
    // Grouped voices have at least 64, so 0 means that there were none.
    if (largest != 0) {
        const uint32_t m = largest - 62;
        // Group 64 gives m 2 and gain 32768; group 66 gives m 4 and gain 16384. From group 69 on,
        // m is above 6 and the gain falls with the square root instead.
        const float gain = m <= 6 ? 65536.0f / static_cast<float>(m)
                                  : read_f32(rdram, audio_at::bus_class_gain_scale) / fn::sqrtf(rdram, ctx, static_cast<float>(m));
        const uint32_t w1 = U32(cvt_w_s(gain)) << 16 | m;
        // Queued between the two passes, so the commands of the ungrouped voices come after the
        // scaling.
        cmd = emit(rdram, cmd, op_word(Op::apply_gain, buffer::main_left), w1);
        cmd = emit(rdram, cmd, op_word(Op::apply_gain, buffer::main_right), w1);
    }
    // The others; a voice without an owner (retired, finishing its frame)
    // only on bus 0.
    voices([&](vaddr pv) {
        const vaddr owner = load(rdram, pv, pvoice::owner);
        if (owner == 0 ? bus != 0 : grouped(pv, owner)) return;
        const vaddr before = cmd;
        cmd = pull(pv);
        // Counts a voice only if it added commands, unlike the first pass, which counts each one
        // it pulls.
        if (cmd != before) count_one();
    });
    ctx->r2 = reg_of(cmd);
}

} // namespace game
