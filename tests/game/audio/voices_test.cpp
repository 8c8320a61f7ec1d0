// Voices: the timed updates the voice operations queue, physical voice
// allocation and stealing, and the voice parameters of a physical voice.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/audio/data_cache.h"
#include "support/hook_recorder.h"
#include "synth_fixture.h"

namespace voices_test {

using namespace game::audio;
using audio_test::SynthSpec;
using game::vaddr;

using Queue = std::vector<std::pair<uint32_t, uint16_t>>;

// Four physical voices, sixteen update records and two buses: few enough that a test can use up
// the voices or the records, and read whole lists back in order.
class SynthVoices : public audio_test::SynthFixture {
protected:
    void SetUp() override {
        SynthFixture::SetUp();
        make_synth({.pvoices = 4, .updates = 16, .buses = 2, .rate = 32000});
    }
    // The first word of a record is its link to the next and 0 ends the list, so the same walk
    // serves the free, allocated and retiring lists.
    std::vector<vaddr> on_list(vaddr head) {
        std::vector<vaddr> out;
        for (vaddr v = read_u32(head); v != 0; v = read_u32(v)) out.push_back(v);
        return out;
    }
    // A bus links its voices through a node inside each physical voice, not through the record's
    // first word. The links point at that node, so bus_next is subtracted to get back to the start
    // of the voice.
    std::vector<vaddr> on_bus(uint32_t b) {
        std::vector<vaddr> out;
        for (vaddr n = read_u32(bus(b) + fx_bus::voices); n != 0; n = read_u32(n)) out.push_back(n - pvoice::bus_next);
        return out;
    }
    // Takes records until param_alloc returns 0 and gives none back, so the pool stays empty for
    // the rest of the test. Any voice that needs a record for its set-up must be prepared before
    // this call.
    void drain_updates() {
        while (call(game::param_alloc) != 0) {
        }
    }
};

TEST_F(SynthVoices, OperationsQueueStampedUpdatesInOrder) {
    const vaddr voice = new_voice();
    const vaddr pv = pvoice_of(voice);
    set_param_time(4000);
    // A nonzero sample_offset delays whatever the voice queues: each stamp below is 4000 + 552 =
    // 4552.
    write_u32(pv + pvoice::sample_offset, 552);
    call(game::voice_set_pitch, voice, game::float_bits(1.25f));
    // 10000 microseconds at 32000 samples a second are 320 samples, which travel in the update's
    // second value.
    call(game::voice_set_volume, voice, 0x1234, 10000);  // 320 samples, stepped to 320
    call(game::voice_set_pan, voice, 0x17F);
    call(game::voice_set_fx_mix, voice, 0x1A0);
    call(game::voice_set_filter_cutoff, voice, game::float_bits(880.0f));
    call(game::voice_set_filter_resonance, voice, 0x155);
    call(game::voice_set_gain_group, voice, 0x1C8);
    call(game::voice_stop, voice);
    // Pairs of due time and type. All eight are due together, so only their place in the queue
    // keeps the order of the calls, with the stop (15) last.
    const Queue want = {{4552, 7}, {4552, 11}, {4552, 12}, {4552, 16}, {4552, 19}, {4552, 18}, {4552, 17}, {4552, 15}};
    EXPECT_EQ(queued(pv), want);

    std::vector<uint32_t> values, seconds;
    vaddr last = 0;
    // Follows the links from the head; the last record reached must also be the tail, or the next
    // append would go astray.
    for (vaddr u = read_u32(pv + pvoice::updates_head); u != 0; u = read_u32(u)) {
        values.push_back(read_u32(u + param_update::value));
        seconds.push_back(read_u32(u + param_update::value2));
        last = u;
    }
    EXPECT_EQ(read_u32(pv + pvoice::updates_tail), last);
    EXPECT_EQ(values[0], game::float_bits(1.25f));
    EXPECT_EQ(values[1], 0x1234u);
    EXPECT_EQ(seconds[1], 320u);
    // The pan was given as 0x17F, the effect mix as 0x1A0, the resonance as 0x155 and the gain
    // group as 0x1C8: in each case the bits above the low byte are dropped before the update is
    // queued.
    EXPECT_EQ(values[2], 0x7Fu) << "the low byte";
    EXPECT_EQ(values[3], 0xA0u);
    EXPECT_EQ(values[4], game::float_bits(880.0f));
    EXPECT_EQ(values[5], 0x55u);
    EXPECT_EQ(values[6], 0xC8u);

    // The priority belongs to the voice record and is stored there at once, with no update queued.
    // It is a halfword, so 0x12345 becomes 0x2345.
    call(game::voice_set_priority, voice, 0x12345);
    EXPECT_EQ(read_u16(voice + synth_voice::priority), 0x2345u);
}

TEST_F(SynthVoices, TheStartCarriesEveryParameter) {
    // The last argument asks for unity pitch when the voice is allocated; the start update further
    // down has to carry it although the start's own arguments do not name it.
    const vaddr voice = new_voice(10, 0, 0, 1);
    const vaddr pv = pvoice_of(voice);
    set_param_time(160);
    start(voice, {.wave = 0x80345678, .pitch = 0.75f, .volume = 0x6000, .pan = 0x20, .fx_mix = 0x85, .resonance = 30,
                  .cutoff = 1500.0f, .gain_group = 3, .ramp_usec = 10000});
    // One record of type 13 holds the whole start, so its parameters cannot be split across
    // chunks. The new voice has no sample offset, so the stamp is the plain parameter time, 160.
    ASSERT_EQ(queued(pv), (Queue{{160, 13}}));
    const vaddr u = read_u32(pv + pvoice::updates_head);
    EXPECT_EQ(read_u16(u + start_update::unity_pitch), 1u);
    EXPECT_EQ(read_f32(u + start_update::pitch), 0.75f);
    EXPECT_EQ(read_u16(u + start_update::volume), 0x6000u);
    EXPECT_EQ(read_u8(u + start_update::pan), 0x20u);
    EXPECT_EQ(read_u8(u + start_update::fx_mix), 0x85u);
    EXPECT_EQ(read_u8(u + start_update::filter_resonance), 30u);
    EXPECT_EQ(read_f32(u + start_update::filter_cutoff), 1500.0f);
    EXPECT_EQ(read_u8(u + start_update::gain_group), 3u);
    EXPECT_EQ(read_u32(u + start_update::ramp_length), 320u);
    EXPECT_EQ(read_u32(u + start_update::wave_table), 0x80345678u);
}

// The host's volume hooks run at entry and what they leave is used.
TEST_F(SynthVoices, AHookChangedVolumeIsUsed) {
    const vaddr voice = new_voice();
    const vaddr pv = pvoice_of(voice);
    // The hooks rewrite the argument registers before the function body reads them: r5 is the
    // volume of voice_set_volume, r7 that of the start.
    test::HookRecorder note_volume(game::hooks::sound_note_volume, [](uint8_t*, recomp_context* c) { c->r5 = 0x1000; });
    test::HookRecorder probe(game::hooks::voice_probe, [](uint8_t*, recomp_context* c) { c->r7 = 0x0800; });
    call(game::voice_set_volume, voice, 0x7000, 0);
    start(voice, {.wave = 0x80300000, .volume = 0x7000});
    // The start passes a volume too, but it does not go through this hook: one call, from
    // voice_set_volume alone.
    ASSERT_EQ(note_volume.count(), 1u);
    EXPECT_EQ(U32(note_volume.calls()[0].r4), voice);
    EXPECT_EQ(U32(note_volume.calls()[0].r5), 0x7000u);
    ASSERT_EQ(probe.count(), 1u);
    EXPECT_EQ(U32(probe.calls()[0].r5), 0x80300000u) << "the wave table in a1";
    EXPECT_EQ(U32(probe.calls()[0].r7), 0x7000u);

    const vaddr volume = read_u32(pv + pvoice::updates_head);
    EXPECT_EQ(read_u32(volume + param_update::value), 0x1000u);
    // The first word of the volume update links to the start queued behind it, so this reads the
    // start's volume: the 0x0800 the probe left, not 0x7000.
    EXPECT_EQ(read_u16(read_u32(volume) + start_update::volume), 0x0800u);
}

TEST_F(SynthVoices, NoPhysicalVoiceOrNoFreeUpdateChangesNothing) {
    const vaddr bare = reserve(synth_voice::size);
    // The pool is counted because an update taken for a voice that has nowhere to queue it would
    // be lost from the pool without any other sign.
    const uint32_t pool = free_updates();
    call(game::voice_set_pitch, bare, game::float_bits(2.0f));
    call(game::voice_stop, bare);
    call(game::voice_set_volume, bare, 100, 0);
    call(game::voice_set_gain_group, bare, 5);
    start(bare, {.wave = 0x80300000});
    EXPECT_EQ(free_updates(), pool);

    const vaddr voice = new_voice();
    // Drained only after the voice has its physical voice, so the calls below fail for want of an
    // update and for no other reason.
    drain_updates();
    call(game::voice_set_pitch, voice, game::float_bits(2.0f));
    call(game::voice_set_volume, voice, 100, 0);
    call(game::voice_stop, voice);
    start(voice, {.wave = 0x80300000});
    EXPECT_TRUE(queued(pvoice_of(voice)).empty());
}

TEST_F(SynthVoices, FreeingRetiresAtOnceOrAfterTheTakeOver) {
    // Offset 0: retired now, nothing queued; the release routine gets the handle.
    const vaddr voice = new_voice(10, 0, 0xABC0);
    const vaddr pv = pvoice_of(voice);
    call(game::voice_free, voice);
    EXPECT_EQ(pvoice_of(voice), 0u);
    // With no sample offset there is no fading note to wait for, so the physical voice goes
    // straight to the retiring list.
    EXPECT_EQ(on_list(synth + synthesizer::retiring_pvoices), std::vector<vaddr>{pv});
    EXPECT_TRUE(queued(pv).empty());
    ASSERT_EQ(neighbours.count(game::fn::audio_data_release_free), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::audio_data_release_free)[0].address("word"), 0xABC0u);

