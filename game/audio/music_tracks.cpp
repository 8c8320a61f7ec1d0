// Music track records: allocation, look-ups, queueing on the slots, the
// volume sent to a slot and the ramps that shape it, and the slot-flag test
// that gates starts, ramps and marker jumps.
#include "game/audio/music_tracks.h"

#include "game/audio/external_routines.h"
#include "game/audio/music_slots.h"
#include "game/frame.h"

namespace game {

using namespace audio;
namespace mt = music_track;

namespace {

constexpr uint32_t fade1_step = 0x500;
constexpr uint32_t layer_envelope_full = 0x8000, layer_rate_start = 0x100;
constexpr uint32_t all_channels = 0xFFFF;

vaddr host_of(uint8_t* rdram, uint32_t slot) { return read_u32(rdram, music_host_word(slot)); }
int32_t track_of(uint8_t* rdram, vaddr r) { return load(rdram, r, mt::track); }

// Returns 0 for a negative id or one past the table. The look-ups below turn that into flags,
// callback or scan of 0, so an unknown track simply has none of them.
vaddr row_of(int32_t id) {
    return id >= 0 && static_cast<uint32_t>(id) < track_row::rows ? audio_at::music_track_table + track_row::size * id : 0;
}

// Only the track id changes. The slot, sync and successor links stay in the record until it is
// initialised again, so callers must clear the links that still matter.
void free_record(uint8_t* rdram, vaddr r) { store(rdram, r, mt::track, mt::free_id); }

} // namespace

namespace audio {
// The record is zeroed first and then given its non-zero defaults, so fields not named here, such
// as the masks, steps and successor, start at 0.
void music_record_init(uint8_t* rdram, vaddr r, int32_t id) {
    for (uint32_t b = 0; b < mt::size; b += 4) write_u32(rdram, r + b, 0);
    store(rdram, r, mt::slot, mt::none);
    store(rdram, r, mt::track, id);
    store(rdram, r, mt::layer_actions, audio_at::music_default_report_actions);
    store(rdram, r, mt::kind_masks, audio_at::music_default_kind_masks);
    // A record is its own sync at first, so its masks refer to marks of the slot it plays on.
    store(rdram, r, mt::sync, r);
    const vaddr row = row_of(id);
    const uint32_t volume = row != 0 ? load(rdram, row, track_row::base_volume) : untabled_volume;
    store(rdram, r, mt::base_volume, volume);
    store(rdram, r, mt::applied_volume, volume);
    for (auto ramp : {mt::level_ramp, mt::fade_ramp, mt::duck_ramp}) {
        // Current equals target in each ramp, so nothing moves until a fade sets a new target.
        store(rdram, r, ramp[mt::current], full);
        store(rdram, r, ramp[mt::target], full);
    }
}
} // namespace audio

namespace {

// Hosts then successors, each in slot order.
template <typename F>
void for_linked(uint8_t* rdram, F&& f) {
    for (uint32_t s = 0; s < music_slot_count; s++) {
        if (const vaddr h = host_of(rdram, s); h != 0) f(h);
    }
    // Only the direct successor of each host is visited; the walk does not follow a successor's
    // own successor link.
    for (uint32_t s = 0; s < music_slot_count; s++) {
        const vaddr h = host_of(rdram, s);
        if (h == 0) continue;
        if (const vaddr n = load(rdram, h, mt::successor); n != 0) f(n);
    }
}

uint16_t step_of(uint8_t* rdram, vaddr r, RecordField<uint16_t> ramp, uint32_t i) { return load(rdram, r, ramp[i]); }

} // namespace

namespace audio {
uint32_t music_track_flags(uint8_t* rdram, int32_t id) {
    const vaddr row = row_of(id);
    return row == 0 ? 0 : load(rdram, row, track_row::flags);
}
vaddr music_track_callback(uint8_t* rdram, int32_t id) {
    const vaddr row = row_of(id);
    return row == 0 ? 0 : load(rdram, row, track_row::callback);
}
uint8_t music_track_marker_scan(uint8_t* rdram, int32_t id) {
    const vaddr row = row_of(id);
    return row == 0 ? 0 : load(rdram, row, track_row::marker_scan);
}
} // namespace audio

// Takes the first record marked free and returns 0 when none is left. The new record is on no slot
// yet, so the caller has to queue it or music_release_stopped will free it.
RECOMP_FUNC void music_track_alloc(uint8_t* rdram, recomp_context* ctx) {
    const int32_t id = S32(ctx->r4);
    for (uint32_t k = 0; k < mt::count; k++) {
        const vaddr r = music_record_at(k);
        if (track_of(rdram, r) != mt::free_id) continue;
        music_record_init(rdram, r, id);
        ctx->r2 = reg_of(r);
        return;
    }
    ctx->r2 = 0;
}

RECOMP_FUNC void music_find_slot_track(uint8_t* rdram, recomp_context* ctx) {
    const int32_t id = S32(ctx->r4);
    for (uint32_t s = 0; s < music_slot_count; s++) {
        const vaddr h = host_of(rdram, s);
        // Only hosts are compared, lowest slot first, so a waiting successor is not found here;
        // music_find_track covers those too.
        if (h != 0 && track_of(rdram, h) == id) {
            ctx->r2 = reg_of(h);
            return;
        }
    }
    ctx->r2 = 0;
}

RECOMP_FUNC void music_find_track(uint8_t* rdram, recomp_context* ctx) {
    const int32_t id = S32(ctx->r4);
    vaddr found = 0;
    for_linked(rdram, [&](vaddr r) {
        // The walk does not stop early, so the first match is kept. A host therefore wins over a
        // successor with the same track.
        if (found == 0 && track_of(rdram, r) == id) found = r;
    });
    ctx->r2 = reg_of(found);
}

RECOMP_FUNC void music_track_release_controller(uint8_t* rdram, recomp_context* ctx) {
    const vaddr record = U32(ctx->r4);
    for_linked(rdram, [&](vaddr r) {
        // Records that waited on the given one now wait on themselves. Only hosts and their
        // successors are reached, so this must run while those links are still in place.
        if (load(rdram, r, mt::sync) == record) store(rdram, r, mt::sync, r);
    });
}

// With a current record the added one becomes its successor; without one a slot is looked for. The
// added record may be freed here, when its track is already waiting or no placeholder can be made,
// so a caller must not rely on it afterwards.
RECOMP_FUNC void music_track_queue(uint8_t* rdram, recomp_context* ctx) {
    const vaddr added = U32(ctx->r4), current = U32(ctx->r5);
    if (current != 0) {
        const vaddr waiting = load(rdram, current, mt::successor);
        // Testing for the same record first keeps the branches below from freeing the one just
        // being queued.
        if (waiting == 0 || waiting == added) {
            store(rdram, current, mt::successor, added);
        } else if (track_of(rdram, waiting) == track_of(rdram, added)) {
            free_record(rdram, added);
        } else {
            // A host has room for one successor, so a request for a different track replaces the
            // one waiting.
            free_record(rdram, waiting);
            store(rdram, current, mt::successor, added);
        }
        return;
    }
    for (uint32_t s = 0; s < music_slot_count; s++) {
        const vaddr h = host_of(rdram, s);
        const vaddr waiting = h == 0 ? 0 : load(rdram, h, mt::successor);
        if (h == 0 || (track_of(rdram, h) < 1 && waiting == 0)) {
            // An empty host holds the slot until the added record may start.
            const vaddr empty = U32(fn::music_track_alloc(rdram, ctx, 0u));
            if (empty == 0) {
                free_record(rdram, added);
                return;
            }
            store(rdram, empty, mt::slot, s);
            store(rdram, empty, mt::successor, added);
            write_u32(rdram, music_host_word(s), empty);
            return;
        }
        // A waiting record with track 0 would only end the slot, so a real track may take its
        // place. Its followers are released before it is freed.
        if (waiting != 0 && track_of(rdram, waiting) == 0) {
            fn::music_track_release_controller(rdram, ctx, ptr(waiting));
            free_record(rdram, waiting);
            store(rdram, waiting, mt::slot, mt::none);
            store(rdram, h, mt::successor, added);
            return;
        }
    }
}

RECOMP_FUNC void music_playing_tracks(uint8_t* rdram, recomp_context* ctx) {
    const vaddr buffer = U32(ctx->r4);
    uint32_t n = 0;
    // The list stops at music_slot_count entries, so the caller's buffer needs room for that many
    // words. The count is returned.
    for (uint32_t k = 0; k < mt::count && n < music_slot_count; k++) {
        const vaddr r = music_record_at(k);
        if (load(rdram, r, mt::slot) == mt::none || track_of(rdram, r) == mt::free_id) continue;
        write_u32(rdram, buffer + 4 * n++, static_cast<uint32_t>(track_of(rdram, r)));
    }
    ctx->r2 = n;
}

RECOMP_FUNC void music_release_stopped(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t k = 0; k < mt::count; k++) {
        const vaddr r = music_record_at(k);
        const int32_t slot = load(rdram, r, mt::slot);
        if (slot == mt::none) {
            // Successors still waiting are on no slot, so they are freed here as well.
            if (track_of(rdram, r) != mt::free_id) free_record(rdram, r);
        } else if (fn::seq_slot_state(rdram, ctx, static_cast<uint32_t>(slot)) == 0) {
            write_u32(rdram, music_host_word(static_cast<uint32_t>(slot)), 0);
            store(rdram, r, mt::slot, mt::none);
            free_record(rdram, r);
        }
        // Cleared even for records that go on playing, because the successors they named were
        // freed in this same pass.
        store(rdram, r, mt::successor, 0u);
    }
}

