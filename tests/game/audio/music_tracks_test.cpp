// Music track records, queueing, volume, transitions and the track
// controls, over the three real music slots. Records are placed on slots
// as the slot service leaves them; the track table holds a few rows.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "game/audio/event_queue.h"
#include "game/audio/music_tracks.h"
#include "game/audio/seq_access.h"
#include "music_fixture.h"

namespace music_tracks_test {

using namespace audio_test;
using namespace game::audio;
using game::vaddr;
namespace at = game::audio_at;
namespace mt = music_track;
namespace sp = sequence_player;

// Measures what a call posts by remembering how many events were queued on each player when the
// set-up ended and skipping that many later.
class MusicTracks : public MusicFixture {
protected:
    void SetUp() override {
        MusicFixture::SetUp();
        for (uint32_t s = 0; s < 3; s++) set_up_posts[s] = queued_types(s).size();
    }
    // The event types posted to a slot's player since the set-up (which
    // stops every player), in queue order, its ticks aside.
    std::vector<uint16_t> pending_types(uint32_t slot) {
        // The list is taken once because both iterators must belong to the same vector. The
        // set-up's events must still be at the front of the queue: a test that drains or flushes
        // them would skip too much.
        const std::vector<uint16_t> all = queued_types(slot);
        return {all.begin() + static_cast<std::ptrdiff_t>(set_up_posts[slot]), all.end()};
    }

private:
    // Follows the pending list from its head to the 0 link. Ticks are left out both here and in
    // the count taken at set-up, so they can't shift the point where the new events begin.
    std::vector<uint16_t> queued_types(uint32_t slot) {
        std::vector<uint16_t> types;
        const vaddr queue = player_of(slot) + sp::queue;
        for (vaddr i = read_u32(queue + event_queue::pending); i != 0; i = read_u32(i)) {
            const uint16_t type = read_u16(i + event_item::event);
            if (type != seq_type::tick) types.push_back(type);
        }
        return types;
    }
    size_t set_up_posts[3] = {};
};

TEST_F(MusicTracks, AllocationTakesTheTableVolumeAndRunsOutAtTwelve) {
    row(5, 0x5000);
    const vaddr five = alloc(5);
    // The first free record is taken, here record 0.
    EXPECT_EQ(five, music_record_at(0));
    EXPECT_EQ(read_u32(five + mt::base_volume), 0x5000u);
    EXPECT_EQ(read_u32(five + mt::applied_volume), 0x5000u);
    // Slot -1 means the record is not on a slot yet, and a sync link to itself means it waits for
    // no other track.
    EXPECT_EQ(S32(read_u32(five + mt::slot)), -1);
    EXPECT_EQ(read_u32(five + mt::sync), five);
    EXPECT_EQ(read_u32(five + mt::layer_actions), at::music_default_report_actions);
    EXPECT_EQ(read_u32(five + mt::kind_masks), at::music_default_kind_masks);
    // Each ramp starts with current and target both at full and a step of 0, so a new record is
    // heard at its table volume and nothing moves.
    for (auto r : {mt::level_ramp, mt::fade_ramp, mt::duck_ramp}) {
        EXPECT_EQ(ramp(five, r, mt::current), full);
        EXPECT_EQ(ramp(five, r, mt::target), full);
        EXPECT_EQ(ramp(five, r, mt::step), 0);
    }
    // Track 150 gets the fixed default volume instead of one from the table.
    EXPECT_EQ(read_u32(alloc(150) + mt::base_volume), untabled_volume);
    // Records 0 and 1 are already in use, so this loop takes the other ten. The next allocation
    // returns 0.
    for (uint32_t k = 2; k < mt::count; k++) EXPECT_NE(alloc(7), 0u);
    EXPECT_EQ(alloc(7), 0u) << "a 13th record";
}

TEST_F(MusicTracks, LookUpsTakeHostsBeforeSuccessorsAndTheReleaseOnlyTheLinkedOnes) {
    // Track 12 waits behind slot 0 and also hosts slot 2, and track 13 waits behind both slot 1
    // and slot 2. The duplicates make the order of the search visible: the hosts of all slots
    // first, then the successors from slot 0 up.
    const vaddr four = host(0, 4), twelve_waiting = waiting(0, 12);
    const vaddr six = host(1, 6), thirteen_first = waiting(1, 13);
    const vaddr twelve = host(2, 12), thirteen_second = waiting(2, 13);
    const auto find = [&](recomp_func_t* routine, uint32_t id) { return U32(call(routine, id)); };
    EXPECT_EQ(find(game::music_find_track, 12), twelve) << "slot 2's host before slot 0's successor";
    EXPECT_EQ(find(game::music_find_track, 13), thirteen_first) << "successors in slot order";
    EXPECT_EQ(find(game::music_find_slot_track, 12), twelve);
    EXPECT_EQ(find(game::music_find_slot_track, 13), 0u) << "hosts only";
    EXPECT_EQ(find(game::music_find_track, 99), 0u);

    // Records linked to a loose one follow themselves once it is released;
    // records off the slots and other links are not visited.
    const vaddr loose = alloc(30), other_loose = alloc(31);
    // Three of these records are on slots, as a host or a successor, and the fourth is not. The
    // release reaches only the first three.
    for (vaddr r : {four, twelve_waiting, thirteen_first, other_loose}) write_u32(r + mt::sync, loose);
    write_u32(twelve + mt::sync, six);
    call(game::music_track_release_controller, loose);
    for (vaddr r : {four, twelve_waiting, thirteen_first}) EXPECT_EQ(read_u32(r + mt::sync), r);
    // This link names track 6 and not the released record, so it must survive.
    EXPECT_EQ(read_u32(twelve + mt::sync), six);
    EXPECT_EQ(read_u32(six + mt::sync), six);
    EXPECT_EQ(read_u32(thirteen_second + mt::sync), thirteen_second);
    EXPECT_EQ(read_u32(other_loose + mt::sync), loose);
}

TEST_F(MusicTracks, SetUpFillsTheLayerWordsStopsEachPlayerAndFreesEveryRecord) {
    // Every word is filled with something else first, so that the values read after the set-up
    // must have been written by it. A slot has 16 layer words, which is the 0x40 bytes between
    // slots.
    for (uint32_t s = 0; s < 3; s++) {
        host(s, 5 + s);
        for (uint32_t i = 0; i < 16; i++) {
            write_u32(at::music_layer_envelopes + 0x40 * s + 4 * i, 0x1234);
            write_u32(at::music_layer_rates + 0x40 * s + 4 * i, 0x5678);
        }
        for (vaddr w : {at::music_marker0_times, at::music_marker1_times, at::music_marker_intervals}) {
            write_u32(w + 4 * s, 0x77 + s);
        }
    }
    write_u8(at::music_report_slot, 9);
    call(game::music_setup);
    for (uint32_t s = 0; s < 3; s++) {
        SCOPED_TRACE(s);
        for (uint32_t i = 0; i < 16; i++) {
            EXPECT_EQ(read_u32(at::music_layer_envelopes + 0x40 * s + 4 * i), 0x8000u) << i;
            EXPECT_EQ(read_u32(at::music_layer_rates + 0x40 * s + 4 * i), 0x100u) << i;
        }
        for (vaddr w : {at::music_marker0_times, at::music_marker1_times, at::music_marker_intervals}) {
            EXPECT_EQ(read_u32(w + 4 * s), 0u);
        }
        EXPECT_EQ(host_at(s), 0u);
        // The earlier stops from the fixture are skipped by the count, so this is the one stop
        // that this set-up call posted.
        EXPECT_EQ(pending_types(s), (std::vector<uint16_t>{seq_type::stop}));
    }
    EXPECT_EQ(read_u8(at::music_report_slot), 0);
    for (uint32_t k = 0; k < mt::count; k++) {
        // A freed record is all zero except bytes 4 to 7, the track number, which hold -1. Zero
        // would not do as the free mark, because track 0 is the empty record that ends a slot.
        std::vector<uint8_t> cleared(mt::size, 0);
        for (uint32_t b = 4; b < 8; b++) cleared[b] = 0xFF;
        EXPECT_EQ(bytes_at(music_record_at(k), mt::size), cleared) << "record " << k << ": cleared, id -1";
    }
}

TEST_F(MusicTracks, TrackVolumeClampsAndWaitsForTheApplyOnASlot) {
    const vaddr playing = host(1, 4);
    // Nothing has been sent for a waiting track yet, so its base and applied volumes are set
    // together. Volumes are held to 0..0x7FFF: 40000 becomes 0x7FFF and -5 becomes 0.
    const vaddr next = waiting(1, 9);
    struct Row {
        int32_t volume;
        uint32_t kept;
    } rows[] = {{40000, 0x7FFF}, {-5, 0}, {1234, 1234}};
    for (const Row& r : rows) {
        call(game::music_set_track_volume, 9, static_cast<uint32_t>(r.volume));
        EXPECT_EQ(read_u32(next + mt::base_volume), r.kept) << r.volume;
        EXPECT_EQ(read_u32(next + mt::applied_volume), r.kept) << r.volume;
    }
    // For a playing track only the base changes. The applied volume records what was last sent, so
    // it must stay until the apply step posts the new one.
    const uint32_t sent = read_u32(playing + mt::applied_volume);
    call(game::music_set_track_volume, 4, 100);
    EXPECT_EQ(read_u32(playing + mt::base_volume), 100u);
    EXPECT_EQ(read_u32(playing + mt::applied_volume), sent);
}

TEST_F(MusicTracks, QueueingBehindAHostAndOnFreeSlots) {
    const vaddr h = host(0, 4);
    const vaddr first = alloc(8);
    // A slot holds a host and at most one record waiting behind it. Queueing either fills that
    // place, replaces the record in it, or frees the one that was just added.
    call(game::music_track_queue, first, h);
    EXPECT_EQ(successor(h), first);

    // The same id again: the new record goes, the waiting one stays.
    const vaddr again = alloc(8);
    call(game::music_track_queue, again, h);
    EXPECT_EQ(successor(h), first);
    // A track number of -1 shows that the record was given back. Without that, each repeated
    // request would use up one of the twelve.
    EXPECT_EQ(track(again), -1);

    // Another id replaces the waiting record.
    const vaddr other = alloc(11);
    call(game::music_track_queue, other, h);
    EXPECT_EQ(successor(h), other);
    EXPECT_EQ(track(first), -1);

    // Without a host: slot 1 is free, so an empty host takes it and waits.
    const vaddr loose = alloc(12);
    call(game::music_track_queue, loose, 0u);
    const vaddr empty = host_at(1);
    ASSERT_NE(empty, 0u);
    // Track 0 marks the empty host. It only holds the slot so that the real record can wait behind
    // it like any other successor.
    EXPECT_EQ(track(empty), 0);
    EXPECT_EQ(S32(read_u32(empty + mt::slot)), 1);
    EXPECT_EQ(successor(empty), loose);

    // An empty record waiting behind slot 0's host gives way.
    const vaddr closing = alloc(0);
    // The empty record takes the place of track 11 behind slot 0's host.
    call(game::music_track_queue, closing, h);
    // With slot 2 taken as well, no slot is free. Slot 1 has its empty host with track 12 waiting,
    // so the only place that can be given up is the empty record behind slot 0.
    host(2, 3);
    const vaddr last = alloc(13);
    call(game::music_track_queue, last, 0u);
    EXPECT_EQ(successor(h), last);
    EXPECT_EQ(track(closing), -1);
}

TEST_F(MusicTracks, ARecordQueuedOnAFreeSlotWithNoRecordLeftForItsHostIsDropped) {
    std::vector<vaddr> taken;
    // Eleven records are taken here and the twelfth is the one to be queued, so none is left for
    // the empty host that a free slot needs.
    for (uint32_t k = 0; k < mt::count - 1; k++) taken.push_back(alloc(20 + k));
    const vaddr added = alloc(40);
    ASSERT_EQ(free_records(), 0u);
    call(game::music_track_queue, added, 0u);
    // The record is freed and not left without a slot, where nothing would start it. The slot
    // stays without a host too.
    EXPECT_EQ(track(added), -1);
    EXPECT_EQ(free_records(), 1u);
    EXPECT_EQ(host_at(0), 0u);
}

TEST_F(MusicTracks, TheFirstFadeMovesOnlyTheFirstTwoSlots) {
    const vaddr hosts[3] = {host(0, 4), 0, host(2, 6)};
    for (vaddr h : {hosts[0], hosts[2]}) {
        // Odd values are written first, so an untouched ramp can be told from one set again to its
        // defaults.
        write_u16(h + mt::level_ramp[mt::target], 0x7777);
        write_u16(h + mt::level_ramp[mt::step], 0x11);
    }
    // The value becomes the level target with a fixed step of 0x500. Slot 1 has no host and is
    // passed over without a record being made for it.
    call(game::music_set_fade1, 0x1234u);
    EXPECT_EQ(ramp(hosts[0], mt::level_ramp, mt::target), 0x1234);
    EXPECT_EQ(ramp(hosts[0], mt::level_ramp, mt::step), 0x500);
    EXPECT_EQ(ramp(hosts[2], mt::level_ramp, mt::target), 0x7777) << "slot 2 is left alone";
    EXPECT_EQ(ramp(hosts[2], mt::level_ramp, mt::step), 0x11);
    EXPECT_EQ(host_at(1), 0u);
}

TEST_F(MusicTracks, AppliedVolumeIsTheBaseThroughTheThreeRamps) {
    const vaddr h = host(2, 4);
    // Full is 0x8000, so a product shifted right by 15 keeps the other factor unchanged. With fade
    // and duck both at 0x4000 the ramps give 0x2000, and 0x6000 * 0x2000 >> 15 = 0x1800.
    write_u32(h + mt::base_volume, 0x6000);
    struct Row {
        uint16_t level, fade, duck;
        uint32_t sent;
    } rows[] = {
        {full, 0x4000, full, 0x3000},
        {full, 0x4000, 0x4000, 0x1800},
        {0x2000, full, 0x4000, 0x0C00},
        {full, full, full, 0x6000},
        // Fades with low bits: ((level x fade) >> 15) x duck >> 15, then the
        // base; any other grouping of the four gives 0x03E2.
        {0x2C4C, 0x15F6, 0x5740, 0x03E1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.sent);
        write_u16(h + mt::level_ramp[mt::current], r.level);
        write_u16(h + mt::fade_ramp[mt::current], r.fade);
        write_u16(h + mt::duck_ramp[mt::current], r.duck);
        call(game::music_apply_volume, 2);
        EXPECT_EQ(read_u32(h + mt::applied_volume), r.sent);
        // The volume kept in the record must be the one posted, because later calls compare
        // against it.
        EXPECT_EQ(posted_volume(2), std::optional<uint16_t>(r.sent));
    }
}

TEST_F(MusicTracks, SilenceSwitchesTheOpenChannelsOffAndBackOn) {
    const vaddr h = host(2, 4);
    write_u32(h + mt::base_volume, 0x6000);
    // The old applied volume decides whether a change goes into or out of silence, so it needs a
    // start value above zero. Each row then begins from what the row before left, and their order
    // matters.
    write_u32(h + mt::applied_volume, 0x6000);
    write_u32(h + mt::closed_channels, 0x0003);
    // 0x00F3 differs from both switched masks, so the first row shows that the mask was left
    // alone. Going silent keeps only bits 0 and 1, giving 0x0003. Coming back sets the other
    // fourteen, giving 0xFFFF.
    write_u16(player_of(2) + sp::channel_mask, 0x00F3);
    struct Row {
        uint16_t duck;
        uint16_t mask;
    } rows[] = {
        {0x4000, 0x00F3},  // 0x6000 to 0x3000: left alone
        {0, 0x0003},       // to silence: every bit outside the closed mask off
        {0, 0x0003},       // unchanged: nothing sent
        {0x2000, 0xFFFF},  // from silence: every bit outside the closed mask on
    };
    for (const Row& r : rows) {
        write_u16(h + mt::duck_ramp[mt::current], r.duck);
        call(game::music_apply_volume, 2);
        EXPECT_EQ(channel_mask(2), r.mask) << r.duck;
    }
}

TEST_F(MusicTracks, MarkersReachedAsksTheSyncRecordsSlotFlags) {
    // The tracks differ only in the synchronised flag, so any difference in the answers comes from
    // it.
    row(4, 0x6000, 1);
    row(6, 0x6000, 1 | track_flag::synchronised);
    const vaddr plain = host(0, 4), synced = host(1, 6), waiting = alloc(7);
    const auto reached = [&](uint32_t mask, vaddr r) { return call(game::music_markers_reached, mask, r); };
    // An empty mask asks for nothing, so it counts as reached for any record and also for none.
    for (vaddr r : {plain, synced, waiting, vaddr{0}}) EXPECT_EQ(reached(0, r), 1u);
    EXPECT_EQ(reached(0x80, waiting), 1u) << "off the slots: nothing to wait for";
    EXPECT_EQ(reached(0x80, 0), 1u);

    // Marks 0 and 1 hold only a synchronised track.
    EXPECT_EQ(reached(2, plain), 1u);
    EXPECT_EQ(reached(2, synced), 0u);
    // The flags are kept as one byte per slot, and track 6 is on slot 1.
    write_u8(at::music_slot_marker_bits + 1, 0x82);
    EXPECT_EQ(reached(0x82, synced), 1u);
    // All the bits asked for must be there: 0x84 and 0x82 share bit 7, but bit 2 is missing.
    EXPECT_EQ(reached(0x84, synced), 0u);
}

TEST_F(MusicTracks, CrossfadeToATrackPlayingAtFullChangesNothing) {
    host(0, 12);
    const auto before = records();
    // Only the low 12 bits of the number count, so 0x300C means track 12. It is already playing at
    // full, so no record may be taken or changed, which comparing all the records before and after
    // shows.
    call(game::music_crossfade, 0x3000 | 12, 0, 0);
    EXPECT_EQ(records(), before);
}

TEST_F(MusicTracks, CrossfadeModes) {
    row(12, 0x6000);
    row(30, 0x6000);
    struct Row {
        // The arguments are the new track, the old one and the mode. For these unsynchronised
        // tracks modes 4 and 5 fade the old one out, modes 1 and 2 start the new one at mark mask
        // 2 and 1, and mode 0 starts it without a wait. A new track of 0 queues an empty record.
        uint32_t n, o, mode;
        int32_t successor_track;   // -2 when none
        uint32_t successor_start;
        uint16_t old_fade_step;
    } rows[] = {
        {12, 30, 5, 12, silent_flag, 0x200},
        {0, 30, 4, 0, silent_flag, 0x200},
        {12, 30, 1, 12, 2, 0},
        {12, 30, 2, 12, 1, 0},
        {12, 30, 0, 12, 0, 0},
        {0, 30, 0, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "crossfade(" << r.n << ", " << r.o << ", " << r.mode << ")");
        // The set-up frees every record, so each case starts from track 30 alone.
        call(game::music_setup);
        const vaddr thirty = host(1, 30);
        call(game::music_crossfade, r.n, r.o, r.mode);
        const vaddr s = successor(thirty);
        ASSERT_NE(s, 0u);
        EXPECT_EQ(track(s), r.successor_track);
        EXPECT_EQ(read_u32(s + mt::start_mask), r.successor_start);
        // A start that waits needs a track whose marks it can watch, so the successor is linked to
        // the old track.
        if (r.successor_start != 0) {
            EXPECT_EQ(read_u32(s + mt::sync), thirty);
        }
        EXPECT_EQ(ramp(thirty, mt::fade_ramp, mt::step), r.old_fade_step);
        // A step of 0 means no fade was asked for, and then the target must still be at full. The
        // empty ramp mask means that a fade begins at once and not at a mark.
        EXPECT_EQ(ramp(thirty, mt::fade_ramp, mt::target), r.old_fade_step != 0 ? 0 : full);
        EXPECT_EQ(read_u32(thirty + mt::ramp_mask), 0u);
    }
}

TEST_F(MusicTracks, AFadeInStartAndCrossfadesFromATrackStillWaiting) {
    // Mode 3: the new track fades in from silence at the default step.
    const vaddr thirty = host(1, 30);
    // The step of 0x400 takes 0x8000 / 0x400 = 32 updates from silence to full.
    call(game::music_crossfade, 12, 30, 3);
    const vaddr twelve = successor(thirty);
    ASSERT_NE(twelve, 0u);
    EXPECT_EQ(read_u32(twelve + mt::start_mask), 0u);
    EXPECT_EQ((std::vector<uint16_t>{ramp(twelve, mt::fade_ramp, mt::current), ramp(twelve, mt::fade_ramp, mt::target),
                                     ramp(twelve, mt::fade_ramp, mt::step)}),
              (std::vector<uint16_t>{0, full, 0x400}));

    // The old track only waits: asked for another track it becomes that
    // one; ended, it becomes an empty record that ends the slot.
    call(game::music_crossfade, 40, 12, 0);
    // The waiting record is reused: it keeps its place behind the host and only its track number
    // changes.
    EXPECT_EQ(successor(thirty), twelve);
    EXPECT_EQ(track(twelve), 40);
    call(game::music_crossfade, 0, 40, 0);
    EXPECT_EQ(track(twelve), 0);
    EXPECT_EQ(read_u32(twelve + mt::start_mask), silent_flag);
    EXPECT_EQ(ramp(thirty, mt::fade_ramp, mt::target), full) << "the host plays on";
}

TEST_F(MusicTracks, ParallelReplacementStartsOnAnotherSlot) {
    // Both tracks must be synchronised for mode 4 to play them side by side. The unsynchronised
    // pair of the mode table never leaves its slot.
    row(12, 0x6000, 1 | track_flag::synchronised);
    row(30, 0x6000, 1 | track_flag::synchronised);
    const vaddr thirty = host(1, 30);
    call(game::music_crossfade, 12, 30, 4);
    // Track 12 waits behind an empty host of slot 0 for 30's next mark.
    const vaddr twelve = successor(host_at(0));
    ASSERT_NE(twelve, 0u);
    EXPECT_EQ(track(twelve), 12);
    EXPECT_EQ(read_u8(twelve + mt::linked), 1);
    EXPECT_EQ(read_u32(twelve + mt::sync), thirty);
    EXPECT_EQ(read_u32(twelve + mt::start_mask), 2u);
    // The new track starts at silence and rises by 0x100 per step while the old one falls by 0x80,
    // so the new one is at full when the old one is half way down.
    EXPECT_EQ(ramp(twelve, mt::fade_ramp, mt::current), 0);
    EXPECT_EQ(ramp(twelve, mt::fade_ramp, mt::step), 0x100);
    // 30 fades from its next mark; an empty record then takes its slot.
    EXPECT_EQ(read_u32(thirty + mt::ramp_mask), 2u);
    EXPECT_EQ(ramp(thirty, mt::fade_ramp, mt::step), 0x80);
    EXPECT_EQ(ramp(thirty, mt::fade_ramp, mt::target), 0);
    // The empty record behind track 30 waits for silence, so the slot is given up only after the
    // fade has ended.
    EXPECT_EQ(track(successor(thirty)), 0);
    EXPECT_EQ(read_u32(successor(thirty) + mt::start_mask), silent_flag);

    // Asking for 12 again while it waits changes nothing.
    const auto before = records();
    call(game::music_crossfade, 12, 0, 0);
    // A second request must not queue track 12 again or start its fade over.
    EXPECT_EQ(records(), before);
}

TEST_F(MusicTracks, ParallelModeSixFadesTheOldTrackAtItsOwnPaceWithoutAnEmptyRecord) {
    struct Row {
        uint32_t new_flags, old_flags;
        // Without the slow flag the new track starts at full with no fade. With it, the track
        // starts at 0 with a step of 60. The flag on the old track cuts its step to a quarter:
        // 0xA0 / 4 = 0x28.
        uint16_t new_fade_step, new_fade_current, old_fade_step;
    } rows[] = {
        {1, 1, 0, full, 0xA0},
        {1 | track_flag::slow_fade, 1, 60, 0, 0xA0},
        {1, 1 | track_flag::slow_fade, 0, full, 0x28},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.new_flags);
        call(game::music_setup);
        row(12, 0x6000, r.new_flags);
        row(30, 0x6000, r.old_flags);
        const vaddr thirty = host(1, 30);
        // Counted after the host was made, so the difference is what the crossfade alone takes.
        const size_t free = free_records();
        call(game::music_crossfade, 12, 30, 6);
        EXPECT_EQ(free_records(), free - 2) << "the new track and the empty host of its slot";
        const vaddr twelve = successor(host_at(0));
        ASSERT_NE(twelve, 0u);
        EXPECT_EQ(track(twelve), 12);
        EXPECT_EQ(read_u32(twelve + mt::sync), thirty);
        EXPECT_EQ(ramp(twelve, mt::fade_ramp, mt::step), r.new_fade_step);
        EXPECT_EQ(ramp(twelve, mt::fade_ramp, mt::current), r.new_fade_current);
        EXPECT_EQ(ramp(thirty, mt::fade_ramp, mt::step), r.old_fade_step);
        EXPECT_EQ(ramp(thirty, mt::fade_ramp, mt::target), 0);
        // Unlike mode 4, nothing is queued to end the old track's slot.
        EXPECT_EQ(successor(thirty), 0u);
    }
}

