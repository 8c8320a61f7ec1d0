/*
 * Turns operations on voices into timestamped update records and manages the physical voices that
 * carry them. Most setters draw a record from the synthesizer's free list, fill it and append it
 * to the queue of the voice's physical voice; with no physical voice or no free record they change
 * nothing. Physical voices move between free, allocated and retiring lists. synth_alloc_voice
 * binds one to a voice, taking over a busy one when both spare lists are empty, and voice_free
 * gives it back. Arguments and results travel in the context's registers, as each routine follows
 * the console's calling convention.
 */
#include "game/audio/voices.h"

#include "game/audio/links.h"
#include "game/audio/synth_access.h"
#include "game/audio/synthesizer.h"
#include "game/audio/voice_pipeline.h"
#include "game/frame.h"
#include "game/host_hooks.h"

namespace game {

using namespace audio;

namespace {

// Update types a voice operation queues.
enum : uint16_t {
    update_free = 0,
    update_pitch = 7,
    update_volume = 11,
    update_pan = 12,
    update_start = 13,
    update_stop = 15,
    update_fx_mix = 16,
    update_gain_group = 17,
    update_resonance = 18,
    update_cutoff = 19,
};

// Parameter codes pvoice_set_param handles itself; every other code, and the reset as well, is
// passed on to the resampler.
enum : uint32_t { param_add_update = 3, param_reset = 4, param_start = 9 };

// A physical voice that steals waits this long before its new owner's
// updates apply, while the old note fades out over the first part.
constexpr int32_t steal_delay = 552;
// Counted in samples, like the ramp lengths ramp_samples gives. The fade must be shorter than
// steal_delay: 552 - 368 = 184 samples remain between its end and the stop.
constexpr uint32_t steal_fade = 368;

vaddr take_update(uint8_t* rdram, recomp_context* ctx) { return U32(fn::param_alloc(rdram, ctx)); }

// The update becomes the queue's new tail, so it has to be completely filled and its next word has
// to be 0 before this call.
void queue_update(uint8_t* rdram, recomp_context* ctx, vaddr pv, vaddr update) {
    // The value word carries the update's address for this parameter.
    fn::pvoice_set_param(rdram, ctx, into(pv), param_add_update, bits_float(update));
}

// A new update for the voice's physical voice, stamped at the parameter
// time base plus the physical voice's offset, or 0 when the voice has no
// physical voice or no update is free.
struct Stamped {
    vaddr pv = 0, update = 0;
};

Stamped stamp(uint8_t* rdram, recomp_context* ctx, vaddr voice, uint16_t type) {
    const vaddr pv = load(rdram, voice, synth_voice::pvoice);
    if (pv == 0) return {};
    // Taken only once a physical voice is known to exist; taking it earlier would lose a record
    // from the free list whenever the voice has none.
    const vaddr update = take_update(rdram, ctx);
    if (update == 0) return {};
    const uint32_t base = load(rdram, synth_record(rdram), synthesizer::param_time);
    // With a time base of 1000, an ordinary voice (offset 0) gets 1000 and one on a stolen
    // physical voice (offset 552) gets 1552, after the old note's fade.
    store(rdram, update, param_update::time, base + static_cast<uint32_t>(load(rdram, pv, pvoice::sample_offset)));
    store(rdram, update, param_update::type, type);
    store(rdram, update, param_update::next, 0);
    return {pv, update};
}

// The common shape of an operation with one value word.
void post(uint8_t* rdram, recomp_context* ctx, vaddr voice, uint16_t type, uint32_t value) {
    const Stamped s = stamp(rdram, ctx, voice, type);
    if (s.update == 0) return;
    store(rdram, s.update, param_update::value, value);
    queue_update(rdram, ctx, s.pv, s.update);
}

uint32_t ramp_samples(uint8_t* rdram, recomp_context* ctx, uint32_t usec) {
    return U32(fn::synth_time_to_samples(rdram, ctx, usec));
}

} // namespace

// Pops the head of the free list and returns it in r2, or 0 when the list is empty. Clearing next
// cuts the record off from the free list, so queueing it cannot drag the remaining free records
// along.
RECOMP_FUNC void param_alloc(uint8_t* rdram, recomp_context* ctx) {
    const vaddr synth = synth_record(rdram);
    const vaddr update = load(rdram, synth, synthesizer::free_updates);
    if (update != 0) {
        store(rdram, synth, synthesizer::free_updates, load(rdram, update, param_update::next));
        store(rdram, update, param_update::next, 0);
    }
    ctx->r2 = reg_of(update);
}

// Pushes the update on the head of the free list, so the last one freed is the next one
// param_alloc hands out. It overwrites next, so a caller walking a queue must read its successor
// first.
RECOMP_FUNC void synth_free_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr update = U32(ctx->r4);
    const vaddr synth = synth_record(rdram);
    store(rdram, update, param_update::next, load(rdram, synth, synthesizer::free_updates));
    store(rdram, synth, synthesizer::free_updates, update);
}

