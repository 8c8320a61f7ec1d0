// The sound player: its state pool, starts and stops, the handler's
// retries, voice budget, envelope times and volumes, run as the
// synthesizer runs it.
#include <gtest/gtest.h>

#include "game/audio/event_queue.h"
#include "game/audio/seq_access.h"
#include "game/audio/sound_player.h"
#include "seq_fixture.h"
#include "support/hook_recorder.h"

namespace sound_player_test {

using namespace audio_test;
using namespace game::audio;
using game::vaddr;
namespace ss = sound_state;
namespace se = game::audio::sound_event;
namespace ps = game::audio::sound_play_state;

// The fixture holds the player's record in sp and lets tests move its clock by hand: time advances
// as the voice handler is called, so a test decides how far a sound gets. The helpers read the
// record, the event queue and the sound states straight from emulated memory.
class SoundPlayer : public SeqPlayerFixture {
protected:
    void SetUp() override {
        SeqPlayerFixture::SetUp();
        sp = start_sound_player();
    }
    // A bank whose first instrument holds these sounds (key_min = the
    // group, key_max = flags and effect-send base).
    vaddr sounds(const std::vector<NoteSound>& list) {
        // The word at 12 points at the instrument, whose first sound pointer lies at 16; several
        // tests follow that path, bank + 12 then + 16, to reach the sound record.
        const vaddr b = reserve(16);
        write_u32(b + 12, instrument({.sounds = list}));
        return b;
    }
    // Ids count from 1, so the first sound of the list is id 1 and id 0 is refused. The pitch goes
    // in as the bits of the float, and 64 is the centre pan, which leaves the sound's own pan
    // unshifted. An owner of 0 means no word is kept for the caller.
    vaddr start(vaddr bank, int16_t id, uint16_t volume = 0x7FFF, float pitch = 1.0f, vaddr owner = 0) {
        return U32(call(game::sound_state_start, bank, static_cast<uint16_t>(id), volume, 64, game::float_bits(pitch), 0,
                        0, owner));
    }
    uint32_t time() { return read_u32(sp + sound_player::time); }
    // One handler call handles the event due at the current time and then moves the time on to the
    // next one. The loop therefore ends with everything due up to and including t handled, and
    // time() already past t.
    void run_until(uint32_t t) {
        while (time() <= t) call(game::sound_player_voice_handler, sp);
    }
    // Lists the events still queued for one state as (due, type), with due counted from time().
    // The event already taken out as the next one is not in the queue and so does not show here.
    std::vector<std::pair<int32_t, uint16_t>> sound_pending(vaddr state) {
        std::vector<std::pair<int32_t, uint16_t>> out;
        int32_t due = 0;
        for (vaddr i = read_u32(sp + sound_player::queue + event_queue::pending); i != 0; i = read_u32(i)) {
            // Each item stores its delay after the item before it, so the deltas of other sounds'
            // events must be added too. Deltas of 100, 50 and 30 give due times of 100, 150 and
            // 180.
            due += static_cast<int32_t>(read_u32(i + event_item::delta));
            if (read_u32(i + event_item::event + 4) == state) out.emplace_back(due, read_u16(i + event_item::event));
        }
        return out;
    }
    uint16_t voiced() { return read_u16(game::audio_at::sound_states_voiced); }
    uint8_t play_state(vaddr s) { return read_u8(s + ss::play_state); }