TEST_F(MusicTracks, AskingForASilentHostFadesItInFromNothing) {
    const vaddr h = host(0, 12);
    // The host is on its way to silence with some level left. Being asked for again, it starts at
    // 0 and not at 0x1234, and rises by 0x400 per step.
    write_u16(h + mt::fade_ramp[mt::current], 0x1234);
    write_u16(h + mt::fade_ramp[mt::target], 0);
    call(game::music_crossfade, 12, 0, 0);
    EXPECT_EQ((std::vector<uint16_t>{ramp(h, mt::fade_ramp, mt::current), ramp(h, mt::fade_ramp, mt::target),
                                     ramp(h, mt::fade_ramp, mt::step)}),
              (std::vector<uint16_t>{0, full, 0x400}));
    // A paused host at full is asked back the same way.
    write_u8(h + mt::paused, 1);
    write_u16(h + mt::fade_ramp[mt::current], 0x1234);
    call(game::music_crossfade, 12, 0, 0);
    EXPECT_EQ(ramp(h, mt::fade_ramp, mt::current), 0);
}

TEST_F(MusicTracks, AskingForAFadingHostFadesItBackIn) {
    const vaddr h = host(0, 12);
    const vaddr waiting = alloc(30);
    // Track 30 is waiting to take over the slot. It has to be dropped when track 12 is wanted
    // again, or it would replace the host that is being faded back in.
    call(game::music_track_queue, waiting, h);
    write_u16(h + mt::fade_ramp[mt::target], 0);
    call(game::music_crossfade, 12, 0, 0);
    EXPECT_EQ(successor(h), 0u);
    EXPECT_EQ(track(waiting), -1);
    EXPECT_EQ(ramp(h, mt::fade_ramp, mt::target), full);
    EXPECT_EQ(ramp(h, mt::fade_ramp, mt::step), 0x400);
}