// Moves the physical voice to the retiring list through its first link only. It stays on its
// effects bus until synth_collect_retired or a new allocation takes it off.
RECOMP_FUNC void pvoice_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr pv = U32(ctx->r4);
    unlink(rdram, pv);
    link_after(rdram, pv, synth_record(rdram) + synthesizer::retiring_pvoices);
}

RECOMP_FUNC void synth_collect_retired(uint8_t* rdram, recomp_context* ctx) {
    const vaddr synth = synth_record(rdram);
    const vaddr retiring = synth + synthesizer::retiring_pvoices;
    // Each pass reads the list head again instead of following pv's own link, because pv has by
    // then been moved to the free list and its next leads there.
    for (vaddr pv = load(rdram, retiring, link::next); pv != 0; pv = load(rdram, retiring, link::next)) {
        unlink(rdram, pv);
        link_after(rdram, pv, synth + synthesizer::free_pvoices);
        // The record holds a second link, at bus_next, for the bus's list of voices; it has to be
        // taken out separately from the link at the record's start.
        unlink(rdram, pv + pvoice::bus_next);
        store(rdram, pv, pvoice::bus_next, 0);
        store(rdram, pv, pvoice::bus_prev, 0);
    }
}

// Takes 32 + 32 + 32 + 80 + 8 = 184 bytes from the heap for the state blocks, in the order
// written, besides whatever the DMA constructor takes. The owner and sample_offset are not set
// here; synth_alloc_voice sets them when the physical voice is handed out.
RECOMP_FUNC void pvoice_init(uint8_t* rdram, recomp_context* ctx) {
    const vaddr pv = U32(ctx->r4);
    const vaddr dma_constructor = U32(ctx->r5);
    const vaddr heap = U32(ctx->r6);
    store(rdram, pv, pvoice::decoder_state, heap_take(rdram, ctx, heap, 32));
    store(rdram, pv, pvoice::loop_state, heap_take(rdram, ctx, heap, 32));
    // The constructor is a console address given by the caller. It receives the address of this
    // voice's own dma_state, and its result is kept as the voice's DMA entry.
    store(rdram, pv, pvoice::dma, U32(call_address(rdram, ctx, dma_constructor, pv + pvoice::dma_state)));
    store(rdram, pv, pvoice::frame_position, 0);
    store(rdram, pv, pvoice::decoder_first, 1);
    store(rdram, pv, pvoice::next_frame, 0);

    store(rdram, pv, pvoice::resampler_state, heap_take(rdram, ctx, heap, 32));
    store(rdram, pv, pvoice::resampler_carry, 0.0f);
    store(rdram, pv, pvoice::resampler_first, 1);
    store(rdram, pv, pvoice::pitch, 1.0f);
    store(rdram, pv, pvoice::unity_pitch, 0);

    store(rdram, pv, pvoice::envmixer_state, heap_take(rdram, ctx, heap, 80));
    store(rdram, pv, pvoice::envelope_changed, 1);
    store(rdram, pv, pvoice::active, 0);

    store(rdram, pv, pvoice::volume, 1);
    store(rdram, pv, pvoice::left_target, 1);
    store(rdram, pv, pvoice::right_target, 1);
    store(rdram, pv, pvoice::left_gain, 1);
    store(rdram, pv, pvoice::right_gain, 1);
    store(rdram, pv, pvoice::send_left, 0);
    store(rdram, pv, pvoice::send_right, 0);
    store(rdram, pv, pvoice::left_rate, 1);
    store(rdram, pv, pvoice::left_rate_fraction, 0);
    store(rdram, pv, pvoice::right_rate, 1);
    store(rdram, pv, pvoice::right_rate_fraction, 0);
    store(rdram, pv, pvoice::ramp_time, 0);
    store(rdram, pv, pvoice::ramp_length, 0);
    store(rdram, pv, pvoice::pan, 0);

    store(rdram, pv, pvoice::updates_head, 0);
    store(rdram, pv, pvoice::updates_tail, 0);
    store(rdram, pv, pvoice::gain_group, 0);
    store(rdram, pv, pvoice::filter_resonance, 0);
    store(rdram, pv, pvoice::filter_cutoff, 0);
    store(rdram, pv, pvoice::filter_state, heap_take(rdram, ctx, heap, 8));
    store(rdram, pv, pvoice::filter_flags, 0);
}