    vaddr sp = 0;
};

// Made again from a configuration of distinct values: each setting from
// its word, the pools from the audio heap, the free list in array order;
// each allocation takes the free list's head and puts it at the head of the
// active list.
TEST_F(SoundPlayer, CreationFromItsConfigAndTheOrderOfTheLists) {
    const vaddr cfg = reserve(0x18);
    write_u32(cfg + 0x00, 3);           // states
    write_u32(cfg + 0x04, 5);           // event items
    write_u32(cfg + 0x08, 7);           // voice limit
    write_u32(cfg + 0x0C, heap);
    write_u32(cfg + 0x10, 0x00ABC000);  // sample ROM base
    write_u16(cfg + 0x14, 3);           // groups
    // Read before the second creation, so the difference is what that creation alone takes: 264
    // bytes of states become 272, 140 of items become 144 and 6 of group volumes become 16, 432 in
    // all.
    const uint32_t heap_before = read_u32(heap + audio_heap::current);
    call(game::sound_player_new, cfg);
    // The record stays where it was, so sp is still valid for the checks that follow.
    ASSERT_EQ(read_u32(game::audio_at::sound_player), sp) << "the record the word names";
    EXPECT_EQ(read_u32(sp + sound_player::voice_limit), 7u);
    EXPECT_EQ(read_u32(sp + sound_player::sample_rom_base), 0x00ABC000u);
    EXPECT_EQ(read_u32(sp + sound_player::last_started), 0u);
    EXPECT_EQ(read_u32(sp + sound_player::synth), synth);
    EXPECT_EQ(read_u32(sp + sound_player::frame_time), 16000u);
    EXPECT_EQ(read_u32(sp + sound_player::next_delta), 16000u) << "the tick, taken as the next event";
    EXPECT_EQ(read_u16(sp + sound_player::next_event), se::tick);
    // 3 states of 88 bytes, 5 items of 28, 3 groups of 2 bytes, each rounded
    // up to 16.
    EXPECT_EQ(read_u32(heap + audio_heap::current) - heap_before, 272u + 144u + 16u);
    const vaddr states = read_u32(sp + sound_player::states);
    const vaddr groups = read_u32(game::audio_at::sound_group_volumes);
    // The configuration asks for three groups, and each of them starts at full volume.
    EXPECT_EQ((std::vector<uint16_t>{read_u16(groups), read_u16(groups + 2), read_u16(groups + 4)}),
              (std::vector<uint16_t>{0x7FFF, 0x7FFF, 0x7FFF}));
    // The states lie side by side in one array, so a state's address follows from its index.
    const auto s_ = [&](uint32_t i) { return states + ss::size * i; };
    // The link words of states 0, 1 and 2.
    const auto links = [&](auto field) {
        return std::vector<uint32_t>{read_u32(s_(0) + field), read_u32(s_(1) + field), read_u32(s_(2) + field)};
    };
    EXPECT_EQ(read_u32(game::audio_at::sound_states_free), s_(0));
    EXPECT_EQ(links(ss::next), (std::vector<uint32_t>{s_(1), s_(2), 0}));
    EXPECT_EQ(links(ss::prev), (std::vector<uint32_t>{0, s_(0), s_(1)}));

    const vaddr bank = sounds({NoteSound{}});
    std::vector<vaddr> taken;
    // The list order is checked by emptying the pool: three allocations use up the three states,
    // and the fourth must answer 0.
    for (int i = 0; i < 3; i++) taken.push_back(U32(call(game::sound_state_alloc, bank, 0)));
    EXPECT_EQ(taken, (std::vector<vaddr>{s_(0), s_(1), s_(2)}));
    EXPECT_EQ(U32(call(game::sound_state_alloc, bank, 0)), 0u);
    EXPECT_EQ(read_u32(game::audio_at::sound_states_active_head), s_(2)) << "the newest first";
    EXPECT_EQ(read_u32(game::audio_at::sound_states_active_tail), s_(0)) << "the first, taken into an empty list";
    // The active list now runs 2, 1, 0. State 0 went in first, so it is the tail with no next, and
    // its prev is state 1; state 2 is the head with no prev.
    EXPECT_EQ(links(ss::next), (std::vector<uint32_t>{0, s_(0), s_(1)}));
    EXPECT_EQ(links(ss::prev), (std::vector<uint32_t>{s_(1), s_(2), 0}));
}

// The handler does not run here, so no sound can end and give its state back; the starts use up
// the pool one by one.
TEST_F(SoundPlayer, SixtyFourStatesThenNone) {
    const vaddr bank = sounds({NoteSound{}});
    const vaddr owner = reserve(4);
    for (int i = 0; i < 64; i++) {
        const vaddr s = start(bank, 1, 0x7FFF, 1.0f, owner);
        ASSERT_NE(s, 0u) << i;
        EXPECT_EQ(read_u32(owner), s);
        EXPECT_EQ(read_u32(sp + sound_player::last_started), s);
    }
    // A value that is no state is planted first, so reading 0 afterwards proves that the failed
    // start wrote the owner word.
    write_u32(owner, 0xDEAD);
    EXPECT_EQ(start(bank, 1, 0x7FFF, 1.0f, owner), 0u);
    EXPECT_EQ(read_u32(owner), 0u) << "the channel holds no state";
    write_u32(owner, 0xDEAD);
    EXPECT_EQ(start(bank, 0, 0x7FFF, 1.0f, owner), 0u) << "id 0 starts nothing";
    EXPECT_EQ(read_u32(owner), 0u);
}

// Follows one sound from start to free with the handler reached through the synthesizer's frame
// build, not called directly, and checks the owner word, the voice count and the data claim along
// the way.
TEST_F(SoundPlayer, ASoundPlaysThroughTheFrameBuildAndStops) {
    const vaddr bank = sounds({NoteSound{.key_max = 0x00, .attack = 1000, .decay = 50000, .release = 20000}});
    const vaddr owner = reserve(4);
    const vaddr s = start(bank, 1, 0x7FFF, 1.0f, owner);
    EXPECT_EQ(read_u16(s + ss::sound_index), 0u) << "id 1 is the first sound";
    EXPECT_EQ(play_state(s), ps::waiting_data);
    EXPECT_EQ(read_u8(s + ss::flags) & 1, 1u);
    // The start itself plays nothing: it posts a prepare event due 1 µs later, and the sound's
    // data and voice are dealt with when the handler reaches it.
    EXPECT_EQ(sound_pending(s), (std::vector<std::pair<int32_t, uint16_t>>{{1, se::prepare}}));
    // Each of the 736 output samples takes 4 bytes. The count is written through a pointer, so it
    // needs a word of its own.
    const vaddr count = reserve(4), output = reserve(736 * 4);
    const auto frame = [&] { call(game::synth_frame_build, list, count, output & 0x1FFFFFFF, 736); };
    frame();
    EXPECT_EQ(play_state(s), ps::playing);
    EXPECT_EQ(read_u32(s + ss::sound), read_u32(read_u32(bank + 12) + 16));
    EXPECT_EQ(voiced(), 1u);
    EXPECT_NE(pvoice_of(s + ss::voice), 0u);
    EXPECT_EQ(neighbours.count(retain), 1u) << "the sound's data is claimed while it plays";
    EXPECT_EQ(U32(call(game::sound_state_active, owner)), ps::playing);
    // The stop is an event too, so the state does not change until the next frame build handles
    // it.
    call(game::sound_state_stop, s);
    frame();
    EXPECT_EQ(play_state(s), ps::releasing);
    // The release lasts 20,000 µs, longer than the one frame that began it; two more frames take
    // the sound past its end.
    for (int i = 0; i < 2; i++) frame();
    EXPECT_EQ(play_state(s), ps::free);
    EXPECT_EQ(read_u32(owner), 0u) << "the owner word is cleared as the state is freed";
    EXPECT_EQ(U32(call(game::sound_state_active, owner)), 0u);
    EXPECT_EQ(voiced(), 0u);
    // The freed state goes to the head of the free list, so the next start would reuse it first.
    EXPECT_EQ(read_u32(game::audio_at::sound_states_free), s);
}

// The activity read is a state read of the game thread: it disables
// interrupts around it, as the handle tests do, and leaves the interrupt
// mask of the list updates alone.
TEST_F(SoundPlayer, TheActivityReadDisablesInterrupts) {
    const vaddr bank = sounds({NoteSound{}});
    const vaddr owner = reserve(4);
    const vaddr s = start(bank, 1, 0x7FFF, 1.0f, owner);
    ASSERT_NE(s, 0u);
    // The fake disabling answers a recognisable word, so the check below can tell that the same
    // word is handed to the restoring.
    neighbours.fake(game::fn::disable_interrupts_recomp, 0x5A5Au);
    neighbours.fake(game::fn::restore_interrupts_recomp);
    // The start made calls of its own; they are dropped so that the counts cover the activity read
    // alone.
    neighbours.clear_calls();
    EXPECT_EQ(U32(call(game::sound_state_active, owner)), ps::waiting_data);
    EXPECT_EQ(neighbours.count(game::fn::disable_interrupts_recomp), 1u);
    const auto restored = neighbours.calls_to(game::fn::restore_interrupts_recomp);
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored[0].u32("mask"), 0x5A5Au) << "the word the disabling gave";
    EXPECT_EQ(neighbours.count(game::fn::set_interrupt_mask_recomp), 0u);
    // An empty owner word is answered before any bracket.
    write_u32(owner, 0);
    neighbours.clear_calls();
    EXPECT_EQ(U32(call(game::sound_state_active, owner)), 0u);
    EXPECT_TRUE(neighbours.calls().empty());
}