TEST_F(MusicTracks, StopTakesTwelveBitIdsOrEverything) {
    const vaddr five = host(0, 5), six = host(1, 6);
    // 0x1005 is cut to 12 bits and means track 5, so track 6 must be left as it was.
    call(game::music_stop, 0x1005, 0);
    ASSERT_NE(successor(five), 0u);
    EXPECT_EQ(track(successor(five)), 0) << "an empty record ends track 5";
    EXPECT_EQ(successor(six), 0u);

    // Stopping everything first frees stopped slots: both players are idle.
    call(game::music_stop, 0, 0);
    // Both players are stopped, so there is nothing to fade and the slots are cleared within the
    // call. The empty record behind track 5 is freed as well, which the full count below confirms.
    EXPECT_EQ(host_at(0), 0u);
    EXPECT_EQ(host_at(1), 0u);
    EXPECT_EQ(free_records(), mt::count);
}

TEST_F(MusicTracks, StoppingEverythingEndsEachTrackStillPlaying) {
    const vaddr five = host(0, 5);
    host(1, 6);
    // Only the player's state decides whether a track is swept or ended. Slot 0 is marked as
    // playing and slot 1 stays stopped.
    write_u32(player_of(0) + sp::state, seq_state::playing);
    call(game::music_stop, 0, 5);
    EXPECT_EQ(host_at(1), 0u) << "a stopped player's track is swept";
    ASSERT_EQ(host_at(0), five);
    ASSERT_NE(successor(five), 0u);
    EXPECT_EQ(track(successor(five)), 0);
    EXPECT_EQ(read_u32(successor(five) + mt::start_mask), silent_flag);
    // Mode 5 gives the same step of 0x200 as it does in a crossfade.
    EXPECT_EQ(ramp(five, mt::fade_ramp, mt::step), 0x200) << "faded out by the mode";
}