RECOMP_FUNC void pvoice_set_param(uint8_t* rdram, recomp_context* ctx) {
    const vaddr pv = U32(ctx->r4);
    const uint32_t parameter = U32(ctx->r5);
    const uint32_t value = U32(ctx->r6);
    switch (parameter) {
    case param_add_update: {
        // A zero tail marks an empty queue, and only then is the head written. Whatever drains the
        // queue must therefore zero the tail too, or the next update would be chained to a record
        // that has already left it.
        const vaddr tail = load(rdram, pv, pvoice::updates_tail);
        if (tail != 0) store(rdram, tail, param_update::next, value);
        else store(rdram, pv, pvoice::updates_head, value);
        store(rdram, pv, pvoice::updates_tail, value);
        break;
    }
    // Restores these fields to the values pvoice_init gives them, so the two must stay in step.
    // Queued updates, pitch and the gains are left as they are.
    case param_reset:
        store(rdram, pv, pvoice::envelope_changed, 1);
        store(rdram, pv, pvoice::active, 0);
        store(rdram, pv, pvoice::volume, 1);
        store(rdram, pv, pvoice::ramp_length, 0);
        store(rdram, pv, pvoice::resampler_carry, 0.0f);
        store(rdram, pv, pvoice::resampler_first, 1);
        store(rdram, pv, pvoice::unity_pitch, 0);
        fn::resampler_set_param(rdram, ctx, into(pv), param_reset, bits_float(value));
        break;
    case param_start:
        store(rdram, pv, pvoice::active, 1);
        break;
    default:
        fn::resampler_set_param(rdram, ctx, into(pv), parameter, bits_float(value));
        break;
    }
    ctx->r2 = 0;
}

RECOMP_FUNC void voice_stop(uint8_t* rdram, recomp_context* ctx) {
    const Stamped s = stamp(rdram, ctx, U32(ctx->r4), update_stop);
    if (s.update != 0) queue_update(rdram, ctx, s.pv, s.update);
}

RECOMP_FUNC void voice_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr voice = U32(ctx->r4);
    const vaddr pv = load(rdram, voice, synth_voice::pvoice);
    if (pv != 0) {
        // A nonzero offset means the physical voice was stolen and the old note's fade and stop
        // may still be queued. Retiring it at once would let another voice claim it with them
        // pending.
        if (load(rdram, pv, pvoice::sample_offset) != 0) {
            // Still being taken over: it is retired once its fade has run.
            const Stamped s = stamp(rdram, ctx, voice, update_free);
            if (s.update == 0) return;
            // The update carries the physical voice itself, since the voice's own pointer to it is
            // cleared below before the update applies.
            store(rdram, s.update, param_update::value, pv);
            queue_update(rdram, ctx, pv, s.update);
        } else {
            fn::pvoice_retire(rdram, ctx, into(pv));
        }
        // From here on stamp finds no physical voice, so later operations on this voice queue
        // nothing.
        store(rdram, voice, synth_voice::pvoice, 0);
    }
    const uint32_t handle = load(rdram, voice, synth_voice::release_handle);
    // Also reached when the voice has no physical voice, for instance after losing it to a steal,
    // so its handle is still released.
    if (handle != 0) call_address(rdram, ctx, load(rdram, synth_record(rdram), synthesizer::release), handle);
}

RECOMP_FUNC void voice_set_pitch(uint8_t* rdram, recomp_context* ctx) {
    post(rdram, ctx, U32(ctx->r4), update_pitch, U32(ctx->r5));
}

RECOMP_FUNC void voice_set_volume(uint8_t* rdram, recomp_context* ctx) {
    // The host scales the volume by its music or effects volume setting.
    hooks::sound_note_volume(rdram, ctx);
    const vaddr voice = U32(ctx->r4);
    const int16_t volume = static_cast<int16_t>(ctx->r5);
    const uint32_t usec = U32(ctx->r6);
    const Stamped s = stamp(rdram, ctx, voice, update_volume);
    if (s.update == 0) return;
    // The 16-bit volume is sign-extended to fill the value word: 0xFFFF in the register is stored
    // as -1, not 65535.
    store(rdram, s.update, param_update::value, static_cast<int32_t>(volume));
    store(rdram, s.update, param_update::value2, ramp_samples(rdram, ctx, usec));
    queue_update(rdram, ctx, s.pv, s.update);
}

