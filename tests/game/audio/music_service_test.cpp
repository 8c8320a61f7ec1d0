// The music service of a frame over the real music slots: ducking, the
// report pass with its slot flags and layer envelopes, the slot update that
// hands a slot to a successor, and the ramps. The report queues are a fake
// that hands out planted words without blocking.
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "game/audio/music_service.h"
#include "game/characters/expressions.h"
#include "game/dialogue/speech.h"
#include "game/sections/console_library.h"
#include "music_fixture.h"

namespace music_service_test {

using namespace audio_test;
using namespace game::audio;
using game::vaddr;
namespace at = game::audio_at;
namespace ext = game::audio_ext;
namespace mt = music_track;
namespace sp = sequence_player;

// Adds to MusicFixture the two inputs the service reads from outside, marker reports and the
// speech state, as plain members a test can set. Tests plant records and words in guest memory,
// run a whole frame or one pass of it, and read the results back from the same tables.
class MusicService : public MusicFixture {
protected:
    // The base SetUp comes first, so the fakes go in on top of whatever it prepares.
    void SetUp() override {
        MusicFixture::SetUp();
        // The queue address in r4 picks the deque, and operator[] makes an empty one for a queue
        // no test has filled. An empty deque answers -1 and writes nothing. Otherwise the oldest
        // word goes to the address in r5 and the answer is 0, so words arrive in the order they
        // were planted.
        neighbours.fake(game::fn::message_receive_recomp, [this](uint8_t* rdram, recomp_context* c) {
            std::deque<uint32_t>& q = reports[U32(c->r4)];
            if (q.empty()) {
                c->r2 = static_cast<gpr>(-1);
                return;
            }
            game::write_u32(rdram, U32(c->r5), q.front());
            q.pop_front();
            c->r2 = 0;
        });
        // Reads speech_state when the call happens, so a test can change the member between frames
        // without installing the fake again.
        neighbours.fake(game::fn::voice_stream_get_state,
                        [this](uint8_t*, recomp_context* c) { c->r2 = speech_state; });
        neighbours.fake(game::fn::char_set_expression);
    }
    // Queues lie 24 bytes apart, one per slot. In a word, bit 0x10 marks a note report, the bits
    // below it hold the kind, and the time starts at bit 5: kind 1 at time 100 is (100 << 5) |
    // 0x10 | 1 = 0xC91.
    void report(uint32_t slot, uint32_t word) { reports[at::music_marker_queues + 24 * slot].push_back(word); }
    // Passes zero for the three coordinates. The test that cares about the point calls
    // music_frame_update itself.
    void frame() { call(game::music_frame_update, 0, 0, 0); }
    // One byte per slot. The report pass rewrites it, so a test that plants flags by hand has to
    // call music_slot_update directly and not run a whole frame.
    uint8_t slot_flags(uint32_t slot) { return read_u8(at::music_slot_marker_bits + slot); }
    // Each slot has 16 words of envelopes, hence the stride of 64 bytes; the rates use the same
    // layout. Layer 3 of slot 1 is at offset 64 + 12 = 76.
    uint32_t envelope(uint32_t slot, uint32_t i) { return read_u32(at::music_layer_envelopes + 64 * slot + 4 * i); }
    uint32_t rate(uint32_t slot, uint32_t i) { return read_u32(at::music_layer_rates + 64 * slot + 4 * i); }
    void set_player_state(uint32_t slot, uint32_t state) { write_u32(player_of(slot) + sp::state, state); }
    uint16_t duck(vaddr r, uint32_t i) { return ramp(r, mt::duck_ramp, i); }
    // A host's layer tables: the layer mask of each report kind listed, the
    // action code of each layer listed.
    void layer_tables(vaddr h, std::initializer_list<std::pair<uint32_t, uint16_t>> kind_masks,
                      std::initializer_list<std::pair<uint32_t, uint32_t>> layer_actions) {
        // Room for 8 halfword masks and 16 action words, so kinds must stay below 8 and layers
        // below 16. Entries that are not listed are not written here, and tests rely on them
        // reading as zero, such as the mask of a kind that lights no layer.
        const vaddr masks = reserve(16), actions = reserve(64);
        for (const auto& [kind, mask] : kind_masks) write_u16(masks + 2 * kind, mask);
        for (const auto& [layer, action] : layer_actions) write_u32(actions + 4 * layer, action);
        write_u32(h + mt::kind_masks, masks);
        write_u32(h + mt::layer_actions, actions);
    }

