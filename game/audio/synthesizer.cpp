/*
 * Builds the synthesizer record and its pools from a config block, keeps the list of clients
 * waiting for their due time, and converts times and pitches into the units the voices use.
 * audio_init publishes the record's address and then synth_init fills it, taking buses, voices and
 * updates from the config's heap. Clients join at the head of a list with the current sample clock
 * as their due time, and synth_next_client picks the nearest one from that list. Time conversion
 * depends on the output rate stored at set-up, so it has to come after audio_init. audio_close
 * empties the client list and clears the published addresses, which lets audio_init run again.
 */
#include "game/audio/synthesizer.h"

#include "game/audio/command_list.h"
#include "game/audio/effects.h"
#include "game/audio/links.h"
#include "game/audio/synth_access.h"
#include "game/audio/voices.h"
#include "game/frame.h"
#include "game/kernel/interrupt_mask.h"

namespace game {

using namespace audio;

namespace {

// The bus record stores its handler as a 32-bit address in the emulated memory, not as a host
// function pointer.
constexpr vaddr fx_bus_pull_address = fn::fx_bus_pull.address;
constexpr uint32_t bus_limit = 2;

// The six words of the free, allocated and retiring physical-voice lists.
void clear_voice_lists(uint8_t* rdram, vaddr synth) {
    // Depends on the three lists lying side by side right up to param_time; a field placed among
    // them would be zeroed too.
    for (uint32_t word = synthesizer::free_pvoices; word < synthesizer::param_time; word += 4) {
        write_u32(rdram, synth + word, 0);
    }
}

void clear_bus_voice_lists(uint8_t* rdram, vaddr buses, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) {
        store(rdram, buses + fx_bus::size * i, fx_bus::voices[0], 0);
        store(rdram, buses + fx_bus::size * i, fx_bus::voices[1], 0);
    }
}

// Makes the client due now, so synth_next_client sees it at distance 0. Interrupts stay masked
// until the function returns, so the clock read and both link writes happen as one step.
void add_client(uint8_t* rdram, recomp_context* ctx) {
    const vaddr client = U32(ctx->r4);
    const MaskedSection masked(rdram, ctx);
    const vaddr synth = synth_record(rdram);
    store(rdram, client, audio_client::due, load(rdram, synth, synthesizer::sample_clock));
    store(rdram, client, audio_client::next, load(rdram, synth, synthesizer::clients));
    store(rdram, synth, synthesizer::clients, client);
}

// Adding 0.5 before truncation rounds times from zero up to the nearest sample. With a divisor of
// 1000000 and a rate of 32000, 1000 microseconds gives 32.5 and so 32 samples.
uint32_t usec_to_samples_of(uint8_t* rdram, int32_t usec) {
    const float rate = static_cast<float>(load(rdram, synth_record(rdram), synthesizer::output_rate));
    return U32(trunc_w_s(static_cast<float>(usec) * rate / read_f32(rdram, audio_at::usec_per_second) + 0.5f));
}

} // namespace

// Does nothing while a set of globals is already published. The synthesizer record starts at the
// same address as the globals, and both pointers are written before synth_init, which is handed
// just the config and finds the record through synth_record.
RECOMP_FUNC void audio_init(uint8_t* rdram, recomp_context* ctx) {
    const vaddr globals = U32(ctx->r4);
    const vaddr config = U32(ctx->r5);
    if (read_u32(rdram, audio_at::audio_globals) != 0) return;
    write_u32(rdram, audio_at::audio_globals, globals);
    if (read_u32(rdram, audio_at::audio_synthesizer) != 0) return;
    write_u32(rdram, audio_at::audio_synthesizer, globals);
    fn::synth_init(rdram, ctx, ptr(config));
}