TEST_F(SoundPlayer, StopAllReachesOnlyStartedStates) {
    const vaddr bank = sounds({NoteSound{}});
    const vaddr a = start(bank, 1), b = start(bank, 1);
    // Allocated without a start, this state is on the active list but its flag bit 0 is not set,
    // which is what both kinds of stop look at.
    const vaddr raw = U32(call(game::sound_state_alloc, bank, 0));
    write_u8(b + ss::flags, read_u8(b + ss::flags) | sound_flag::no_release | sound_flag::may_take_voice);
    // Counts the stop events waiting for a state. The handler does not run in this test, so posted
    // stops stay in the queue and add up.
    const auto stops = [&](vaddr s) {
        int n = 0;
        for (auto [due, type] : sound_pending(s)) n += type == se::stop;
        return n;
    };
    call(game::sound_player_stop_looping);
    EXPECT_EQ(stops(a), 0);
    EXPECT_EQ(stops(b), 1) << "only bits 0 and 1 together";
    EXPECT_EQ(read_u8(b + ss::flags) & sound_flag::may_take_voice, 0u) << "a stop clears bit 4";
    call(game::sound_states_stop_all);
    EXPECT_EQ(stops(a), 1);
    // One from the looping stop and one from this one: stopping all does not look for a stop
    // already waiting.
    EXPECT_EQ(stops(b), 2);
    EXPECT_EQ(stops(raw), 0) << "a state not started with an owner flag";
}

