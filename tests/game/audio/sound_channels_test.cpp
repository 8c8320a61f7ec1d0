// The sound channels over the real sound player: the channel choice, the
// handle sequence, stale handles, parameter changes, the pending-stop list,
// the random and surface choosers of ids, and the room set-up with the
// group volume's approach and the pause.
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

#include "channel_fixture.h"
#include "game/audio/external_routines.h"
#include "game/audio/sound_rooms.h"
#include "game/collision/height_queries.h"
#include "game/kernel/heap.h"
#include "support/game_heap.h"
#include "support/library_copies.h"

namespace sound_channels_test {

using namespace audio_test;
using namespace game::audio;
using game::vaddr;
namespace ch = sound_channel;
namespace ss = sound_state;
namespace se = game::audio::sound_event;
namespace at = game::audio_at;
using SoundChannels = ChannelFixture;

// A handle holds the channel in its low 4 bits and a serial in the upper 12, so 0x13 is serial 1
// on channel 3 and the next one is 0x23. Writing 0xFFF3 jumps to serial 4095 without thousands of
// starts. Serial 0 has to be skipped, because a handle of 0x0003 could not be told from the bare
// channel number 3.
TEST_F(SoundChannels, HandlesOfAChannelRunThroughEverySerialButZero) {
    const uint16_t first = start_on(3);
    EXPECT_EQ(first, 0x13);
    finish(first);
    EXPECT_EQ(start_on(3), 0x23) << "a free channel 3 is tried first for a bare channel number";
    write_u16(channel(3) + ch::next_handle, 0xFFF3);
    finish(0x23);
    EXPECT_EQ(start_on(3), 0xFFF3);
    EXPECT_EQ(read_u16(channel(3) + ch::next_handle), 0x0013) << "serial 4095 wraps to 1, never 0";
    finish(0xFFF3);
    EXPECT_EQ(start_on(3), 0x0013);
}

// The first handles run from 0x10 to 0x1F, serial 1 on channels 0 to 15. The seventeenth play
// returns 0 and must leave the other sounds valid with no stop pending. Ending the sound on
// channel 9 makes that the one free channel, so the next play has to land there.
TEST_F(SoundChannels, SixteenChannelsThenARefusal) {
    std::vector<uint16_t> handles;
    for (uint32_t c = 0; c < 16; c++) {
        handles.push_back(play());
        EXPECT_EQ(handles.back(), 16 + c) << "channels are scanned from 0";
    }
    EXPECT_EQ(play(), 0) << "no channel is stolen";
    for (const uint16_t h : handles) {
        EXPECT_TRUE(valid(h));
        EXPECT_FALSE(stop_pending(state_of(h)));
    }
    finish(handles[9]);
    EXPECT_EQ(play() & 15, 9) << "a channel whose sound ended is free again";
}

// With the hold bit in the id, a channel stays reserved after its sound ends. Its state word is 0
// by then, so a zero state alone must not count as free. The id read back through the handle is 1,
// without the hold bit.
TEST_F(SoundChannels, AHeldChannelStaysTakenUntilItsHandleStopsIt) {
    const uint16_t held = play(1 | hold_bit);
    finish(held);
    EXPECT_EQ(read_u32(channel(0) + ch::state), 0u) << "the player cleared the channel's state word";
    EXPECT_EQ(play() & 15, 1) << "channel 0 is held";
    EXPECT_EQ(sound_id(held), 1);
    call(game::sound_stop, held);
    EXPECT_EQ(sound_id(held), -1);
    EXPECT_EQ(play() & 15, 0) << "the stop freed the held channel";
}

TEST_F(SoundChannels, ReplacingOnesOwnSoundStopsItAndStaysOnItsChannel) {
    play();
    const uint16_t mine = play(7);
    // The old state is kept now, since after the replacement the channel points at the new sound's
    // state and the stop can be seen on the old one alone.
    const vaddr old_state = state_of(mine);
    const uint16_t replaced = start_on(mine, 8);
    EXPECT_EQ(replaced & 15, mine & 15);
    EXPECT_NE(replaced, mine);
    EXPECT_TRUE(stop_pending(old_state));
    EXPECT_EQ(sound_id(replaced), 8);

    // The old handle is stale for every operation.
    EXPECT_FALSE(valid(mine));
    EXPECT_EQ(sound_id(mine), -1);
    const vaddr now = state_of(replaced);
    call(game::sound_stop, mine);
    call(game::sound_set_param, mine, sound_param::volume, 100);
    call(game::sound_stop_deferred, mine);
    EXPECT_EQ(state_of(replaced), now);
    EXPECT_FALSE(stop_pending(now));
    // The three calls with the stale handle must post nothing on the sound that took over the
    // channel, so its event count stays at one.
    EXPECT_EQ(events_for(now).size(), 1u) << "only its own prepare event";
    EXPECT_EQ(read_u32(at::sound_pending_stop_count), 0u);
}

// The reset clears the channels and the 192 bytes after them by bzero, then
// numbers each channel's next handle.
TEST_F(SoundChannels, TheResetClearsTheChannelBlockByBzero) {
    test::watch_library_copies(neighbours);
    write_u16(channel(5) + ch::next_handle, 0x0705);
    call(game::sound_positional_reset);
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              std::vector<std::string>{test::library_clear(at::sound_channels, 384)});
    // 21 is 16 + 5, serial 1 on channel 5, and replaces the 0x0705 planted above. The 384 bytes
    // cleared are 16 channels of 12 bytes plus the 192 bytes after them.
    EXPECT_EQ(read_u16(channel(5) + ch::next_handle), 21u);
}