RECOMP_FUNC void voice_set_pan(uint8_t* rdram, recomp_context* ctx) {
    // Only the low byte counts, so a pan of 300 is queued as 44.
    post(rdram, ctx, U32(ctx->r4), update_pan, U32(ctx->r5) & 0xFF);
}

RECOMP_FUNC void voice_set_fx_mix(uint8_t* rdram, recomp_context* ctx) {
    post(rdram, ctx, U32(ctx->r4), update_fx_mix, U32(ctx->r5) & 0xFF);
}

RECOMP_FUNC void voice_set_filter_cutoff(uint8_t* rdram, recomp_context* ctx) {
    post(rdram, ctx, U32(ctx->r4), update_cutoff, U32(ctx->r5));
}

RECOMP_FUNC void voice_set_filter_resonance(uint8_t* rdram, recomp_context* ctx) {
    post(rdram, ctx, U32(ctx->r4), update_resonance, U32(ctx->r5) & 0xFF);
}

RECOMP_FUNC void voice_set_gain_group(uint8_t* rdram, recomp_context* ctx) {
    post(rdram, ctx, U32(ctx->r4), update_gain_group, U32(ctx->r5) & 0xFF);
}

RECOMP_FUNC void voice_set_priority(uint8_t* rdram, recomp_context* ctx) {
    store(rdram, U32(ctx->r4), synth_voice::priority, U32(ctx->r5));
}

RECOMP_FUNC void voice_start(uint8_t* rdram, recomp_context* ctx) {
    // The host scales the volume (a3) by its music or effects volume setting.
    hooks::voice_probe(rdram, ctx);
    const vaddr voice = U32(ctx->r4);
    const vaddr wave_table = U32(ctx->r5);
    const uint32_t pitch = U32(ctx->r6);
    const int16_t volume = static_cast<int16_t>(ctx->r7);
    // The first four arguments come in registers; the other six are read from the caller's stack
    // as words 4 to 9.
    const uint32_t pan = arg_word(rdram, ctx, 4), fx_mix = arg_word(rdram, ctx, 5);
    const uint32_t resonance = arg_word(rdram, ctx, 6), cutoff = arg_word(rdram, ctx, 7);
    const uint32_t gain_group = arg_word(rdram, ctx, 8), ramp_usec = arg_word(rdram, ctx, 9);

    // The same record is seen through two layouts: stamp writes time, type and next through
    // param_update, and the start values follow through start_update. The fields of the two must
    // not overlap.
    const Stamped s = stamp(rdram, ctx, voice, update_start);
    if (s.update == 0) return;
    const vaddr u = s.update;
    store(rdram, u, start_update::unity_pitch, load(rdram, voice, synth_voice::unity_pitch));
    store(rdram, u, start_update::pitch, bits_float(pitch));
    store(rdram, u, start_update::volume, volume);
    store(rdram, u, start_update::pan, pan);
    store(rdram, u, start_update::fx_mix, fx_mix);
    store(rdram, u, start_update::gain_group, gain_group);
    store(rdram, u, start_update::filter_resonance, resonance);
    store(rdram, u, start_update::filter_cutoff, bits_float(cutoff));
    store(rdram, u, start_update::ramp_length, ramp_samples(rdram, ctx, ramp_usec));
    store(rdram, u, start_update::wave_table, wave_table);
    queue_update(rdram, ctx, s.pv, u);
}