TEST_F(MusicTracks, ActivityController92AndChannelLevelsAtOnce) {
    host(0, 5);
    const vaddr six = waiting(0, 6);
    // Activity is judged by what the slot is heading for: the host counts as inactive once another
    // track waits behind it, and the waiting one counts as active. 0x3006 is cut to track 6.
    EXPECT_EQ(call(game::music_track_active, 5), 0u) << "a successor waits";
    EXPECT_EQ(call(game::music_track_active, 0x3006), 1u);
    EXPECT_EQ(call(game::music_track_active, 7), 0u);

    using Messages = std::vector<std::array<uint8_t, 3>>;
    // The set-up may have left messages on the player, so only those after this count are
    // compared.
    const size_t before = messages(player_of(0)).size();
    EXPECT_EQ(call(game::music_track_set_ctl92, 6, 1, 0x3), 0u) << "not on a slot";
    EXPECT_EQ(call(game::music_track_set_ctl92, 8, 1, 0x3), 0u) << "no such track";
    EXPECT_EQ(messages(player_of(0)).size(), before);
    EXPECT_EQ(call(game::music_track_set_ctl92, 5, 1, 0x3), 1u);
    // A negative time sets the levels at once, without a fade.
    EXPECT_EQ(call(game::music_set_volume, 5, 50, 0x8002, static_cast<uint32_t>(-1)), 1u);
    const Messages sent = messages(player_of(0));
    EXPECT_EQ(Messages(sent.begin() + static_cast<std::ptrdiff_t>(before), sent.end()),
              (Messages{{0xB0, 92, 1}, {0xB1, 92, 1}, {0xB1, 252, 127}, {0xBF, 252, 127}}));
    (void)six;
}

