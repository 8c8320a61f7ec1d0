// The music service of a game frame: ducking, slot reports and slot updates.
#include "game/audio/music_service.h"

#include "game/audio/external_routines.h"
#include "game/audio/music_slots.h"
#include "game/audio/music_tracks.h"
#include "game/audio/names.h"
#include "game/frame.h"
#include "game/characters/expressions.h"
#include "game/dialogue/speech.h"
#include "game/sections/console_library.h"

namespace game {

using namespace audio;
namespace mt = music_track;

namespace {

// Passed to the message receive so that it does not block: the drain loop in music_slot_reports
// ends when an empty queue returns -1.
constexpr uint32_t receive_polling = 0;
constexpr uint32_t report_note = 0x10;
constexpr uint32_t playing = 1;

vaddr host_of(uint8_t* rdram, uint32_t slot) { return read_u32(rdram, music_host_word(slot)); }
int32_t track_of(uint8_t* rdram, vaddr r) { return load(rdram, r, mt::track); }
// One byte of mark bits for each slot. Toggles take 16 bytes a slot, envelopes and rates 16 words
// a slot, so layer 3 of slot 1 has its toggle at offset 19 and its envelope at offset 76.
vaddr flags_at(uint32_t slot) { return audio_at::music_slot_marker_bits + slot; }
vaddr toggle_at(uint32_t slot, uint32_t i) { return audio_at::music_layer_toggles + 16 * slot + i; }
vaddr envelope_at(uint32_t slot, uint32_t i) { return audio_at::music_layer_envelopes + 64 * slot + 4 * i; }
vaddr rate_at(uint32_t slot, uint32_t i) { return audio_at::music_layer_rates + 64 * slot + 4 * i; }
uint32_t ticks(uint8_t* rdram) { return read_u32(rdram, audio_ext::frame_ticks); }

// The layer rate carries over from report to report and from frame to frame.
uint32_t layer_rate = beat_layer_rate;

// Only the low eight mask bits take part. A zero mask or a zero sync record counts as reached, so
// records without a condition go ahead at once.
bool reached(uint8_t* rdram, recomp_context* ctx, uint32_t mask, vaddr sync) {
    return fn::music_markers_reached(rdram, ctx, mask & 0xFF, ptr(sync)) != 0;
}

// Speech clips that lower the music (most spoken lines; a few are sung or
// shouted over it).
bool ducking_clip(uint32_t clip) { return clip <= 124 || (clip >= 129 && clip <= 456 && clip != 368 && clip != 369); }

void duck(uint8_t* rdram, recomp_context* ctx, uint32_t target, uint32_t step, uint32_t mask) {
    fn::music_set_fade3(rdram, ctx, target, step, mask);
}

// A layer's response to a note report, by its action code.
void layer_action(uint8_t* rdram, uint32_t slot, uint32_t i, uint32_t action) {
    const auto toggle = [&](uint32_t k) { return read_u8(rdram, toggle_at(slot, k)); };
    const auto set_toggle = [&](uint32_t k, uint8_t v) { write_u8(rdram, toggle_at(slot, k), v); };
    switch (action) {
    case 0:
        // The toggle flips and the envelope restarts at full, to fall by the current layer rate
        // from this same frame on.
        set_toggle(i, toggle(i) ^ 1);
        write_u32(rdram, envelope_at(slot, i), full);
        write_u32(rdram, rate_at(slot, i), layer_rate);
        break;
    case 1:
        set_toggle(i, toggle(i) ^ 1);
        // The halved rate stays in layer_rate, so it also applies to higher layers of the same
        // report and to later reports, until a beat restores it.
        layer_rate >>= 1;
        // One frame's decay is added in advance because music_slot_reports takes it off again
        // after draining the queue, leaving exactly full. When the toggle has just become 1 the
        // envelope is left as it was.
        if (toggle(i) == 0) write_u32(rdram, envelope_at(slot, i), full + ticks(rdram) * layer_rate);
        write_u32(rdram, rate_at(slot, i), layer_rate);
        break;
    case 2: {
        // Layers work in pairs eight apart: a report on layer 3 or layer 11 handles both 3 and 11.
        // The low toggle flips first and the high one takes the opposite of its new value, so
        // exactly one of the two is set.
        const uint32_t low = i & 7, high = i | 8;
        set_toggle(low, toggle(low) ^ 1);
        set_toggle(high, toggle(low) ^ 1);
        write_u32(rdram, envelope_at(slot, low), full);
        write_u32(rdram, envelope_at(slot, high), full);
        write_u32(rdram, rate_at(slot, i), 0);
        break;
    }
    default:
        set_toggle(i, toggle(i) | 1);
        // The envelope gets just one frame's decay, which the pass at the end of
        // music_slot_reports removes again, so it finishes this frame at 0 with the toggle set.
        write_u32(rdram, envelope_at(slot, i), ticks(rdram) * layer_rate);
        write_u32(rdram, rate_at(slot, i), layer_rate);
        break;
    }
}

// The low three bits of the word are the kind and the bits from 5 up are a time stamp. The word
// 0xC91 is kind 1 at time 100; if 0x1291 follows, its time is 148 and the stored interval is 48.
void note_report(uint8_t* rdram, uint32_t slot, vaddr host, uint32_t word) {
    const uint32_t kind = word & 7;
    if (kind <= 1) {
        // Beats: the time stamp and the interval since the last one.
        const uint32_t t = static_cast<uint32_t>(static_cast<int32_t>(word) >> 5);
        const uint32_t previous = read_u32(rdram, audio_at::music_marker0_times + 4 * slot);
        // A previous time of 0 means no beat since the slot started, so there is no interval to
        // measure yet.
        if (previous != 0) write_u32(rdram, audio_at::music_marker_intervals + 4 * slot, t - previous);
        write_u32(rdram, audio_at::music_marker0_times + 4 * slot, t);
        write_u32(rdram, audio_at::music_marker1_times + 4 * slot, t);
        layer_rate = beat_layer_rate;
    }
    const vaddr masks = load(rdram, host, mt::kind_masks), actions = load(rdram, host, mt::layer_actions);
    // The kind table is eight halfwords and the action table sixteen words. If either lies outside
    // memory the mask becomes 0, which skips the layers but still records the reporting slot.
    const uint32_t mask = in_ram(masks, 16) && in_ram(actions, 64) ? read_u16(rdram, masks + 2 * kind) : 0;
    if (mask != 0) {
        write_u8(rdram, flags_at(slot), read_u8(rdram, flags_at(slot)) | (mask & 0x7F));
        // Layers run in ascending order, which matters because action 1 changes the rate that
        // later layers pick up. The loop stops once no higher bit is left: mask 0x0005 handles
        // layers 0 and 2 and ends at 3.
        for (uint32_t i = 0; i < 16 && (mask >> i) != 0; i++) {
            if (mask & (1u << i)) layer_action(rdram, slot, i, read_u32(rdram, actions + 4 * i));
        }
    }
    // Every note report, of a kind with layers or not, makes its slot the
    // one whose envelopes game code follows.
    write_u8(rdram, audio_at::music_report_slot, static_cast<uint8_t>(slot));
}

// The waiting successor s takes the slot over from its ended host h.
void start_successor(uint8_t* rdram, recomp_context* ctx, uint32_t slot, vaddr h, vaddr s) {
    if (track_of(rdram, s) < 1) {
        // An empty record only ends the slot.
        store(rdram, s, mt::track, mt::free_id);
        store(rdram, s, mt::sync, 0u);
        store(rdram, s, mt::start_mask, 0u);
        store(rdram, h, mt::slot, mt::none);
        write_u32(rdram, music_host_word(slot), 0);
        return;
    }
    const int32_t track = track_of(rdram, s);
    if (S32(fn::seq_slot_start(rdram, ctx, slot, static_cast<uint32_t>(track))) == -1) {
        // With its sync and start mask cleared, the requeued record waits for no marks. The queue
        // call comes while the host word still names h and h still names s, so this slot is passed
        // over and the record can only go to another one.
        store(rdram, s, mt::sync, 0u);
        store(rdram, s, mt::start_mask, 0u);
        fn::music_track_queue(rdram, ctx, into(s), nullptr);
        store(rdram, h, mt::successor, 0u);
        write_u32(rdram, music_host_word(slot), 0);
        return;
    }
    // The host word must name s before music_apply_volume runs below, since that finds its record
    // through the slot.
    write_u32(rdram, music_host_word(slot), s);
    store(rdram, s, mt::slot, slot);
    store(rdram, s, mt::start_mask, 0u);
    // Without this reset the first beat of the new track would be measured against the last beat
    // of the old one.
    for (vaddr words : {audio_at::music_marker0_times, audio_at::music_marker1_times, audio_at::music_marker_intervals}) {
        write_u32(rdram, words + 4 * slot, 0);
    }
    // The scan has to come before the seek below, because it fills the table of positions that the
    // seek reads.
    if (const uint8_t scan = music_track_marker_scan(rdram, track); scan != 0) {
        call(rdram, ctx, seq_slot_scan_markers, slot, uint32_t{scan}, 100u);
    }
    // Marker numbers start at 1, with 0 for none: marker 3 seeks table entry 2. It is cleared
    // after use so the jump happens once.
    if (const uint32_t marker = load(rdram, s, mt::marker); marker != 0) {
        call(rdram, ctx, seq_slot_seek_marker, slot, (marker - 1) & 0xFF);
        store(rdram, s, mt::marker, 0u);
    }
    // A sent volume of 0 makes music_apply_volume treat the start as a return from silence, so a
    // non-zero volume is sent and the open channels are switched on before play.
    store(rdram, s, mt::applied_volume, 0);
    fn::music_apply_volume(rdram, ctx, slot);
    call(rdram, ctx, seq_slot_play, slot);
    if (const uint32_t closed = load(rdram, s, mt::closed_channels); closed != 0) {
        call(rdram, ctx, seq_slot_switch_channels, slot, closed, 0u);
    }
    for (uint32_t c = 0; c < 16; c++) {
        const uint8_t level = load(rdram, s, mt::channel_levels[c]);
        // Level 0 means that nothing was requested for the channel. Other levels go out with time
        // 1, which becomes a one-step fade, and are cleared so they apply only to this start.
        if (level == 0) continue;
        call(rdram, ctx, seq_slot_channel_fade, slot, c, uint32_t{level}, 1u);
        store(rdram, s, mt::channel_levels[c], 0);
    }
}

void step_ramp(uint8_t* rdram, recomp_context* ctx, vaddr h, RecordField<uint16_t> ramp) {
    const uint32_t current = load(rdram, h, ramp[mt::current]), target = load(rdram, h, ramp[mt::target]),
                   step = load(rdram, h, ramp[mt::step]);
    store(rdram, h, ramp[mt::current], fn::music_ramp_step(rdram, ctx, current, target, step));
}

} // namespace

// Runs once a frame in three passes: choose the duck targets, take in the reports, then update the
// slots. The three arguments stay raw bits here and reach the track callbacks through
// music_slot_update. While paused nothing runs, so queued reports stay where they are.
RECOMP_FUNC void music_frame_update(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t x = U32(ctx->r4), y = U32(ctx->r5), z = U32(ctx->r6);
    if (read_u8(rdram, audio_at::music_paused) != 0) return;
    uint32_t unducked = 0, kind5 = 0, kind34 = 0, kind12 = 0;
    for (uint32_t s = 0; s < music_slot_count; s++) {
        const vaddr h = host_of(rdram, s);
        if (h == 0 || track_of(rdram, h) < 1) continue;
        const uint32_t f = music_track_flags(rdram, track_of(rdram, h)), kind = f & track_flag::kind_bits;
        if (f & track_flag::unducked) unducked |= 1u << s;
        if (kind == 5) kind5 |= 1u << s;
        else if (kind == 3 || kind == 4) kind34 |= 1u << s;
        else if (kind == 1 || kind == 2) kind12 |= 1u << s;
    }
    // Kind 5 outranks kinds 3 and 4, and those outrank speech. With kind 5 on slot 0 and an
    // unducked track on slot 2 the first mask is 0xFA, so slots 0 and 2 are left out of the
    // lowering. The second call must stay second, since it gives the kind 5 slots their full
    // target whatever the first one set.
    if (kind5 != 0) {
        duck(rdram, ctx, 6000, 0x400, (kind5 ^ 0xFF) ^ unducked);
        duck(rdram, ctx, full, 0x6400, kind5);
    } else if (kind34 != 0) {
        duck(rdram, ctx, 500, 0x400, kind34 ^ 0xFF);
        duck(rdram, ctx, full, 0x800, kind34);
    } else if (U32(fn::voice_stream_get_state(rdram, ctx)) == playing &&
               ducking_clip(read_u16(rdram, audio_at::sound_speech_clip))) {
        // Kinds 1 and 2 are left out and keep the target they had. For the others, 14000 is about
        // 43 percent of the 0x8000 scale used by music_apply_volume.
        duck(rdram, ctx, 14000, 0x200, kind12 ^ 0xFF);
    } else {
        duck(rdram, ctx, full, 0x800, 0xFF);
    }
    // Reports of all the slots are taken in before any slot updates, because a record may wait for
    // marks of a track on another slot.
    for (uint32_t s = 0; s < music_slot_count; s++) fn::music_slot_reports(rdram, ctx, s);
    for (uint32_t s = 0; s < music_slot_count; s++) {
        fn::music_slot_update(rdram, ctx, s, bits_float(x), bits_float(y), bits_float(z));
    }
}

RECOMP_FUNC void music_slot_reports(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4) & 0xFF;
    if (slot >= music_slot_count) return;
    const vaddr h = host_of(rdram, slot);
    if (h == 0) return;
    // Mark bits last one pass: they are cleared here, gathered from the queued reports below and
    // then read by the slot updates.
    write_u8(rdram, flags_at(slot), 0);
    {
        const StackFrame frame(rdram, ctx, 8);
        const vaddr message = frame.at(0);
        const vaddr queue = audio_at::music_marker_queues + 24 * slot;
        while (S32(fn::message_receive_recomp(rdram, ctx, into(queue), into(message), receive_polling)) != -1) {
            const uint32_t word = read_u32(rdram, message);
            if (word & report_note) {
                note_report(rdram, slot, h, word);
            } else if (read_u32(rdram, audio_at::music_request_flags) & 1) {
                // The event request pulses the first character's expression.
                fn::char_set_expression(rdram, ctx, into(audio_ext::character_records), 0x44u, 1u, 0x12u, 5u);
            }
        }
    }
    // A silent host is paused on its slot until it is heard again.
    if (load(rdram, h, mt::applied_volume) == 0) {
        write_u8(rdram, flags_at(slot), read_u8(rdram, flags_at(slot)) | silent_flag);
        // The paused field remembers that the pause was sent, so a slot that stays silent gets it
        // once and not on each frame.
        if (load(rdram, h, mt::paused) != 1) {
            call(rdram, ctx, seq_slot_pause, slot);
            store(rdram, h, mt::paused, 1);
        }
    } else if (load(rdram, h, mt::paused) == 1) {
        call(rdram, ctx, seq_slot_play, slot);
        store(rdram, h, mt::paused, 0);
    }
    for (uint32_t i = 0; i < 16; i++) {
        const int32_t e = read_s32(rdram, envelope_at(slot, i));
        if (e == 0) continue;
        // The decay is the frame ticks times the layer's own rate, worked out in 64 bits so that
        // an overshoot shows as negative and ends at 0. An envelope of 0x8000 at rate 0x100 drops
        // to 0x7E00 over 2 ticks.
        const int64_t left = int64_t{e} - int64_t{ticks(rdram)} * read_u32(rdram, rate_at(slot, i));
        write_u32(rdram, envelope_at(slot, i), left < 0 ? 0 : static_cast<uint32_t>(left));
    }
}