TEST_F(SoundChannels, StartArgumentsDecideWhetherASoundStarts) {
    // The rows sit on the limits: volume 99 is refused and 100 starts, ids 1 to 1762 start while 0
    // and 1763 do not. The hold bit does not count towards the range, and 0x10001 starts although
    // it is far above 1762, so bits above the low 16 are not part of the id.
    struct Row {
        uint32_t id, volume;
        bool starts;
    } rows[] = {
        {1, 99, false},  {1, 100, true},   {0, 0x7FFF, false},          {1762, 0x7FFF, true},
        {1763, 0x7FFF, false}, {1762 | hold_bit, 0x7FFF, true}, {0x10001, 0x7FFF, true},
    };
    for (const Row& r : rows) {
        call(game::sound_positional_reset);
        const uint16_t h = play(r.id, r.volume);
        EXPECT_EQ(h != 0, r.starts) << r.id << " at " << r.volume;
        EXPECT_EQ(read_u16(channel(0) + ch::handle), r.starts ? 16 : 0) << r.id << " at " << r.volume;
    }
}

TEST_F(SoundChannels, AStartHandsThePlayerItsParameters) {
    // The rows take turns with the room's default bus, the one a plain play
    // is given.
    write_u32(synth + game::audio::synthesizer::fx_bus_count, 2);
    struct Row {
        // The send adds the offset to the low 7 bits of fx, stops at 0x7F and keeps fx's top bit.
        // 0x85 with 0x7C gives 5 + 0x7C = 0x81, held at 0x7F, and with the top bit 0xFF. 0x05 with
        // 0x10 stays below the limit and gives 0x15.
        uint8_t fx, offset, send, bus;
    } rows[] = {{0x85, 0x7C, 0xFF, 0}, {0x05, 0x10, 0x15, 1}, {0x7F, 0, 0x7F, 0}, {0x40, 0x40, 0x7F, 1}, {0x80, 0x7F, 0xFF, 0}};
    float octave = 0;
    {
        // The expected ratio comes from the game's own conversion, so the float can be compared
        // exactly. It is copied out of f0 at once, before another call can overwrite the register.
        call(game::cents_to_ratio, 1200);
        octave = ctx.f0.fl;
    }
    for (const Row& r : rows) {
        call(game::sound_positional_reset);
        write_u8(at::sound_fx_offset, r.offset);
        write_u8(at::sound_default_bus, r.bus);
        const uint16_t h = play(5 | hold_bit, 0x1234, 0x1A, 1200, r.fx);
        const vaddr s = state_of(h);
        ASSERT_NE(s, 0u);
        EXPECT_EQ(read_u8(s + ss::fx_mix), r.send) << int(r.fx) << " + " << int(r.offset);
        EXPECT_EQ(read_u16(s + ss::sound_index), 4) << "id 5 is the bank's fifth sound";
        EXPECT_EQ(read_u16(s + ss::volume), 0x1234);
        EXPECT_EQ(read_u8(s + ss::pan), 0x1A);
        EXPECT_EQ(read_u8(s + ss::fx_bus), r.bus);
        EXPECT_EQ(game::read_f32(rdram, s + ss::requested_pitch), octave);
        // The sound state points back at its channel's state word. That link lets the player zero
        // the word when the sound ends, which is how a channel comes free.
        EXPECT_EQ(read_u32(s + ss::owner_word), channel(0) + ch::state);
        EXPECT_EQ(read_u16(channel(0) + ch::id_word), 5 | hold_bit);
    }
}