    // A voice still being taken over is retired by a queued free update.
    const vaddr taken = new_voice();
    const vaddr pv2 = pvoice_of(taken);
    // A nonzero offset stands for a take-over in progress. The free must then wait behind it: 100
    // + 552 = 652, as a type 0 update whose value names the physical voice to retire.
    write_u32(pv2 + pvoice::sample_offset, 552);
    set_param_time(100);
    call(game::voice_free, taken);
    EXPECT_EQ(queued(pv2), (Queue{{652, 0}}));
    EXPECT_EQ(read_u32(read_u32(pv2 + pvoice::updates_head) + param_update::value), pv2);
    EXPECT_EQ(neighbours.count(game::fn::audio_data_release_free), 1u) << "no handle, no call";

    // Without a free update the voice keeps its physical voice and the
    // release routine is not called.
    const vaddr stuck = new_voice(10, 0, 0x77);
    write_u32(pvoice_of(stuck) + pvoice::sample_offset, 552);
    drain_updates();
    call(game::voice_free, stuck);
    // The voice stays linked to its physical voice, since nothing was queued that would retire it
    // later; releasing the handle here would drop data that may still be playing.
    EXPECT_NE(pvoice_of(stuck), 0u);
    EXPECT_EQ(neighbours.count(game::fn::audio_data_release_free), 1u);