// A stop does not merge with one already queued. Both events reach the handler, and the sound must
// still end up free.
TEST_F(SoundPlayer, TwoStopsPostTwoEvents) {
    const vaddr bank = sounds({NoteSound{.key_max = 0x00}});
    const vaddr s = start(bank, 1);
    run_until(time() + 1);
    ASSERT_EQ(play_state(s), ps::playing);
    call(game::sound_state_stop, s);
    call(game::sound_state_stop, s);
    int stops = 0;
    for (auto [due, type] : sound_pending(s)) stops += type == se::stop;
    EXPECT_EQ(stops, 2);
    run_until(time() + 100000);
    EXPECT_EQ(play_state(s), ps::free);
}

TEST_F(SoundPlayer, TheVoiceBudgetMakesSoundsWait) {
    struct Case {
        const char* name;
        uint8_t key_max;
        // A decay of -1 means the sound has no automatic release, so it goes on until it is
        // stopped.
        int32_t decay;
        uint8_t state_after;  // after five retries
    } cases[] = {
        {"plain: retried while its budget lasts", 0x00, 20000, ps::free},
        {"no automatic release: retried for ever", 0x00, -1, ps::waiting_voice},
        {"may take a voice: at once", 0x10, 20000, ps::playing},
    };
    for (const Case& c : cases) {
        // Twenty voiced states fill the budget. The count is planted again in each round because
        // the sounds of earlier rounds may have changed it.
        write_u16(game::audio_at::sound_states_voiced, 20);
        const vaddr bank = sounds({NoteSound{.key_max = c.key_max, .decay = c.decay}});
        const vaddr s = start(bank, 1);
        run_until(time() + 1);
        if (c.state_after == ps::playing) {
            EXPECT_EQ(play_state(s), ps::playing) << c.name;
            // Taking a voice past the budget still counts, so the total goes to 21.
            EXPECT_EQ(voiced(), 21u);
            continue;
        }
        EXPECT_EQ(play_state(s), ps::waiting_voice) << c.name;
        ASSERT_EQ(sound_pending(s).size(), 1u);
        EXPECT_EQ(sound_pending(s)[0].second, se::play);
        // The pending time is counted from the player's present time, so the two are added to give
        // the moment of the first retry.
        const uint32_t retry_at = time() + static_cast<uint32_t>(sound_pending(s)[0].first);
        // Retries come 33,333 µs apart. Five of them after the first are enough for the plain
        // sound to use up its budget and be freed, while the one without an automatic release
        // still waits.
        run_until(retry_at + 5 * 33333);
        EXPECT_EQ(play_state(s), c.state_after) << c.name;
    }
}

TEST_F(SoundPlayer, AStopWhileWaitingForDataNeedsNoVoice) {
    // While loading is set, the fixture's data requests do not complete, so the sound stays at its
    // first stage.
    loading = true;
    const vaddr bank = sounds({NoteSound{}});
    const vaddr s = start(bank, 1);
    run_until(time() + 1);
    EXPECT_EQ(play_state(s), ps::waiting_data);
    call(game::sound_state_stop, s);
    run_until(time() + 1000);
    EXPECT_EQ(play_state(s), ps::free);
    // No physical voice was ever attached, so the stop had to free the state without a release
    // phase.
    EXPECT_EQ(read_u32(s + ss::voice + game::audio::synth_voice::pvoice), 0u);
    EXPECT_EQ(voiced(), 0u);
    EXPECT_TRUE(sound_pending(s).empty()) << "its retry went with it";
}