TEST_F(SoundChannels, ABareChannelNumberOnlyAsksWhetherTheChannelPlays) {
    const uint16_t h = start_on(3);
    EXPECT_TRUE(valid(3));
    EXPECT_TRUE(valid(h));
    EXPECT_FALSE(valid(4));
    EXPECT_FALSE(valid(0)) << "channel 0 holds nothing";
    call(game::sound_set_param, 3, sound_param::volume, 0x100);
    EXPECT_EQ(events_for(state_of(h)).size(), 1u) << "a bare channel number changes nothing";
    EXPECT_EQ(call(game::sound_handle_loops, h), 0u);
    // The flag is set by hand on the live state, so the answer changes from 0 to 1 with the same
    // handle and the same sound. The bare number 3 still gets 0, because this query wants a full
    // handle.
    write_u8(state_of(h) + ss::flags, read_u8(state_of(h) + ss::flags) | game::audio::sound_flag::no_release);
    EXPECT_EQ(call(game::sound_handle_loops, h), 1u);
    EXPECT_EQ(call(game::sound_handle_loops, 3), 0u);
    EXPECT_EQ(call(game::sound_id_playing, 1), 1u);
    EXPECT_EQ(call(game::sound_id_playing, 1 | hold_bit), 1u);
    EXPECT_EQ(call(game::sound_id_playing, 2), 0u);
    finish(h);
    EXPECT_FALSE(valid(h)) << "an ended sound keeps its handle but is not valid";
    EXPECT_EQ(call(game::sound_id_playing, 1), 0u);

    // 0 is channel 0's bare number as well; other operations refuse it.
    const uint16_t zero = start_on(0, 9);
    ASSERT_EQ(zero & 15, 0);
    EXPECT_TRUE(valid(0));
    const size_t posted = events_for(state_of(zero)).size();
    call(game::sound_set_param, 0, sound_param::volume, 0x100);
    EXPECT_EQ(events_for(state_of(zero)).size(), posted);
    EXPECT_EQ(call(game::sound_handle_loops, 0), 0u);
    finish(zero);
    EXPECT_FALSE(valid(0));
}

TEST_F(SoundChannels, ParameterChangesPostTheirEvent) {
    call(game::cents_to_ratio, static_cast<uint32_t>(-700));
    // Events carry their value as 32 raw bits, so the ratio is compared as a bit pattern. -700
    // cents is a ratio of about 0.667, and both pitch selectors end in the same event type with a
    // ratio as its value.
    const uint32_t fifth_down = game::float_bits(ctx.f0.fl);
    struct Row {
        int16_t selector;
        uint32_t value;
        uint16_t type;
        uint32_t posted;
    } rows[] = {
        {sound_param::pan, 100, se::pan, 100},
        {sound_param::volume, 0x4000, se::volume, 0x4000},
        {sound_param::pitch_cents, static_cast<uint32_t>(-700), se::pitch, fifth_down},
        {sound_param::pitch_ratio, game::float_bits(1.5f), se::pitch, game::float_bits(1.5f)},
        {sound_param::fx_send, 0x85, se::fx_send, 0x85},
    };
    for (const Row& r : rows) {
        call(game::sound_positional_reset);
        const uint16_t h = play();
        call(game::sound_set_param, h, static_cast<uint32_t>(r.selector), r.value);
        const auto events = events_for(state_of(h));
        // The second event is the start's own prepare event. The parameter change was posted later
        // but stands ahead of it, because it is due at once.
        ASSERT_EQ(events.size(), 2u) << r.selector;
        EXPECT_EQ(events[0], std::make_pair(r.type, r.posted)) << r.selector << ": posted at once";
    }
}

