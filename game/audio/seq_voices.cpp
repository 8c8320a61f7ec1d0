// The sequence player's voice states: the pool, the look-ups, the release
// of a note and the sound that plays a key.
#include "game/audio/data_guard.h"
#include "game/audio/event_queue.h"
#include "game/audio/links.h"
#include "game/audio/seq_access.h"
#include "game/audio/sequence_player.h"
#include "game/audio/voices.h"
#include "game/kernel/standard_library.h"

namespace game {

using namespace audio;
namespace vs_ = voice_state;
namespace sp = sequence_player;

namespace {

// Microseconds added to a note's fade before its end event falls due, so that the end comes after
// the volume has reached 0.
constexpr int32_t note_end_after_fade = 32000;
DataFault instrument_outside{"an instrument's sound list lies outside console RAM"};

// Takes a pending item out of a queue onto its free list; the item after it
// keeps its due time.
void drop_pending(uint8_t* rdram, vaddr queue, vaddr item) {
    // Each delta counts from the item before, so the dropped item's delta passes to its successor.
    // With deltas 10, 5 and 7, dropping the middle item leaves 10 and 12, and the last is still
    // due at 22.
    const vaddr next = load(rdram, item, event_item::next);
    if (next != 0) store(rdram, next, event_item::delta, low32(int64_t{load(rdram, next, event_item::delta)} +
                                                               load(rdram, item, event_item::delta)));
    unlink(rdram, item);
    link_after(rdram, item, queue + event_queue::free_list);
}

} // namespace

// Moves the first free state to the tail of the in-use list, which therefore stays in order of
// start, and returns it. The result is 0, with nothing changed, when the voice count is over the
// limit or the free list is empty.
RECOMP_FUNC void voice_state_alloc(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    ctx->r2 = 0;
    if (load(rdram, p, sp::voices_in_use) > load(rdram, p, sp::max_voices)) return;
    const vaddr vs = load(rdram, p, sp::voices_free);
    if (vs == 0) return;
    store(rdram, p, sp::voices_free, load(rdram, vs, vs_::next));
    // The state still carries its free-list link; as the new tail it must end the list, because
    // the walks over it stop at 0.
    store(rdram, vs, vs_::next, 0);
    const vaddr tail = load(rdram, p, sp::voices_tail);
    if (tail != 0) store(rdram, tail, vs_::next, vs);
    else store(rdram, p, sp::voices_head, vs);
    store(rdram, p, sp::voices_tail, vs);
    store(rdram, vs, vs_::key, ctx->r5);
    store(rdram, vs, vs_::velocity, ctx->r6);
    store(rdram, vs, vs_::channel, ctx->r7);
    // Gives the voice a link back to its state, for code that is handed the voice alone.
    store(rdram, voice_of(vs), synth_voice::client_data, vs);
    store(rdram, p, sp::voices_in_use, load(rdram, p, sp::voices_in_use) + 1);
    ctx->r2 = reg_of(vs);
}

// The list is singly linked, so the walk trails a previous pointer to close the gap. A voice that
// is not on the list changes nothing, the count included.
RECOMP_FUNC void voice_state_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const vaddr voice = U32(ctx->r5);
    vaddr prev = 0;
    for (vaddr vs = load(rdram, p, sp::voices_head); vs != 0; prev = vs, vs = load(rdram, vs, vs_::next)) {
        if (voice_of(vs) != voice) continue;
        const vaddr next = load(rdram, vs, vs_::next);
        if (prev != 0) store(rdram, prev, vs_::next, next);
        else store(rdram, p, sp::voices_head, next);
        // When the only state is freed, prev is 0, so head and tail both become 0. The tail test
        // in voice_state_alloc depends on that.
        if (load(rdram, p, sp::voices_tail) == vs) store(rdram, p, sp::voices_tail, prev);
        store(rdram, vs, vs_::next, load(rdram, p, sp::voices_free));
        store(rdram, p, sp::voices_free, vs);
        store(rdram, p, sp::voices_in_use, load(rdram, p, sp::voices_in_use) - 1);
        return;
    }
}

RECOMP_FUNC void voice_state_find(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const uint8_t key = static_cast<uint8_t>(ctx->r5), channel = static_cast<uint8_t>(ctx->r6);
    ctx->r2 = 0;
    for (vaddr vs = load(rdram, p, sp::voices_head); vs != 0; vs = load(rdram, vs, vs_::next)) {
        // A key struck again while its earlier note dies away has two states with the same key and
        // channel. Skipping those already let go finds the note that can still be released.
        const uint8_t sustain = load(rdram, vs, vs_::sustain);
        if (load(rdram, vs, vs_::key) == key && load(rdram, vs, vs_::channel) == channel &&
            sustain != vs_::releasing && sustain != vs_::off_while_held) {
            ctx->r2 = reg_of(vs);
            return;
        }
    }
}