// The data is there but the budget is full, so the state has a play retry queued and no voice. The
// stop must free it directly and take that retry out of the queue, or the retry would reach a
// freed state.
TEST_F(SoundPlayer, AStopWhileWaitingForAVoiceEndsTheSound) {
    write_u16(game::audio_at::sound_states_voiced, 20);
    const vaddr s = start(sounds({NoteSound{.key_max = 0x00, .decay = 20000}}), 1);
    run_until(time() + 1);
    ASSERT_EQ(play_state(s), ps::waiting_voice);
    call(game::sound_state_stop, s);
    run_until(time() + 1000);
    EXPECT_EQ(play_state(s), ps::free);
    EXPECT_EQ(read_u32(s + ss::voice + game::audio::synth_voice::pvoice), 0u);
    EXPECT_TRUE(sound_pending(s).empty());
}

// Events for a sound still waiting for its data wait with it: the
// parameter changes without spending its tries, the others spending one;
// once none are left the sound ends.
TEST_F(SoundPlayer, EventsBeforeTheDataSpendTheLoadTries) {
    loading = true;
    const vaddr s = start(sounds({NoteSound{}}), 1);
    run_until(time() + 1);
    ASSERT_EQ(play_state(s), ps::waiting_data);
    // Hands the event straight to the handler's dispatch, past the queue and the clock, so that
    // each effect on the tries can be seen by itself. An event holds its type at 0 and its state
    // at 4.
    const auto handle = [&](uint16_t type) {
        const vaddr e = reserve(16);
        write_u16(e, type);
        write_u32(e + 4, s);
        call(game::_n_handleEvent, e);
    };
    const uint32_t tries = read_u32(s + ss::load_tries);
    // With no try left the next events would end the sound, and the subtraction below would wrap.
    ASSERT_GT(tries, 0u);
    const size_t waiting = sound_pending(s).size();
    handle(se::volume);
    EXPECT_EQ(read_u32(s + ss::load_tries), tries);
    handle(se::mix_class);
    EXPECT_EQ(read_u32(s + ss::load_tries), tries - 1);
    // Both events were put back in the queue to wait for the data, whether or not they cost a try.
    EXPECT_EQ(sound_pending(s).size(), waiting + 2);
    // A volume event costs no try, but it still ends a sound that has none left.
    write_u32(s + ss::load_tries, 0);
    handle(se::volume);
    EXPECT_EQ(play_state(s), ps::free);
}

TEST_F(SoundPlayer, WithoutAnAttackTheDecayStartsAtOnce) {
    const vaddr s = start(sounds({NoteSound{.key_max = 0x00, .attack = 0, .decay = 40000, .decay_volume = 77}}), 1);
    call(game::sound_player_voice_handler, sp);  // on to the prepare
    // The first handler call handled the tick and moved the time to the prepare event, so this is
    // the moment at which the sound starts.
    const uint32_t started = time();
    call(game::sound_player_voice_handler, sp);
    ASSERT_EQ(play_state(s), ps::playing);
    EXPECT_EQ(read_u16(s + ss::phase_volume), 77u);
    const auto pending = sound_pending(s);
    ASSERT_EQ(pending.size(), 1u) << "no decay event";
    // The release is due 40,000 µs after the start, but pending times count from time(), which has
    // already moved on to the next event. If it has moved by 10,000, the queue shows 30,000.
    EXPECT_EQ(pending[0], (std::pair<int32_t, uint16_t>{40000 - static_cast<int32_t>(time() - started), se::release}));
}

// A sound flagged to refresh its pitch starts without its detune and asks
// for it, times the requested pitch, once its decay begins.
TEST_F(SoundPlayer, ARefreshingSoundTakesItsDetuneAtTheDecay) {
    const vaddr s = start(sounds({NoteSound{.key_max = sound_flag::pitch_refresh, .detune = 50, .attack = 1000}}), 1,
                          0x7FFF, 1.5f);
    call(game::sound_player_voice_handler, sp);
    call(game::sound_player_voice_handler, sp);
    ASSERT_EQ(play_state(s), ps::playing);
    // The expected ratio comes from the game's own conversion, so the floats can be compared
    // exactly; its result is left in register f0.
    call(game::cents_to_ratio, 0);
    const float base = ctx.f0.fl;
    EXPECT_EQ(read_f32(s + ss::pitch), base);
    run_until(time() + 1000);
    const vaddr queue = sp + sound_player::queue;
    vaddr pitch_event = 0;
    // The queue is walked by hand because the value of the event is needed, at 8 within it, and
    // sound_pending gives just time and type.
    for (vaddr i = read_u32(queue + event_queue::pending); i != 0; i = read_u32(i)) {
        if (read_u32(i + event_item::event + 4) == s && read_u16(i + event_item::event) == se::pitch) pitch_event = i;
    }
    ASSERT_NE(pitch_event, 0u);
    call(game::cents_to_ratio, 50);
    // 50 cents is a ratio of about 1.0293, and times the requested 1.5 that makes about 1.544.
    EXPECT_EQ(read_f32(pitch_event + event_item::event + 8), ctx.f0.fl * 1.5f);
}