RECOMP_FUNC void music_slot_update(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4) & 0xFF;
    const uint32_t x = U32(ctx->r5), y = U32(ctx->r6), z = U32(ctx->r7);
    if (slot >= music_slot_count) return;
    // This is asked before the host check because the state query also frees a kept sequence
    // buffer, which a slot without a host may still have.
    const uint32_t state = U32(fn::seq_slot_state(rdram, ctx, slot));
    vaddr h = host_of(rdram, slot);
    if (h == 0) return;
    if (const uint32_t marker = load(rdram, h, mt::marker);
        marker != 0 && reached(rdram, ctx, load(rdram, h, mt::marker_wait_mask), load(rdram, h, mt::sync))) {
        call(rdram, ctx, seq_slot_seek_marker, slot, (marker - 1) & 0xFF);
        if (const uint32_t volume = load(rdram, h, mt::marker_volume); volume != 0) {
            store(rdram, h, mt::base_volume, volume);
            store(rdram, h, mt::applied_volume, volume);
        }
        // Current and target are set together, so the level jumps there and a fade still running
        // on this ramp ends.
        store(rdram, h, mt::level_ramp[mt::current], 0x7FFF);
        store(rdram, h, mt::level_ramp[mt::target], 0x7FFF);
        fn::music_apply_volume(rdram, ctx, slot);
        store(rdram, h, mt::marker, 0u);
        store(rdram, h, mt::marker_wait_mask, 0u);
    }
    // Track 0 marks a host whose sequence has ended; the branches below release it or hand its
    // slot over on that value.
    if (state == 0) store(rdram, h, mt::track, 0);
    const vaddr s = load(rdram, h, mt::successor);
    if (s == 0) {
        if (track_of(rdram, h) == 0) {
            fn::music_track_release_controller(rdram, ctx, ptr(h));
            store(rdram, h, mt::track, mt::free_id);
            store(rdram, h, mt::slot, mt::none);
            write_u32(rdram, music_host_word(slot), 0);
        }
    } else if (reached(rdram, ctx, load(rdram, s, mt::start_mask), load(rdram, s, mt::sync))) {
        if (track_of(rdram, h) == 0) {
            store(rdram, h, mt::track, mt::free_id);
            // The release must come while h is still on the slot with s as its successor, since
            // records are found through those links. It makes a successor that was synced to h
            // depend on itself.
            fn::music_track_release_controller(rdram, ctx, ptr(h));
            start_successor(rdram, ctx, slot, h, s);
        } else {
            // The host stops now; the successor starts once it has.
            store(rdram, h, mt::paused, 0);
            fn::music_player_stop(rdram, ctx, slot);
        }
    }
    // The steps above may have emptied the slot or put the successor on it, so the host is read
    // again and the rest works on the record that now holds the slot.
    h = host_of(rdram, slot);
    if (h == 0) return;
    if (const int32_t track = track_of(rdram, h); track > 0) {
        if (const vaddr callback = music_track_callback(rdram, track); callback != 0) {
            // The callback's result is stored and handed back to it on the next update, which lets
            // it keep state between frames.
            store(rdram, h, mt::callback_state,
                  call_address(rdram, ctx, callback, load(rdram, h, mt::callback_state), slot, x, y, z));
        }
    }
    // The mask holds all three ramps until its marks arrive. Clearing it afterwards makes the test
    // pass each time, so the ramps then move on every update.
    if (reached(rdram, ctx, load(rdram, h, mt::ramp_mask), load(rdram, h, mt::sync))) {
        for (auto ramp : {mt::level_ramp, mt::fade_ramp, mt::duck_ramp}) step_ramp(rdram, ctx, h, ramp);
        store(rdram, h, mt::ramp_mask, 0u);
    }
    fn::music_apply_volume(rdram, ctx, slot);
    if (load(rdram, h, mt::linked) != 0) {
        const vaddr sync = load(rdram, h, mt::sync);
        // A linked record needs a different record as its sync, both with a track and the sync on
        // a slot. Once that fails the link is dropped and the record waits on its own marks again.
        const bool follows = sync != 0 && sync != h && track_of(rdram, sync) > 0 && track_of(rdram, h) > 0 &&
                             load(rdram, sync, mt::slot) >= 0;
        if (!follows) {
            store(rdram, h, mt::linked, 0);
            store(rdram, h, mt::sync, h);
        }
    }
}

} // namespace game