    // Keyed by the guest address of the queue, the same value the receive call passes in r4. A
    // word stays here until the service takes it, so the size shows whether a queue was read.
    std::map<vaddr, std::deque<uint32_t>> reports;
    uint32_t speech_state = 0;
};

// The same fade and the same queued report are run twice, first paused and then not, so the second
// frame proves that the first had work it left undone.
TEST_F(MusicService, PausedMusicFreezesEverything) {
    const vaddr h = host(0, 5);
    set_player_state(0, 1);
    // The current value is left as host() set it, which is full. With a target of 0 and a step of
    // 0x200, one unpaused frame gives full - 0x200.
    write_u16(h + mt::fade_ramp[mt::target], 0);
    write_u16(h + mt::fade_ramp[mt::step], 0x200);
    report(0, 0x10 | 2);
    write_u8(at::music_paused, 1);
    frame();
    EXPECT_EQ(ramp(h, mt::fade_ramp, mt::current), full);
    EXPECT_EQ(reports[at::music_marker_queues].size(), 1u) << "the queue is not read";
    write_u8(at::music_paused, 0);
    frame();
    EXPECT_EQ(ramp(h, mt::fade_ramp, mt::current), full - 0x200);
    EXPECT_TRUE(reports[at::music_marker_queues].empty());
}

// Each row fills up to three slots, runs one frame and checks the target and step that the frame
// gave each duck ramp. Track 7 shares kind 1 with track 1 but has the unducked flag, so rows that
// swap the two show what the flag changes.
TEST_F(MusicService, Ducking) {
    row(5, 0x6000, 5);
    row(1, 0x6000, 1);
    row(6, 0x6000, 6);
    row(7, 0x6000, 1 | track_flag::unducked);
    row(3, 0x6000, 3);
    struct Row {
        uint32_t tracks[3];  // 0 for an empty slot
        uint32_t speech, clip;
        uint16_t target[3], step[3];
    } rows[] = {
        // Kind 5 against kind 1: the other slots duck, the kind-5 one rises.
        {{5, 1, 0}, 0, 0, {full, 6000, 0}, {0x6400, 0x400, 0}},
        // Flag 0x40 keeps a slot out of the kind-5 ducking.
        {{5, 7, 0}, 0, 0, {full, full, 0}, {0x6400, 0, 0}},
        // Speech ducks every slot but the kind-1/2 ones.
        {{1, 6, 0}, 1, 200, {full, 14000, 0}, {0, 0x200, 0}},
        {{1, 6, 0}, 1, 368, {full, full, 0}, {0x800, 0x800, 0}},
        // Kind 3 or 4 silences the others almost whole, flag 0x40 or not.
        {{3, 7, 1}, 1, 200, {full, 500, 500}, {0x800, 0x400, 0x400}},
        {{1, 6, 0}, 2, 200, {full, full, 0}, {0x800, 0x800, 0}},
    };
    // In the fifth row speech is active as well, yet the kind-3 slot keeps a full target where
    // speech alone would duck it to 14000: the kind-3 rule wins over speech. Clip 368, or speech
    // state 2, leaves every target full.
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.tracks[0] << "/" << r.tracks[1] << " clip " << r.clip);
        // Resets the music state so that hosts and ramps of the previous row cannot leak into this
        // one.
        call(game::music_setup);
        vaddr hosts[3] = {};
        for (uint32_t s = 0; s < 3; s++) {
            // An empty slot keeps a host address of 0, which the checking loop below uses to skip
            // it.
            if (r.tracks[s] == 0) continue;
            hosts[s] = host(s, r.tracks[s]);
            set_player_state(s, 1);
        }
        speech_state = r.speech;
        write_u16(at::sound_speech_clip, static_cast<uint16_t>(r.clip));
        call(game::music_frame_update, 0, 0, 0);
        for (uint32_t s = 0; s < 3; s++) {
            if (hosts[s] == 0) continue;
            EXPECT_EQ(duck(hosts[s], mt::target), r.target[s]) << "slot " << s;
            EXPECT_EQ(duck(hosts[s], mt::step), r.step[s]) << "slot " << s;
        }
    }
}