// The start asks for its data every frame until it comes, however long
// that takes, spending a load try each time; an event that reaches the
// sound once they are spent ends it.
TEST_F(SoundPlayer, ASoundWaitsForItsDataAndOtherEventsEndItOnceItsTriesAreSpent) {
    loading = true;
    const vaddr bank = sounds({NoteSound{}});
    const vaddr late = start(bank, 1);
    // The first request comes at 1 µs and the sixth at 166,666; a seventh would be due at 199,999,
    // just past the 199,998 this runs to.
    run_until(time() + 6 * 33333);
    EXPECT_EQ(play_state(late), ps::waiting_data);
    EXPECT_EQ(loads, 6u) << "the first request and a retry every frame";
    // The retries go on after the tries are used up, so the count may fall below zero and is
    // compared as signed.
    EXPECT_LT(S32(read_u32(late + ss::load_tries)), 1);
    loading = false;
    // The data may come at the next retry, up to 33,333 µs away, and the loop stops as soon as the
    // state changes.
    const uint32_t limit = time() + 33333;
    while (play_state(late) == ps::waiting_data && time() <= limit) call(game::sound_player_voice_handler, sp);
    EXPECT_EQ(play_state(late), ps::playing) << "it plays once its data has come";

    loading = true;
    const vaddr waiting = start(bank, 1);
    run_until(time() + 3 * 33333);
    ASSERT_EQ(play_state(waiting), ps::waiting_data);
    // This event goes through the queue like a caller's own. The three spans before it have spent
    // the tries, so it ends the sound, while the retries alone would have gone on.
    call(game::sound_player_post, waiting, se::mix_class, 3);
    run_until(time() + 1000);
    EXPECT_EQ(play_state(waiting), ps::free);
}

TEST_F(SoundPlayer, EnvelopeTimesAndVolumeRamps) {
    // The hook sees each volume change sent to the voice: r5 holds the target volume and r6 the
    // ramp time in microseconds.
    test::HookRecorder recorder(game::hooks::sound_note_volume);
    const vaddr bank = sounds({NoteSound{.key_max = 0x00, .attack = 10000, .decay = 40000, .release = 30000}});
    const vaddr s = start(bank, 1, 0x7FFF, 2.0f);
    call(game::sound_player_voice_handler, sp);  // on to the prepare
    const uint32_t started = time();
    call(game::sound_player_voice_handler, sp);
    ASSERT_EQ(play_state(s), ps::playing);
    EXPECT_EQ(read_u32(s + ss::phase_end) - started, 5000u) << "pitch 2.0 halves the attack";
    EXPECT_EQ(time(), started + 5000) << "the decay comes next";
    const auto handle_now = [&](uint16_t type, uint32_t value, uint32_t at) {
        // The clock is set by hand because the rest of a phase is worked out from it: the phase
        // end less the present time.
        write_u32(sp + sound_player::time, at);
        const vaddr e = reserve(16);
        write_u16(e, type);
        write_u32(e + 4, s);
        write_u32(e + 8, value);
        call(game::_n_handleEvent, e);
    };
    // A volume change during the attack ramps over the rest of it, but
    // over at least 1,000 µs.
    handle_now(se::volume, 0x4000, started + 2000);
    // The attack ends 5,000 µs after the start, and 5,000 - 2,000 leaves 3,000.
    EXPECT_EQ(S32(recorder.calls().back().r6), 3000);
    handle_now(se::volume, 0x4000, started + 4500);
    // Only 500 µs of the attack are left, so the minimum applies.
    EXPECT_EQ(S32(recorder.calls().back().r6), 1000);
    handle_now(se::decay, 0, started + 5000);
    EXPECT_EQ(S32(recorder.calls().back().r6), 20000) << "the decay halved";
    handle_now(se::stop, 0, started + 6000);
    EXPECT_EQ(play_state(s), ps::releasing);
    EXPECT_EQ(S32(recorder.calls().back().r6), 15000) << "the release halved";
    // A release ramps to silence, whatever the volume was.
    EXPECT_EQ(S32(recorder.calls().back().r5), 0);
}