RECOMP_FUNC void music_setup(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t s = 0; s < music_slot_count; s++) {
        for (uint32_t i = 0; i < 16; i++) {
            write_u32(rdram, audio_at::music_layer_envelopes + 0x40 * s + 4 * i, layer_envelope_full);
            write_u32(rdram, audio_at::music_layer_rates + 0x40 * s + 4 * i, layer_rate_start);
        }
        fn::music_player_stop(rdram, ctx, s);
        write_u32(rdram, music_host_word(s), 0);
        for (vaddr words : {audio_at::music_marker_intervals, audio_at::music_marker1_times, audio_at::music_marker0_times}) {
            write_u32(rdram, words + 4 * s, 0);
        }
    }
    for (uint32_t b = 0; b < mt::size * mt::count; b += 4) write_u32(rdram, audio_at::music_tracks + b, 0);
    write_u8(rdram, audio_at::music_report_slot, 0);
    // Zeroed records have track 0, which stands for an ended track and not for a free record, so
    // each one must be marked free before music_track_alloc can use it.
    for (uint32_t k = 0; k < mt::count; k++) free_record(rdram, music_record_at(k));
}

RECOMP_FUNC void music_set_track_volume(uint8_t* rdram, recomp_context* ctx) {
    const int32_t wanted = S32(ctx->r5);
    // Requests are held to 0 through 0x7FFF: 40000 becomes 32767 and -5 becomes 0.
    const uint32_t volume = wanted < 0 ? 0 : wanted > 0x7FFF ? 0x7FFF : static_cast<uint32_t>(wanted);
    const vaddr r = U32(fn::music_find_track(rdram, ctx, U32(ctx->r4)));
    if (r == 0) return;
    // A record on a slot sends its new volume with the next apply.
    if (load(rdram, r, mt::slot) < 0) store(rdram, r, mt::applied_volume, volume);
    store(rdram, r, mt::base_volume, volume);
}

