// Program change with on-demand instrument loading through the
// synthesizer's loader callbacks.
#include "game/audio/audio_heap.h"
#include "game/audio/data_guard.h"
#include "game/audio/seq_access.h"
#include "game/audio/sequence_player.h"

namespace game {

using namespace audio;
namespace ch_ = channel_state;
namespace sp = sequence_player;

namespace {

// Passed as an index to mean the instrument itself rather than one of its sounds, which count from
// 0.
constexpr int32_t whole_instrument = -1;
constexpr uint32_t unrelocated_below = 0x100000;
constexpr RecordField<uint8_t> instrument_volume{0x00}, instrument_pan{0x01}, instrument_priority{0x02};
constexpr RecordField<int16_t> instrument_bend_range{0x0C};
DataFault instrument_outside{"an instrument or its sounds lie outside console RAM"};

// A loader's answer is a direct-mapped, word-aligned address of the first
// 16 MiB.
bool accepted(uint32_t record) { return (record & 0xFF000003) == 0x80000000; }

// Gives the address of a program's pointer word in the player's bank, not the instrument. The
// words are 4 bytes apart, so program 3 lies 12 bytes past the first.
vaddr bank_slot(uint8_t* rdram, vaddr player, uint32_t program) {
    return load(rdram, player, sp::bank) + bank::instruments + 4 * program;
}

} // namespace

// Works in two calls: the synthesizer's loader_select callback returns the address of a loader,
// which is then called on the slot with 1 for a whole instrument or 0 for a single sound. The
// result in r2 is the loaded record's address, or 0 when the loader's answer is not accepted.
RECOMP_FUNC void bank_load(uint8_t* rdram, recomp_context* ctx) {
    const vaddr synth = U32(ctx->r4);
    const vaddr slot = U32(ctx->r5);
    const int32_t index = S32(ctx->r6);
    const vaddr loader = U32(call_address(rdram, ctx, load(rdram, synth, synthesizer::loader_select), synth, slot, index));
    uint32_t record;
    if (index == whole_instrument) {
        record = U32(call_address(rdram, ctx, loader, slot, 1u));
    } else {
        // A sound index only makes sense once the slot's word points to a loaded instrument,
        // because the sound slots lie inside that instrument.
        const vaddr instrument = read_u32(rdram, slot);
        const vaddr sound_slot = instrument + instrument::sounds + 4 * static_cast<uint32_t>(index);
        if (!in_ram(sound_slot, 4)) {
            instrument_outside.report(instrument);
            ctx->r2 = 0;
            return;
        }
        record = U32(call_address(rdram, ctx, loader, sound_slot, 0u));
    }
    ctx->r2 = accepted(record) ? reg_of(record) : 0;
}

// Passes the synthesizer's retain callback the instrument address itself, or for a sound index the
// pointer stored in that sound's slot. A slot outside RAM ends the call without reaching the
// callback.
RECOMP_FUNC void bank_retain(uint8_t* rdram, recomp_context* ctx) {
    const vaddr synth = U32(ctx->r4);
    const vaddr instrument = U32(ctx->r5);
    const int32_t index = S32(ctx->r6);
    vaddr word = instrument;
    if (index != whole_instrument) {
        const vaddr sound_slot = instrument + instrument::sounds + 4 * static_cast<uint32_t>(index);
        if (!in_ram(sound_slot, 4)) return;
        word = read_u32(rdram, sound_slot);
    }
    call_address(rdram, ctx, load(rdram, synth, synthesizer::retain), word);
}

// Returns 1 in r2 when the instrument did not load and the channel is left pending, and 0 both
// when it was set up and when it turned out empty or broken.
RECOMP_FUNC void program_change(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const uint32_t program = U32(ctx->r5);
    const vaddr c = channel_of(rdram, p, static_cast<uint8_t>(ctx->r6));
    const vaddr synth = load(rdram, p, sp::synth);
    vaddr instrument = U32(fn::bank_load(rdram, ctx, ptr(synth), into(bank_slot(rdram, p, program)), whole_instrument));

    if (load(rdram, c, ch_::instrument) != 0) {
        // The old instrument is found through the channel's stored program number, so this must
        // run before the new number is written at the end.
        const uint32_t old = read_u32(rdram, bank_slot(rdram, p, static_cast<uint16_t>(load(rdram, c, ch_::program))));
        call_address(rdram, ctx, load(rdram, synth, synthesizer::release_free), old);
        store(rdram, c, ch_::instrument, 0);
    }
    if (instrument != 0) {
        // An instrument whose sounds cannot be followed is played as an empty
        // one: its notes are left out and the channel is not held.
        const int16_t count = in_ram(instrument, instrument::sounds) ? load(rdram, instrument, instrument::sound_count) : 0;
        // Checks the whole pointer array once, so the loop can read each slot without a check of
        // its own. With 5 sounds, 20 bytes must lie in RAM.
        bool broken = count > 0 && !in_ram(instrument + instrument::sounds, 4 * static_cast<uint32_t>(count));
        for (int16_t i = 0; !broken && i < count; i++) {
            const vaddr sound = read_u32(rdram, instrument + instrument::sounds + 4 * i);
            if (!in_ram(sound, 16)) broken = true;
            else if (read_u32(rdram, sound) < unrelocated_below) {
                fn::sound_relocate(rdram, ctx, into(sound), instrument, load(rdram, synth, synthesizer::sample_rom_base));
            }
        }
        if (broken) instrument_outside.report(instrument);
        if (broken || count <= 0) {
            // A channel that waited for this instrument waits no more.
            store(rdram, c, ch_::load_pending, 0);
            // This exit skips the resets below, so the channel keeps its previous program number.
            ctx->r2 = 0;
            return;
        }
    }
    if (instrument != 0) {
        // The loop above has proved that there is at least one sound and that it lies in RAM. The
        // channel takes its envelope from this first sound alone.
        const vaddr first = read_u32(rdram, instrument + instrument::sounds);
        const vaddr env = load(rdram, first, bank_sound::envelope);
        // If the envelope is out of reach, the channel keeps its earlier times and volumes while
        // the rest of the instrument still applies.
        if (in_ram(env, 14)) {
            store(rdram, c, ch_::attack_time, load(rdram, env, envelope::attack));
            store(rdram, c, ch_::decay_time, load(rdram, env, envelope::decay));
            store(rdram, c, ch_::release_time, load(rdram, env, envelope::release));
            store(rdram, c, ch_::attack_volume, load(rdram, env, envelope::attack_volume));
            store(rdram, c, ch_::decay_volume, load(rdram, env, envelope::decay_volume));
        }
        store(rdram, c, ch_::pan, load(rdram, instrument, instrument_pan));
        store(rdram, c, ch_::volume, load(rdram, instrument, instrument_volume));
        store(rdram, c, ch_::priority, load(rdram, instrument, instrument_priority));
        store(rdram, c, ch_::bend_range, load(rdram, instrument, instrument_bend_range));
        for (uint32_t i = 0; i < 4; i++) {
            store(rdram, c, ch_::tremolo[i], load(rdram, instrument, instrument::tremolo[i]));
            store(rdram, c, ch_::vibrato[i], load(rdram, instrument, instrument::vibrato[i]));
        }
        store(rdram, c, ch_::load_pending, 0);
        store(rdram, c, ch_::instrument, instrument);
    } else {
        // The program number is still stored below, so a pending channel records which instrument
        // it is waiting for.
        store(rdram, c, ch_::load_pending, 1);
    }
    store(rdram, c, ch_::detune, 0);
    store(rdram, c, ch_::override, 0);
    store(rdram, c, ch_::osc_channel, 0);
    store(rdram, c, ch_::program, program);
    ctx->r2 = instrument == 0 ? 1 : 0;
}

} // namespace game