// Starts the fade to silence over usec and schedules the note's end. The state stays on the in-use
// list meanwhile.
RECOMP_FUNC void voice_release(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const vaddr voice = U32(ctx->r5);
    const int32_t usec = S32(ctx->r6);
    const vaddr vs = state_of(voice);
    const vaddr queue = queue_of(p);
    if (load(rdram, vs, vs_::phase) == vs_::attack) {
        vaddr next;
        for (vaddr item = load(rdram, queue, event_queue::pending); item != 0; item = next) {
            // Read before the drop, which moves the item to the free list, where its link no
            // longer leads along the pending items.
            next = load(rdram, item, event_item::next);
            const vaddr e = item + event_item::event;
            if (load(rdram, e, audio_event::type) == seq_type::decay && load(rdram, e, audio_event::word4) == voice) {
                // A decay event still waiting from the attack would otherwise come due for this
                // voice in the middle of its fade.
                drop_pending(rdram, queue, item);
            }
        }
    }
    store(rdram, vs, vs_::velocity, 0);
    store(rdram, vs, vs_::phase, vs_::released);
    store(rdram, vs, vs_::phase_volume, 0);
    store(rdram, vs, vs_::phase_end, low32(int64_t{load(rdram, p, sp::time)} + usec));
    fn::voice_set_priority(rdram, ctx, into(voice), 0);
    fn::voice_set_volume(rdram, ctx, ptr(voice), 0, usec);
    EventOnStack end(rdram, ctx, seq_type::note_end);
    store(rdram, end.at(), audio_event::word4, voice);
    // A fade of 50000 puts the end at 82000 from now. The voice in word4 is what voice_cancel_end
    // matches.
    fn::event_post(rdram, ctx, into(queue), ptr(end.at()), low32(int64_t{usec} + note_end_after_fade), post_own);
}

// Returns 0 only if the voice's end event is due within the limit, and leaves that event queued. A
// later one is dropped and gives 1, as does finding none.
RECOMP_FUNC void voice_cancel_end(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const vaddr voice = U32(ctx->r5);
    const int32_t limit = S32(ctx->r6);
    const vaddr queue = queue_of(p);
    int32_t elapsed = 0;
    ctx->r2 = 1;
    for (vaddr item = load(rdram, queue, event_queue::pending); item != 0; item = load(rdram, item, event_item::next)) {
        // Summing deltas gives the item's due time from now. With deltas 10, 20 and 5, the third
        // item is due at 35: a limit of 30 drops it, a limit of 35 keeps it.
        elapsed = low32(int64_t{elapsed} + load(rdram, item, event_item::delta));
        const vaddr e = item + event_item::event;
        if (load(rdram, e, audio_event::type) != seq_type::note_end || load(rdram, e, audio_event::word4) != voice) continue;
        if (limit < elapsed) drop_pending(rdram, queue, item);
        else ctx->r2 = 0;
        return;
    }
}

RECOMP_FUNC void voice_time_left(uint8_t* rdram, recomp_context* ctx) {
    const int32_t left = low32(int64_t{load(rdram, U32(ctx->r4), vs_::phase_end)} - S32(ctx->r5));
    // Exactly at the end the result is 0, but past it 1000 stands in for the negative time: an end
    // of 5000 seen at 5200 gives 1000.
    ctx->r2 = left < 0 ? 1000 : left;
}

// Binary search for the sound whose key and velocity ranges both hold the note; 0 means no match.
// The list has to be sorted by key range and, within one key range, by velocity.
RECOMP_FUNC void sound_lookup(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const uint8_t key = static_cast<uint8_t>(ctx->r5), velocity = static_cast<uint8_t>(ctx->r6);
    const uint8_t channel = static_cast<uint8_t>(ctx->r7);
    ctx->r2 = 0;
    const vaddr instrument = load(rdram, channel_of(rdram, p, channel), channel_state::instrument);
    if (instrument == 0) return;
    if (!in_ram(instrument, instrument::sounds)) {
        instrument_outside.report(instrument);
        return;
    }
    int32_t left = 1, right = load(rdram, instrument, instrument::sound_count);
    // The whole list is checked once its count is known, so the search can read any slot without a
    // further test.
    if (right > 0 && !in_ram(instrument, instrument::sounds + 4 * static_cast<uint32_t>(right))) {
        instrument_outside.report(instrument);
        return;
    }
    while (right >= left) {
        // Positions run from 1, hence the mid - 1 in the address: with five sounds the first probe
        // is position 3, slot 2.
        const int32_t mid = (left + right) / 2;
        const vaddr sound = read_u32(rdram, instrument + instrument::sounds + 4 * (mid - 1));
        const vaddr km = in_ram(sound, bank_sound::key_map + 4) ? load(rdram, sound, bank_sound::key_map) : 0;
        if (!in_ram(km, 6)) {
            instrument_outside.report(sound);
            return;
        }
        const uint8_t key_min = load(rdram, km, key_map::key_min), key_max = load(rdram, km, key_map::key_max);
        const uint8_t vel_min = load(rdram, km, key_map::velocity_min), vel_max = load(rdram, km, key_map::velocity_max);
        if (key_min <= key && key <= key_max && vel_min <= velocity && velocity <= vel_max) {
            ctx->r2 = reg_of(sound);
            return;
        }
        // Velocity decides only when the key is not above the range. For keys 40-50 and velocities
        // 64-127, key 45 at velocity 30 goes left, but key 60 at velocity 30 goes right.
        if (key < key_min || (velocity < vel_min && key <= key_max)) right = mid - 1;
        else left = mid + 1;
    }
}

} // namespace game