// Follows one slot through three passes: note reports that light layers, a beat that measures an
// interval, and a plain report that reaches a character. The passes share state, so their order
// matters.
TEST_F(MusicService, NoteReportsSetSlotFlagsAndLayerEnvelopes) {
    row(5, 0x6000);
    const vaddr h = host(1, 5);
    set_player_state(1, 1);
    // Kind 1 lights layers 0 and 3; kind 2 layer 1 (action 3).
    layer_tables(h, {{1, 0x0009}, {2, 0x0002}}, {{1, 3}});

    report(1, (100u << 5) | 0x10 | 1);
    report(1, 0x10 | 2);
    report(1, 2);  // not a note report: no flags
    call(game::music_slot_reports, 1);
    // The flags are the layer masks of the reported kinds joined together: 0x09 for kind 1 and
    // 0x02 for kind 2 make 0x0B. The plain report of kind 2 adds nothing.
    EXPECT_EQ(slot_flags(1), 0x0B);
    EXPECT_EQ(read_u8(at::music_report_slot), 1);
    // Word 1 belongs to slot 1. The time 100 of the kind-1 report survives the kind-2 report after
    // it, which carries time 0.
    EXPECT_EQ(read_u32(at::music_marker0_times + 4), 100u);
    // Layers 0 and 3 start full and decay at the beat rate; layer 1 starts
    // at one frame's worth.
    EXPECT_EQ(envelope(1, 0), full - beat_layer_rate);
    EXPECT_EQ(rate(1, 3), beat_layer_rate);
    // The decay runs in the same pass that lights the layer, so an envelope that starts at one
    // frame's worth is already back at 0 here.
    EXPECT_EQ(envelope(1, 1), 0u);
    // Toggles take 16 bytes per slot, one for each layer, so this is layer 0 of slot 1.
    EXPECT_EQ(read_u8(at::music_layer_toggles + 16 + 0), 1);

    report(1, (130u << 5) | 0x10 | 0);
    call(game::music_slot_reports, 1);
    // The interval is the new time less the one kept from the first pass: 130 - 100 = 30.
    EXPECT_EQ(read_u32(at::music_marker_intervals + 4), 30u);
    EXPECT_EQ(slot_flags(1), 0) << "flags are this frame's";

    // A plain report pulses the first character's expression while the
    // event flag is set.
    write_u32(at::music_request_flags, 1);
    report(1, 3);
    call(game::music_slot_reports, 1);
    // A count of one also shows that the plain report in the first pass, sent before the event
    // flag was written, did not pulse the expression.
    ASSERT_EQ(neighbours.count(game::fn::char_set_expression), 1u);
    const auto pulse = neighbours.calls_to(game::fn::char_set_expression)[0];
    EXPECT_EQ(pulse.address("character"), ext::character_records);
    EXPECT_EQ(pulse.words({"expression", "priority", "time", "face_timer"}), (std::vector<uint32_t>{0x44, 1, 0x12, 5}));
}

// The last-reporting slot follows the note bit, not the layer masks: a note report that lights
// nothing still claims it, and a report without the note bit does not.
TEST_F(MusicService, EveryNoteReportMakesItsSlotTheLastToReport) {
    row(5, 0x6000);
    const vaddr one = host(1, 5), two = host(2, 5);
    set_player_state(1, 1);
    set_player_state(2, 1);
    layer_tables(one, {{1, 0x0001}}, {});
    layer_tables(two, {{1, 0x0001}}, {});  // kind 4 lights no layer
    report(1, 0x10 | 1);
    call(game::music_slot_reports, 1);
    EXPECT_EQ(read_u8(at::music_report_slot), 1);
    report(2, 0x10 | 4);
    call(game::music_slot_reports, 2);
    EXPECT_EQ(read_u8(at::music_report_slot), 2) << "a note report of a kind without layers";
    EXPECT_EQ(slot_flags(2), 0);
    report(1, 4);
    call(game::music_slot_reports, 1);
    EXPECT_EQ(read_u8(at::music_report_slot), 2) << "not a note report";
}