RECOMP_FUNC void audio_close(uint8_t* rdram, recomp_context* ctx) {
    if (read_u32(rdram, audio_at::audio_globals) == 0) return;
    // Runs before the pointers are cleared because it still writes to the synthesizer record.
    fn::synth_delete(rdram, ctx);
    write_u32(rdram, audio_at::audio_globals, 0);
    write_u32(rdram, audio_at::audio_synthesizer, 0);
}

// Expects the config's heap to have room for the buses, filters, voices and updates taken below;
// nothing here gives memory back.
RECOMP_FUNC void synth_init(uint8_t* rdram, recomp_context* ctx) {
    const vaddr config = U32(ctx->r4);
    const vaddr synth = synth_record(rdram);
    const vaddr heap = load(rdram, config, synth_config::heap);

    store(rdram, synth, synthesizer::clients, 0);
    store(rdram, synth, synthesizer::max_pvoices, load(rdram, config, synth_config::max_pvoices));
    store(rdram, synth, synthesizer::param_time, 0);
    store(rdram, synth, synthesizer::sample_clock, 0);
    store(rdram, synth, synthesizer::output_rate, load(rdram, config, synth_config::output_rate));
    store(rdram, synth, synthesizer::chunk_samples, audio::chunk_samples);
    // Copies six consecutive config words starting at dma_setup, so the two records must keep
    // these words in the same order.
    for (uint32_t word = 0; word < 6; word++) {
        write_u32(rdram, synth + synthesizer::dma_setup + 4 * word, read_u32(rdram, config + synth_config::dma_setup + 4 * word));
    }

    const int32_t requested = static_cast<int32_t>(load(rdram, config, synth_config::fx_bus_count));
    // Clamped to 1 or 2 as a signed number: 0 and -1 become 1, and 5 becomes 2.
    const uint32_t bus_count = requested > static_cast<int32_t>(bus_limit) ? bus_limit : requested < 1 ? 1 : requested;
    store(rdram, synth, synthesizer::fx_bus_count, bus_count);

    const vaddr buses = heap_take(rdram, ctx, heap, fx_bus::size * bus_count);
    store(rdram, synth, synthesizer::fx_buses, buses);
    for (uint32_t i = 0; i < bus_count; i++) {
        const vaddr bus = buses + fx_bus::size * i;
        store(rdram, bus, fx_bus::voices[0], 0);
        store(rdram, bus, fx_bus::voices[1], 0);
        // A bus of type 0 gets no effect record and keeps a zero pointer, but it still gets a
        // filter.
        const bool has_effect = load(rdram, config, synth_config::fx_type[i]) != 0;
        store(rdram, bus, fx_bus::effect, has_effect ? U32(fn::fx_create(rdram, ctx, i, ptr(config), into(heap))) : 0);
        const vaddr filter = heap_take(rdram, ctx, heap, lowpass_filter::size);
        store(rdram, bus, fx_bus::filter, filter);
        store(rdram, filter, lowpass_filter::resonance, 0);
        store(rdram, filter, lowpass_filter::state[0], heap_take(rdram, ctx, heap, 8));
        store(rdram, filter, lowpass_filter::state[1], heap_take(rdram, ctx, heap, 8));
    }

    const vaddr main = heap_take(rdram, ctx, heap, main_bus::size);
    store(rdram, synth, synthesizer::main_bus, main);
    store(rdram, main, main_bus::pull_handler, fx_bus_pull_address);
    // Has to come before the voice loop, which links into the free list cleared here.
    clear_voice_lists(rdram, synth);

    const uint32_t max_pvoices = load(rdram, config, synth_config::max_pvoices);
    const vaddr pvoices = heap_take(rdram, ctx, heap, pvoice::size, max_pvoices);
    const vaddr dma_setup = load(rdram, config, synth_config::dma_setup);
    for (uint32_t i = 0; i < max_pvoices; i++) {
        const vaddr pv = pvoices + pvoice::size * i;
        link_after(rdram, pv, synth + synthesizer::free_pvoices);
        store(rdram, pv, pvoice::owner, 0);
        fn::pvoice_init(rdram, ctx, into(pv), dma_setup, into(heap));
    }

    // The first update pushed below takes this 0 as its next link, which ends the list.
    store(rdram, synth, synthesizer::free_updates, 0);
    clear_bus_voice_lists(rdram, buses, bus_count);
    const uint32_t max_updates = load(rdram, config, synth_config::max_updates);
    const vaddr updates = heap_take(rdram, ctx, heap, param_update::size, max_updates);
    // Each pushed at the head, so the last one made comes out first.
    for (uint32_t i = 0; i < max_updates; i++) {
        const vaddr update = updates + param_update::size * i;
        store(rdram, update, param_update::next, load(rdram, synth, synthesizer::free_updates));
        store(rdram, synth, synthesizer::free_updates, update);
    }
    store(rdram, synth, synthesizer::heap, heap);
}

