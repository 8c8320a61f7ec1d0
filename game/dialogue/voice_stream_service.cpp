// The voice stream's pass of 184 output samples: the start and resume
// waits, a decoded block synthesised whenever the current one runs out, the
// samples loaded, filtered and mixed with the volume and pan envelope, and
// the tables released once a stopped clip is done.
#include "game/audio/command_list.h"
#include "game/dialogue/external_routines.h"
#include "game/dialogue/speech.h"
#include "game/frame.h"
#include "game/console_atomic.h"
#include "game/host_hooks.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/audio/effects.h"
#include "game/audio/voice_pipeline.h"

namespace game {

using namespace speech_globals;
namespace vs = voice_stream_record;
using audio::Op;
using audio::op_word;
using audio::physical;

namespace {

// Runs the clip one pass at a time: moves the pan, advances the waiting states and, while playing,
// appends the audio commands that load, filter and mix the samples. The player record carries
// everything from one pass to the next, including how much of the decoded block is used and how
// far the volume ramp has got. Commands go into the list in the order they must run, so synthesis
// comes before the loads, and the loads before the filter and the mix. The envelope is updated
// before the mix is written, since it decides whether a new ramp is sent.
constexpr vaddr player = voice_stream;
constexpr uint32_t synth_state_bytes = 1088;
// One pass of 184 16-bit samples takes 368 bytes, and a pair of such buffers 736.
constexpr uint32_t output_pair_bytes = 736;
constexpr uint32_t pass_samples = 184;
constexpr float output_rate = 22020.0f;

// Appends commands where the service's command pointer word points.
struct Commands {
    uint8_t* rdram;
    vaddr pointer_word;
    void add(uint32_t w0, uint32_t w1) const {
        // The advanced pointer is written back after each command, so helpers that share the
        // pointer word append one behind another.
        write_u32(rdram, pointer_word, audio::emit(rdram, read_u32(rdram, pointer_word), w0, w1));
    }
    void load(recomp_context* ctx, uint32_t work_offset, vaddr source, uint32_t samples) const {
        // The byte count has 12 bits, so one load can carry at most 2047 samples. A full pass of
        // 184 samples gives 368, or 0x170, which lands in the word as 0x170000.
        add(op_word(Op::load_buffer, ((2 * samples) & 0xFFF) << 12 | (work_offset & 0xFFF)), physical(rdram, ctx, source));
    }
};

int16_t pan_gain(uint8_t* rdram, int32_t pan) { return read_s16(rdram, dialogue_at::audio_pan_gain_table + 2 * pan); }
// Volume and table gain are fractions of 32768, so the product is shifted down by 15: a table gain
// of 32767 at volume 16384 gives 16383. Callers pass the pan for the left side and 127 minus the
// pan for the right.
int16_t gain_of(uint8_t* rdram, int32_t pan, int16_t volume) {
    return static_cast<int16_t>((pan_gain(rdram, pan) * volume) >> 15);
}

void glide_pan(uint8_t* rdram) {
    const int16_t now = load(rdram, player, vs::pan_now);
    const int32_t d = load(rdram, player, vs::pan_target) - now;
    if (d == 0) return;
    // Steps by 2 and lands exactly once within 2 of the target, so it cannot swing around it: from
    // 60 to 65 it goes 62, 64, 65.
    store(rdram, player, vs::pan_now, d >= -2 && d <= 2 ? now + d : d > 0 ? now + 2 : now - 2);
}

// A countdown of 3 is lowered on three passes, and the state changes on the fourth.
void wait_or(uint8_t* rdram, int32_t then) {
    const uint8_t countdown = load(rdram, player, vs::countdown);
    if (countdown == 0) store(rdram, player, vs::state, then);
    else store(rdram, player, vs::countdown, countdown - 1);
}

// The end of a starting wait: open the decoder, or wait again from the start
// of the clip. False when the open failed.
bool open_decoder(uint8_t* rdram, recomp_context* ctx) {
    const vaddr decoder = U32(fn::speech_decoder_open(rdram, ctx, 0u, load(rdram, player, vs::reader),
                                                      load(rdram, player, vs::length)));
    if (decoder == 0) {
        // The open may have read part of the clip, so the position goes back to 0 before the
        // prefetch, which asks for bytes at the stored position.
        store(rdram, player, vs::position, 0);
        store(rdram, player, vs::fade_len, 0);
        store(rdram, player, vs::countdown, voice_state::wait_passes);
        fn::voice_stream_prefetch(rdram, ctx);
        store(rdram, player, vs::state, voice_state::starting);
        return false;
    }
    store(rdram, player, vs::decoder, decoder);
    store(rdram, player, vs::state, voice_state::playing);
    // Makes the first envelope_pass send the full set of volumes and rates instead of continuing a
    // ramp from the previous clip.
    exchange_u16(rdram, player + vs::em_first, 1);
    // With both counts at 0 the first play_pass finds too few samples and asks for a block, and
    // the zero block address below tells it there is no old tail to load.
    for (const RecordField<int32_t> f : {vs::avail, vs::used}) store(rdram, player, f, 0);
    store(rdram, player, vs::block, 0u);
    store(rdram, player, vs::ring_offset, 0u);
    // Clears the synthesis history so that the last clip does not sound into the start of this
    // one.
    fn::bzero(rdram, ctx, into(load(rdram, player, vs::synth_state)), synth_state_bytes);
    return true;
}

// Asks the decoder for the next block and has the audio task synthesise it.
// The decoder keeps one channel: a frame with two ends the clip.
void next_block(uint8_t* rdram, recomp_context* ctx, const Commands& out) {
    StackFrame frame(rdram, ctx, 32);
    const vaddr block_word = frame.at(0x18), channels_word = frame.at(0x1C);
    if (U32(fn::speech_decoder_next_frame(rdram, ctx, into(load(rdram, player, vs::decoder)), into(block_word),
                                          into(channels_word))) == 0) {
        // The available count keeps the 0 that play_pass stored before the call, so no new samples
        // are loaded this pass.
        return;
    }
    if (read_u32(rdram, channels_word) != 1) {
        store(rdram, player, vs::state, voice_state::stopping);
        return;
    }
    const vaddr block = read_u32(rdram, block_word);
    const uint32_t ring = load(rdram, player, vs::ring_offset);
    // Replaces the address of the old block, which is why play_pass works out where the remaining
    // tail lies before calling here.
    store(rdram, player, vs::block, block);
    out.add(0x08000000, physical(rdram, ctx, load(rdram, player, vs::synth_state)));
    out.add(0x07000000 + ring, physical(rdram, ctx, block));
    // Taking 36 off and masking steps the offset back by 4 within 32: 0, 28, 24 and so on,
    // returning to 0 after eight blocks.
    store(rdram, player, vs::ring_offset, (ring - 36) & 0x1E);
    store(rdram, player, vs::avail, speech_block::sample_count);
    store(rdram, player, vs::stereo, 0);
}

void filter_pass(uint8_t* rdram, recomp_context* ctx, const Commands& out) {
    // Returning here leaves any pending recompute in the record, to be done when the filter is
    // next turned on.
    if (load(rdram, player, vs::filter_amount) <= 0) return;
    if (load(rdram, player, vs::filter_reinit) != 0) {
        fn::filter_compute_coefs(rdram, ctx, into(player + vs::filter_freq), output_rate);
    }
    out.add(0x0B000020, physical(rdram, ctx, player + vs::filter_coef) & 0xFFFFFF);
    // A 2 means new coefficients only, so it is turned into 0 before the flag is built; a 1 stays
    // and is passed on in the command. Either way the request is cleared at the end, so it takes
    // effect once.
    if (load(rdram, player, vs::filter_reinit) == 2) store(rdram, player, vs::filter_reinit, 0);
    const uint32_t flag = static_cast<uint32_t>(load(rdram, player, vs::filter_reinit)) & 0xFF;
    out.add(op_word(Op::pole_filter, flag << 16), physical(rdram, ctx, load(rdram, player, vs::filter_state)) & 0xFFFFFF);
    store(rdram, player, vs::filter_reinit, 0);
}

// The ramp rate from one gain to another over the current ramp length.
int16_t ramp_rate(uint8_t* rdram, recomp_context* ctx, int16_t from, int16_t to, RecordField<uint16_t> fraction) {
    // The whole part of the rate is returned and the fraction goes through the pointer into the
    // record, so callers must load the fraction only after this call. The ramp length comes from
    // voice_stream_update_envelope, which has to run first.
    return static_cast<int16_t>(fn::env_ramp_rate(rdram, ctx, static_cast<float>(from), static_cast<float>(to),
                                                  load(rdram, player, vs::em_seg_end), into(player + fraction)));
}

void envelope_pass(uint8_t* rdram, recomp_context* ctx, const Commands& out) {
    const uint32_t state = physical(rdram, ctx, load(rdram, player, vs::em_state));
    // Reads and clears the flag in one step. With no new ramp due, a single mix command goes on
    // from the state saved in RAM; otherwise the targets, rates and starting volumes are sent
    // ahead of the mix.
    if (exchange_u16(rdram, player + vs::em_first, 0) == 0) {
        out.add(op_word(Op::envelope_mix), state);
        return;
    }
    const auto v = static_cast<int16_t>(hooks::stream_volume_scale(rdram, load(rdram, player, vs::em_volume)));
    const int16_t pan = load(rdram, player, vs::em_pan);
    const int16_t lt = gain_of(rdram, pan, v);
    store(rdram, player, vs::em_ltarget, lt);
    store(rdram, player, vs::em_lrate, ramp_rate(rdram, ctx, load(rdram, player, vs::em_cvol_l), lt, vs::em_lrate_frac));
    const int16_t rt = gain_of(rdram, 127 - pan, v);
    store(rdram, player, vs::em_rtarget, rt);
    store(rdram, player, vs::em_rrate, ramp_rate(rdram, ctx, load(rdram, player, vs::em_cvol_r), rt, vs::em_rrate_frac));
    // Going through uint16_t stops a negative rate from filling the upper half of the word with
    // ones: -1 becomes 0xFFFF.
    const auto low = [](int16_t h) { return static_cast<uint32_t>(static_cast<uint16_t>(h)); };
    const auto pair = [&](int16_t high, uint32_t low16) { return low(high) << 16 | low16; };
    out.add(op_word(Op::set_volume, 0x060000 | low(load(rdram, player, vs::em_cvol_l))),
            pair(load(rdram, player, vs::em_dry), low(load(rdram, player, vs::em_wet))));
    out.add(op_word(Op::set_volume, 0x040000 | low(rt)),
            pair(load(rdram, player, vs::em_rrate), load(rdram, player, vs::em_rrate_frac)));
    out.add(op_word(Op::set_volume, low(lt)), pair(load(rdram, player, vs::em_lrate), load(rdram, player, vs::em_lrate_frac)));
    out.add(op_word(Op::envelope_mix, 0x010000 | low(load(rdram, player, vs::em_cvol_r))), state);
}

uint32_t play_pass(uint8_t* rdram, recomp_context* ctx, int32_t n, const Commands& out) {
    vaddr pending_source = 0;
    int32_t pending = 0;
    int32_t avail = load(rdram, player, vs::avail);
    int32_t used = load(rdram, player, vs::used);
    // Too few samples are left for the pass, so the rest of the old block is joined to the start
    // of the next. With 500 available, 368 used and 184 wanted, the tail is 132 samples and the
    // new block supplies 52. The tail is shorter than n, so some of the pass is left to fill.
    if (avail < n + used) {
        const vaddr block = load(rdram, player, vs::block);
        if (avail != used && block != 0) {
            pending_source = block + 2 * used;
            pending = avail - used;
        }
        // Both counts are cleared before the decoder is asked, so a failed request cannot make the
        // old block play again.
        store(rdram, player, vs::used, 0);
        store(rdram, player, vs::avail, 0);
        next_block(rdram, ctx, out);
    }
    // Comes after next_block, whose decoding may have moved the read position, so the request is
    // for the bytes needed next.
    fn::voice_stream_prefetch(rdram, ctx);
    uint32_t left = audio::buffer::voice;
    if (pending > 0) {
        out.load(ctx, left, pending_source, static_cast<uint32_t>(pending));
        left += 2 * static_cast<uint32_t>(pending);
        n -= pending;
    }
    // Loaded again because next_block may have put a fresh block in place since the first load.
    avail = load(rdram, player, vs::avail);
    used = load(rdram, player, vs::used);
    if (n > 0 && avail > 0) {
        out.load(ctx, left, load(rdram, player, vs::block) + 2 * used, static_cast<uint32_t>(n));
        store(rdram, player, vs::used, used + n);
    }
    fn::voice_stream_update_envelope(rdram, ctx, into(player));
    out.add(op_word(Op::clear_buffer, audio::buffer::main_left), output_pair_bytes);
    out.add(op_word(Op::clear_buffer, audio::buffer::bus_left), output_pair_bytes);
    filter_pass(rdram, ctx, out);
    envelope_pass(rdram, ctx, out);
    const int32_t seg_end = load(rdram, player, vs::em_seg_end);
    // Tracks how far the ramp has run, held at its end, so that voice_stream_update_envelope can
    // tell a finished ramp from one cut short.
    store(rdram, player, vs::em_delta, std::min(load(rdram, player, vs::em_delta) + int32_t{pass_samples}, seg_end));
    return 1;
}

void release_tables(uint8_t* rdram, recomp_context* ctx) {
    // The state stays at stopping in this room, so the release is tried again on each pass until
    // the room changes.
    if (read_u32(rdram, dialogue_at::current_room) == dialogue_at::room_keeping_speech) return;
    if (read_u8(rdram, speech_tables_loaded) == 1) {
        // A loaded flag of 1 on a stopped clip means load_tables got all three, so no address is
        // tested. Clearing the flag makes the next start load them afresh.
        for (uint32_t i = 0; i < 3; i++) heap::free(rdram, ctx, read_u32(rdram, speech_huff_index + 4 * i));
        write_u8(rdram, speech_tables_loaded, 0);
    }
    if (const vaddr block = read_u32(rdram, speech_pow43_block); block != 0) {
        heap::free(rdram, ctx, block);
        write_u32(rdram, speech_pow43_block, 0);
    }
    store(rdram, player, vs::state, voice_state::idle);
}

} // namespace

// Takes the sample count and the address of the word that holds the command pointer. Returns 1 if
// the pass added sound commands and 0 if it did not.
RECOMP_FUNC void voice_stream_service(uint8_t* rdram, recomp_context* ctx) {
    const int32_t n = S32(ctx->r4);
    const Commands out{rdram, U32(ctx->r5)};
    StackFrame frame(rdram, ctx, 48);
    glide_pan(rdram);
    switch (load(rdram, player, vs::state)) {
    case voice_state::starting:
        fn::voice_stream_prefetch(rdram, ctx);
        // The decoder is opened on the pass that finds the countdown at 0, so wait_or is reached
        // only while passes remain, and here it just counts down.
        if (load(rdram, player, vs::countdown) == 0) {
            if (!open_decoder(rdram, ctx)) {
                ctx->r2 = 0;
                return;
            }
        } else {
            wait_or(rdram, voice_state::starting);
        }
        break;
    case voice_state::resuming:
        fn::voice_stream_prefetch(rdram, ctx);
        wait_or(rdram, voice_state::playing);
        break;
    case voice_state::stopping: release_tables(rdram, ctx); break;
    default: break;
    }
    // The state is loaded again, so a clip that began playing in the switch above is heard in this
    // same pass.
    ctx->r2 = load(rdram, player, vs::state) == voice_state::playing ? play_pass(rdram, ctx, n, out) : 0;
}

RECOMP_FUNC void voice_stream_update_envelope(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const int16_t volume = load(rdram, p, vs::em_volume);
    const int16_t pan = load(rdram, p, vs::em_pan);
    const int16_t pan_now = load(rdram, p, vs::pan_now);
    // With neither volume nor pan changed the current ramp is left to run on.
    if (volume == load(rdram, p, vs::volume_target) && pan == pan_now) return;
    StackFrame frame(rdram, ctx, 32);
    const int32_t seg_end = load(rdram, p, vs::em_seg_end);
    // Finds the gains from which the new ramp starts. A finished ramp stands at its targets,
    // worked out from the old volume and pan; one cut short is evaluated at the samples already
    // run, so the sound does not jump.
    if (load(rdram, p, vs::em_delta) >= seg_end) {
        const int16_t lt = gain_of(rdram, pan, volume), rt = gain_of(rdram, 127 - pan, volume);
        store(rdram, p, vs::em_ltarget, lt);
        store(rdram, p, vs::em_rtarget, rt);
        store(rdram, p, vs::em_delta, seg_end);
        store(rdram, p, vs::em_cvol_l, lt);
        store(rdram, p, vs::em_cvol_r, rt);
    } else {
        const auto reached = [&](RecordField<int16_t> gain, RecordField<int16_t> rate, RecordField<uint16_t> frac) {
            store(rdram, p, gain,
                  static_cast<int16_t>(fn::ramp_value_at(rdram, ctx, static_cast<int32_t>(load(rdram, p, gain)),
                                                         load(rdram, p, vs::em_delta),
                                                         static_cast<int32_t>(load(rdram, p, rate)),
                                                         load(rdram, p, frac))));
        };
        reached(vs::em_cvol_l, vs::em_lrate, vs::em_lrate_frac);
        reached(vs::em_cvol_r, vs::em_rrate, vs::em_rrate_frac);
    }
    for (const RecordField<int16_t> gain : {vs::em_cvol_l, vs::em_cvol_r}) {
        // Keeps the next ramp from starting at a gain of exactly 0.
        if (load(rdram, p, gain) == 0) store(rdram, p, gain, 1);
    }
    store(rdram, p, vs::em_volume, load(rdram, p, vs::volume_target));
    const int32_t fade = load(rdram, p, vs::fade_len);
    // Volume 0 with a fade asks for a stop as well; with a fade of 0 the clip keeps running at
    // volume 0.
    if (load(rdram, p, vs::em_volume) == 0 && fade != 0) fn::voice_stream_stop(rdram, ctx);
    if (pan != pan_now) {
        // The first mode narrows the range to the middle, 0 becoming 32 and 127 becoming 95; the
        // second puts the voice at 64 whatever the pan.
        const int16_t applied = read_u8(rdram, dialogue_at::audio_output_mode3_flag) != 0 ? (pan_now >> 1) + 32
                                : read_u8(rdram, dialogue_at::audio_output_mode1_flag) != 0 ? 64
                                                                                            : pan_now;
        store(rdram, p, vs::em_pan, applied);
    }
    store(rdram, p, vs::em_delta, 0);
    // Rounds the fade up to whole passes: 1 becomes 184 and 200 becomes 368. A fade of 0 stays 0,
    // so the next change finds this ramp already finished.
    store(rdram, p, vs::em_seg_end, (static_cast<uint32_t>(fade) + 183) / pass_samples * pass_samples);
    exchange_u16(rdram, p + vs::em_first, 1);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(voice_stream_service, 0x151F2E88, 0),
    GAME_FUNC(voice_stream_update_envelope, 0x151F39E4, 0),
};
} // namespace

extern const FunctionTable voice_service_functions = functions;

} // namespace game