// Mask 0x0024 has bits 2 and 5, so one beat runs two different actions in a single pass. Slot 0 is
// used, so layer offsets need no slot stride.
TEST_F(MusicService, LayerActionsThatHalveTheRateAndThatPairTwoLayers) {
    row(5, 0x6000);
    const vaddr h = host(0, 5);
    set_player_state(0, 1);
    // A beat lights layer 2 (action 1) and layer 5 (action 2); kind 2
    // lights layer 2 again.
    layer_tables(h, {{0, 0x0024}, {2, 0x0004}}, {{2, 1}, {5, 2}});
    const auto toggle = [&](uint32_t i) { return read_u8(at::music_layer_toggles + i); };
    // Planted envelopes tell a kept value from a restarted one: 0x1111 less a decay means kept,
    // full less a decay means restarted. The partner, layer 13, is 8 above layer 5.
    for (uint32_t i : {2u, 5u, 13u}) write_u32(at::music_layer_envelopes + 4 * i, 0x1111);
    // A rate no action would set. Finding it unchanged later shows that the pairing leaves the
    // partner's rate alone, so layer 13 decays by 0x99 in this same pass.
    write_u32(at::music_layer_rates + 4 * 13, 0x99);

    report(0, (100u << 5) | 0x10 | 0);
    call(game::music_slot_reports, 0);
    // Layer 2 toggles on and halves the rate, keeping its envelope.
    EXPECT_EQ(toggle(2), 1u);
    EXPECT_EQ(rate(0, 2), beat_layer_rate / 2);
    EXPECT_EQ(envelope(0, 2), 0x1111u - beat_layer_rate / 2);
    // Layer 5 pairs with layer 13: both full, 13's toggle the opposite
    // of 5's; only 5's rate stops.
    EXPECT_EQ((std::vector<uint32_t>{toggle(5), toggle(13)}), (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(rate(0, 5), 0u);
    EXPECT_EQ(envelope(0, 5), full);
    EXPECT_EQ(rate(0, 13), 0x99u);
    EXPECT_EQ(envelope(0, 13), full - 0x99);

    // The halved rate carries to the next pass, where layer 2 toggles off,
    // halves it again and restarts full after this frame's decay.
    write_u32(ext::frame_ticks, 2);
    report(0, 0x10 | 2);
    call(game::music_slot_reports, 0);
    EXPECT_EQ(toggle(2), 0u);
    EXPECT_EQ(rate(0, 2), beat_layer_rate / 4);
    EXPECT_EQ(envelope(0, 2), full);
}

// A nonzero applied volume together with the paused byte is the state of a host that was paused
// for silence and can be heard again.
TEST_F(MusicService, AHostHeardAgainPlaysOnFromItsSilencePause) {
    const vaddr h = host(0, 5);
    set_player_state(0, seq_state::paused);
    write_u32(h + mt::applied_volume, 0x4000);
    write_u8(h + mt::paused, 1);
    // Counts play events still waiting in the player's queue by walking its linked list, where the
    // first word of an item points to the next and 0 ends it.
    const auto plays = [&] {
        size_t n = 0;
        for (vaddr i = read_u32(player_of(0) + sp::queue + event_queue::pending); i != 0; i = read_u32(i)) {
            n += read_u16(i + event_item::event) == seq_type::play;
        }
        return n;
    };
    const size_t before = plays();
    call(game::music_slot_reports, 0);
    EXPECT_EQ(read_u8(h + mt::paused), 0u);
    EXPECT_EQ(plays(), before + 1);
    EXPECT_EQ(slot_flags(0) & silent_flag, 0u);
    // The first pass cleared the paused byte, so this one has no reason to queue another play.
    call(game::music_slot_reports, 0);
    EXPECT_EQ(plays(), before + 1) << "only once";
}

// Comparing the two conditions checks both sides: the envelope must stay above zero through frame
// 25 and be exactly 0 at frame 26, stopping there and not wrapping below zero.
TEST_F(MusicService, AnEnvelopeAtTheBeatRateEmptiesIn26Frames) {
    host(0, 5);
    set_player_state(0, 1);
    write_u32(at::music_layer_envelopes + 4 * 3, full);
    write_u32(at::music_layer_rates + 4 * 3, beat_layer_rate);
    for (int f = 1; f <= 26; f++) {
        call(game::music_slot_reports, 0);
        EXPECT_EQ(envelope(0, 3) == 0, f == 26) << "frame " << f;
    }
}

TEST_F(MusicService, ASilentHostHandsItsSlotToItsSuccessorInTwoFrames) {
    put_sequence(6, song(60));
    const vaddr h = host(0, 5);
    set_player_state(0, 1);
    const vaddr s = alloc(6);
    // The successor waits for the slot's silent flag, which the report pass raises once the host's
    // applied volume is 0.
    write_u32(s + mt::start_mask, silent_flag);
    write_u32(s + mt::sync, h);
    write_u8(s + mt::channel_levels[2], 0x40);
    call(game::music_track_queue, s, h);
    // Current and target are both 0, so the fade ramp has nowhere to move and the host stays
    // silent through the frames below.
    write_u16(h + mt::fade_ramp[mt::current], 0);
    write_u16(h + mt::fade_ramp[mt::target], 0);
    call(game::music_apply_volume, 0);
    ASSERT_EQ(read_u32(h + mt::applied_volume), 0u);

    // Frame 1: the report pass pauses the silent host, the update stops it.
    frame();
    EXPECT_EQ(slot_flags(0) & silent_flag, silent_flag);
    EXPECT_EQ(host_at(0), h);
    EXPECT_EQ(read_u8(h + mt::paused), 0);
    EXPECT_EQ(track(h), 5);

    // The audio thread takes the stop; frame 2 starts the successor.
    set_player_state(0, 0);
    frame();
    EXPECT_EQ(host_at(0), s);
    EXPECT_EQ(S32(read_u32(s + mt::slot)), 0);
    EXPECT_EQ(track(h), -1);
    EXPECT_EQ(read_u32(s + mt::start_mask), 0u);
    EXPECT_EQ(read_u8(s + mt::channel_levels[2]), 0) << "start levels are applied once";
    EXPECT_EQ(loaded(0), 6);
}

// Markers count from 1 while saved positions count from 0, so marker 3 is the entry at index 2.
TEST_F(MusicService, ASuccessorStartsAtItsMarkerWithItsClosedChannels) {
    put_sequence(6, song(60));
    write_u8(at::music_track_table + track_row::size * 6 + track_row::marker_scan, 4);
    const vaddr h = host(0, 5);
    const vaddr s = alloc(6);
    write_u32(s + mt::marker, 3);
    write_u32(s + mt::closed_channels, 0x0C);
    call(game::music_track_queue, s, h);
    // Saved positions: the scan clears the first four; the start seeks to
    // the third, whose delta is planted.
    const vaddr markers = at::seq_slot_markers;
    // Five entries are planted although the row asks for a scan of four, so the untouched fifth
    // shows where the clearing ends.
    for (uint32_t k = 0; k < 5; k++) write_u32(markers + seq_location::size * k + 4, 0x1234);
    write_u32(markers + seq_location::size * 2 + 8, 0x777);
    // The host has already ended, so the successor can start in the very first frame.
    set_player_state(0, 0);
    const size_t before = messages(player_of(0)).size();
    frame();
    ASSERT_EQ(host_at(0), s);
    EXPECT_EQ(read_u32(markers + 4), 0u);
    EXPECT_EQ(read_u32(markers + seq_location::size * 3 + 4), 0u);
    EXPECT_EQ(read_u32(markers + seq_location::size * 4 + 4), 0x1234u) << "four scanned";
    EXPECT_EQ(read_u32(at::seq_slot_readers + cseq::last_delta), 0x777u);
    // The marker is used up by the start, so it cannot trigger a second seek.
    EXPECT_EQ(read_u32(s + mt::marker), 0u);
    using Messages = std::vector<std::array<uint8_t, 3>>;
    const Messages sent = messages(player_of(0));
    // Mask 0x0C has bits 2 and 3, which gives one control change for each of channels 2 and 3:
    // status 0xB0 plus the channel, controller 252, value 0. Messages sent before the frame are
    // skipped.
    EXPECT_EQ(Messages(sent.begin() + static_cast<std::ptrdiff_t>(before), sent.end()), (Messages{{0xB2, 252, 0}, {0xB3, 252, 0}}));
}

TEST_F(MusicService, AnEndedHostWithoutSuccessorFreesItsSlot) {
    const vaddr h = host(2, 5);
    set_player_state(2, 0);
    frame();
    EXPECT_EQ(host_at(2), 0u);
    EXPECT_EQ(track(h), -1);
}

// The step is multiplied by the frame's ticks and the result stops at the target in either
// direction. 0x8000 down by 2 * 0x200 is 0x7C00, while 0x7F00 up by 0x400 would pass 0x8000 and is
// held there.
TEST_F(MusicService, RampSteps) {
    struct Row {
        uint32_t ticks;
        int32_t current, target, step, next;
    } rows[] = {
        {2, 0x8000, 0, 0x200, 0x7C00},   {1, 100, 0, 0x200, 0},          {3, 0x100, 0x8000, 0x1000, 0x3100},
        {1, 0x7F00, 0x8000, 0x400, 0x8000}, {1, 0x500, 0x400, 0x200, 0x400}, {5, 7, 7, 0x200, 7},
    };
    for (const Row& r : rows) {
        write_u32(ext::frame_ticks, r.ticks);
        EXPECT_EQ(S32(call(game::music_ramp_step, static_cast<uint32_t>(r.current), static_cast<uint32_t>(r.target),
                           static_cast<uint32_t>(r.step))),
                  r.next)
            << r.current << " -> " << r.target;
    }
}

TEST_F(MusicService, ARecordedMarkerJumpWaitsForItsFlagsThenTakesItsVolume) {
    row(5, 0x4000, 1 | track_flag::synchronised);
    const vaddr h = host(0, 5);
    set_player_state(0, seq_state::playing);
    write_u32(h + mt::marker, 3);
    write_u32(h + mt::marker_wait_mask, 0x102);  // its low byte is waited for
    write_u32(h + mt::marker_volume, 0x1234);
    write_u32(at::seq_slot_markers + seq_location::size * 2 + seq_location::ticks, 222);
    write_u32(at::seq_slot_readers + cseq::ticks, 7);

    write_u8(at::music_slot_marker_bits, 1);
    // Calls the slot update alone, because the report pass of a whole frame would replace the
    // planted flags. The low byte of 0x102 is 2 and the slot's flags are 1, so no bit matches and
    // the jump stays pending.
    call(game::music_slot_update, 0, 0, 0, 0);
    EXPECT_EQ(read_u32(h + mt::marker), 3u) << "mark 1 has not come";
    EXPECT_EQ(read_u32(at::seq_slot_readers + cseq::ticks), 7u);

    write_u8(at::music_slot_marker_bits, 2);
    call(game::music_slot_update, 0, 0, 0, 0);
    EXPECT_EQ(read_u32(at::seq_slot_readers + cseq::ticks), 222u) << "marker 3 is entry 2";
    EXPECT_EQ(read_u32(h + mt::marker), 0u);
    EXPECT_EQ(read_u32(h + mt::marker_wait_mask), 0u);
    EXPECT_EQ(read_u32(h + mt::base_volume), 0x1234u);
    EXPECT_EQ(ramp(h, mt::level_ramp, mt::current), 0x7FFF);
    EXPECT_EQ(ramp(h, mt::level_ramp, mt::target), 0x7FFF);
    // The product is scaled down by 15 bits, and 0x7FFF is just under one, so 0x1234 is posted as
    // 0x1233.
    EXPECT_EQ(posted_volume(0), (0x1234 * 0x7FFF) >> 15);
}

// Two ways a handover can fail to fill the slot: the successor has track 0 and is released along
// with the host, or its sequence cannot start and the record is kept and queued elsewhere.
TEST_F(MusicService, AnEmptySuccessorEndsTheSlotAndAFailedStartLooksForAnotherSlot) {
    const vaddr h = host(0, 5);
    const vaddr empty = waiting(0, 0);
    set_player_state(0, seq_state::stopped);
    call(game::music_slot_update, 0, 0, 0, 0);
    EXPECT_EQ(host_at(0), 0u);
    EXPECT_EQ(track(h), -1);
    EXPECT_EQ(S32(read_u32(h + mt::slot)), -1);
    EXPECT_EQ(track(empty), -1);
    EXPECT_EQ(read_u32(empty + mt::sync), 0u);

    // A sequence that cannot start: its record waits on slot 1 instead. (A
    // record free before the others takes the empty host's place: were it
    // the ended host's own, clearing that host's successor would drop it.)
    call(game::music_setup);
    const vaddr spare = alloc(1);
    const vaddr six = host(0, 6);
    const vaddr far = waiting(0, 200);
    // Allocated before the others and given back now, so it is the earliest free record when the
    // service needs an empty host.
    write_u32(spare + mt::track, static_cast<uint32_t>(mt::free_id));
    // The mask matches the flag planted on slot 0, so the start is attempted at once, even though
    // track 200 cannot be loaded.
    write_u32(far + mt::start_mask, 1);
    write_u8(at::music_slot_marker_bits, 1);
    call(game::music_slot_update, 0, 0, 0, 0);
    EXPECT_EQ(track(six), -1);
    EXPECT_EQ(host_at(0), 0u);
    EXPECT_EQ(successor(six), 0u);
    EXPECT_EQ(read_u32(far + mt::start_mask), 0u);
    EXPECT_EQ(read_u32(far + mt::sync), 0u);
    ASSERT_EQ(host_at(1), spare);
    EXPECT_EQ(track(spare), 0) << "an empty host holds slot 1 for it";
    EXPECT_EQ(successor(host_at(1)), far);
}

// The point goes in as raw float bits, and the callback must see the same three numbers along with
// its host's state and slot.
TEST_F(MusicService, TheFramesPointReachesEveryHostsCallback) {
    neighbours.fake(game::fn::music_cb_camera_volume);
    row(20, 0x4000);
    write_u32(at::music_track_table + track_row::size * 20 + track_row::callback, game::fn::music_cb_camera_volume.address);
    host(1, 20);
    set_player_state(1, seq_state::playing);
    call(game::music_frame_update, game::float_bits(10.5f), game::float_bits(-20.0f), game::float_bits(30.25f));
    ASSERT_EQ(neighbours.count(game::fn::music_cb_camera_volume), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::music_cb_camera_volume)[0].describe(),
              "music_cb_camera_volume state=0 slot=1 x=10.5 y=-20 z=30.25");
}

// Three updates of one host check what follows the slot service: a callback that acts once, a ramp
// held by a mask, and a link that lasts while its partner has a slot.
TEST_F(MusicService, TheHostsCallbackRampsAndLinkAfterTheSlotService) {
    row(20, 0x4000, 1 | track_flag::synchronised);
    write_u32(at::music_track_table + track_row::size * 20 + track_row::callback,
              game::fn::music_cb_controller92_once.address);
    const vaddr h = host(0, 20);
    set_player_state(0, seq_state::playing);
    write_u16(h + mt::fade_ramp[mt::current], 0x1000);
    write_u16(h + mt::fade_ramp[mt::target], 0x2000);
    write_u16(h + mt::fade_ramp[mt::step], 0x100);
    // Mask 2 is tested against the flags of the sync record's slot, slot 1 here, and not those of
    // the host's own slot.
    write_u32(h + mt::ramp_mask, 2);
    row(21, 0x4000, 1 | track_flag::synchronised);
    const vaddr other = host(1, 21);
    write_u32(h + mt::sync, other);
    write_u8(h + mt::linked, 1);

    // The partner's flags start clear, so the ramp stays where it is during the first update.
    write_u8(at::music_slot_marker_bits + 1, 0);
    call(game::music_slot_update, 0, 0, 0, 0);
    EXPECT_EQ(read_u32(h + mt::callback_state), 1u);
    EXPECT_EQ(messages(player_of(0)).size(), 16u) << "controller 92 on every channel of track 20";
    EXPECT_EQ(ramp(h, mt::fade_ramp, mt::current), 0x1000) << "held until the sync record's mark 1";
    EXPECT_EQ(read_u8(h + mt::linked), 1) << "the sync record plays on a slot";

    // Bit 1 on slot 1 releases the ramp: it takes its first step, 0x1000 to 0x1100, and the mask
    // is cleared so later steps need no mark.
    write_u8(at::music_slot_marker_bits + 1, 2);
    call(game::music_slot_update, 0, 0, 0, 0);
    EXPECT_EQ(ramp(h, mt::fade_ramp, mt::current), 0x1100);
    EXPECT_EQ(read_u32(h + mt::ramp_mask), 0u);
    EXPECT_EQ(messages(player_of(0)).size(), 16u) << "the callback's state keeps it once";

    // Takes the partner off its slot. The next update drops the link and points sync back at the
    // host itself, while the fade goes on by another 0x100.
    write_u32(other + mt::slot, static_cast<uint32_t>(mt::none));
    call(game::music_slot_update, 0, 0, 0, 0);
    EXPECT_EQ(read_u8(h + mt::linked), 0);
    EXPECT_EQ(read_u32(h + mt::sync), h);
    EXPECT_EQ(ramp(h, mt::fade_ramp, mt::current), 0x1200) << "no ramp mask: every frame";
}

} // namespace music_service_test