TEST_F(SoundChannels, PendingStopsExpireOnTheSecondPassInOrder) {
    const uint16_t a = play(), b = play(), c = play();
    call(game::sound_stop_deferred, a);
    call(game::sound_stop_deferred, b);
    ASSERT_EQ(call(game::sound_stop_queue_add, c, 3), 1u);
    // The states have to be read before the updates: expiry zeroes the channels' state words, and
    // the stops could not be found through the handles afterwards.
    const vaddr state_a = state_of(a), state_b = state_of(b);
    call(game::sound_pending_stops_update);
    EXPECT_TRUE(valid(a));
    EXPECT_TRUE(valid(b));
    call(game::sound_pending_stops_update);
    for (const uint16_t h : {a, b}) {
        EXPECT_EQ(read_u16(channel(h & 15) + ch::handle), 0);
        EXPECT_EQ(read_u16(channel(h & 15) + ch::id_word), 0);
        EXPECT_EQ(read_u32(channel(h & 15) + ch::state), 0u);
    }
    EXPECT_TRUE(stop_pending(state_a));
    EXPECT_TRUE(stop_pending(state_b));
    ASSERT_EQ(read_u32(at::sound_pending_stop_count), 1u);
    EXPECT_EQ(read_u16(at::sound_pending_stops), c);
    // c was added with 3 and has seen two passes, which leaves 1. A pass that removed a and b but
    // skipped the entry sliding into their place would leave 2.
    EXPECT_EQ(read_u8(at::sound_pending_stops + 2), 1) << "the later entry moved down and counted";
    EXPECT_TRUE(valid(c));
}

// The list entry names handle 0x10, but by the time it expires channel 0 carries a handle with a
// newer serial. The mismatch must protect the new sound, and the entry still has to leave the
// list.
TEST_F(SoundChannels, APendingStopOfAReusedChannelLeavesTheNewSound) {
    const uint16_t a = play();
    call(game::sound_stop_deferred, a);
    finish(a);
    const uint16_t b = play();
    ASSERT_EQ(b & 15, a & 15);
    call(game::sound_pending_stops_update);
    call(game::sound_pending_stops_update);
    EXPECT_TRUE(valid(b));
    EXPECT_EQ(read_u32(at::sound_pending_stop_count), 0u);
}

TEST_F(SoundChannels, AFullStopListStopsTheSeventeenthAtOnce) {
    const uint16_t h = play();
    // The list takes 16 entries and answers 0 when it is full. The handles 0x20 to 0x2F used as
    // filler are not in use, so none of the entries concerns the sound on 0x10.
    for (uint32_t i = 0; i < 16; i++) EXPECT_EQ(call(game::sound_stop_queue_add, 0x20 + i, 5), 1u);
    EXPECT_EQ(call(game::sound_stop_queue_add, 0x40, 5), 0u);
    const vaddr s = state_of(h);
    call(game::sound_stop_deferred, h);
    EXPECT_TRUE(stop_pending(s));
    // This immediate stop clears just the channel's state word. An expired list entry also clears
    // the handle and the id, so code that reads the id afterwards sees a difference between the
    // two ways.
    EXPECT_EQ(read_u32(channel(0) + ch::state), 0u);
    EXPECT_EQ(sound_id(h), 1) << "the handle and id stay";
    EXPECT_EQ(read_u32(at::sound_pending_stop_count), 16u);
}

// Gives the random chooser its history table, one byte per sound id, which lives in memory
// reserved by the test and is reached through a pointer in the game's data.
class RandomIds : public SoundChannels {
protected:
    void SetUp() override {
        SoundChannels::SetUp();
        history = reserve(last_sound_id);
        write_u32(at::sound_history, history);
    }
    uint32_t pick(int32_t first, int32_t count) {
        return U32(call(game::sound_random_id, static_cast<uint32_t>(first), static_cast<uint32_t>(count)));
    }
    vaddr history = 0;
};