TEST_F(MusicTracks, PlayingTracksListsAtMostThree) {
    // Five records name slots 0, 1, 2, 0 and 1, more than the list can take. The first three in
    // record order are returned.
    for (uint32_t k = 0; k < 5; k++) write_u32(alloc(20 + k) + mt::slot, k % 3);
    const vaddr buffer = reserve(32);
    // The filler shows that nothing is written past the third entry, so a caller needs room for
    // three words only.
    for (uint32_t i = 0; i < 8; i++) write_u32(buffer + 4 * i, 0xEEEE);
    EXPECT_EQ(call(game::music_playing_tracks, buffer), 3u);
    for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(read_u32(buffer + 4 * i), 20 + i);
    EXPECT_EQ(read_u32(buffer + 12), 0xEEEEu);
}

TEST_F(MusicTracks, LevelRampSteps) {
    const vaddr h = host(0, 9);
    struct Row {
        uint16_t current, level;
        int32_t steps;
        uint16_t step, current_after;
    } rows[] = {
        {0x8000, 0, 10, 0xCCC, 0x8000}, {5, 0, 10, 2, 5},           {0x8000, 0, 0, 0x200, 0x8000},
        {0x100, 0x300, -3, 0x200, 0x100}, {0x8000, 0x1000, 1, 0x200, 0x1000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.steps);
        // Every row sets its own current level, since the step is worked out from where the ramp
        // stands.
        write_u16(h + mt::level_ramp[mt::current], r.current);
        call(game::music_set_track_param, 9, r.level, static_cast<uint32_t>(r.steps));
        EXPECT_EQ(ramp(h, mt::level_ramp, mt::target), r.level);
        EXPECT_EQ(ramp(h, mt::level_ramp, mt::step), r.step);
        EXPECT_EQ(ramp(h, mt::level_ramp, mt::current), r.current_after);
    }
}

