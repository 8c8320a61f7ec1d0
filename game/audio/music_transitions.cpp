// Transitions between music tracks and the track controls of game code.
#include "game/audio/music_slots.h"
#include "game/audio/music_tracks.h"
#include "game/frame.h"

namespace game {

using namespace audio;
namespace mt = music_track;

namespace {

// Ids are cut to these low 12 bits by music_crossfade, music_stop and music_track_active; the
// other controls hand the id on as it came.
constexpr uint32_t id_bits = 0xFFF;
// The step down is half the step up, so over the same height a fade-out takes twice as many steps
// as a fade-in.
constexpr uint16_t fade_in_step = 0x400, fade_out_step = 0x200;
constexpr uint32_t start_at_flag0 = 1, start_at_flag1 = 2;
constexpr uint32_t frontend_tracks[] = {82, 83, 81};

namespace mode {
// The transition a caller of music_crossfade asks for. A value that apply_mode has no case for,
// such as the 0 of music_frontend_select, leaves the new record as alloc gave it.
constexpr uint32_t at_mark = 1, at_flag0 = 2, fade_in = 3, parallel_with_empty = 4, after_fade_out = 5,
                   parallel = 6;
}

int32_t track_of(uint8_t* rdram, vaddr r) { return load(rdram, r, mt::track); }
int32_t slot_of(uint8_t* rdram, vaddr r) { return load(rdram, r, mt::slot); }
// Only the track field marks a record as free. Its slot and the links that other records hold to
// it stay as they were, so whoever frees a record must clear those too.
void free_record(uint8_t* rdram, vaddr r) { store(rdram, r, mt::track, mt::free_id); }

// A negative current leaves the present value alone, so the ramp carries on from where the level
// stands instead of jumping to a given start.
void set_ramp(uint8_t* rdram, vaddr r, RecordField<uint16_t> ramp, int32_t current, uint16_t target, uint16_t step) {
    if (current >= 0) store(rdram, r, ramp[mt::current], current);
    store(rdram, r, ramp[mt::target], target);
    store(rdram, r, ramp[mt::step], step);
}

// This also finds a record still waiting behind a host. Callers take a hit here with no hit from
// find_host to mean just that.
vaddr find(uint8_t* rdram, recomp_context* ctx, uint32_t id) { return U32(fn::music_find_track(rdram, ctx, id)); }
vaddr find_host(uint8_t* rdram, recomp_context* ctx, uint32_t id) {
    return U32(fn::music_find_slot_track(rdram, ctx, id));
}
// Returns 0 when no record can be had; the callers then give up on the transition.
vaddr alloc(uint8_t* rdram, recomp_context* ctx, uint32_t id) { return U32(fn::music_track_alloc(rdram, ctx, id)); }

bool has_flag(uint8_t* rdram, uint32_t id, uint32_t flag) {
    return (music_track_flags(rdram, static_cast<int32_t>(id)) & flag) != 0;
}

// How a new record r takes over from p (0 when it starts on a free slot).
void apply_mode(uint8_t* rdram, vaddr r, vaddr p, uint32_t m) {
    switch (m) {
    case mode::at_mark:
        store(rdram, r, mt::start_mask, start_at_flag1);
        store(rdram, r, mt::sync, p);
        break;
    case mode::at_flag0:
        store(rdram, r, mt::start_mask, start_at_flag0);
        store(rdram, r, mt::sync, p);
        break;
    case mode::fade_in:
        set_ramp(rdram, r, mt::fade_ramp, 0, full, fade_in_step);
        break;
    case mode::after_fade_out:
        // The new record waits for p to fall silent, and the ramp set on p below takes it there
        // from its present level in steps of 0x200.
        store(rdram, r, mt::start_mask, silent_flag);
        store(rdram, r, mt::sync, p);
        if (p != 0) set_ramp(rdram, p, mt::fade_ramp, -1, 0, fade_out_step);
        break;
    default:
        break;
    }
}

// A host asked for again: it fades back in, and a successor that has not
// started yet is dropped. Returns false when the track already plays.
bool recall_host(uint8_t* rdram, vaddr h) {
    const vaddr s = load(rdram, h, mt::successor);
    if (s == 0) {
        // Already playing means not paused and not heading for 0. A host in the middle of a
        // fade-out has target 0 and goes on to the ramp.
        if (load(rdram, h, mt::paused) == 0 && load(rdram, h, mt::fade_ramp[mt::target]) != 0) return false;
        set_ramp(rdram, h, mt::fade_ramp, 0, full, fade_in_step);
    } else if (slot_of(rdram, s) == mt::none) {
        // The host may be partway down, so it climbs from its present level (-1) and not from 0.
        set_ramp(rdram, h, mt::fade_ramp, -1, full, fade_in_step);
        // The record is freed, loses its slot and is then unlinked from the host. Without the last
        // step the host would keep the address of a free record, and music_crossfade would refuse
        // each later change of it.
        free_record(rdram, s);
        store(rdram, s, mt::slot, mt::none);
        store(rdram, h, mt::successor, 0u);
    }
    return true;
}

// Modes 4 and 6: the new track starts on another slot at the old one's next
// mark while the old one fades out.
void parallel_replace(uint8_t* rdram, recomp_context* ctx, uint32_t n, uint32_t o, vaddr p, uint32_t m) {
    bool linked = false;
    if (n != 0) {
        const vaddr r = alloc(rdram, ctx, n);
        // Leaving here, before p is touched, lets the old track play on when there is no record
        // for the new one.
        if (r == 0) return;
        // Both tracks must carry the flag; one alone does not link them.
        linked = has_flag(rdram, n, track_flag::synchronised) && has_flag(rdram, o, track_flag::synchronised);
        store(rdram, r, mt::linked, linked ? 1 : 0);
        // The slow fade goes before the linked one. With neither, no ramp is set and the new track
        // keeps the fade values it got from alloc.
        if (has_flag(rdram, n, track_flag::slow_fade)) {
            set_ramp(rdram, r, mt::fade_ramp, 0, full, 60);
        } else if (linked) {
            set_ramp(rdram, r, mt::fade_ramp, 0, full, 0x100);
        }
        store(rdram, r, mt::sync, p);
        store(rdram, r, mt::start_mask, start_at_flag1);
        fn::music_track_queue(rdram, ctx, into(r), nullptr);
    }
    // p becomes its own sync record. When a new track comes in, p's ramp gets the same mask bit as
    // the new record's start, which also syncs to p, so both turn on the same mark. With no new
    // track the ramp mask is not set here.
    const auto fade_out = [&](uint16_t step) {
        if (n != 0) store(rdram, p, mt::ramp_mask, start_at_flag1);
        store(rdram, p, mt::linked, 0);
        store(rdram, p, mt::sync, p);
        set_ramp(rdram, p, mt::fade_ramp, -1, 0, step);
    };
    if (m == mode::parallel) {
        // The slow step is a quarter of the normal one (40 against 160), so the fade takes four
        // times as long. Nothing is queued behind p in this mode.
        fade_out(has_flag(rdram, o, track_flag::slow_fade) ? 0x28 : 0xA0);
        return;
    }
    // An empty record takes the old slot over once it is silent.
    const vaddr e = alloc(rdram, ctx, 0);
    if (e == 0) return;
    fade_out(linked ? 0x80 : 0x200);
    store(rdram, e, mt::start_mask, silent_flag);
    store(rdram, e, mt::sync, p);
    // Unlike the new track above, the empty record is queued with p as its host, so it follows on
    // p's own slot.
    fn::music_track_queue(rdram, ctx, into(e), into(p));
}

// A track of kind 1 or 3 by its row of the track table (an id with no row
// has none).
bool kind_1_or_3(uint8_t* rdram, int32_t id) {
    const uint32_t kind = music_track_flags(rdram, id) & track_flag::kind_bits;
    return id >= 0 && id < static_cast<int32_t>(track_row::rows) && (kind == 1 || kind == 3);
}

// Scales 0 to 100 onto 0 to 255, rounding toward zero, and clamps after the scaling: 50 gives
// 12750 / 100 = 127, 120 gives 306 and so 255, and a negative percentage gives 0.
uint32_t level_of_percent(int32_t percent) {
    const int32_t level = percent * 255 / 100;
    return level < 0 ? 0 : level > 255 ? 255 : static_cast<uint32_t>(level);
}

// Only the channels in mask change. With 0101 closed and mask 0011, closing gives 0111 and opening
// gives 0100.
void close_channels(uint8_t* rdram, vaddr r, uint32_t mask, bool close) {
    const uint32_t closed = load(rdram, r, mt::closed_channels);
    store(rdram, r, mt::closed_channels, close ? closed | mask : closed & ~mask);
}

} // namespace

// Takes the new track in r4, the old one in r5 and the mode in r6; 0 stands for no track. A new
// track that has a record already is settled first, which leaves only the old one to stop. What
// follows depends on where the old track is: on a slot, still waiting behind a host, or nowhere.
RECOMP_FUNC void music_crossfade(uint8_t* rdram, recomp_context* ctx) {
    uint32_t n = U32(ctx->r4) & id_bits;
    const uint32_t o = U32(ctx->r5) & id_bits, m = U32(ctx->r6);
    if (n != 0 && find(rdram, ctx, n) != 0) {
        const vaddr h = find_host(rdram, ctx, n);
        if (h == 0) return;  // already waiting as a successor
        // When the track already plays the whole request ends here, so the old track is not
        // stopped either.
        if (!recall_host(rdram, h)) return;
        // The new track is dealt with. From here on n at 0 turns the request into a plain stop of
        // o.
        n = 0;
        if (o == 0) return;
    }
    const vaddr p = o != 0 ? find_host(rdram, ctx, o) : 0;
    if (p == 0) {
        // The old track has not started yet, so its waiting record is reused in place and the host
        // it waits for is left alone. When a new track takes the record over, the mode is not
        // applied.
        if (const vaddr waiting = o != 0 ? find(rdram, ctx, o) : 0; waiting != 0) {
            if (n == 0) {
                // The successor becomes an empty record that ends its slot
                // once the host is silent.
                store(rdram, waiting, mt::start_mask, silent_flag);
                store(rdram, waiting, mt::track, 0);
            } else {
                music_record_init(rdram, waiting, static_cast<int32_t>(n));
            }
            return;
        }
        // There is nothing to start and the old track has no record, so nothing is done.
        if (n == 0) return;
        const vaddr r = alloc(rdram, ctx, n);
        if (r == 0) return;
        // With no old track p is 0. The fade-in mode works as usual, while the modes that wait
        // store 0 as their sync record.
        apply_mode(rdram, r, 0, m);
        fn::music_track_queue(rdram, ctx, into(r), nullptr);
        return;
    }
    // A host holds one successor at a time; while it has one, further requests to replace it are
    // dropped.
    if (load(rdram, p, mt::successor) != 0) return;
    if (m != mode::parallel_with_empty && m != mode::parallel) {
        // n may be 0 here. The empty record then follows p like a track would, which is how a stop
        // ends the slot in these modes.
        const vaddr r = alloc(rdram, ctx, n);
        if (r == 0) return;
        apply_mode(rdram, r, p, m);
        fn::music_track_queue(rdram, ctx, into(r), into(p));
        return;
    }
    parallel_replace(rdram, ctx, n, o, p, m);
}

// Id 0 stops all playing tracks; any other id is a crossfade to nothing.
RECOMP_FUNC void music_stop(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t id = U32(ctx->r4) & id_bits, m = U32(ctx->r5);
    if (id != 0) {
        fn::music_crossfade(rdram, ctx, 0u, id, m);
        return;
    }
    fn::music_release_stopped(rdram, ctx);
    const StackFrame frame(rdram, ctx, 0x20);
    // The list lies in the upper 16 bytes of the frame, room for four 32-bit ids. It is fetched
    // once, before the loop starts to change the records.
    const vaddr ids = frame.at(0x10);
    const uint32_t count = U32(fn::music_playing_tracks(rdram, ctx, into(ids)));
    for (uint32_t i = 0; i < count; i++) {
        const int32_t playing = read_s32(rdram, ids + 4 * i);
        // An empty record has id 0. Passing that on would ask for a crossfade from nothing to
        // nothing, so it is skipped.
        if (playing > 0) fn::music_crossfade(rdram, ctx, 0u, static_cast<uint32_t>(playing), m);
    }
}

RECOMP_FUNC void music_frontend_select(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t code = U32(ctx->r4);
    // The front end passes only 0, 1 and 2; another code starts nothing.
    const uint32_t track = code < 3 ? frontend_tracks[code] : 0;
    fn::music_crossfade(rdram, ctx, track, 0u, 0u);
    ctx->r2 = track;
}

// A track that has a successor no longer counts as active, even while it can still be heard. One
// that is itself waiting for its slot does count.
RECOMP_FUNC void music_track_active(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = find(rdram, ctx, U32(ctx->r4) & id_bits);
    ctx->r2 = r != 0 && load(rdram, r, mt::successor) == 0 ? 1 : 0;
}

RECOMP_FUNC void music_track_set_ctl92(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t value = U32(ctx->r5), mask = U32(ctx->r6);
    const vaddr h = find_host(rdram, ctx, U32(ctx->r4));
    // The value is not kept for later as music_set_volume does: without a slot the call fails with
    // 0.
    if (h == 0 || slot_of(rdram, h) < 0) {
        ctx->r2 = 0;
        return;
    }
    call(rdram, ctx, seq_slot_set_controller92_mask, static_cast<uint32_t>(slot_of(rdram, h)), mask, value);
    ctx->r2 = 1;
}

// Takes a percentage in r5, a mask of 16 channels in r6 and a time in r7. A negative time sets the
// level at once; 0 or more goes through the fade routine. The result says whether the track has a
// record.
RECOMP_FUNC void music_set_volume(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t level = level_of_percent(S32(ctx->r5)), mask = U32(ctx->r6) & 0xFFFF;
    const int32_t time = S32(ctx->r7);
    const vaddr r = find(rdram, ctx, U32(ctx->r4));
    if (r == 0) {
        ctx->r2 = 0;
        return;
    }
    if (slot_of(rdram, r) < 0) {
        // Kept for the start on a slot.
        close_channels(rdram, r, mask, level == 0);
        for (uint32_t c = 0; c < 16; c++) {
            if (mask & (1u << c)) store(rdram, r, mt::channel_levels[c], level);
        }
    } else if (time < 0) {
        call(rdram, ctx, seq_slot_set_gate_mask, static_cast<uint32_t>(slot_of(rdram, r)), mask, level);
    } else {
        fn::music_player_fade_channels(rdram, ctx, static_cast<uint32_t>(slot_of(rdram, r)), mask, level,
                                       static_cast<uint32_t>(time));
    }
    ctx->r2 = 1;
}

RECOMP_FUNC void music_set_channel_gates(uint8_t* rdram, recomp_context* ctx) {
    const int32_t percent = S32(ctx->r5);
    const uint32_t mask = U32(ctx->r6) & 0xFFFF;
    const vaddr r = find(rdram, ctx, U32(ctx->r4));
    if (r == 0) {
        ctx->r2 = 0;
        return;
    }
    if (slot_of(rdram, r) < 0) {
        // A waiting record keeps only open or closed from this call. The percentage itself is
        // dropped, so 40 just opens the channels.
        close_channels(rdram, r, mask, percent <= 0);
    } else {
        // p * 256 - p is p * 255, the same scale as level_of_percent, but clamped before the
        // scaling: 50 gives 127 and 100 gives 255.
        const int32_t p = percent < 0 ? 0 : percent > 100 ? 100 : percent;
        call(rdram, ctx, seq_slot_set_gate_mask, static_cast<uint32_t>(slot_of(rdram, r)), mask,
             static_cast<uint32_t>((p * 256 - p) / 100));
    }
    ctx->r2 = 1;
}

// Ramps the track's level to the low 16 bits of r5 in about r6 steps. One step sets it at once,
// and with 0 or a negative count the step stays at 0x200.
RECOMP_FUNC void music_set_track_param(uint8_t* rdram, recomp_context* ctx) {
    const uint16_t level = static_cast<uint16_t>(ctx->r5);
    const int32_t steps = S32(ctx->r6);
    const vaddr r = find(rdram, ctx, U32(ctx->r4));
    if (r == 0) return;
    store(rdram, r, mt::level_ramp[mt::target], level);
    if (steps == 1) {
        store(rdram, r, mt::level_ramp[mt::current], level);
        if (slot_of(rdram, r) >= 0) fn::music_apply_volume(rdram, ctx, static_cast<uint32_t>(slot_of(rdram, r)));
    }
    int32_t step = 0x200;
    if (steps >= 2) {
        const int32_t current = load(rdram, r, mt::level_ramp[mt::current]);
        // The distance is taken without its sign, as the target gives the direction. From 1000 to
        // 400 in 4 steps the step is 150; in 1000 steps it would round down to 0.
        step = (current > level ? current - level : level - current) / steps;
        // A step below 1 would never arrive: the ramp takes 2 a tick.
        if (step < 1) step = 2;
        if (step >= 0x8000) step = 0x7FFF;
    }
    store(rdram, r, mt::level_ramp[mt::step], step);
}

RECOMP_FUNC void music_goto_marker(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t marker = U32(ctx->r5), defer = U32(ctx->r6);
    const int32_t sync_id = S32(ctx->r7);
    const vaddr r = find(rdram, ctx, U32(ctx->r4));
    // A negative id means no sync track. If the id has no record, the record's present sync is
    // left as it is.
    const vaddr q = sync_id >= 0 ? find(rdram, ctx, static_cast<uint32_t>(sync_id)) : 0;
    if (r == 0) {
        ctx->r2 = 0;
        return;
    }
    if (defer != 0 || slot_of(rdram, r) < 0) {
        // The slot service jumps once the wait mask's flags arrive.
        store(rdram, r, mt::marker, marker);
        store(rdram, r, mt::marker_wait_mask, defer);
        if (q != 0) store(rdram, r, mt::sync, q);
    } else {
        // Markers count from 1 here and from 0 in the sequence call: 3 becomes 2, and 0 wraps to
        // 255. The deferred path stores the number unchanged.
        call(rdram, ctx, seq_slot_seek_marker, static_cast<uint32_t>(slot_of(rdram, r)), (marker - 1) & 0xFF);
    }
    ctx->r2 = 1;
}

// The paused field holds 0 for running, 1 for paused for silence and 2 for paused by this call.
// Only 2 is undone here, so resuming a host that is at 0 or 1 changes nothing.
RECOMP_FUNC void music_pause_track(uint8_t* rdram, recomp_context* ctx) {
    const bool pause = U32(ctx->r5) != 0;
    const vaddr h = find_host(rdram, ctx, U32(ctx->r4));
    if (h == 0) return;
    const uint32_t slot = static_cast<uint32_t>(slot_of(rdram, h));
    const uint8_t paused = load(rdram, h, mt::paused);
    if (paused == 2) {
        if (pause) return;
        call(rdram, ctx, seq_slot_play, slot);
        store(rdram, h, mt::paused, 0);
        // The applied volume is reset to -1 before the volume is applied again, the same order
        // that music_pause_all keeps.
        store(rdram, h, mt::applied_volume, -1);
        fn::music_apply_volume(rdram, ctx, slot);
    } else if (pause) {
        // A host paused for silence is already paused on its slot.
        if (paused != 1) call(rdram, ctx, seq_slot_pause, slot);
        store(rdram, h, mt::paused, 2);
    }
}

RECOMP_FUNC void music_pause_all(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t pause = U32(ctx->r4);
    for (uint32_t s = 0; s < music_slot_count; s++) {
        const vaddr h = read_u32(rdram, music_host_word(s));
        // Empty hosts are passed over, and so are hosts with their own pause. As this holds for
        // pausing and resuming alike, a track paused by music_pause_track stays paused when all
        // the others resume.
        if (h == 0 || track_of(rdram, h) < 1 || load(rdram, h, mt::paused) != 0) continue;
        // Some tracks only go quiet while the music is paused.
        const bool keeps_running = has_flag(rdram, static_cast<uint32_t>(track_of(rdram, h)), track_flag::runs_paused);
        if (pause == 0) {
            if (!keeps_running) call(rdram, ctx, seq_slot_play, s);
            store(rdram, h, mt::applied_volume, -1);
            fn::music_apply_volume(rdram, ctx, s);
        } else {
            // Each track is muted first. For one that keeps running this is the whole pause; the
            // others are then halted as well.
            fn::music_player_set_volume(rdram, ctx, s, 0u);
            if (!keeps_running) call(rdram, ctx, seq_slot_pause, s);
        }
    }
    write_u8(rdram, audio_at::music_paused, static_cast<uint8_t>(pause));
}

RECOMP_FUNC void music_track_is_kind_1_or_3(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = kind_1_or_3(rdram, S32(ctx->r4)) ? 1 : 0;
}

// The order of the three passes matters. music_crossfade drops a stop for a host that has a
// successor, so waiting records of these kinds must be freed and unlinked before the tracks on
// slots are stopped.
RECOMP_FUNC void music_stop_kinds_1_and_3(uint8_t* rdram, recomp_context* ctx) {
    // The kinds are read from the track table here, not asked of the kind
    // query.
    const auto ends = [&](vaddr r) { return track_of(rdram, r) > 0 && kind_1_or_3(rdram, track_of(rdram, r)); };
    for (uint32_t k = 0; k < mt::count; k++) {
        const vaddr r = music_record_at(k);
        if (ends(r) && slot_of(rdram, r) == mt::none) free_record(rdram, r);
    }
    // Clears the links to records freed above; otherwise a host would still seem to have a
    // successor.
    for (uint32_t k = 0; k < mt::count; k++) {
        const vaddr r = music_record_at(k);
        if (track_of(rdram, r) <= 0) continue;
        const vaddr s = load(rdram, r, mt::successor), y = load(rdram, r, mt::sync);
        if (s != 0 && track_of(rdram, s) == mt::free_id) store(rdram, r, mt::successor, 0u);
        if (y != 0 && track_of(rdram, y) == mt::free_id) store(rdram, r, mt::sync, 0u);
    }
    for (uint32_t k = 0; k < mt::count; k++) {
        const vaddr r = music_record_at(k);
        if (ends(r) && slot_of(rdram, r) != mt::none) {
            // In mode 4 with no new track the old one fades by 0x200 a step and an empty record is
            // queued to take its slot.
            fn::music_stop(rdram, ctx, static_cast<uint32_t>(track_of(rdram, r)), 4u);
        }
    }
}

RECOMP_FUNC void music_clear_event_flag(uint8_t* rdram, recomp_context* ctx) {
    // Only bit 0 can be cleared this way; other bits in r4 are ignored.
    if (U32(ctx->r4) & 1) write_u32(rdram, audio_at::music_request_flags, read_u32(rdram, audio_at::music_request_flags) & ~1u);
}

RECOMP_FUNC void music_track_slot_flags(uint8_t* rdram, recomp_context* ctx) {
    const vaddr h = find_host(rdram, ctx, U32(ctx->r4));
    const int32_t slot = h == 0 ? -1 : slot_of(rdram, h);
    // The range check guards the index into an array of one byte per slot. A missing track reads
    // as 0, the same as a slot with no bits set.
    ctx->r2 = slot >= 0 && slot < static_cast<int32_t>(music_slot_count)
                  ? read_u8(rdram, audio_at::music_slot_marker_bits + static_cast<uint32_t>(slot))
                  : 0;
}

} // namespace game