    // A voice with no physical voice still releases its handle.
    const vaddr bare = reserve(synth_voice::size);
    write_u32(bare + synth_voice::release_handle, 0x55);
    call(game::voice_free, bare);
    EXPECT_EQ(neighbours.count(game::fn::audio_data_release_free), 2u);
}

TEST_F(SynthVoices, RetiredVoicesAreTakenBeforeFreeOnesAndCollectedAfterTheFrame) {
    const vaddr a = new_voice(10, 1);
    const vaddr pv_a = pvoice_of(a);
    EXPECT_EQ(on_bus(1), std::vector<vaddr>{pv_a});
    call(game::voice_free, a);
    // Three physical voices have never been used, yet the one just retired is chosen. It still
    // hangs on bus 1 from its last owner, so it has to be unlinked there before it joins bus 0.
    const vaddr b = new_voice(10, 0);
    EXPECT_EQ(pvoice_of(b), pv_a) << "the retiring list first";
    EXPECT_EQ(on_bus(0), std::vector<vaddr>{pv_a}) << "moved to the bus it was asked for";
    EXPECT_TRUE(on_bus(1).empty());
    EXPECT_EQ(read_u32(pv_a + pvoice::wave_table), 0u);

    call(game::voice_free, b);
    // Collection moves the retired voice to the front of the free list and takes it off its bus.
    // Both bus links are cleared, so no stale neighbour is left for the next owner.
    call(game::synth_collect_retired);
    EXPECT_TRUE(on_list(synth + synthesizer::retiring_pvoices).empty());
    EXPECT_EQ(on_list(synth + synthesizer::free_pvoices).front(), pv_a);
    EXPECT_TRUE(on_bus(0).empty());
    EXPECT_EQ(read_u32(pv_a + pvoice::bus_next), 0u);
    EXPECT_EQ(read_u32(pv_a + pvoice::bus_prev), 0u);
}