RECOMP_FUNC void synth_alloc_voice(uint8_t* rdram, recomp_context* ctx) {
    const vaddr voice = U32(ctx->r4);
    const vaddr config = U32(ctx->r5);
    const int16_t priority = load(rdram, config, voice_config::priority);
    store(rdram, voice, synth_voice::priority, priority);
    store(rdram, voice, synth_voice::fx_bus, load(rdram, config, voice_config::fx_bus));
    store(rdram, voice, synth_voice::unity_pitch, load(rdram, config, voice_config::unity_pitch));
    store(rdram, voice, synth_voice::release_handle, load(rdram, config, voice_config::release_handle));
    store(rdram, voice, synth_voice::pvoice, 0);
    store(rdram, voice, synth_voice::wave_table, 0);
    store(rdram, voice, synth_voice::state, 0);

    const StackFrame frame(rdram, ctx, 8);
    const RecordField<uint32_t> out{0};
    // Zeroed first because synth_alloc_pvoice leaves the slot untouched when it finds nothing, and
    // its result is 0 both then and for a spare voice. Only the slot tells those two apart.
    frame.set(rdram, out, 0);
    const bool stolen = fn::synth_alloc_pvoice(rdram, ctx, into(frame.at(out)), priority) != 0;
    const vaddr pv = frame.get(rdram, out);
    if (pv == 0) {
        ctx->r2 = 0;
        return;
    }
    const vaddr synth = synth_record(rdram);
    if (stolen) {
        // Delays every update the new owner queues and also keeps synth_alloc_pvoice from stealing
        // this physical voice again.
        store(rdram, pv, pvoice::sample_offset, steal_delay);
        // The old owner must lose its pointer before owner is overwritten on the next line;
        // otherwise both voices would queue updates to one physical voice.
        store(rdram, load(rdram, pv, pvoice::owner), synth_voice::pvoice, 0);
        store(rdram, pv, pvoice::owner, voice);
        store(rdram, voice, synth_voice::pvoice, pv);
        const uint32_t base = load(rdram, synth, synthesizer::param_time);
        // Stamped by hand, because stamp would add the steal offset to the fade. With a base of
        // 1000 the fade to 0 runs from 1000 to 1368 and the stop falls at 1552, ahead in the queue
        // of a new start stamped 1552. If no update is free, that step is skipped and the takeover
        // still succeeds.
        if (const vaddr fade = take_update(rdram, ctx); fade != 0) {
            store(rdram, fade, param_update::time, base);
            store(rdram, fade, param_update::type, update_volume);
            store(rdram, fade, param_update::value, 0);
            store(rdram, fade, param_update::value2, steal_fade);
            queue_update(rdram, ctx, pv, fade);
        }
        if (const vaddr stop = take_update(rdram, ctx); stop != 0) {
            store(rdram, stop, param_update::time, base + steal_delay);
            store(rdram, stop, param_update::type, update_stop);
            store(rdram, stop, param_update::next, 0);
            queue_update(rdram, ctx, pv, stop);
        }
    } else {
        store(rdram, pv, pvoice::sample_offset, 0);
        store(rdram, pv, pvoice::owner, voice);
        store(rdram, voice, synth_voice::pvoice, pv);
        // A physical voice reused straight from the retiring list is still linked to its former
        // bus, so it leaves that one before joining the bus the config names.
        unlink(rdram, pv + pvoice::bus_next);
        const int16_t bus = load(rdram, config, voice_config::fx_bus);
        link_after(rdram, pv + pvoice::bus_next, bus_record(rdram, static_cast<uint16_t>(bus)) + fx_bus::voices);
        store(rdram, pv, pvoice::wave_table, 0);
    }
    ctx->r2 = 1;
}

RECOMP_FUNC void synth_alloc_pvoice(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4);
    const int16_t priority = static_cast<int16_t>(ctx->r5);
    const vaddr synth = synth_record(rdram);
    // Retiring voices are used before free ones, and either kind returns 0 in r2, meaning nothing
    // was stolen.
    vaddr pv = load(rdram, synth + synthesizer::retiring_pvoices, link::next);
    if (pv == 0) pv = load(rdram, synth + synthesizer::free_pvoices, link::next);
    if (pv != 0) {
        unlink(rdram, pv);
        link_after(rdram, pv, synth + synthesizer::allocated_pvoices);
        write_u32(rdram, out, pv);
        ctx->r2 = 0;
        return;
    }
    // The owner of lowest priority not above the request, the last of equal
    // ones; a voice already being taken over is left alone.
    int16_t threshold = priority;
    uint32_t stolen = 0;
    for (vaddr v = load(rdram, synth + synthesizer::allocated_pvoices, link::next); v != 0; v = load(rdram, v, link::next)) {
        const int16_t owner_priority = load(rdram, load(rdram, v, pvoice::owner), synth_voice::priority);
        // Lowering the threshold at each match leaves the lowest priority in the slot. For a
        // request of 5 and owners 7, 3, 5, 3 in list order, 7 is passed over, the first 3 is
        // taken, 5 is now too high, and the last 3 replaces the first.
        if (threshold >= owner_priority && load(rdram, v, pvoice::sample_offset) == 0) {
            write_u32(rdram, out, v);
            threshold = owner_priority;
            stolen = 1;
        }
    }
    ctx->r2 = stolen;
}

} // namespace game