// The first cycle offers every alternative; each later one every
// alternative but the one that ended the cycle before.
TEST_F(RandomIds, EachCycleTakesEveryAlternativeOnceWithoutARepeat) {
    for (int32_t count = 2; count <= 7; count++) {
        // Spaces the ranges ten apart, 120 to 121 for two alternatives up to 170 to 176 for seven,
        // so that no range touches the history of another.
        const uint32_t first = 100 + 10 * count;
        std::set<uint32_t> all;
        for (int32_t i = 0; i < count; i++) all.insert(first + i);
        uint32_t last = 0;
        for (int cycle = 0; cycle < 12; cycle++) {
            std::set<uint32_t> expected = all;
            // In the first cycle last is 0, which is in no range, so nothing is removed and the
            // cycle is count picks long. Later cycles are one shorter: with two alternatives each
            // is a single pick, and the ids strictly alternate.
            expected.erase(last);
            std::set<uint32_t> seen;
            for (size_t i = 0; i < expected.size(); i++) {
                last = pick(first, count);
                seen.insert(last);
            }
            EXPECT_EQ(seen, expected) << "count " << count << " cycle " << cycle;
        }
    }
}

TEST_F(RandomIds, CasesThatUseNoHistory) {
    struct Row {
        int32_t first, count;
        uint32_t low, high;
    } rows[] = {{100, 1, 100, 100}, {1762, 5, 1, 1}, {5000, 2, 1, 1}, {100, 9, 100, 108}, {100, 8, 100, 107}};
    for (const Row& r : rows) {
        for (int i = 0; i < 20; i++) {
            const uint32_t id = pick(r.first, r.count);
            EXPECT_GE(id, r.low) << r.first << "," << r.count;
            EXPECT_LE(id, r.high) << r.first << "," << r.count;
        }
        // The history byte of the range must still be 0 after twenty picks. For a first id of 1762
        // or more byte 0 is read instead, which keeps the check inside the table.
        EXPECT_EQ(read_u8(history + static_cast<uint32_t>(r.first < 1762 ? r.first : 0)), 0) << r.first;
    }
    write_u32(at::sound_history, 0);
    std::set<uint32_t> ids;
    for (int i = 0; i < 40; i++) ids.insert(pick(200, 3));
    EXPECT_EQ(ids, (std::set<uint32_t>{200, 201, 202})) << "without a table, plain draws";
}

TEST_F(RandomIds, ACountOfZeroReachesTheBreak) {
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            pick(100, 0);
        },
        ::testing::ExitedWithCode(1), "Encountered break at original vram 0x1000F568");
}

TEST_F(RandomIds, SurfaceIdsAndTheListenersShare) {
    // The fake answers its argument plus 1, so surface 4 must use row 5 and surface 6 row 7. Using
    // the argument itself as the row would miss the planted entries. A row is 20 bytes, with 4 per
    // action: the first id, then the number of alternatives.
    neighbours.fake(game::fn::col_surface_kind, [](uint8_t*, recomp_context* c) { c->r2 = c->r4 + 1; });
    const auto entry = [](uint32_t kind, uint32_t action) { return at::surface_sound_table + 20 * kind + 4 * action; };
    write_u16(entry(5, 2), 300);
    write_u16(entry(5, 2) + 2, 1);
    write_u16(entry(7, 4), 400);
    write_u16(entry(7, 4) + 2, 3);
    const vaddr share = reserve(4);
    struct Row {
        int32_t views;
        uint16_t share;
    } rows[] = {{0, 0x7FFF}, {1, 16383}, {3, 8191}, {-1, 0x7FFF}};
    for (const Row& r : rows) {
        write_u32(game::audio_ext::last_view_index, static_cast<uint32_t>(r.views));
        EXPECT_EQ(call(game::sound_surface_id, 4, share, 2), 300u);
        EXPECT_EQ(read_u16(share), r.share) << r.views;
    }
    std::set<uint32_t> ids;
    // A share address of 0 is accepted here. Three picks already cover 400 to 402, since the
    // history's first cycle takes each alternative once.
    for (int i = 0; i < 9; i++) ids.insert(U32(call(game::sound_surface_id, 6, 0, 4)));
    EXPECT_EQ(ids, (std::set<uint32_t>{400, 401, 402}));
    EXPECT_NE(read_u8(history + 400), 0) << "alternatives go through the history";
}