// With every physical voice owned, the request takes the voice of lowest
// priority not above its own, the last of equals; a voice being taken over
// is left alone.
TEST_F(SynthVoices, StealingTakesTheLeastImportantVoice) {
    // Allocated in this order, each at the head: list order 5, 3, 3, 7.
    const vaddr v7 = new_voice(7), v3a = new_voice(3), v3b = new_voice(3), v5 = new_voice(5);
    // The order matters because equal priorities are settled by place in the list: v3a stands
    // behind v3b and is therefore the last of the two.
    ASSERT_EQ(on_list(synth + synthesizer::allocated_pvoices),
              (std::vector<vaddr>{pvoice_of(v5), pvoice_of(v3b), pvoice_of(v3a), pvoice_of(v7)}));
    const vaddr out = reserve(4);
    struct Row {
        int16_t priority;
        vaddr want;  // 0: nothing
    };
    // At priority 5 the candidates are v5, v3b and v3a, and v3a wins as the last of the lowest. At
    // 3 only the two equals qualify, at 2 nobody does, and at 100 the lowest still wins over v7.
    const Row rows[] = {{5, pvoice_of(v3a)}, {3, pvoice_of(v3a)}, {2, 0}, {100, pvoice_of(v3a)}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.priority);
        write_u32(out, 0);
        // The call only picks a voice. It neither sets the sample offset nor moves anything, which
        // is why the rows can repeat and get the same answer. The return value tells a steal from
        // finding nothing.
        const uint32_t stolen = static_cast<uint32_t>(call(game::synth_alloc_pvoice, out, row.priority));
        EXPECT_EQ(read_u32(out), row.want);
        EXPECT_EQ(stolen, row.want != 0 ? 1u : 0u);
    }
    // The offset alone takes v3a out of the running, so a request at 3 falls back to the other
    // voice of priority 3.
    write_u32(pvoice_of(v3a) + pvoice::sample_offset, 552);
    write_u32(out, 0);
    call(game::synth_alloc_pvoice, out, 3);
    EXPECT_EQ(read_u32(out), pvoice_of(v3b)) << "one being taken over is not stolen again";
}