TEST_F(MusicTracks, ChannelLevelsOfAWaitingTrack) {
    host(0, 3);
    const vaddr r = waiting(0, 14);
    struct Row {
        int32_t percent;
        uint8_t level;
        uint32_t closed;
    } rows[] = {{150, 255, 0}, {50, 127, 0}, {-5, 0, 3}, {1, 2, 0}};
    // Percentages are held to 0..100 and scaled to 255, so 1 gives 2.55, cut to 2. A level of 0
    // also marks the channels as closed, and the last row shows that a level above 0 opens them
    // again.
    for (const Row& row : rows) {
        EXPECT_EQ(call(game::music_set_volume, 14, static_cast<uint32_t>(row.percent), 0x3, 0), 1u);
        EXPECT_EQ(read_u8(r + mt::channel_levels[0]), row.level) << row.percent;
        EXPECT_EQ(read_u8(r + mt::channel_levels[1]), row.level) << row.percent;
        // Mask 0x3 covers channels 0 and 1, so channel 2 must keep its 0.
        EXPECT_EQ(read_u8(r + mt::channel_levels[2]), 0);
        EXPECT_EQ(read_u32(r + mt::closed_channels), row.closed) << row.percent;
    }
    EXPECT_EQ(call(game::music_set_volume, 15, 50, 0x3, 0), 0u) << "no such track";
}

