// The sequence slots with the host's own hook routines: the busy report
// after a start on the host's clock, and the start's bounded wait handing
// the console over to the audio thread.
#include <gtest/gtest.h>

#include <chrono>

#include "game/audio/audio_heap.h"
#include "game/audio/music_slots.h"
#include "game/audio/names.h"
#include "game/audio/records.h"
#include "game/audio/seq_access.h"
#include "game/audio/sequence_player.h"
#include "game/audio/sequence_reader.h"
#include "host/libultra_extras.h"
#include "osemu/messages.h"
#include "slot_fixture.h"
#include "support/audio_data.h"
#include "support/console_threads.h"
#include "support/hook_recorder.h"
#include "support/manual_clock.h"

namespace slot_host_test {

using namespace std::chrono_literals;
using namespace game::audio;
using game::vaddr;
namespace sp = sequence_player;

// Puts the host's mark, report and clear routines behind the game's hooks and gives the host a
// clock that moves when a test advances it, so the length of the busy report can be checked to the
// millisecond.
class SlotHostRoutines : public audio_test::SlotFixture {
protected:
    void SetUp() override {
        SlotFixture::SetUp();
        osemu::set_host_clock(&clock);
        game::hooks::sound_player_mark_started.install(fennik::sound_player_mark_started);
        game::hooks::sound_player_report_busy.install(fennik::sound_player_report_busy);
        game::hooks::sound_player_clear_mark.install(fennik::sound_player_clear_mark);
    }
    void TearDown() override {
        // The stops come first, while the hooks and the clock are still in place, because a stop
        // is what makes the host forget a slot's start. The clock pointer has to be taken back
        // before the clock member is destroyed.
        for (uint32_t slot = 0; slot < 3; slot++) call(game::music_player_stop, slot);
        game::hooks::sound_player_mark_started.install(nullptr);
        game::hooks::sound_player_report_busy.install(nullptr);
        game::hooks::sound_player_clear_mark.install(nullptr);
        osemu::set_host_clock(nullptr);
        SlotFixture::TearDown();
    }
    uint32_t state_of(uint32_t slot) { return U32(call(game::seq_slot_state, slot)); }
    test::ManualClock clock;
};

TEST_F(SlotHostRoutines, AStartedSlotReadsPlayingForHalfASecond) {
    put_sequence(3, song(60));
    ASSERT_EQ(S32(call(game::seq_slot_start, 1, 3)), 0);
    call(game::seq_slot_play, 1);
    // No handler has run, so the player itself still says stopped. The 1 on the next check can
    // come from the start mark alone.
    EXPECT_EQ(read_u32(player_of(1) + sp::state), seq_state::stopped) << "the audio thread has not run yet";
    EXPECT_EQ(state_of(1), 1u);
    EXPECT_EQ(state_of(0), 0u) << "another slot";
    clock.advance(500ms);
    EXPECT_EQ(state_of(1), 1u);
    // The window includes its end: 500 ms after the start still reads 1, and 501 ms reads 0.
    clock.advance(1ms);
    EXPECT_EQ(state_of(1), 0u) << "then the truth";

    // Once the player plays, its own state answers and the mark goes.
    ASSERT_EQ(S32(call(game::seq_slot_start, 1, 3)), 0);
    call(game::seq_slot_play, 1);
    run_player(player_of(1), 20000);
    EXPECT_EQ(state_of(1), 1u);
    // The clock has not moved since the second start, so a mark still set would answer 1 here. The
    // 0 shows that the read of the playing player just above dropped it.
    write_u32(player_of(1) + sp::state, seq_state::stopped);
    EXPECT_EQ(state_of(1), 0u);
    // A stop forgets the start at once.
    ASSERT_EQ(S32(call(game::seq_slot_start, 2, 3)), 0);
    call(game::music_player_stop, 2);
    EXPECT_EQ(state_of(2), 0u);
}

// Sets up one player by hand at fixed addresses, with slot 0 already playing, so that starting the
// slot again first has to stop the player and wait for that stop.
class SlotStartOnConsoleThreads : public test::ConsoleThreadsFixture {
protected:
    static constexpr vaddr heap = 0x80400000, arena = 0x80400100, synth = 0x80480000, config = 0x80480100;
    static constexpr vaddr player = 0x80480200, data = 0x80481000, audio_queue = 0x80482000;
    static constexpr vaddr audio_slots = 0x80482020, result = 0x80482100;