// A stolen physical voice keeps its bus, fades the old note over 368
// samples, stops it at 552 and plays the new owner's start from there.
TEST_F(SynthVoices, AStolenVoiceFadesThenSoundsForItsNewOwner) {
    // Three voices of priority 9 and the old one of priority 1 use up all four, so the taker's
    // priority of 5 can only win the old one.
    for (int i = 0; i < 3; i++) new_voice(9, 0);
    const vaddr old = new_voice(1, 1);
    const vaddr pv = pvoice_of(old);
    const vaddr old_wave = wave_table({.frames = 80}), new_wave = wave_table({.frames = 80});
    set_param_time(0);
    start(old, {.wave = old_wave});
    pull(pv, 0);
    ASSERT_EQ(read_u32(pv + pvoice::wave_table), old_wave);

    set_param_time(1840);
    const vaddr taker = reserve(synth_voice::size);
    // The taker asks for bus 0 while the stolen voice sits on bus 1. Unlike a retired voice it is
    // not moved, as the old note is still sounding there.
    ASSERT_TRUE(allocate(taker, 5, 0));
    EXPECT_EQ(pvoice_of(taker), pv);
    EXPECT_EQ(pvoice_of(old), 0u);
    EXPECT_EQ(read_u32(pv + pvoice::owner), taker);
    EXPECT_EQ(read_u32(pv + pvoice::sample_offset), 552u);
    EXPECT_EQ(on_bus(1), std::vector<vaddr>{pv}) << "keeps its bus";
    start(taker, {.wave = new_wave, .volume = 0x4000});
    // The fade is due at once, the stop at 1840 + 552 = 2392. The start gets the same 2392 through
    // the sample offset, so the stop must be queued first or it would silence the new note.
    EXPECT_EQ(queued(pv), (Queue{{1840, 11}, {2392, 15}, {2392, 13}}));

    // Chunk by chunk from the stamp: three chunks of the old note, the
    // first ramping down over 368 samples, then the new one.
    std::vector<vaddr> waves;
    std::vector<std::vector<std::string>> chunks;
    for (uint32_t k = 0; k < 4; k++) {
        chunks.push_back(audio_test::names(pull(pv, 1840 + 184 * k)));
        // Read after the pull, so it shows the state the chunk leaves behind. The third chunk
        // begins at 2208 and ends at 2392, where the stop and start act after it: it already names
        // the new wave although the old note filled it.
        waves.push_back(read_u32(pv + pvoice::wave_table));
    }
    EXPECT_EQ(waves, (std::vector<vaddr>{old_wave, old_wave, new_wave, new_wave}));
    EXPECT_EQ(chunks[0].back(), "envmix");
    EXPECT_EQ(std::count(chunks[0].begin(), chunks[0].end(), "volume"), 3) << "the fade sends its ramp";
    // The ramp is sent once, in the chunk where it begins; the next chunk just continues it.
    EXPECT_EQ(std::count(chunks[1].begin(), chunks[1].end(), "volume"), 0);
    EXPECT_EQ(read_u16(pv + pvoice::volume), 0x4000u);
    EXPECT_EQ(std::count(chunks[3].begin(), chunks[3].end(), "volume"), 3) << "the new note starts";
    EXPECT_EQ(read_u32(pv + pvoice::ramp_length), 0u);
}

TEST_F(SynthVoices, NoVoiceToBeHad) {
    // All four voices have priority 9, so the request at 8 below finds nothing it may steal.
    const vaddr held = pvoice_of(new_voice(9));
    for (int i = 0; i < 3; i++) new_voice(9);
    // A reused record still naming another voice's physical voice.
    const vaddr voice = reserve(synth_voice::size);
    write_u32(voice + synth_voice::pvoice, held);
    write_u32(voice + synth_voice::wave_table, 0x80123450);
    write_u16(voice + synth_voice::state, 3);
    EXPECT_FALSE(allocate(voice, 8));
    // Had the old link survived, operations on this voice would queue updates on a physical voice
    // that belongs to another.
    EXPECT_EQ(pvoice_of(voice), 0u) << "it no longer reaches the other voice's";
    EXPECT_EQ(read_u32(voice + synth_voice::wave_table), 0u);
    EXPECT_EQ(read_u16(voice + synth_voice::state), 0u);
    EXPECT_EQ(read_u16(voice + synth_voice::priority), 8u) << "the request is still copied";
}