TEST_F(MusicTracks, PausingOneTrackHoldsItUntilItIsResumed) {
    row(5, 0x4000);
    const vaddr five = host(0, 5);
    const vaddr p = player_of(0);
    using Types = std::vector<uint16_t>;

    call(game::music_pause_track, 5, 0);
    EXPECT_TRUE(pending_types(0).empty()) << "resuming a track that plays does nothing";
    call(game::music_pause_track, 5, 1);
    // A 2 marks a pause that was asked for, as opposed to the 1 of a host that was paused for
    // silence.
    EXPECT_EQ(read_u8(five + mt::paused), 2);
    EXPECT_EQ(pending_types(0), (Types{seq_type::pause}));
    call(game::music_pause_track, 5, 1);
    EXPECT_EQ(pending_types(0).size(), 1u) << "a paused track is not paused again";

    // Resuming plays the slot and sends the volume again.
    write_u32(p + sp::state, seq_state::paused);
    call(game::music_pause_track, 5, 0);
    EXPECT_EQ(read_u8(five + mt::paused), 0);
    // Play is posted before the volume. The volume is sent even though the base did not change.
    EXPECT_EQ(pending_types(0), (Types{seq_type::pause, seq_type::play, seq_type::volume}));
    EXPECT_EQ(posted_volume(0), 0x4000);
    EXPECT_EQ(read_u32(five + mt::applied_volume), 0x4000u);

    // A host the slot service paused for silence is already paused there.
    write_u8(five + mt::paused, 1);
    call(game::music_pause_track, 5, 1);
    // The mark goes from 1 to 2, so the pause now counts as asked for, but a second pause event is
    // not posted: the count stays at 3.
    EXPECT_EQ(read_u8(five + mt::paused), 2);
    EXPECT_EQ(pending_types(0).size(), 3u);
    call(game::music_pause_track, 6, 1);  // no such track
    EXPECT_EQ(pending_types(0).size(), 3u);
}

TEST_F(MusicTracks, PausingAllMutesEveryPlayingTrackAndStopsThoseThatDoNotRunOn) {
    row(5, 0x4000);
    row(6, 0x3000, 1 | track_flag::runs_paused);
    row(7, 0x2000);
    const vaddr five = host(0, 5);
    host(1, 6);
    write_u8(host(2, 7) + mt::paused, 2);  // paused on its own: left alone
    using Types = std::vector<uint16_t>;

    call(game::music_pause_all, 1);
    EXPECT_EQ(read_u8(at::music_paused), 1);
    // The volume of 0 goes out before the pause, so the track is muted by the time it stops.
    EXPECT_EQ(pending_types(0), (Types{seq_type::volume, seq_type::pause}));
    EXPECT_EQ(posted_volume(0), 0);
    EXPECT_EQ(pending_types(1), (Types{seq_type::volume})) << "a track that runs on is only muted";
    EXPECT_EQ(posted_volume(1), 0);
    EXPECT_TRUE(pending_types(2).empty());

    write_u32(player_of(0) + sp::state, seq_state::paused);
    call(game::music_pause_all, 0);
    EXPECT_EQ(read_u8(at::music_paused), 0);
    // Resuming plays first and then brings the volume back from the base, 0x4000 with every ramp
    // at full.
    EXPECT_EQ(pending_types(0), (Types{seq_type::volume, seq_type::pause, seq_type::play, seq_type::volume}));
    EXPECT_EQ(posted_volume(0), 0x4000);
    EXPECT_EQ(read_u32(five + mt::applied_volume), 0x4000u);
    // Track 6 was never stopped, so it gets its volume back without a play event.
    EXPECT_EQ(pending_types(1), (Types{seq_type::volume, seq_type::volume}));
    EXPECT_EQ(posted_volume(1), 0x3000);
    EXPECT_TRUE(pending_types(2).empty());
}

TEST_F(MusicTracks, MarkerJumpsAtOnceOrWhenTheWaitedFlagsArrive) {
    const vaddr five = host(0, 5);
    const vaddr six = waiting(0, 6);
    const vaddr seven = host(1, 7);
    const vaddr markers = at::seq_slot_markers;  // slot 0's table
    // Entries 1 and 2 get different ticks, so taking the wrong entry for marker 3 would show as
    // 111.
    write_u32(markers + seq_location::size * 1 + seq_location::ticks, 111);
    write_u32(markers + seq_location::size * 2 + seq_location::ticks, 222);

    // A mask of 0 and a sync number of -1 mean there is nothing to wait for. The reader is moved
    // within the call and no marker is kept in the record.
    EXPECT_EQ(call(game::music_goto_marker, 5, 3, 0, static_cast<uint32_t>(-1)), 1u);
    EXPECT_EQ(read_u32(at::seq_slot_readers + cseq::ticks), 222u) << "marker 3 is entry 2";
    EXPECT_EQ(read_u32(five + mt::marker), 0u);

    // Deferred, or on a track without a slot: recorded for the slot service.
    EXPECT_EQ(call(game::music_goto_marker, 5, 4, 2, 7), 1u);
    EXPECT_EQ(read_u32(five + mt::marker), 4u);
    EXPECT_EQ(read_u32(five + mt::marker_wait_mask), 2u);
    EXPECT_EQ(read_u32(five + mt::sync), seven);
    // Nothing has to be waited for here either, but a waiting track has no reader to move, so the
    // marker is stored until it starts.
    EXPECT_EQ(call(game::music_goto_marker, 6, 2, 0, static_cast<uint32_t>(-1)), 1u);
    EXPECT_EQ(read_u32(six + mt::marker), 2u);
    EXPECT_EQ(read_u32(six + mt::sync), six) << "no sync id keeps the record's own";
    EXPECT_EQ(read_u32(at::seq_slot_readers + cseq::ticks), 222u);

    EXPECT_EQ(call(game::music_goto_marker, 8, 1, 0, static_cast<uint32_t>(-1)), 0u) << "no such track";
}