TEST_F(SoundPlayer, VolumeRoundsDownAndTakesItsGroupLevel) {
    test::HookRecorder probe(game::hooks::voice_probe);
    const vaddr levels = read_u32(game::audio_at::sound_group_volumes);
    // The table holds one 16-bit level for each group; 0x4000 is half of the full 0x7FFF.
    write_u16(levels + 2 * 2, 0x4000);
    write_u16(levels + 2 * 3, 0);
    struct Case {
        uint16_t requested;
        // The group is given as the sound's key_min.
        uint8_t group;
        uint16_t expected;
    } cases[] = {
        {0x7FFF, 0, 32766},  // the loudest
        {1, 0, 0},           // a product that rounds to 1 plays at 0
        {0x7FFF, 2, 16383},  // half the group level
        {0x7FFF, 12, 32766}, // a group past the table's eight: full
        {0x7FFF, 3, 0},      // a silenced group: 0, not below
    };
    // Each expected value is one below the scaled volume, with a floor of 0: 32,767 gives 32,766,
    // 16,384 gives 16,383, 1 gives 0, and the silenced group's 0 stays 0 where a plain subtraction
    // would give -1.
    for (const Case& c : cases) {
        const vaddr s = start(sounds({NoteSound{.key_min = c.group, .key_max = 0x00, .attack_volume = 127}}), 1, c.requested);
        run_until(time() + 1);
        ASSERT_EQ(play_state(s), ps::playing);
        // The register is a whole word, so it is cut to the 16 bits of the volume before the
        // comparison.
        EXPECT_EQ(static_cast<uint16_t>(probe.calls().back().r7), c.expected) << int{c.group};
    }
}

TEST_F(SoundPlayer, ASoundRecordOutsideRamEndsTheSound) {
    const vaddr bank = sounds({NoteSound{}});
    const vaddr sound = read_u32(read_u32(bank + 12) + 16);
    // An address beyond the console's RAM. The handler must report it and free the state instead
    // of reading through it.
    write_u32(sound + 4, 0x7FFFFFF0);  // the key map
    // The capture has to begin before the start, so that a message from any stage of the sound is
    // caught.
    testing::internal::CaptureStderr();
    const vaddr s = start(bank, 1);
    run_until(time() + 50000);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(play_state(s), ps::free);
    EXPECT_NE(log.find("[game]"), std::string::npos);
}