RECOMP_FUNC void synth_add_client(uint8_t* rdram, recomp_context* ctx) { add_client(rdram, ctx); }

RECOMP_FUNC void synth_add_player(uint8_t* rdram, recomp_context* ctx) { add_client(rdram, ctx); }

// Drops the clients and nothing else; the memory taken in synth_init stays with its heap.
RECOMP_FUNC void synth_delete(uint8_t* rdram, recomp_context* ctx) {
    store(rdram, synth_record(rdram), synthesizer::clients, 0);
}

// Walks the whole list for the smallest wait and returns that client's due time, or stores and
// returns 0 when there is none. On a tie the client nearer the head wins, which is the one added
// later.
RECOMP_FUNC void synth_next_client(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4);
    const vaddr synth = synth_record(rdram);
    const uint32_t clock = load(rdram, synth, synthesizer::sample_clock);
    uint32_t best = 0x7FFFFFFF;
    vaddr chosen = 0;
    for (vaddr client = load(rdram, synth, synthesizer::clients); client != 0;
         client = load(rdram, client, audio_client::next)) {
        // Unsigned subtraction keeps this right when the clock wraps: due 0x10 at clock 0xFFFFFFF0
        // is 0x20 samples away. A due time behind the clock gives a huge distance, above the
        // starting best, and is passed over.
        const uint32_t distance = load(rdram, client, audio_client::due) - clock;
        if (distance < best) {
            best = distance;
            chosen = client;
        }
    }
    write_u32(rdram, out, chosen);
    ctx->r2 = chosen != 0 ? reg_of(load(rdram, chosen, audio_client::due)) : 0;
}

RECOMP_FUNC void usec_to_samples(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = reg_of(usec_to_samples_of(rdram, S32(ctx->r4)));
}

// Rounds down to a multiple of 16 samples: 100 becomes 96, and 15 becomes 0.
RECOMP_FUNC void synth_time_to_samples(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = reg_of(U32(fn::usec_to_samples(rdram, ctx, S32(ctx->r4))) & ~15u);
}

// Raises the one-cent ratio to the given power by repeated squaring, in at most 32 rounds.
// Negative cents use a separate downward base, so no division is needed, and 0 cents gives 1.0.
RECOMP_FUNC void cents_to_ratio(uint8_t* rdram, recomp_context* ctx) {
    const int32_t cents = S32(ctx->r4);
    float base = read_f32(rdram, cents >= 0 ? audio_at::cent_ratio_up : audio_at::cent_ratio_down);
    // The magnitude as an unsigned number, so that the most negative count
    // ends too.
    uint32_t steps = cents >= 0 ? static_cast<uint32_t>(cents) : 0u - static_cast<uint32_t>(cents);
    float ratio = 1.0f;
    for (; steps != 0; steps >>= 1) {
        // The multiply comes before the squaring, so base matches the bit being tested. For 5
        // cents, binary 101, the ratio collects base to the 1st and base to the 4th.
        if (steps & 1) ratio *= base;
        base *= base;
    }
    ctx->f0.fl = ratio;
}

} // namespace game
