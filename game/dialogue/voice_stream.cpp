// The voice stream player's operations: starting a clip (loading the
// decoder's tables on first use), the state changes the game calls at any
// time, and the data source that reads clip bytes through the audio
// library's DMA routine.
#include <algorithm>

#include "game/dialogue/external_routines.h"
#include "game/dialogue/speech.h"
#include "game/frame.h"
#include "game/framework/asset_tree.h"
#include "game/kernel/heap.h"
#include "game/kernel/interrupt_mask.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/sections/console_library.h"

namespace game {

using namespace speech_globals;
namespace vs = voice_stream_record;

namespace {

// Keeps one voice clip's state in a record in game RAM, which the control calls change and the
// service pass acts on. A start fills in the clip's ROM address, length and position, then leaves
// it to the service to count down the wait, open the decoder and play. Clip bytes are read from
// the stored position, and the prefetch asks for bytes at that same place. Start, stop, pause and
// resume change the state inside a masked section, and a start does nothing until a reader has
// been set.
constexpr vaddr player = voice_stream;
constexpr uint32_t prefetch_bytes = 2064;

// Gives back what a failed table load got: the tables that arrived and the
// 32 KB block.
void release_partial_tables(uint8_t* rdram, recomp_context* ctx) {
    // The caller has already found the block nonzero, so only the table words need a test: a word
    // is 0 where its asset did not load. Clearing the loaded flag at the end lets a later start
    // try the load again.
    for (uint32_t i = 0; i < 3; i++) {
        const vaddr table = read_u32(rdram, speech_huff_index + 4 * i);
        if (table != 0) heap::free(rdram, ctx, table);
    }
    heap::free(rdram, ctx, read_u32(rdram, speech_pow43_block));
    write_u32(rdram, speech_pow43_block, 0);
    write_u8(rdram, speech_tables_loaded, 0);
}

// Loads the three Huffman tables and the x^(4/3) block; false leaves nothing held.
bool load_tables(uint8_t* rdram, recomp_context* ctx) {
    write_u8(rdram, speech_tables_loaded, 1);
    const vaddr block = heap::alloc(rdram, ctx, {pow43_block_bytes, heap::Owner::permanent, heap::Align::mode2,
                                                 heap::Direction::lowest, heap::Policy::refuse_when_low});
    write_u32(rdram, speech_pow43_block, block);
    if (block == 0) {
        write_u8(rdram, speech_tables_loaded, 0);
        return false;
    }
    bool all = true;
    // The loop goes on past a failed table so that all three words hold this attempt's results;
    // otherwise release_partial_tables could free an address left from an earlier load.
    for (uint32_t i = 0; i < 3; i++) {
        // As many path words follow as the second word says: no fixed count to declare.
        const vaddr table = U32(fn::asset_load(rdram, ctx, nullptr, 2u, huffman_asset_group, huffman_assets[i]));
        write_u32(rdram, speech_huff_index + 4 * i, table);
        if (table != 0) heap::set_tag(rdram, ctx, table, heap::Owner::permanent);
        all = all && table != 0;
    }
    if (!all) {
        release_partial_tables(rdram, ctx);
        return false;
    }
    // Must run once per load: it adds the trees' address to the index entries in place, so a
    // second run over the same tables would add it twice.
    fn::speech_decoder_build_tables(rdram, ctx);
    return true;
}

// The DMA routine the audio library hands out, asked for bytes of the
// clip: the physical address of RAM holding them, or 0.
uint32_t dma_clip_bytes(uint8_t* rdram, recomp_context* ctx, uint32_t offset, uint32_t count) {
    // Two indirect calls are made: the factory returns the address of a DMA routine, which is then
    // called with the clip's ROM address plus the offset. The frame slot is an argument of the
    // factory, so the frame has to be set up first.
    StackFrame frame(rdram, ctx, 32);
    const vaddr synth = read_u32(rdram, dialogue_at::audio_synth);
    const vaddr factory = read_u32(rdram, synth + dialogue_at::synth_dma_factory);
    const vaddr dma = U32(call_address(rdram, ctx, factory, frame.at(0x18)));
    return U32(call_address(rdram, ctx, dma, load(rdram, player, vs::rom_base) + offset, count, 0u));
}

// The argument is read as signed before clamping: for a volume, 40000 becomes 32767 and -5 becomes
// 0.
int32_t clamp_arg(const recomp_context* ctx, int32_t high) { return std::clamp(S32(ctx->r4), 0, high); }

} // namespace

// Takes the clip's ROM address and length. Without a reader the record is left untouched, so a
// clip already playing goes on.
RECOMP_FUNC void voice_stream_start(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t rom_base = U32(ctx->r4);
    const uint32_t length = U32(ctx->r5);
    if (load(rdram, player, vs::reader) == 0) return;
    StackFrame frame(rdram, ctx, 32);
    const MaskedSection masked(rdram, ctx);
    // The service pass has no case for this state, so it neither plays nor frees tables while they
    // are being loaded. A failed load leaves the state here, which voice_stream_get_state reports
    // as 0.
    store(rdram, player, vs::state, voice_state::opening);
    if (read_u8(rdram, speech_tables_loaded) == 0 && !load_tables(rdram, ctx)) return;
    store(rdram, player, vs::rom_base, rom_base);
    store(rdram, player, vs::length, length);
    store(rdram, player, vs::position, 0);
    store(rdram, player, vs::fade_len, 0);
    store(rdram, player, vs::countdown, voice_state::wait_passes);
    store(rdram, player, vs::state, voice_state::starting);
}

// Only marks the clip: the next service pass sees the state and releases the tables.
RECOMP_FUNC void voice_stream_stop(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    const MaskedSection masked(rdram, ctx);
    store(rdram, player, vs::state, voice_state::stopping);
}

// A second pause while starting keeps the clip waiting to open its decoder,
// so the resume after it opens the decoder before anything plays.
RECOMP_FUNC void voice_stream_pause(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    const MaskedSection masked(rdram, ctx);
    const int32_t state = load(rdram, player, vs::state);
    const bool starting = state == voice_state::starting || state == voice_state::paused_starting;
    store(rdram, player, vs::state, starting ? voice_state::paused_starting : voice_state::paused);
}

RECOMP_FUNC void voice_stream_resume(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    const MaskedSection masked(rdram, ctx);
    const int32_t state = load(rdram, player, vs::state);
    if (state != voice_state::paused && state != voice_state::paused_starting) return;
    // The countdown is armed again on both paths, so a resumed clip waits the full number of
    // passes. A clip paused before its decoder was opened goes back to starting, not to resuming,
    // which would play without opening one.
    store(rdram, player, vs::countdown, voice_state::wait_passes);
    store(rdram, player, vs::state, state == voice_state::paused ? voice_state::resuming : voice_state::starting);
}

RECOMP_FUNC void voice_stream_get_state(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    MaskedSection masked(rdram, ctx);
    const int32_t state = load(rdram, player, vs::state);
    // The mask is needed only for the load, so it is lifted before the state is sorted. Idle,
    // opening and stopping fall to the default and read as 0, meaning no clip in progress.
    masked.restore();
    switch (state) {
    case voice_state::playing:
    case voice_state::paused:
    case voice_state::starting:
    case voice_state::paused_starting:
    case voice_state::resuming: ctx->r2 = state; return;
    default: ctx->r2 = 0;
    }
}

// The fade is a length in output samples. Target and fade are stored under one mask so that a pass
// cannot pair the new volume with the old fade.
RECOMP_FUNC void voice_stream_set_volume(uint8_t* rdram, recomp_context* ctx) {
    const int32_t volume = clamp_arg(ctx, 32767);
    const int32_t fade = S32(ctx->r5);
    StackFrame frame(rdram, ctx, 24);
    const MaskedSection masked(rdram, ctx);
    store(rdram, player, vs::volume_target, volume);
    store(rdram, player, vs::fade_len, fade);
}

RECOMP_FUNC void voice_stream_set_pan(uint8_t* rdram, recomp_context* ctx) {
    const int32_t pan = clamp_arg(ctx, 127);
    store(rdram, player, vs::pan_target, pan);
    // A nonzero second argument makes the pan jump; otherwise the service moves it by at most 2 a
    // pass, so going from 0 to 127 takes 64 passes.
    if (U32(ctx->r5) != 0) store(rdram, player, vs::pan_now, pan);
}

RECOMP_FUNC void voice_stream_set_filter(uint8_t* rdram, recomp_context* ctx) {
    store(rdram, player, vs::filter_amount, static_cast<uint16_t>(U32(ctx->r4)));
    store(rdram, player, vs::filter_freq, static_cast<uint16_t>(U32(ctx->r5)));
    // A value already pending is kept, because filter_pass treats 1 and 2 differently: both
    // recompute the coefficients, but only 1 reaches the filter command as a flag.
    if (load(rdram, player, vs::filter_reinit) == 0) store(rdram, player, vs::filter_reinit, 2);
}

RECOMP_FUNC void voice_stream_set_reader(uint8_t* rdram, recomp_context* ctx) {
    store(rdram, player, vs::reader, U32(ctx->r4));
}

RECOMP_FUNC void speech_decoder_set_print_hook(uint8_t* rdram, recomp_context* ctx) {
    store(rdram, player, vs::text_hook, U32(ctx->r4));
}

// Reads stop at the clip's end: a read there, or one the DMA routine cannot
// serve, delivers 0 bytes and leaves the position alone.
RECOMP_FUNC void voice_stream_read(uint8_t* rdram, recomp_context* ctx) {
    const vaddr destination = U32(ctx->r5);
    int32_t count = S32(ctx->r6);
    const int32_t offset = S32(ctx->r7);
    // An offset of -1 carries on from the stored position. Any other offset is stored before the
    // checks below, so the seek holds even when no bytes are delivered.
    if (offset != -1) store(rdram, player, vs::position, offset);
    const int32_t position = load(rdram, player, vs::position);
    const int32_t length = load(rdram, player, vs::length);
    // The sum is taken in 64 bits so that a large count cannot overflow. With length 1000,
    // position 900 and count 200, the count becomes 100; at position 1000 it becomes 0 and the
    // read ends below.
    if (static_cast<int64_t>(position) + count > length) count = length - position;
    ctx->r2 = 0;
    if (count <= 0 || position < 0) return;
    StackFrame frame(rdram, ctx, 32);
    const uint32_t physical = dma_clip_bytes(rdram, ctx, static_cast<uint32_t>(position), static_cast<uint32_t>(count));
    if (physical == 0) {
        ctx->r2 = 0;
        return;
    }
    const vaddr cached = physical + ram_start;
    // DMA writes RAM behind the data cache, so stale lines must be dropped before the copy reads
    // these bytes.
    fn::dcache_invalidate_recomp(rdram, ctx, ptr(cached), count);
    fn::bcopy(rdram, ctx, ptr(cached), into(destination), count);
    store(rdram, player, vs::position, position + count);
    ctx->r2 = count;
}

RECOMP_FUNC void voice_stream_prefetch(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    // The returned address is dropped and the position stays where it is: the call only gets the
    // bytes requested ahead of the read that will want them.
    dma_clip_bytes(rdram, ctx, load(rdram, player, vs::position), prefetch_bytes);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(voice_stream_start, 0x151F2960, 0),
    GAME_FUNC(voice_stream_stop, 0x151F2BA8, 0),
    GAME_FUNC(voice_stream_pause, 0x151F2BE8, 0),
    GAME_FUNC(voice_stream_resume, 0x151F2C4C, 0),
    GAME_FUNC(voice_stream_get_state, 0x151F2CDC, 0),
    GAME_FUNC(voice_stream_set_volume, 0x151F2D6C, 0),
    GAME_FUNC(voice_stream_set_pan, 0x151F2DFC, 0),
    GAME_FUNC(voice_stream_set_filter, 0x151F2E4C, 0),
    GAME_FUNC(speech_decoder_set_print_hook, 0x151F3C1C, 0),
    GAME_FUNC(voice_stream_set_reader, 0x151F3C34, 0),
    GAME_FUNC(voice_stream_read, 0x151F3C4C, 0),
    GAME_FUNC(voice_stream_prefetch, 0x151F3D78, 0),
};
} // namespace

extern const FunctionTable voice_stream_functions = functions;

} // namespace game