TEST_F(SoundPlayer, ParameterEventsReachAPlayingVoiceOnly) {
    test::HookRecorder volumes(game::hooks::sound_note_volume);
    // Effect-send base 3; the sound's own pan 74.
    neighbours.fake(game::fn::voice_start, [](uint8_t* r, recomp_context* c) { game::voice_start(r, c); });
    const vaddr s = start(sounds({NoteSound{.key_max = 0x03, .pan = 74, .release = 30000}}), 1);
    // One call for the tick, one for the prepare event that starts the voice.
    call(game::sound_player_voice_handler, sp);
    call(game::sound_player_voice_handler, sp);
    ASSERT_EQ(play_state(s), ps::playing);
    // The voice starts on the sound's wave at its pan and effect send, each
    // in its place, over the attack time.
    const auto started = neighbours.calls_to(game::fn::voice_start);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].address("voice"), s + ss::voice);
    EXPECT_EQ(started[0].address("wave_table"), read_u32(read_u32(s + ss::sound) + bank_sound::wave_table.offset));
    EXPECT_EQ((std::vector<float>{started[0].f32("pitch"), started[0].f32("cutoff")}), (std::vector<float>{1.0f, 0.0f}));
    // The pan is 64 + 74 - 64 = 74 and the effect send is the base 3 x 8 = 24, with nothing added
    // by the start.
    EXPECT_EQ(started[0].words({"volume", "pan", "fx_mix", "resonance", "gain_group", "ramp_usec"}),
              (std::vector<uint32_t>{32766, 74, 3 * 8, 0, 0, 10000}));
    const vaddr pv = pvoice_of(s + ss::voice);
    const auto handle = [&](uint16_t type, uint32_t value) {
        const vaddr e = reserve(16);
        write_u16(e, type);
        write_u32(e + 4, s);
        write_u32(e + 8, value);
        call(game::_n_handleEvent, e);
    };
    // The update each event left on the physical voice: its type and value.
    const auto last = [&] {
        // Updates are appended to the physical voice's list, so its tail is the newest. If an
        // event added nothing, the tail would still show the row before, which differs in value.
        const vaddr u = read_u32(pv + pvoice::updates_tail);
        return std::pair<uint16_t, uint32_t>{read_u16(u + param_update::type), read_u32(u + param_update::value)};
    };
    using Update = std::pair<uint16_t, uint32_t>;
    // Pan 100 gives 100 + 74 - 64 = 110 and pan 120 gives 130, cut to 127. Send 0x85 is 5 with bit
    // 7 set: 24 + 5 = 29, or 0x1D, and with the bit put back 0x9D. Send 0x7F gives 24 + 127 = 151,
    // cut to 127.
    struct Row {
        uint16_t type;
        uint32_t value;
        Update update;
        const char* what;
    } rows[] = {
        {se::pan, 100, {12, 110}, "the sound's pan added round the centre"},
        {se::pan, 120, {12, 127}, "limited to 127"},
        {se::fx_send, 0x85, {16, 0x9D}, "base 3 x 8 + 5, bit 7 kept"},
        {se::fx_send, 0x7F, {16, 127}, "limited to 127"},
        {se::pitch, game::float_bits(2.0f), {7, game::float_bits(2.0f)}, "the base ratio (1.0 at key 60) times 2"},
        {se::mix_class, 70, {17, 70}, "the mix class"},
    };
    // The order matters: the pitch row leaves the sound at 2.0, which is why the release ramp
    // after the loop takes 15,000 µs and not 30,000.
    for (const Row& r : rows) {
        handle(r.type, r.value);
        EXPECT_EQ(last(), r.update) << r.what;
    }
    handle(se::release_ramp, 0);
    EXPECT_EQ(last().first, 11);
    EXPECT_EQ(S32(volumes.calls().back().r6), 15000) << "a volume ramp over the release time, halved by pitch 2";

    // With two buses the valid numbers are 0 and 1. The number is kept in the state and in its
    // voice, and both must agree.
    write_u32(synth + synthesizer::fx_bus_count, 2);
    handle(se::bus, 1);
    EXPECT_EQ(read_u8(s + ss::fx_bus), 1);
    EXPECT_EQ(read_u16(s + ss::voice + synth_voice::fx_bus), 1u);
    handle(se::bus, 2);
    EXPECT_EQ(read_u8(s + ss::fx_bus), 0) << "no bus 2: bus 0";
    EXPECT_EQ(read_u16(s + ss::voice + synth_voice::fx_bus), 0u);

    // Releasing, the sound keeps what is asked for but its voice hears none.
    handle(se::stop, 0);
    ASSERT_EQ(play_state(s), ps::releasing);
    // Taken after the stop, whose own updates are already on the list; an unchanged tail then
    // shows that the later events sent the voice nothing.
    const vaddr tail = read_u32(pv + pvoice::updates_tail);
    handle(se::pan, 80);
    handle(se::fx_send, 1);
    EXPECT_EQ(read_u8(s + ss::pan), 80);
    EXPECT_EQ(read_u8(s + ss::fx_mix), 1);
    EXPECT_EQ(read_u32(pv + pvoice::updates_tail), tail);
}

TEST_F(SoundPlayer, ARetriggerStartsTheSoundAgainOnlyWhenItMay) {
    const vaddr bank = sounds({NoteSound{.key_max = 0x00}, NoteSound{.key_max = sound_flag::may_take_voice}});
    const vaddr plain = start(bank, 1), again = start(bank, 2, 0x1234);
    call(game::sound_player_voice_handler, sp);
    call(game::sound_player_voice_handler, sp);
    ASSERT_EQ(play_state(plain), ps::playing);
    ASSERT_EQ(play_state(again), ps::playing);
    // The event carries the id of the sound to start at 8 and its bank at 12. The last started
    // state is returned, because it changes only if the event really started something.
    const auto retrigger = [&](vaddr s) {
        const vaddr e = reserve(16);
        write_u16(e, se::retrigger);
        write_u32(e + 4, s);
        write_u32(e + 8, 2);
        write_u32(e + 12, bank);
        call(game::_n_handleEvent, e);
        return read_u32(sp + sound_player::last_started);
    };
    EXPECT_EQ(retrigger(plain), again) << "without the flag nothing starts";
    // Written straight into the state, so that the new sound can be seen to take the present pan
    // and send, not those of the first start.
    write_u8(again + ss::pan, 30);
    write_u8(again + ss::fx_mix, 0x45);
    const vaddr fresh = retrigger(again);
    ASSERT_NE(fresh, again);
    EXPECT_EQ(read_u16(fresh + ss::sound_index), 1u);
    EXPECT_EQ(read_u16(fresh + ss::volume), 0x1234u) << "with the sound's requested settings";
    EXPECT_EQ(read_u8(fresh + ss::pan), 30);
    EXPECT_EQ(read_u8(fresh + ss::fx_mix), 0x45);
    // The new sound has been started but not yet run, so its prepare event is still to come.
    EXPECT_EQ(play_state(fresh), ps::waiting_data);
}

} // namespace sound_player_test