// Adds a game heap, which the room set-up allocates from, and fixes the fade rates at fractions a
// float holds exactly. group reads the level already sent to a volume group, while current reads
// the moving level that later steps send.
class SoundRooms : public SoundChannels {
protected:
    void SetUp() override {
        SoundChannels::SetUp();
        test::start_game_heap(rdram, &ctx, neighbours, 0x10000);
        game::write_f32(rdram, at::sound_group_fade_in_rate, 0.25f);
        game::write_f32(rdram, at::sound_group_fade_rate, 0.125f);
    }
    uint16_t group(uint32_t g) { return read_u16(read_u32(at::sound_group_volumes) + 2 * g); }
    int32_t current() { return S32(read_u32(at::sound_group_volume)); }
};

TEST_F(SoundRooms, EachRoomSetsItsBusBoostAndGroupLevels) {
    struct Row {
        uint32_t room;
        uint8_t bus, boost;
        int32_t level, target;
    } rows[] = {
        {4, 1, 0, 0, 23000},        {0x31, 1, 0, 23000, 14000}, {0x35, 0, 0, 23000, 23000},
        {0x36, 0, 0, 23000, 23000}, {0x27, 0, 40, 23000, 23000}, {0x3A, 0, 60, 23000, 23000},
        {0x3C, 0, 60, 23000, 23000}, {0x40, 0, 60, 23000, 23000}, {0x10, 1, 0, 23000, 23000},
    };
    // Each round first leaves a playing sound, a listed stop and a set pause flag behind, so the
    // checks below show that the set-up clears them and do not merely find them clear. Group 2
    // stays at 23000 even for room 4, where groups 0 and 1 begin at 0.
    for (const Row& r : rows) {
        play();
        call(game::sound_stop_queue_add, 0x10, 2);
        write_u8(at::sound_paused, 1);
        call(game::sound_level_setup, r.room);
        EXPECT_EQ(read_u8(at::sound_default_bus), r.bus) << r.room;
        EXPECT_EQ(read_u8(at::sound_fx_offset), r.boost) << r.room;
        EXPECT_EQ(current(), r.level) << r.room;
        EXPECT_EQ(S32(read_u32(at::sound_group_volume_target)), r.target) << r.room;
        EXPECT_EQ(group(0), r.level);
        EXPECT_EQ(group(1), r.level);
        EXPECT_EQ(group(2), 23000);
        EXPECT_EQ(read_u8(at::sound_paused), 0);
        EXPECT_EQ(read_u32(at::sound_pending_stop_count), 0u);
        for (uint32_t c = 0; c < 16; c++) {
            EXPECT_EQ(read_u16(channel(c) + ch::handle), 0);
            EXPECT_EQ(read_u16(channel(c) + ch::next_handle), 16 + c);
        }
    }
}