// A steal with too few free updates skips what it cannot queue: with one,
// the fade only; with none, nothing, the voice still taken over.
TEST_F(SynthVoices, AStealWithoutFreeUpdatesSkipsTheFadeOrTheStop) {
    for (uint32_t free_updates : {1u, 0u}) {
        SCOPED_TRACE(free_updates);
        // The set-up has already built a synthesizer. Its two global words are cleared before a
        // smaller one, with one voice and two updates, is built on each pass.
        write_u32(game::audio_at::audio_globals, 0);
        write_u32(game::audio_at::audio_synthesizer, 0);
        make_synth({.pvoices = 1, .updates = 2, .buses = 2, .rate = 32000});
        const vaddr old = new_voice(1, 1);
        const vaddr pv = pvoice_of(old);
        // Takes 2 - free_updates records: one on the first pass, both on the second.
        for (uint32_t taken = free_updates; taken < 2; taken++) ASSERT_NE(call(game::param_alloc), 0u);
        set_param_time(700);
        const vaddr taker = reserve(synth_voice::size);
        EXPECT_TRUE(allocate(taker, 5, 0));
        EXPECT_EQ(pvoice_of(taker), pv);
        EXPECT_EQ(pvoice_of(old), 0u);
        EXPECT_EQ(read_u32(pv + pvoice::sample_offset), 552u);
        EXPECT_EQ(queued(pv), free_updates == 1 ? (Queue{{700, 11}}) : Queue{});
        // Head and tail agree for a queue of one record and for an empty one.
        EXPECT_EQ(read_u32(pv + pvoice::updates_tail), read_u32(pv + pvoice::updates_head))
            << "the tail stays with the head";
    }
}

TEST_F(SynthVoices, ResetKeepsPanGainsSendsAndQueue) {
    const vaddr voice = new_voice();
    const vaddr pv = pvoice_of(voice);
    const vaddr wave = wave_table({.frames = 8});
    // Parameter 5 attaches the wave table, so that the decoder has a base address to rewind to.
    call(game::pvoice_set_param, pv, 5, wave);
    write_u16(pv + pvoice::pan, 20);
    write_u16(pv + pvoice::left_gain, 1234);
    write_u16(pv + pvoice::send_left, 0x4000);
    write_u32(pv + pvoice::active, 1);
    write_u32(pv + pvoice::unity_pitch, 1);
    write_u16(pv + pvoice::filter_resonance, 40);
    write_u32(pv + pvoice::sample, 77);
    write_f32(pv + pvoice::resampler_carry, 0.5f);
    // Unlike what the set-up left, so each store of the reset shows.
    write_u32(pv + pvoice::envelope_changed, 0);
    write_u32(pv + pvoice::resampler_first, 0);
    write_u32(pv + pvoice::ramp_length, 552);
    // Queues an update, so the queue has a head that the reset could lose.
    call(game::voice_stop, voice);
    const vaddr head = read_u32(pv + pvoice::updates_head);

    // Parameter 4 is the reset. Pan, gains, send levels and the queue outlive it; the note's own
    // state goes back to its beginning.
    EXPECT_EQ(call(game::pvoice_set_param, pv, 4, 0), 0u);
    EXPECT_EQ(read_u16(pv + pvoice::pan), 20u);
    EXPECT_EQ(read_u16(pv + pvoice::left_gain), 1234u);
    EXPECT_EQ(read_u16(pv + pvoice::send_left), 0x4000u);
    EXPECT_EQ(read_u32(pv + pvoice::updates_head), head);
    EXPECT_EQ(read_u32(pv + pvoice::active), 0u);
    EXPECT_EQ(read_u32(pv + pvoice::unity_pitch), 0u);
    // The silent volume is 1, not 0, in line with the gains, which are also kept from reaching 0.
    EXPECT_EQ(read_u16(pv + pvoice::volume), 1u);
    EXPECT_EQ(read_u16(pv + pvoice::filter_resonance), 0u) << "the filter is switched off";
    EXPECT_EQ(read_u32(pv + pvoice::sample), 0u) << "the decoder rewinds";
    EXPECT_EQ(read_u32(pv + pvoice::next_frame), read_u32(wave + wave_table::base));
    EXPECT_EQ(read_f32(pv + pvoice::resampler_carry), 0.0f);
    EXPECT_EQ(read_u32(pv + pvoice::envelope_changed), 1u);
    EXPECT_EQ(read_u32(pv + pvoice::resampler_first), 1u);
    EXPECT_EQ(read_u32(pv + pvoice::ramp_length), 0u);

    // A parameter nothing handles changes nothing.
    std::vector<uint8_t> before(pvoice::size), after(pvoice::size);
    // The whole record is compared byte by byte, so a stray store to a field not named here would
    // show as well.
    game::read_bytes(rdram, pv, before.data(), pvoice::size);
    EXPECT_EQ(call(game::pvoice_set_param, pv, 42, 0x12345678), 0u);
    game::read_bytes(rdram, pv, after.data(), pvoice::size);
    EXPECT_EQ(before, after);

    // Start marks the voice active.
    call(game::pvoice_set_param, pv, 9, 0);
    EXPECT_EQ(read_u32(pv + pvoice::active), 1u);
}