    void SetUp() override {
        ConsoleThreadsFixture::SetUp();
        enter_game_routines();
        test::plant_audio_data(rdram);
        osemu::drain_external_messages();
        call(game::audio_heap_init, heap, arena, 0x40000);
        write_u32(game::audio_at::audio_synthesizer, synth);
        write_u32(config + 0x00, 4);
        write_u32(config + 0x04, 32);
        write_u8(config + 0x08, 16);
        write_u32(config + 0x0C, heap);
        call(game::seqplayer_new, player, config);
        const std::vector<uint8_t> seq = test::compact_sequence(24, {{0, test::TrackBytes().delta(0).delta(500).end()}});
        game::write_bytes(rdram, data, seq.data(), seq.size());
        // Slot 0 holds sequence 7 and plays it.
        write_u32(game::audio_at::music_players, player);
        write_u16(game::audio_at::seq_slot_loaded, 7);
        write_u32(game::audio_at::seq_slot_buffers, data);
        const vaddr reader = game::audio_at::seq_slot_readers;
        call(game::cseq_init, reader, data);
        write_u32(player + sp::sequence, reader);
        // The state is written directly, without a run of the handler. The start therefore finds a
        // playing player, and a later stopped state must come from the audio thread.
        write_u32(player + sp::state, seq_state::playing);
    }
    void TearDown() override {
        game::hooks::sound_step_limited.install(nullptr);
        ConsoleThreadsFixture::TearDown();
    }
};

TEST_F(SlotStartOnConsoleThreads, TheBoundedWaitLetsTheAudioThreadTakeTheStop) {
    // The thread bodies capture nothing, so the register context reaches them through a static.
    // Each thread works on its own copy with its own stack pointer in r29, which keeps their calls
    // from overwriting each other's registers and stack.
    static recomp_context template_ctx;
    template_ctx = ctx;
    size_t polls = 0;
    // Counts the polls and passes each one on to the host's routine, so the wait still behaves as
    // it does in the host.
    test::HookRecorder step(game::hooks::sound_step_limited, [&](uint8_t* rdram, recomp_context* c) {
        polls++;
        fennik::sound_step_limited(rdram, c);
    });
    run_scenario([](uint8_t* rdram) {
        osemu::message_queue_create(rdram, audio_queue, audio_slots, 8);
        // The audio thread: one run of the player per retrace.
        osemu::thread_start(rdram, spawn(rdram, 4, 12, [](uint8_t* rdram) {
            recomp_context c = template_ctx;
            c.r29 = game::reg_of(0x80680000);
            for (;;) {
                osemu::message_receive(rdram, audio_queue, 0, 1);
                game::call(rdram, &c, game::__n_CSPVoiceHandler, player);
                mark(rdram, 4);
            }
        }));
        // The game's thread starts the slot's sequence again.
        osemu::thread_start(rdram, spawn(rdram, 3, 10, [](uint8_t* rdram) {
            recomp_context c = template_ctx;
            c.r29 = game::reg_of(0x80660000);
            // Three retrace messages are posted before the start, each good for one pass of the
            // audio thread's loop. The trace must still open with mark 1, which places those
            // passes inside the start's wait.
            for (int i = 0; i < 3; i++) osemu::enqueue_external_message(audio_queue, 1, false, osemu::MessageKind::vi);
            mark(rdram, 1);
            game::write_u32(rdram, result, U32(game::call(rdram, &c, game::seq_slot_start, 0, 7)));
            mark(rdram, 2);
        }));
    });
    const std::vector<int32_t> ids = trace();
    ASSERT_GE(ids.size(), 3u);
    // A trace of 1, 4, 2 passes: the start begins, the handler runs, the start returns. If the
    // wait kept the console to itself, no 4 could come before the 2.
    EXPECT_EQ(ids.front(), 1);
    EXPECT_EQ(ids.back(), 2) << "the start returned after the audio thread ran";
    EXPECT_NE(std::find(ids.begin(), ids.end(), 4), ids.end());
    EXPECT_EQ(read_u32(result), 0u);
    EXPECT_EQ(read_u32(player + sp::state), seq_state::stopped) << "the stop was taken";
    // At least one poll shows that the start really waited and did not find the player already
    // stopped.
    EXPECT_GE(polls, 1u);
    EXPECT_LT(polls, 100u) << "the wait ended with the stop, not at its bound";
}

} // namespace slot_host_test