TEST_F(MusicTracks, ChannelGatesOfAPlayingOrAWaitingTrack) {
    host(0, 5);
    const vaddr six = waiting(0, 6);
    using Messages = std::vector<std::array<uint8_t, 3>>;
    struct Row {
        int32_t percent;
        uint8_t gate;
    } rows[] = {{50, 127}, {150, 255}, {-5, 0}, {1, 2}};
    for (const Row& r : rows) {
        const size_t before = messages(player_of(0)).size();
        EXPECT_EQ(call(game::music_set_channel_gates, 5, static_cast<uint32_t>(r.percent), 0x8002), 1u);
        const Messages sent = messages(player_of(0));
        // Exactly two messages may be added, one for each channel in mask 0x8002.
        ASSERT_EQ(sent.size(), before + 2) << r.percent;
        EXPECT_EQ((Messages{sent[before], sent[before + 1]}),
                  (Messages{{0xB1, 252, r.gate}, {0xBF, 252, r.gate}}))
            << r.percent;
    }
    // Without a slot the gates are kept as closed channels for the start.
    write_u32(six + mt::closed_channels, 0x10);
    // A gate of 0 adds the channels of the mask to those already closed: 0x10 | 0x3 = 0x13.
    EXPECT_EQ(call(game::music_set_channel_gates, 6, 0, 0x3), 1u);
    EXPECT_EQ(read_u32(six + mt::closed_channels), 0x13u);
    // A gate above 0 takes its channels out again: 0x13 without 0x11 leaves 0x02.
    EXPECT_EQ(call(game::music_set_channel_gates, 6, 20, 0x11), 1u);
    EXPECT_EQ(read_u32(six + mt::closed_channels), 0x02u);
    EXPECT_EQ(call(game::music_set_channel_gates, 8, 20, 0x11), 0u) << "no such track";
}

TEST_F(MusicTracks, KindsOneAndThreeEndWhileTheOthersPlayOn) {
    // Two of these flags are masked off before the kind is compared, so tracks 3 and 7 still count
    // as kinds 1 and 3. The empty track 0 and the untabled 150 are neither.
    row(3, 0x4000, 1 | track_flag::runs_paused);
    row(7, 0x4000, 3 | track_flag::synchronised);  // not 4, the stop's mode
    row(5, 0x4000, 2);
    row(9, 0x4000, 1 | track_flag::slow_fade);  // kind 9: bit 3 is not cleared
    struct Kind {
        uint32_t id, kind_1_or_3;
    } kinds[] = {{3, 1}, {7, 1}, {5, 0}, {9, 0}, {0, 0}, {150, 0}};
    for (const Kind& k : kinds) EXPECT_EQ(call(game::music_track_is_kind_1_or_3, k.id), k.kind_1_or_3) << k.id;

    // A record free before the others takes the empty record's place, so
    // that the dropped one stays free.
    const vaddr spare = alloc(1);
    const vaddr five = host(0, 5);
    const vaddr three = waiting(0, 3);
    // The link is made so that dropping track 3 leaves something to clean up: a link to a freed
    // record could later point at another track.
    write_u32(five + mt::sync, three);
    const vaddr seven = host(1, 7);
    const vaddr nine = host(2, 9);
    // The record is made free only after the others are placed. It is the first free one when the
    // stop needs its empty record.
    write_u32(spare + mt::track, static_cast<uint32_t>(mt::free_id));
    // The stop reads the kinds from the table itself: a replacement of the
    // kind query that takes every track for kind 1 does not reach it.
    neighbours.fake(game::fn::music_track_is_kind_1_or_3, 1u);
    call(game::music_stop_kinds_1_and_3);
    EXPECT_EQ(neighbours.count(game::fn::music_track_is_kind_1_or_3), 0u);
    EXPECT_EQ(track(three), mt::free_id) << "a waiting kind-1 track is dropped";
    EXPECT_EQ(successor(five), 0u);
    EXPECT_EQ(read_u32(five + mt::sync), 0u) << "no link to a freed record stays";
    EXPECT_EQ(track(five), 5);
    // The playing kind-3 track fades while an empty record waits to end it.
    ASSERT_EQ(successor(seven), spare);
    EXPECT_EQ(track(spare), 0);
    EXPECT_EQ(read_u32(spare + mt::start_mask), silent_flag);
    EXPECT_EQ(ramp(seven, mt::fade_ramp, mt::target), 0);
    // This is the same step that the crossfade table shows for ending a track in mode 4.
    EXPECT_EQ(ramp(seven, mt::fade_ramp, mt::step), 0x200);
    EXPECT_EQ(successor(nine), 0u);
    EXPECT_EQ(ramp(nine, mt::fade_ramp, mt::target), full);
}

TEST_F(MusicTracks, SlotFlagsOfAHostAndTheEventFlag) {
    host(2, 7);
    waiting(2, 8);
    // Another slot's byte is filled too, so reading the wrong slot would give 0x11 and not 0x5A.
    write_u8(at::music_slot_marker_bits + 1, 0x11);
    write_u8(at::music_slot_marker_bits + 2, 0x5A);
    EXPECT_EQ(call(game::music_track_slot_flags, 7), 0x5Au);
    EXPECT_EQ(call(game::music_track_slot_flags, 8), 0u) << "a waiting track has no slot";
    EXPECT_EQ(call(game::music_track_slot_flags, 9), 0u);

    // The argument is neither a mask nor a bit number: 6 as a mask would clear bits 1 and 2, yet
    // nothing changes, while 3 clears bit 0 and turns 0x107 into 0x106.
    write_u32(at::music_request_flags, 0x107);
    call(game::music_clear_event_flag, 6);
    EXPECT_EQ(read_u32(at::music_request_flags), 0x107u);
    call(game::music_clear_event_flag, 3);
    EXPECT_EQ(read_u32(at::music_request_flags), 0x106u);
}

} // namespace music_tracks_test