RECOMP_FUNC void music_set_fade1(uint8_t* rdram, recomp_context* ctx) {
    // Only the hosts of the first two slots take this fade, and it moves the level ramp, leaving
    // the duck ramp of music_set_fade3 alone.
    for (uint32_t s = 0; s < 2; s++) {
        const vaddr h = host_of(rdram, s);
        if (h == 0) continue;
        store(rdram, h, mt::level_ramp[mt::target], ctx->r4);
        store(rdram, h, mt::level_ramp[mt::step], fade1_step);
    }
}

RECOMP_FUNC void music_set_fade3(uint8_t* rdram, recomp_context* ctx) {
    const uint16_t target = static_cast<uint16_t>(ctx->r4), step = static_cast<uint16_t>(ctx->r5);
    const uint32_t mask = U32(ctx->r6);
    for (uint32_t s = 0; s < music_slot_count; s++) {
        const vaddr h = host_of(rdram, s);
        if (!(mask & (1u << s)) || h == 0) continue;
        store(rdram, h, mt::duck_ramp[mt::target], target);
        store(rdram, h, mt::duck_ramp[mt::step], step);
        // With step 0 music_ramp_step would not move at all, so the current value is set at once.
        if (step == 0) store(rdram, h, mt::duck_ramp[mt::current], target);
    }
}

