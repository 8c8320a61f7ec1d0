// The music players by number and the sequence slots: what each command
// posts, the start of a sequence with its waits and loads, and the host
// hook points.
#include <gtest/gtest.h>

#include "game/audio/event_queue.h"
#include "game/audio/seq_access.h"
#include "game/kernel/heap.h"
#include "slot_fixture.h"
#include "support/hook_recorder.h"

namespace music_slots_test {

using namespace audio_test;
using namespace game::audio;
using game::vaddr;
namespace sp = sequence_player;
namespace ch_ = channel_state;
using Messages = std::vector<std::array<uint8_t, 3>>;

class SequenceSlots : public SlotFixture {};

// Slot numbers arrive with a stray high byte, so 0x102 must reach player 2. Channel 0x105 gives
// status 0xB0 | 5 = 0xB5, and value 0x140 is cut to 0x40.
TEST_F(SequenceSlots, CommandsTakeTheLowByteOfTheNumber) {
    call(game::music_player_set_channel_pan, 0x102, 0x105, 0x140);
    EXPECT_EQ(messages(player_of(2)), (Messages{{0xB5, 10, 0x40}}));
    EXPECT_TRUE(messages(player_of(0)).empty());
    call(game::music_player_clear_channel_level, 0x101, 3);
    EXPECT_EQ(messages(player_of(1)), (Messages{{0xB3, 252, 0}}));
    // The volume event carries 16 bits, so 0x12345 is posted as 0x2345.
    call(game::music_player_set_volume, 2, 0x12345);
    bool volume = false;
    // The pending events form a linked list: the first word of an item links to the next one and 0
    // ends it. The event itself starts with a 16-bit type, and its data follows four bytes in.
    for (vaddr i = read_u32(player_of(2) + sp::queue + event_queue::pending); i != 0; i = read_u32(i)) {
        volume |= read_u16(i + event_item::event) == seq_type::volume && read_u16(i + event_item::event + 4) == 0x2345;
    }
    EXPECT_TRUE(volume);
    // Floats travel as raw bits in the argument words, so the posted words can be compared exactly
    // and no rounding comes into it.
    call(game::music_player_set_fx_send, 0x101, game::float_bits(0.25f), game::float_bits(0.5f));
    std::vector<std::array<uint32_t, 2>> sends;
    for (vaddr i = read_u32(player_of(1) + sp::queue + event_queue::pending); i != 0; i = read_u32(i)) {
        if (read_u16(i + event_item::event) == seq_type::fx_send) {
            sends.push_back({read_u32(i + event_item::event + 4), read_u32(i + event_item::event + 8)});
        }
    }
    EXPECT_EQ(sends, (std::vector<std::array<uint32_t, 2>>{{game::float_bits(0.25f), game::float_bits(0.5f)}}))
        << "offset, then scale";
    // The queue address is written straight into the player, with no event in between, and it is
    // kept whole while the slot number is cut to 0.
    call(game::music_player_set_marker_queue, 0x100, 0x80123450);
    EXPECT_EQ(read_u32(player_of(0) + sp::marker_queue), 0x80123450u);
    // The effect parameter: bus, parameter and section bytes, then the value.
    call(game::music_player_set_effect_param, 0x102, 0x101, 0x109, 0x103, 0x12345678);
    std::vector<std::array<uint32_t, 4>> params;
    for (vaddr i = read_u32(player_of(2) + sp::queue + event_queue::pending); i != 0; i = read_u32(i)) {
        const vaddr e = i + event_item::event;
        // The three selectors are stored as bytes, so 0x101, 0x109 and 0x103 become 1, 9 and 3.
        // The value is a full word at offset 8 and loses nothing.
        if (read_u16(e) == seq_type::fx_param) params.push_back({read_u8(e + 4), read_u8(e + 5), read_u8(e + 6), read_u32(e + 8)});
    }
    EXPECT_EQ(params, (std::vector<std::array<uint32_t, 4>>{{1, 9, 3, 0x12345678}}));
}

TEST_F(SequenceSlots, FadesSendTheirTimeThenTheirLevel) {
    struct Case {
        // The time is divided by 6, rounding down: 12 gives 2 and 761 gives 126. A positive time
        // never drops below one step (3 / 6 = 0 becomes 1), zero or less gives 0, and the result
        // stops at 127, the largest MIDI data value.
        int32_t time;
        uint8_t steps;
    } cases[] = {{0, 0}, {-5, 0}, {1, 1}, {3, 1}, {11, 1}, {12, 2}, {60, 10}, {761, 126}, {762, 127}, {2000, 127}};
    for (const Case& c : cases) {
        // Nothing takes the events off the queue here, so the messages of the previous case must
        // be flushed or they would be counted again.
        call(game::event_queue_flush_type, player_of(1) + sp::queue, seq_type::midi);
        // Mask 0x8001 names channels 0 and 15, hence statuses 0xB0 and 0xBF. For each channel the
        // time (253) goes out before the level (255).
        call(game::music_player_fade_channels, 1, 0x8001, 200, static_cast<uint32_t>(c.time));
        EXPECT_EQ(messages(player_of(1)), (Messages{{0xB0, 253, c.steps}, {0xB0, 255, 200}, {0xBF, 253, c.steps},
                                                    {0xBF, 255, 200}}))
            << c.time;
    }
    call(game::event_queue_flush_type, player_of(1) + sp::queue, seq_type::midi);
    // This variant takes a channel number instead of a mask: 4 gives status 0xB4, and time 60 is
    // again 10 steps.
    call(game::seq_slot_channel_fade, 1, 4, 90, 60);
    EXPECT_EQ(messages(player_of(1)), (Messages{{0xB4, 253, 10}, {0xB4, 255, 90}}));
}

TEST_F(SequenceSlots, ChannelSwitchesByMask) {
    const vaddr p = player_of(0);
    call(game::seq_slot_switch_channels, 0, 0, 1);
    EXPECT_TRUE(messages(p).empty());
    // The mask starts from zero so that the bits read back below can only come from the switch
    // call.
    write_u16(p + sp::channel_mask, 0);
    call(game::seq_slot_switch_channels, 0, 0x8001, 1);
    EXPECT_EQ(read_u16(p + sp::channel_mask), 0x8001u) << "written at once";
    EXPECT_EQ(messages(p), (Messages{{0xB0, 252, 255}, {0xBF, 252, 255}}));
    // Channel 1 is already off in the mask, yet its off message is still posted.
    call(game::seq_slot_switch_channels, 0, 0x0002, 0);
    EXPECT_EQ(messages(p).back(), (std::array<uint8_t, 3>{0xB1, 252, 0}));
    // The mask was 0x8001, and clearing 0x8000 leaves 0x0001.
    call(game::seq_slot_set_channel_mask, 0, 0x8000, 0);
    EXPECT_EQ(read_u16(p + sp::channel_mask), 0x0001u);
    // Mask 0x0006 covers channels 1 and 2, sent in rising order, so the last message is the one
    // for channel 2.
    call(game::seq_slot_set_controller92_mask, 0, 0x0006, 7);
    EXPECT_EQ(messages(p).back(), (std::array<uint8_t, 3>{0xB2, 92, 7}));
    call(game::seq_slot_set_channel_report, 0, 5, 0x0D);
    // Channel records are 60 bytes apart, so channel 5 starts 300 bytes into the array. The report
    // flags are written there directly.
    EXPECT_EQ(read_u8(read_u32(p + sp::channels) + 60 * 5 + ch_::report_flags), 0x0Du);
    write_u8(read_u32(p + sp::channels) + 60 * 9 + ch_::level, 77);
    EXPECT_EQ(U32(call(game::seq_slot_channel_gate, 0, 9)), 77u);
}

TEST_F(SequenceSlots, TempoIsMicrosecondsPerQuarter) {
    EXPECT_EQ(U32(call(game::music_player_get_tempo, 1)), 0u) << "no sequence";
    // The reader is given 512 ticks per quarter note. At 1000 microseconds per tick the tempo is
    // 512 * 1000 = 512000.
    const vaddr reader = sequence(512, {{0, test::TrackBytes().delta(0).end()}});
    write_u32(player_of(1) + sp::sequence, reader);
    write_u32(player_of(1) + sp::usec_per_tick, 1000);
    EXPECT_EQ(U32(call(game::music_player_get_tempo, 0x101)), 512000u);
}

TEST_F(SequenceSlots, StopClearsTheHostMarkEvenWhenStopped) {
    // The hook must run although the player is already stopped, and it sees the argument before it
    // is cut to its low byte. The stop event is posted all the same.
    test::HookRecorder clear(game::hooks::sound_player_clear_mark);
    ASSERT_EQ(read_u32(player_of(2) + sp::state), seq_state::stopped);
    call(game::music_player_stop, 0x102);
    ASSERT_EQ(clear.count(), 1u);
    EXPECT_EQ(U32(clear.calls()[0].r4), 0x102u) << "a0 at entry, as called";
    bool stop = false;
    for (vaddr i = read_u32(player_of(2) + sp::queue + event_queue::pending); i != 0; i = read_u32(i)) {
        stop |= read_u16(i + event_item::event) == seq_type::stop;
    }
    EXPECT_TRUE(stop);
}

TEST_F(SequenceSlots, StartLoadsASequenceOnceAndMarksTheSlot) {
    put_sequence(5, song(60));
    // 0xFF is no slot number, so the check below fails if the hook does not run.
    uint32_t marked_slot = 0xFF;
    // Words are big-endian, so the byte at 0x43 is the lowest byte of the word at stack offset
    // 0x40: 0x101 gives slot 1.
    test::HookRecorder mark(game::hooks::sound_player_mark_started,
                            [&](uint8_t* rdram, recomp_context* c) { marked_slot = game::read_u8(rdram, U32(c->r29) + 0x43); });
    EXPECT_EQ(S32(call(game::seq_slot_start, 0x101, 5)), 0);
    EXPECT_EQ(marked_slot, 1u) << "the slot byte of the caller's saved first argument";
    EXPECT_EQ(loaded(1), 5u);
    const vaddr buffer = buffer_of(1);
    ASSERT_NE(buffer, 0u);
    EXPECT_EQ(owner_of(buffer), 255u) << "kept across level changes";
    EXPECT_EQ(bytes_at(buffer, static_cast<uint32_t>(song(60).size())), song(60));
    EXPECT_GT(cartridge_reads(), 0u);
    const vaddr p = player_of(1);
    EXPECT_EQ(read_u16(p + sp::channel_mask), 0xFFFFu);

    // Played as the audio thread would.
    call(game::seq_slot_play, 1);
    run_player(p, 20000);
    EXPECT_EQ(read_u32(p + sp::state), seq_state::playing);

    // The same number again, after a level change: nothing is read.
    call(game::heap_free_level_blocks);
    // Clearing the fakes resets the count of cartridge reads, so the zero expected below speaks
    // for the second start alone.
    fakes->clear();
    handle(seq_type::stop);
    run_player(p, 200000);
    EXPECT_EQ(S32(call(game::seq_slot_start, 1, 5)), 0);
    EXPECT_EQ(cartridge_reads(), 0u);
    EXPECT_EQ(buffer_of(1), buffer);
    EXPECT_EQ(bytes_at(buffer, static_cast<uint32_t>(song(60).size())), song(60));
    call(game::seq_slot_play, 1);
    run_player(p, 20000);
    EXPECT_EQ(read_u32(p + sp::state), seq_state::playing);
    // The mark hook runs at both starts, whether or not the sequence had to be read.
    EXPECT_EQ(mark.count(), 2u);
}

TEST_F(SequenceSlots, TheWaitPollsWithTheHostStepUntilTheStopIsTaken) {
    put_sequence(1, song(60));
    put_sequence(2, song(64));
    ASSERT_EQ(S32(call(game::seq_slot_start, 0, 1)), 0);
    const vaddr p = player_of(0);
    call(game::seq_slot_play, 0);
    run_player(p, 20000);
    ASSERT_EQ(read_u32(p + sp::state), seq_state::playing);
    // The host's step lets the audio thread run: here it runs the player.
    std::vector<std::pair<uint32_t, uint32_t>> polls;
    // The wait keeps its count in s0 and its limit in s1, and the hook may move the count forward.
    // It is capped at the limit here so that it can't run past it. Running the voice handler
    // inside the hook is what lets the player take the stop and the wait end.
    test::HookRecorder step(game::hooks::sound_step_limited, [&](uint8_t*, recomp_context* c) {
        polls.emplace_back(U32(c->r16), U32(c->r17));
        c->r16 = std::min<uint64_t>(U32(c->r16) + 3000, U32(c->r17));
        call(game::__n_CSPVoiceHandler, p);
    });
    // These values stand for a caller's saved registers. The wait uses s0 and s1 itself, so it has
    // to restore both on return.
    ctx.r16 = 0x1111;
    ctx.r17 = 0x2222;
    EXPECT_EQ(S32(call(game::seq_slot_start, 0, 2)), 0);
    ASSERT_FALSE(polls.empty());
    EXPECT_EQ(polls[0], (std::pair<uint32_t, uint32_t>{1, 2'000'000}));
    // A second poll happens only if one handler run was not enough. The first count of 1 becomes
    // 3001 in the hook, and the loop adds one more.
    if (polls.size() > 1) {
        EXPECT_EQ(polls[1].first, 3002u) << "the count as the hook left it, plus one";
    }
    EXPECT_EQ(ctx.r16, 0x1111u) << "s0 and s1 kept for the caller";
    EXPECT_EQ(ctx.r17, 0x2222u);
    EXPECT_EQ(loaded(0), 2u);
}

TEST_F(SequenceSlots, APlayerThatWillNotStopKeepsItsOldBuffer) {
    put_sequence(1, song(60));
    put_sequence(2, song(64));
    ASSERT_EQ(S32(call(game::seq_slot_start, 0, 1)), 0);
    const vaddr old = buffer_of(0);
    const vaddr p = player_of(0);
    write_u32(p + sp::state, seq_state::playing);  // and no audio thread takes the stop
    std::vector<uint32_t> limits;
    // Big steps make each wait run out after a few polls. Only a change of limit is recorded, so
    // the list shows the waits and not the polls: the second one goes on from 2,000,000 to
    // 4,000,000.
    test::HookRecorder step(game::hooks::sound_step_limited, [&](uint8_t*, recomp_context* c) {
        if (limits.empty() || limits.back() != U32(c->r17)) limits.push_back(U32(c->r17));
        c->r16 = std::min<uint64_t>(U32(c->r16) + 500000, U32(c->r17));
    });
    EXPECT_EQ(S32(call(game::seq_slot_start, 0, 2)), 0);
    EXPECT_EQ(limits, (std::vector<uint32_t>{2'000'000, 4'000'000})) << "two waits";
    EXPECT_EQ(loaded(0), 2u) << "the new sequence is given anyway";
    EXPECT_EQ(owner_of(old), 255u) << "the old one is kept while the player may read it";
    // Asking for the state is also what releases a replaced buffer. While the player says it is
    // playing, the owner stays 255. After the state is written as stopped, the next query sets it
    // to 0.
    call(game::seq_slot_state, 0);
    EXPECT_EQ(owner_of(old), 255u);
    write_u32(p + sp::state, seq_state::stopped);
    call(game::seq_slot_state, 0);
    EXPECT_EQ(owner_of(old), 0u) << "freed once the player reports stopped";
}

TEST_F(SequenceSlots, StartFailuresKeepTheSlotClean) {
    put_sequence(1, song(60));
    put_sequence(3, song(60), 0xFFF0);  // more than the heap holds
    ASSERT_EQ(S32(call(game::seq_slot_start, 0, 1)), 0);
    // A failed load leaves no sequence named: the old one's buffer is gone.
    EXPECT_EQ(S32(call(game::seq_slot_start, 0, 3)), -1);
    EXPECT_EQ(buffer_of(0), 0u);
    EXPECT_EQ(loaded(0), no_sequence);
    // The read count is reset so that the reads seen next belong to the reload. Had the slot still
    // named sequence 1, the start would have read nothing.
    fakes->clear();
    EXPECT_EQ(S32(call(game::seq_slot_start, 0, 1)), 0);
    EXPECT_GT(cartridge_reads(), 0u) << "the first sequence is read again";
    std::vector<uint8_t> broken = song(60);
    broken[3] = 0xF0;  // track 0 past the end
    put_sequence(4, broken);
    // The capture has to begin before the start, since the failure is reported on stderr during
    // that call.
    testing::internal::CaptureStderr();
    EXPECT_EQ(S32(call(game::seq_slot_start, 0, 4)), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[game]"), std::string::npos);
    EXPECT_EQ(buffer_of(0), 0u);
    EXPECT_EQ(S32(call(game::seq_slot_start, 0, 150)), -1) << "no such sequence";
}

TEST_F(SequenceSlots, StateAndPlayFollowTheHost) {
    // The hook gets the player's own state in r2 and the slot in r5, and what it leaves in r2
    // becomes the result. Only slot 2 is changed, so slot 1 still reports 0.
    test::HookRecorder busy(game::hooks::sound_player_report_busy, [](uint8_t*, recomp_context* c) {
        if (U32(c->r2) == 0 && (c->r5 & 0xFF) == 2) c->r2 = 1;
    });
    EXPECT_EQ(U32(call(game::seq_slot_state, 0x102)), 1u);
    ASSERT_EQ(busy.count(), 1u);
    EXPECT_EQ(U32(busy.calls()[0].r5), 2u);
    EXPECT_EQ(U32(busy.calls()[0].r2), 0u) << "the player's own state";
    EXPECT_EQ(U32(call(game::seq_slot_state, 1)), 0u);
    // Play is posted in states 0 and 3 only.
    for (uint32_t state : {0u, 1u, 2u, 3u}) {
        // A play posted in state 0 would still be queued in state 1 and look like a new one, so it
        // is flushed before each state.
        call(game::event_queue_flush_type, player_of(0) + sp::queue, seq_type::play);
        write_u32(player_of(0) + sp::state, state);
        call(game::seq_slot_play, 0);
        bool play = false;
        for (vaddr i = read_u32(player_of(0) + sp::queue + event_queue::pending); i != 0; i = read_u32(i)) {
            play |= read_u16(i + event_item::event) == seq_type::play;
        }
        EXPECT_EQ(play, state == 0 || state == 3) << state;
    }
}

} // namespace music_slots_test