TEST_F(SoundRooms, GroupVolumeApproachesTheRoomsTargetExactly) {
    // The first step is the truncated fraction of the distance at the
    // room's own rate: 23,000 x 0.25 for room 4, -9,000 x 0.125 for 0x31.
    struct Row {
        uint32_t room;
        int32_t from, to, after_first;
    } rows[] = {{4, 0, 23000, 5750}, {0x31, 23000, 14000, 21875}};
    for (const Row& r : rows) {
        call(game::sound_level_setup, r.room);
        int32_t previous = current();
        EXPECT_EQ(previous, r.from);
        game::audio::sound_group_volume_step(rdram, &ctx);
        // A step sends the current level first and moves it afterwards, so after one step the
        // group still has the starting level while the current level has gone on to 5750 or 21875.
        EXPECT_EQ(group(0), static_cast<uint16_t>(r.from));
        EXPECT_EQ(current(), r.after_first) << r.room;
        previous = current();
        int frames = 0;
        while (current() != r.to && frames < 1000) {
            game::audio::sound_group_volume_step(rdram, &ctx);
            EXPECT_EQ(group(0), static_cast<uint16_t>(previous)) << "a frame applies the level reached before";
            EXPECT_EQ(group(1), group(0));
            // The truncated fraction alone would stall near the target: at a distance of 3 and a
            // rate of 0.25 it is 0. The level still has to get closer on such frames, or it would
            // never arrive. The 1000-frame bound turns a stall into a failure instead of a hang.
            EXPECT_LT(std::abs(r.to - current()), std::abs(r.to - previous)) << "moves on every frame";
            previous = current();
            frames++;
        }
        EXPECT_EQ(current(), r.to) << r.room;
        EXPECT_GT(frames, 10);
        // The groups lag one step behind, so this extra step sends the target level itself. The
        // comparison starts after it.
        game::audio::sound_group_volume_step(rdram, &ctx);
        const uint16_t last_applied = group(0);
        game::audio::sound_group_volume_step(rdram, &ctx);
        EXPECT_EQ(group(0), last_applied) << "at the target nothing more is sent";
    }
}

TEST_F(SoundRooms, PauseSilencesGroupsZeroAndOneOnly) {
    call(game::sound_level_setup, 0x10);
    game::audio::sound_group_volume_step(rdram, &ctx);
    EXPECT_EQ(group(0), 23000) << "nothing to do: at the target and not paused";
    call(game::sound_set_paused, 7);
    // 7 is stored as 1, so the flag can be compared with other stored flags.
    EXPECT_EQ(read_u8(at::sound_paused), 1);
    game::audio::sound_group_volume_step(rdram, &ctx);
    EXPECT_EQ(group(0), 0);
    EXPECT_EQ(group(1), 0);
    EXPECT_EQ(group(2), 23000);
    game::audio::sound_group_volume_step(rdram, &ctx);
    EXPECT_EQ(group(0), 0);
    call(game::sound_set_paused, 0);
    // At the target a step normally sends nothing, so the end of the pause has to cause this send
    // by itself. sound_paused_last then follows to 0, and the next step no longer sees a change.
    game::audio::sound_group_volume_step(rdram, &ctx);
    EXPECT_EQ(group(0), 23000);
    EXPECT_EQ(read_u8(at::sound_paused_last), 0);
}

TEST_F(SoundRooms, TenRoomChangesKeepTheHeapSteadyAndTheHistoryUsable) {
    call(game::sound_level_setup, 0x10);
    // The baseline is taken after one set-up, when the room's own blocks are already allocated.
    // Later rooms must give back as much as they take to match it.
    const uint32_t free_after_first = test::game_heap_largest_free(rdram);
    for (uint32_t room = 1; room <= 10; room++) {
        const vaddr table = read_u32(at::sound_history);
        // Soils the old table, because the heap may hand the same memory out again. A set-up that
        // did not clear its new table would then show 0x85 at byte 100.
        write_u8(table + 100, 0x85);
        // The old room's blocks must go before the new set-up allocates. Without this the largest
        // free block would shrink from room to room.
        call(game::heap_free_level_blocks);
        call(game::sound_level_setup, room);
        const vaddr fresh = read_u32(at::sound_history);
        ASSERT_NE(fresh, 0u);
        EXPECT_GE(game::heap::data_size(rdram, fresh), last_sound_id);
        for (uint32_t i = 0; i < last_sound_id; i += 97) EXPECT_EQ(read_u8(fresh + i), 0) << i;
        EXPECT_EQ(read_u8(fresh + 100), 0);
        EXPECT_EQ(test::game_heap_largest_free(rdram), free_after_first) << "room " << room;
        // A pick from 100 to 102 has to leave its mark in the byte of the first id, which shows
        // that the chooser uses the new table and not the freed one.
        call(game::sound_random_id, 100, 3);
        EXPECT_NE(read_u8(fresh + 100), 0);
    }
}

} // namespace sound_channels_test