RECOMP_FUNC void music_apply_volume(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4) & 0xFF;
    if (slot >= music_slot_count) return;
    const vaddr r = host_of(rdram, slot);
    if (r == 0) return;
    const uint32_t level = step_of(rdram, r, mt::level_ramp, mt::current),
                   fade = step_of(rdram, r, mt::fade_ramp, mt::current),
                   duck = step_of(rdram, r, mt::duck_ramp, mt::current);
    // Each factor is scaled so that 0x8000 means one, and the shift by 15 brings each product
    // back. With level and fade at 0x8000, a duck of 14000 gives 14000, and a base volume of 24576
    // then gives 10500.
    const uint32_t v = (((level * fade) >> 15) * duck) >> 15;
    const uint32_t volume = (load(rdram, r, mt::base_volume) * v) >> 15;
    const int32_t sent = load(rdram, r, mt::applied_volume);
    // The last sent value is compared so that an unchanged volume costs no call, and so that the
    // tests below see each move into or out of silence once.
    if (static_cast<int32_t>(volume) == sent) return;
    // Channels outside the closed mask are switched off while silent.
    const uint32_t open = load(rdram, r, mt::closed_channels) ^ all_channels;
    if (sent == 0) {
        call(rdram, ctx, seq_slot_set_channel_mask, slot, open, 1u);
    } else if (volume == 0) {
        call(rdram, ctx, seq_slot_set_channel_mask, slot, open, 0u);
    }
    store(rdram, r, mt::applied_volume, volume);
    fn::music_player_set_volume(rdram, ctx, slot, volume);
}

RECOMP_FUNC void music_ramp_step(uint8_t* rdram, recomp_context* ctx) {
    const int32_t current = S32(ctx->r4), target = S32(ctx->r5);
    // The step is per tick, so the distance grows with the length of the frame; 64 bits keep the
    // product from overflowing.
    const int64_t d = int64_t{read_s32(rdram, audio_ext::frame_ticks)} * S32(ctx->r6);
    int64_t next = current;
    if (current < target) {
        next = current + d > target ? target : current + d;
    } else if (current > target) {
        next = current - d;
        // Moving past the target or below zero ends on the target. From 14000 toward 500 with step
        // 1024 and 2 ticks the result is 11952, while from 1000 the sum would be -1048 and gives
        // 500.
        if (next < target || next < 0) next = target;
    }
    ctx->r2 = reg_of(static_cast<uint32_t>(next));
}

RECOMP_FUNC void music_markers_reached(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t mask = U32(ctx->r4);
    const vaddr r = U32(ctx->r5);
    // Reached is the default answer. If there is nothing to wait for, or the record is off its
    // slot or has no track, the caller goes on instead of waiting for marks that will not come.
    ctx->r2 = 1;
    if (mask == 0 || r == 0) return;
    const int32_t slot = load(rdram, r, mt::slot);
    if (slot < 0 || slot >= static_cast<int32_t>(music_slot_count) || host_of(rdram, slot) == 0 ||
        track_of(rdram, r) < 1) {
        return;
    }
    if (fn::seq_slot_state(rdram, ctx, static_cast<uint32_t>(slot)) == 3) return;
    const vaddr flags_at = audio_at::music_slot_marker_bits + static_cast<uint32_t>(slot);
    // Tracks that do not follow another's marks are never held by marks 0
    // and 1.
    if (!(music_track_flags(rdram, track_of(rdram, r)) & track_flag::synchronised)) {
        write_u8(rdram, flags_at, read_u8(rdram, flags_at) | 3);
    }
    // All bits of the mask must be present: mask 5 fails with flags 4 and passes with flags 7.
    ctx->r2 = (read_u8(rdram, flags_at) & mask) == mask ? 1 : 0;
}

} // namespace game