// The sample stages' own parameters: the gain group and the voice filter's
// resonance and cutoff mark the filter's coefficients out of date.
TEST_F(SynthVoices, FilterParametersMarkTheCoefficientsStale) {
    const vaddr pv = pvoice_of(new_voice());
    call(game::pvoice_set_param, pv, 17, 0x42);
    call(game::pvoice_set_param, pv, 18, 25);
    // A float parameter travels as its bit pattern in the value word; the stored cutoff is an
    // integer, so 1234.9 becomes 1234.
    call(game::pvoice_set_param, pv, 19, game::float_bits(1234.9f));
    EXPECT_EQ(read_u8(pv + pvoice::gain_group), 0x42u);
    EXPECT_EQ(read_u16(pv + pvoice::filter_resonance), 25u);
    EXPECT_EQ(read_u16(pv + pvoice::filter_cutoff), 1234u) << "truncated";
    EXPECT_EQ(read_u32(pv + pvoice::filter_flags), 2u);
}

// Attaching a wave table: its length cut to whole frames, its codebook size
// and loop taken only with a codebook in RAM.
TEST_F(SynthVoices, AttachingAWaveTable) {
    const vaddr pv = pvoice_of(new_voice());
    const vaddr looped = wave_table({.frames = 8, .loop_count = 3, .loop_start = 20, .loop_end = 100});
    // A length of 100 bytes is no whole number of 9-byte frames: 11 frames make 99. The cut length
    // is written back into the wave table itself, not kept in the voice.
    write_u32(looped + wave_table::length, 100);
    const vaddr book = read_u32(looped + wave_table::codebook);
    write_u32(book + codebook::predictors, 3);  // each factor of the size shows
    call(game::adpcm_set_param, pv, 5, looped);
    EXPECT_EQ(read_u32(looped + wave_table::length), 99u);
    EXPECT_EQ(read_u32(pv + pvoice::codebook_size), 96u) << "2 x order 2 x 3 predictors x 8";
    EXPECT_EQ(read_u32(pv + pvoice::loop_start), 20u);
    EXPECT_EQ(read_u32(pv + pvoice::loop_end), 100u);
    EXPECT_EQ(read_u32(pv + pvoice::loop_count), 3u);
    const vaddr loop = read_u32(looped + wave_table::loop);
    // The voice's loop_state is an address, so the 32 bytes it points to are compared with those
    // in the loop record.
    EXPECT_EQ(bytes_at(read_u32(pv + pvoice::loop_state), 32), bytes_at(loop + loop_record::state, 32));

    // A codebook word that is not a word-aligned RAM address: no loop, and
    // the codebook size is left as it was.
    for (const vaddr word : {vaddr{0x00123400}, book + 2}) {
        SCOPED_TRACE(word);
        // A good codebook is attached first on each pass, so the loop is known to be set and the
        // zeros below can only come from the second attach.
        write_u32(looped + wave_table::codebook, book);
        call(game::adpcm_set_param, pv, 5, looped);
        ASSERT_EQ(read_u32(pv + pvoice::loop_count), 3u);
        // 48 differs from the 96 this codebook gives, so an unchanged 48 proves that the size was
        // not written.
        write_u32(pv + pvoice::codebook_size, 48);
        // The first word is aligned but lies outside the RAM address range, the second is in RAM
        // but two bytes off a word boundary; each fails one half of the condition.
        write_u32(looped + wave_table::codebook, word);
        call(game::adpcm_set_param, pv, 5, looped);
        EXPECT_EQ(read_u32(pv + pvoice::loop_count), 0u);
        EXPECT_EQ(read_u32(pv + pvoice::loop_end), 0u);
        EXPECT_EQ(read_u32(pv + pvoice::codebook_size), 48u);
    }
}

} // namespace voices_test
