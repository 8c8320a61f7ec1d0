// The sequence player: voice states, channels and their controllers, note
// volume and pan, control events, tempo, oscillators and the handler, run
// as the synthesizer runs it.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "game/audio/effects.h"
#include "game/audio/event_queue.h"
#include "game/audio/seq_access.h"
#include "game/audio/sequence_player.h"
#include "game/audio/sequence_reader.h"
#include "game/audio/speech.h"
#include "game/audio/voices.h"
#include "game/sections/console_library.h"
#include "seq_fixture.h"
#include "support/hook_recorder.h"
#include "support/mutator.h"

namespace sequence_player_test {

using namespace audio_test;
using namespace game::audio;
using game::vaddr;
namespace sp = sequence_player;
namespace vs_ = voice_state;
namespace ch_ = channel_state;

// Gives each test a player with four voice states and the means to see what a note did. Messages
// go in through midi() or handle(), and the effects are read back from the voice state, the
// channel record, the pending events and the parameter updates queued on the note's physical
// voice.
class SequencePlayer : public SeqPlayerFixture {
protected:
    void SetUp() override {
        SeqPlayerFixture::SetUp();
        make_player(4);
    }
    // A playing player with one instrument on every channel (program 0).
    void ready(const InstrumentDesc& desc = {}) {
        bank({instrument(desc)});
        // The program change goes to channels 0 and 1, so tests that call ready() play their notes
        // on those two.
        for (uint8_t c = 0; c < 2; c++) midi(0xC0 | c, 0);
        // The state is written directly because no sequence is given here. A note-on that arrives
        // in the stopped state starts no note.
        write_u32(player + sp::state, seq_state::playing);
    }
    // New notes join the list at its tail, so the last entry is the note just started. When a
    // note-on is refused while others sound, this returns the older last note instead of 0, which
    // is why tests of refusal compare the size of notes().
    vaddr note(uint8_t key, uint8_t velocity = 100, uint8_t channel = 0) {
        midi(0x90 | channel, key, velocity);
        return notes().empty() ? 0 : notes().back();
    }
    size_t updates_of(vaddr vs) { return queued(pvoice_of(vs + vs_::voice)).size(); }
    // The ratio comes back in the floating-point register f0 and is read right after the call.
    // Expected values built from cents() and semitones() carry the game's own rounding, so tests
    // can compare float bits exactly.
    float cents(int32_t c) {
        call(game::cents_to_ratio, c);
        return ctx.f0.fl;
    }
    float semitones(int32_t n) {
        call(game::semitones_to_ratio, n);
        return ctx.f0.fl;
    }
    // The values of the updates of a type queued for a note's voice.
    std::vector<uint32_t> updates(vaddr vs, uint16_t type) {
        // The list is walked from its head, so values come oldest first and last_update can take
        // the final one.
        std::vector<uint32_t> v;
        for (vaddr u = read_u32(pvoice_of(vs + vs_::voice) + pvoice::updates_head); u != 0; u = read_u32(u + param_update::next)) {
            if (read_u16(u + param_update::type) == type) v.push_back(read_u32(u + param_update::value));
        }
        return v;
    }
    // An empty result means that no update of the type is queued, and it compares unequal to every
    // expected number instead of reading past an empty vector.
    std::optional<uint32_t> last_update(vaddr vs, uint16_t type) {
        const std::vector<uint32_t> v = updates(vs, type);
        return v.empty() ? std::nullopt : std::optional<uint32_t>(v.back());
    }
    // Tests take this count before and after a note to see how many oscillators it borrowed and
    // whether they came back.
    uint32_t free_oscillators() {
        uint32_t n = 0;
        for (vaddr o = read_u32(game::audio_at::osc_free_list); o != 0; o = read_u32(o + oscillator::next)) n++;
        return n;
    }
};

TEST_F(SequencePlayer, ANewPlayerIsStoppedAndTicks) {
    EXPECT_EQ(state(), seq_state::stopped);
    EXPECT_EQ(read_u32(player + sp::sequence), 0u);
    EXPECT_EQ(read_u32(player + sp::usec_per_tick), 488u);
    EXPECT_EQ(read_u16(player + sp::next_event), seq_type::tick);
    EXPECT_EQ(read_u32(player + sp::frame_time), 16000u);
    EXPECT_EQ(read_u32(player + audio_client::handler), game::fn::__n_CSPVoiceHandler.address);
    EXPECT_EQ(read_u32(synth + synthesizer::clients), player);
    // The states are pushed one by one: the last is first.
    std::vector<vaddr> free_list;
    for (vaddr vs = read_u32(player + sp::voices_free); vs != 0; vs = read_u32(vs)) free_list.push_back(vs);
    ASSERT_EQ(free_list.size(), 4u);
    // The states lie one after another in a single block. As the last one is at the head of the
    // free list, each entry is one record above the entry that follows it.
    for (uint32_t i = 1; i < 4; i++) EXPECT_EQ(free_list[i - 1], free_list[i] + vs_::size);
    EXPECT_EQ(read_u8(channel(15) + ch_::level), 255u);
    EXPECT_EQ(read_u16(channel(3) + ch_::bend_range), 200u);
    EXPECT_EQ(read_f32(channel(3) + ch_::bend_ratio), 1.0f);
    EXPECT_EQ((std::vector<uint32_t>{read_u8(channel(3) + ch_::volume), read_u8(channel(3) + ch_::pan),
                                     read_u8(channel(3) + ch_::priority)}),
              (std::vector<uint32_t>{127, 64, 5}))
        << "a channel starts at full volume, centred, at priority 5";
    // The tick keeps the player called every frame time.
    run_until(40000);
    // Ticks come at 16,000, 32,000 and 48,000. The first two are not past 40,000, so the run stops
    // at 48,000. Without the tick posting itself again the time would not get there.
    EXPECT_EQ(now(), 48000u);
}

// Each setting from its own word of the configuration, each pool from the
// audio heap at its record's size.
TEST_F(SequencePlayer, CreationTakesEachSettingFromItsConfig) {
    // The counts 3, 6 and 9 differ from each other and from the fixture's own, so a setting read
    // from the wrong word shows up in the checks below.
    const vaddr config = reserve(0x20);
    write_u32(config + 0x00, 3);  // voice states
    write_u32(config + 0x04, 6);  // event items
    write_u8(config + 0x08, 9);   // channels
    write_u8(config + 0x09, 0x5A);
    write_u32(config + 0x0C, heap);
    write_u32(config + 0x10, 0x80001210);
    write_u32(config + 0x14, 0x80001214);
    write_u32(config + 0x18, 0x80001218);
    // This is a second player beside the fixture's. The heap position is noted just before its
    // creation, so the difference measured later belongs to its pools alone.
    const vaddr p = reserve(sp::size);
    const uint32_t heap_before = read_u32(heap + audio_heap::current);
    call(game::seqplayer_new, p, config);
    EXPECT_EQ(read_u8(p + sp::max_voices), 3u);
    EXPECT_EQ(read_u8(p + sp::channel_count), 9u);
    EXPECT_EQ(read_u8(p + sp::debug_flags), 0x5Au);
    EXPECT_EQ((std::vector<uint32_t>{read_u32(p + sp::osc_start), read_u32(p + sp::osc_update),
                                     read_u32(p + sp::osc_stop)}),
              (std::vector<uint32_t>{0x80001210, 0x80001214, 0x80001218}));
    EXPECT_EQ(read_u16(p + sp::volume), 0x7FFFu);
    EXPECT_EQ(read_u16(p + sp::channel_mask), 0xFFFFu);
    EXPECT_EQ((std::vector<float>{read_f32(p + sp::fx_send_offset), read_f32(p + sp::fx_send_scale)}),
              (std::vector<float>{0.0f, 1.0f}));
    EXPECT_EQ(read_u32(p + sp::marker_queue), 0u);
    const auto length = [&](vaddr head) {
        uint32_t n = 0;
        // The limit of 100 makes a list that loops back on itself fail the comparison instead of
        // hanging the test.
        for (vaddr i = head; i != 0 && n < 100; i = read_u32(i)) n++;
        return n;
    };
    EXPECT_EQ(length(read_u32(p + sp::voices_free)), 3u);
    EXPECT_EQ(length(read_u32(p + sp::queue + event_queue::free_list)), 6u);
    // 9 channels of 60 bytes, 3 voice states of 68 and 6 items of 28, each
    // rounded up to 16.
    EXPECT_EQ(read_u32(heap + audio_heap::current) - heap_before, 544u + 208u + 176u);
    EXPECT_EQ(read_u8(read_u32(p + sp::channels) + 8 * ch_::size + ch_::level), 255u) << "the last channel set up";
}

TEST_F(SequencePlayer, VoiceStatePoolAndLists) {
    std::vector<vaddr> taken;
    for (int i = 0; i < 4; i++) taken.push_back(U32(call(game::voice_state_alloc, player, 60, 100, 0)));
    EXPECT_EQ(U32(call(game::voice_state_alloc, player, 60, 100, 0)), 0u) << "the fifth finds the pool empty";
    EXPECT_EQ(notes(), taken);
    // The synthesizer voice is embedded in the voice state and its client word points back to that
    // state, which is how a bare voice leads to its note.
    EXPECT_EQ(read_u32(taken[0] + vs_::voice + synth_voice::client_data), taken[0]);
    // All four states have key 60 on channel 0. The search runs from the head of the list, so the
    // earliest note is the one found.
    EXPECT_EQ(U32(call(game::voice_state_find, player, 60, 0)), taken[0]) << "the older note first";
    // The order of the frees covers the ends of the list: first the tail, then the head twice,
    // then the only note left. Head and tail must both be 0 afterwards, or the next note would be
    // linked behind a freed state.
    call(game::voice_state_free, player, taken[3] + vs_::voice);
    EXPECT_EQ(read_u32(player + sp::voices_tail), taken[2]);
    call(game::voice_state_free, player, taken[0] + vs_::voice);
    call(game::voice_state_free, player, taken[1] + vs_::voice);
    call(game::voice_state_free, player, taken[2] + vs_::voice);
    EXPECT_EQ(read_u32(player + sp::voices_head), 0u);
    EXPECT_EQ(read_u32(player + sp::voices_tail), 0u);
    EXPECT_EQ(read_u8(player + sp::voices_in_use), 0u);
    // A note released or held past its note-off is not found.
    const vaddr vs = U32(call(game::voice_state_alloc, player, 61, 100, 1));
    // Both states belong to a note that has already had its note-off. Skipping them lets a later
    // note-off for the same key find a note that is still held down.
    for (uint8_t sustain : {vs_::releasing, vs_::off_while_held}) {
        write_u8(vs + vs_::sustain, sustain);
        EXPECT_EQ(U32(call(game::voice_state_find, player, 61, 1)), 0u);
    }
    write_u32(vs + vs_::phase_end, 5000);
    // The phase ends at 5000, so 3000 microseconds are left at time 2000. At 9000 the end has
    // passed, and the answer is 1000, not the negative difference.
    EXPECT_EQ(U32(call(game::voice_time_left, vs, 2000)), 3000u);
    EXPECT_EQ(U32(call(game::voice_time_left, vs, 9000)), 1000u);
}

TEST_F(SequencePlayer, ReleaseInTheAttackDropsItsEnvelopeEvents) {
    ready();
    const vaddr early = note(60);
    const vaddr later = note(62);
    // The phase is moved on by hand while the note's decay event is still queued. The two notes
    // then differ only in phase when they are released.
    write_u8(later + vs_::phase, vs_::decay);
    const auto decays = [&] {
        int n = 0;
        for (auto [due, type] : pending()) n += type == seq_type::decay;
        return n;
    };
    // Each note-on has queued one decay event, which is the event a release during the attack has
    // to remove. Left in the queue, it would later act on a note that is already fading.
    ASSERT_EQ(decays(), 2);
    call(game::voice_release, player, early + vs_::voice, 8000);
    EXPECT_EQ(decays(), 1);
    call(game::voice_release, player, later + vs_::voice, 8000);
    EXPECT_EQ(decays(), 1) << "a note past its attack keeps its events";
    EXPECT_EQ(read_u8(early + vs_::phase), vs_::released);
    EXPECT_EQ(read_u8(early + vs_::velocity), 0u);
    EXPECT_EQ(read_u16(early + vs_::voice + synth_voice::priority), 0u);
    int ends = 0;
    for (auto [due, type] : pending()) {
        if (type == seq_type::note_end) {
            // The end is posted 32,000 microseconds after the release time itself, so a release of
            // 8000 ends the note at 40,000. Both notes get their end, whichever phase they were
            // in.
            EXPECT_EQ(due, 8000 + 32000);
            ends++;
        }
    }
    EXPECT_EQ(ends, 2);
}

// A note's pending end counts from the player's time through every event
// before it: kept when it falls due within the limit, taken out (its time
// going to the event after it) when it falls later, and a voice with no end
// pending counts as taken out.
TEST_F(SequencePlayer, CancellingANotesEndComparesItsDueTimeWithTheLimit) {
    // The limit is 50,000 microseconds in each row. The result is 0 when the end stays queued and
    // 1 when it was removed or was not there at all.
    const struct {
        const char* name;
        int32_t end;  // 0: none posted
        uint32_t result;
        bool kept;
    } rows[] = {
        {"due exactly at the limit", 50000, 0, true},
        {"just inside", 49999, 0, true},
        {"a microsecond past it", 50001, 1, false},
        {"no end pending", 0, 1, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new player for each row starts with an empty queue, so the expected list holds just
        // the events posted below.
        make_player(4);
        const vaddr vs = U32(call(game::voice_state_alloc, player, 60, 100, 0));
        const vaddr other = U32(call(game::voice_state_alloc, player, 61, 100, 0));
        const vaddr voice = vs + vs_::voice;
        const auto post = [&](uint16_t type, uint32_t word4, int32_t due) {
            const vaddr e = reserve(16);
            write_u16(e, type);
            write_u32(e + 4, word4);
            call(game::event_post, player + sp::queue, e, due, 0);
        };
        // The two earlier events make the routine add up deltas to find the due time. The first is
        // also a note end, but for another voice, so matching by type alone would pick the wrong
        // event.
        post(seq_type::note_end, other + vs_::voice, 10000);  // another voice's end
        post(seq_type::priority, 0, 20000);
        if (row.end != 0) post(seq_type::note_end, voice, row.end);
        post(seq_type::priority, 0, 60000);
        EXPECT_EQ(U32(call(game::voice_cancel_end, player, voice, 50000)), row.result);
        std::vector<std::pair<int32_t, uint16_t>> expected{{10000, seq_type::note_end}, {20000, seq_type::priority}};
        if (row.kept) expected.push_back({row.end, seq_type::note_end});
        // The last event must stay at 60,000 even when the end before it goes. With the end at
        // 50,001 its delta is 30,001 and the next one is 9,999. After the removal the last event
        // has to hold 40,000, or it would come early.
        expected.push_back({60000, seq_type::priority});
        EXPECT_EQ(pending(), expected);
    }
}

TEST_F(SequencePlayer, SoundLookupBisectsKeyAndVelocityRanges) {
    InstrumentDesc desc;
    // The search needs sounds in rising key order, with velocity layers of one key range next to
    // each other. Keys 81 to 89 and those above 100 are left without a sound on purpose.
    desc.sounds = {{.key_min = 0, .key_max = 40},
                   {.key_min = 41, .key_max = 80, .vel_min = 0, .vel_max = 64},
                   {.key_min = 41, .key_max = 80, .vel_min = 50, .vel_max = 127},
                   {.key_min = 90, .key_max = 100}};
    const vaddr inst = instrument(desc);
    write_u32(channel(0) + ch_::instrument, inst);
    const auto sound = [&](int i) { return read_u32(inst + 16 + 4 * i); };
    struct Case {
        uint8_t key, velocity;
        // Key 60 lies in sounds 1 and 2, and the velocity decides: 30 fits only the first, 100
        // only the second, and 55 both. Key 85 falls in the gap between 80 and 90, and 120 lies
        // above the last range.
        int sound;  // -1: none
    } cases[] = {{10, 100, 0}, {60, 30, 1}, {60, 100, 2}, {60, 55, 1} /* overlapping layers: the first met */, {85, 100, -1}, {95, 0, 3}, {120, 10, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(U32(call(game::sound_lookup, player, c.key, c.velocity, 0)), c.sound < 0 ? 0u : sound(c.sound))
            << int{c.key} << "/" << int{c.velocity};
    }
    // A channel without an instrument gives 0, the same answer as a key with no sound.
    write_u32(channel(1) + ch_::instrument, 0);
    EXPECT_EQ(U32(call(game::sound_lookup, player, 60, 100, 1)), 0u);

    // A note-on looks its sound up by its key and velocity.
    ready(desc);
    // ready() builds a new instrument from the same description, so the expected sound is read
    // through the channel and not from the earlier record.
    const vaddr played = read_u32(channel(0) + ch_::instrument);
    EXPECT_EQ(read_u32(note(60, 100) + vs_::sound), read_u32(played + 16 + 4 * 2));
}

TEST_F(SequencePlayer, PolyPressureSetsTheVelocityOfItsKeysNote) {
    ready();
    // The third note has the same key on another channel and the second another key on the same
    // channel. Only a match on both may take the new velocity.
    const vaddr low = note(60, 100), high = note(62, 100), other = note(60, 100, 1);
    midi(0xA0, 60, 77);
    EXPECT_EQ((std::vector<uint8_t>{read_u8(low + vs_::velocity), read_u8(high + vs_::velocity),
                                    read_u8(other + vs_::velocity)}),
              (std::vector<uint8_t>{77, 100, 100}));
}

TEST_F(SequencePlayer, ControllersDispatchThroughTheTwoTables) {
    // Every word of both tables names a recording routine, but controller
    // 5's is 0.
    constexpr vaddr recorder = 0x80001100;
    std::vector<uint32_t> seen;
    // The recorder packs the third argument, the channel, above the fourth, the value. Channel 3
    // with value 77 is recorded as 3 x 256 + 77 = 845.
    neighbours.fake(recorder, [&](uint8_t*, recomp_context* c) { seen.push_back(U32(c->r7) | U32(c->r6) << 8); });
    // The low table has 93 words, for controllers 0 to 92, and the high one has 4, for 252 to 255.
    // The numbers 93 to 251 have no entry and must be dropped without a read past either table.
    for (uint32_t i = 0; i < 93; i++) write_u32(game::audio_at::seq_controller_handlers + 4 * i, i == 5 ? 0 : recorder);
    for (uint32_t i = 0; i < 4; i++) write_u32(game::audio_at::seq_controller_handlers_high + 4 * i, recorder);
    struct Case {
        uint8_t controller;
        bool handled;
    } cases[] = {{0, true}, {5, false}, {92, true}, {93, false}, {100, false}, {251, false}, {252, true}, {255, true}};
    // The cases sit on both sides of each table's edge: 92 and 93 at the end of the low table, 251
    // and 252 at the start of the high one. Controller 5 has an entry that is 0 and must not be
    // called.
    for (const Case& c : cases) {
        seen.clear();
        midi(0xB3, c.controller, 77);
        EXPECT_EQ(seen.size(), c.handled ? 1u : 0u) << int{c.controller};
        if (c.handled && !seen.empty()) {
            EXPECT_EQ(seen[0], 3u << 8 | 77u) << "(player, event, channel, value)";
        }
    }
}

TEST_F(SequencePlayer, PedalReleaseTakesAtLeastSixteenMilliseconds) {
    // The sound's release of 5000 microseconds is below the minimum, so the 16,000 expected at the
    // end can only come from the pedal's own lower limit.
    ready({.sounds = {NoteSound{.release = 5000}}});
    midi(0xB0, 64, 64);  // the lowest pedal value that holds
    const vaddr vs = note(60);
    EXPECT_EQ(read_u8(vs + vs_::sustain), vs_::held);
    // The note-off arrives while the pedal is down. It is only remembered in the sustain byte, and
    // the note stays in its attack until the pedal is let go.
    midi(0x80, 60);
    EXPECT_EQ(read_u8(vs + vs_::sustain), vs_::off_while_held) << "keeps sounding while held";
    EXPECT_EQ(read_u8(vs + vs_::phase), vs_::attack);
    midi(0xB0, 64, 63);  // the highest that lets go
    EXPECT_EQ(read_u8(vs + vs_::phase), vs_::released);
    bool found = false;
    // The release is raised from 5,000 to 16,000 and the note's end follows 32,000 later, so it
    // falls due after 48,000 microseconds.
    for (auto [due, type] : pending()) found |= type == seq_type::note_end && due == 16000 + 32000;
    EXPECT_TRUE(found);
}

TEST_F(SequencePlayer, VelocityZeroIsANoteOff) {
    ready();
    const vaddr vs = note(64);
    // A note-on with velocity 0 has to release the sounding note and must not start a second one
    // on the same key.
    midi(0x90, 64, 0);
    EXPECT_EQ(read_u8(vs + vs_::phase), vs_::released);
    EXPECT_EQ(read_u8(vs + vs_::sustain), vs_::releasing);
}

TEST_F(SequencePlayer, WhichChannelChangesReachReleasedNotes) {
    ready();
    const vaddr sounding = note(60);
    const vaddr released = note(62);
    // The long release keeps this note in the player's list throughout the test, so a missing
    // update means it was passed over and not that it had ended.
    call(game::voice_release, player, released + vs_::voice, 100000);
    write_u8(channel(0) + ch_::resonance, 10);
    struct Case {
        uint8_t controller;
        bool reaches_released;
    } cases[] = {{10, true}, {71, true}, {7, false}, {91, false}};
    // Entry 20, and entry 21 further down, are filled by the test itself, so that these handlers
    // can be reached through an ordinary controller message.
    write_u32(game::audio_at::seq_controller_handlers + 4 * 20, game::fn::ctl_gain_group.address);
    // An effect send of the player's own, which a note's start and the
    // send event apply and a channel's mix change does not.
    write_f32(player + sp::fx_send_offset, 0.25f);
    write_f32(player + sp::fx_send_scale, 0.5f);
    // Pan and filter resonance still act on a note that is fading. Volume and effect send are
    // withheld from it, and the update counts of the two notes show the difference.
    for (const Case& c : cases) {
        const size_t s = updates_of(sounding), r = updates_of(released);
        midi(0xB0, c.controller, 40);
        EXPECT_GT(updates_of(sounding), s) << int{c.controller};
        EXPECT_EQ(updates_of(released) > r, c.reaches_released) << int{c.controller};
    }
    // Controller 91 is the last case in the loop, so the newest update on the sounding voice is
    // its effect send. With the player's offset and scale applied it would be (31 + 40) x 0.5 = 35
    // after truncation, so the 40 shows that they are left out.
    const vaddr send = read_u32(pvoice_of(sounding + vs_::voice) + pvoice::updates_tail);
    EXPECT_EQ(read_u16(send + param_update::type), 16);
    EXPECT_EQ(read_u32(send + param_update::value), 40u) << "controller 91's send, the channel's own";
    // The flag handler pushes the channel's byte with its new flag.
    write_u32(game::audio_at::seq_controller_handlers + 4 * 21, game::fn::ctl_fx_flag.address);
    // The value 3 has bit 0 set and turns on the flag 0x80, while the send amount of 40 stays as
    // it was. The value 2 has the bit clear and takes the flag away again.
    midi(0xB0, 21, 3);
    EXPECT_EQ(last_update(sounding, 16), 0x80u | 40u) << "bit 0 of the value as the flag";
    EXPECT_EQ(read_u8(channel(0) + ch_::fx_mix), 0x80u | 40u);
    midi(0xB0, 21, 2);
    EXPECT_EQ(last_update(sounding, 16), 40u) << "only bit 0 counts";
    // On channel 1 it is that channel's send; channel 0 keeps its flag clear.
    midi(0xB1, 91, 30);
    EXPECT_EQ((std::vector<uint32_t>{read_u8(channel(1) + ch_::fx_mix), read_u8(channel(0) + ch_::fx_mix)}),
              (std::vector<uint32_t>{30, 40}));
    const size_t r = updates_of(released);
    midi(0xB0, 20, 3);
    EXPECT_GT(updates_of(released), r) << "the gain group reaches released notes too";
}

TEST_F(SequencePlayer, NoteVolumeAndPan) {
    ready();
    const vaddr vs = note(60);
    const vaddr c = channel(0);
    struct Case {
        uint8_t tremolo, velocity, phase_volume, sound_volume;
        int16_t player_volume;
        uint8_t channel_volume, level;
        // The figures fit two products joined at the end. In the first row, tremolo x velocity x
        // phase volume is 120 x 100 x 90 >> 6 = 16875. Player x sound x channel volume is 24576 x
        // 110 x 80 >> 14 = 13200. Multiplied and shifted right by 15 they give 6797.
        uint16_t expected;
    } cases[] = {
        // Each byte its own value, so that one read for another shows.
        {120, 100, 90, 110, 0x6000, 80, 255, 6797},  // the gate left out
        {120, 100, 90, 110, 0x6000, 80, 0, 0},       // a closed gate
        {120, 100, 90, 110, 0x6000, 80, 128, 3398},
        {120, 100, 90, 110, 0x6000, 80, 1, 26},
        {120, 60, 90, 110, 0x6000, 80, 255, 4078},
        {64, 100, 90, 110, 0x6000, 80, 255, 3625},
        {127, 127, 127, 127, 0x7FFF, 127, 255, 31505},  // full scale
    };
    for (const Case& k : cases) {
        write_u8(vs + vs_::tremolo, k.tremolo);
        write_u8(vs + vs_::velocity, k.velocity);
        write_u8(vs + vs_::phase_volume, k.phase_volume);
        // The instrument helper stores a sound's pan at +12 and its volume at +13. The cases
        // change the record in memory, so the routines must read it at each call.
        write_u8(read_u32(vs + vs_::sound) + 13, k.sound_volume);
        write_u16(player + sp::volume, static_cast<uint16_t>(k.player_volume));
        write_u8(c + ch_::volume, k.channel_volume);
        write_u8(c + ch_::level, k.level);
        // A level of 255 leaves the volume as it is. Any lower level scales it by level / 256:
        // 6797 x 128 / 256 is 3398 and 6797 x 1 / 256 is 26, both truncated.
        EXPECT_EQ(U32(call(game::seq_note_volume, vs, player)), k.expected) << int{k.level};
    }
    struct PanCase {
        uint8_t channel_pan, sound_pan, expected;
    } pans[] = {{0, 10, 0}, {120, 100, 127}, {64, 64, 64}, {70, 50, 56}};
    // The channel's pan and the sound's are added around the centre of 64 and held within 0 to
    // 127. So 70 + 50 - 64 = 56, while 0 + 10 - 64 becomes 0 and 120 + 100 - 64 becomes 127.
    for (const PanCase& k : pans) {
        write_u8(c + ch_::pan, k.channel_pan);
        write_u8(read_u32(vs + vs_::sound) + 12, k.sound_pan);
        EXPECT_EQ(U32(call(game::seq_note_pan, vs, player)), k.expected);
    }
}

TEST_F(SequencePlayer, LevelFadesStepAndRepost) {
    ready();
    // A factor k of 1 stands for 100 ticks between steps. At 1000 microseconds a tick that is
    // 100,000, so k = 1 / 1.5 gives the 66,666 of the first row.
    write_u32(player + sp::usec_per_tick, 1000);
    struct Case {
        // The level is a whole number, so the delay makes up for the truncation going upward. A
        // step of 1.5 moves 1 but comes back after two thirds of the time. A step of 0.5 also
        // moves 1 and waits twice as long.
        uint8_t level, target, rate;
        float step;
        uint8_t after;
        int32_t delay;  // 0: no re-post
    } cases[] = {
        {0, 255, 0x00, 1.5f, 1, 66666},     // one whole step, k = 1 / 1.5
        {0, 255, 0x00, 0.5f, 1, 200000},    // under one step: 1, k = 1 / f
        {255, 0, 0x00, 0.5f, 254, 50000},   // downward k = f
        {0, 255, 0x80, 1.5f, 3, 100000},    // twice as fast upward
        {10, 12, 0x00, 5.0f, 12, 0},         // never past the target
        {0, 200, 0x00, INFINITY, 200, 0},   // an unbounded step arrives at once
    };
    for (const Case& k : cases) {
        const vaddr c = channel(1);
        write_u8(c + ch_::level, k.level);
        write_u8(c + ch_::level_target, k.target);
        write_u8(c + ch_::slide_rate, k.rate);
        write_f32(c + ch_::slide_step, k.step);
        const size_t before = pending().size();
        // Controller 254 performs one step of a running fade. The step size, rate and target were
        // written to the channel directly, so no slide has to be started first.
        midi(0xB1, 254, k.target);
        EXPECT_EQ(read_u8(c + ch_::level), k.after);
        if (k.delay == 0) {
            // The queue must not grow once the target is reached, because a further step event
            // would keep the chain going with nothing left to change.
            EXPECT_EQ(pending().size(), before);
        } else {
            ASSERT_EQ(pending().size(), before + 1);
            bool found = false;
            for (auto [due, type] : pending()) found |= type == seq_type::midi && due == k.delay;
            EXPECT_TRUE(found) << float{k.step};
        }
        // The step event just posted is removed, so that the next row finds the queue without it.
        call(game::event_queue_flush_type, player + sp::queue, seq_type::midi);
    }
}

TEST_F(SequencePlayer, ASecondSlideRetargetsWithoutASecondEvent) {
    ready();
    const vaddr c = channel(0);
    write_u8(c + ch_::level, 100);
    // With level and target equal, no slide is in progress and the message that follows starts
    // one.
    write_u8(c + ch_::level_target, 100);
    // The low seven bits of 136 are the divisor 8 and its top bit doubles the upward movement.
    // From 100 to 200 the step is 100 / 8 = 12.5, doubled to 25, and the level goes straight to
    // 125.
    midi(0xB0, 255, 200);  // rate 0 becomes 136: step 100 / 8
    EXPECT_EQ(read_u8(c + ch_::slide_rate), 136u);
    EXPECT_EQ(read_u8(c + ch_::level_target), 200u);
    EXPECT_EQ(read_u8(c + ch_::level), 125u) << "12.5 doubled upward, truncated";
    size_t steps = 0;
    for (auto [due, type] : pending()) steps += type == seq_type::midi;
    EXPECT_EQ(steps, 1u);
    midi(0xB0, 255, 0);
    EXPECT_EQ(read_u8(c + ch_::level_target), 0u);
    // The new step is worked out from the level reached so far, 125 down to 0 over 8 events, which
    // is 15.625. The event already queued will use it, and a second one would make the slide run
    // twice as fast.
    EXPECT_EQ(read_f32(c + ch_::slide_step), 125.0f / 8);
    steps = 0;
    for (auto [due, type] : pending()) steps += type == seq_type::midi;
    EXPECT_EQ(steps, 1u) << "the running slide takes the new target";
    // A zero divisor set through the rate controller arrives in one step.
    write_u8(c + ch_::level, 30);
    write_u8(c + ch_::level_target, 30);
    // The rate 0x80 sets the doubling bit but leaves the divisor at 0. The step becomes unbounded,
    // and the target limit then puts the level on 90 in the first step.
    midi(0xB0, 253, 0x80);
    midi(0xB0, 255, 90);
    EXPECT_EQ(read_u8(c + ch_::level), 90u);
    EXPECT_EQ(read_u16(player + sp::channel_mask) & 1, 1u);
    midi(0xB0, 252, 0);
    EXPECT_EQ(read_u16(player + sp::channel_mask) & 1, 0u) << "a closed gate clears the channel's bit";
}

// A fade runs as a chain of its own events: each step posts the handled
// event again (the channel's controller 254 and the target), which comes
// due a step later and moves the level on until it reaches the target.
TEST_F(SequencePlayer, AFadeStepsToItsTargetThroughItsOwnEvents) {
    ready();
    write_u32(player + sp::usec_per_tick, 500);  // steps 50,000 us apart (k = 1)
    const vaddr c = channel(1);
    write_u8(c + ch_::level, 40);
    write_u8(c + ch_::level_target, 40);
    // The top bit is clear, so the upward step is not doubled: (100 - 40) / 4 = 15.
    write_u8(c + ch_::slide_rate, 4);  // 60 over 4 events: 15 a step, upward not doubled
    const uint32_t start = now();
    // The message takes the first step at once, which gives 55 before any time has passed. Three
    // more steps at intervals of 50,000 microseconds reach 70, 85 and 100.
    midi(0xB1, 255, 100);
    std::vector<uint32_t> levels = {read_u8(c + ch_::level)};
    for (uint32_t k = 1; k <= 4; k++) {
        // run_until handles what is due at or before its argument. Stopping one microsecond early
        // must leave the level alone, and the next call must move it, which pins each step to its
        // exact time.
        run_until(start + 50000 * k - 1);
        EXPECT_EQ(read_u8(c + ch_::level), levels.back()) << "not before its step is due: " << k;
        run_until(start + 50000 * k);
        levels.push_back(read_u8(c + ch_::level));
    }
    EXPECT_EQ(levels, (std::vector<uint32_t>{55, 70, 85, 100, 100}));
    size_t steps = 0;
    for (auto [due, type] : pending()) steps += type == seq_type::midi;
    // The fourth interval leaves the level at 100 and no MIDI event is waiting, so the step that
    // arrived at the target did not post itself again.
    EXPECT_EQ(steps, 0u) << "at the target the chain ends";
    EXPECT_EQ(read_u8(channel(0) + ch_::level), 255u) << "the other channels keep their levels";
}

TEST_F(SequencePlayer, PitchBendAroundTheCentre) {
    ready();
    struct Case {
        uint8_t lsb, msb;
        int32_t cents;
    } cases[] = {{0x00, 0x40, 0}, {0x7F, 0x7F, 199}, {0x00, 0x00, -200}};
    for (const Case& k : cases) {
        midi(0xE0, k.lsb, k.msb);
        EXPECT_FLOAT_EQ(read_f32(channel(0) + ch_::bend_ratio), cents(k.cents)) << k.cents;
    }
    EXPECT_FLOAT_EQ(cents(0), 1.0f);
}

// A bend reaches every sounding note of its channel: the pitch is the key's
// ratio times the bend times the note's vibrato, and a filtered channel's
// cutoff follows with the same two factors, taken in that order.
TEST_F(SequencePlayer, ABendMovesItsChannelsNotesPitchAndCutoff) {
    constexpr uint16_t pitch_update = 7, cutoff_update = 19;
    ready();
    write_u8(channel(0) + ch_::resonance, 10);
    // The offset counts from 64, so 0x43 = 67 adds 3 semitones to the 2 keys by which the note
    // lies above the sound's base. That is the 3 + 2 used for the expected cutoff.
    write_u8(channel(0) + ch_::cutoff_offset, 0x43);
    const vaddr vs = note(62);  // two keys above the sound's base
    const vaddr other = note(64, 100, 1);
    ASSERT_NE(vs, 0u);
    ASSERT_NE(other, 0u);
    const float vibrato = 1.0457f;
    // The instrument has no vibrato of its own, so the factor is planted in the voice state. It is
    // chosen so that the order of the multiplications shows in the last bits of the result.
    game::write_f32(rdram, vs + vs_::vibrato, vibrato);
    const size_t other_updates = updates_of(other);

    midi(0xE0, 0x55, 0x55);  // +2773 of 8192 over 200 cents: 67 cents
    const float bend = cents(67);
    EXPECT_EQ(read_f32(channel(0) + ch_::bend_ratio), bend);
    const float key_ratio = read_f32(vs + vs_::key_ratio);
    EXPECT_EQ(last_update(vs, pitch_update), game::float_bits(key_ratio * bend * vibrato));
    const float unbent = semitones(3 + 2) * 440.0f;
    // Float products round after each multiplication. This check makes sure that the two groupings
    // really give different floats here, as otherwise the exact comparison below would accept
    // either order.
    ASSERT_NE(unbent * bend * vibrato, unbent * (bend * vibrato)) << "values at which the two groupings differ";
    EXPECT_EQ(last_update(vs, cutoff_update), game::float_bits(unbent * bend * vibrato));
    EXPECT_EQ(updates_of(other), other_updates) << "another channel's note is left alone";
}

TEST_F(SequencePlayer, PauseThenPlayResumesTheTimeLeft) {
    bank({instrument()});
    // Notes 1,000 ticks apart at 488 µs a tick.
    const vaddr reader = sequence(96, {{0, test::TrackBytes().delta(0).note(0x90, 60, 80, 10).delta(1000)
                                                .note(0x90, 62, 80, 10).delta(1000).end()}});
    play(reader);
    // On to a moment whose held event is a tick, past the first note.
    run_until(now() + 100000);
    while (read_u16(player + sp::next_event) != seq_type::tick) call(game::__n_CSPVoiceHandler, player);
    const auto next_read = [&] {
        for (auto [due, type] : pending()) {
            if (type == seq_type::next_event) return static_cast<int64_t>(now()) + due;
        }
        return int64_t{-1};
    };
    const int64_t due = next_read();
    ASSERT_GT(due, 0);
    const uint32_t paused_at = now();
    handle(seq_type::pause);
    EXPECT_EQ(state(), seq_state::paused);
    // Pausing takes the sequence's next event out of the queue and keeps the time it still had to
    // wait in paused_delta.
    EXPECT_EQ(next_read(), -1);
    EXPECT_EQ(read_u32(player + sp::paused_delta), due - paused_at);
    // The ticks go on while the player is paused, so its time runs forward by at least 300,000
    // microseconds. None of that may be taken from the stored wait.
    run_until(paused_at + 300000);
    const uint32_t resumed_at = now();
    handle(seq_type::play);
    EXPECT_EQ(state(), seq_state::playing);
    // After the resume the event is as far away as it was at the pause. Had the old due time been
    // kept, the pause would have eaten into the gap between the two notes.
    EXPECT_EQ(next_read(), resumed_at + (due - paused_at));
}

TEST_F(SequencePlayer, PlayWithoutASequenceStaysStopped) {
    handle(seq_type::play);
    EXPECT_EQ(state(), seq_state::stopped);
    call(game::seqplayer_set_tempo, player, game::float_bits(500000.0f));
    // The length of a tick is worked out from the sequence's division. Without a sequence there is
    // nothing to divide by, so the default of 488 stays.
    EXPECT_EQ(read_u32(player + sp::usec_per_tick), 488u) << "no sequence: 488 whatever the tempo";
}

TEST_F(SequencePlayer, StopReleasesFarNotesAndEndsAfterTheLastEvent) {
    ready();
    const vaddr near = note(60);
    const vaddr far = note(62);
    // This note already has an end queued at 1000 + 32,000 = 33,000 microseconds, which is soon
    // enough for the stop to leave it alone.
    call(game::voice_release, player, near + vs_::voice, 1000);  // ends 33 ms from now
    // Each channel jumps to its level's target, and its bit follows it.
    write_u8(channel(0) + ch_::level, 30);
    write_u8(channel(0) + ch_::level_target, 0);
    write_u8(channel(1) + ch_::level, 20);
    write_u8(channel(1) + ch_::level_target, 0x6E);
    // The mask starts as the opposite of what the targets ask for, with bit 0 set and bit 1 clear.
    // Both bits have to change to give the expected 2.
    write_u16(player + sp::channel_mask, 0x0001);
    handle(seq_type::stop);
    EXPECT_EQ(state(), seq_state::stopping);
    EXPECT_EQ((std::array{read_u8(channel(0) + ch_::level), read_u8(channel(1) + ch_::level)}), (std::array<uint8_t, 2>{0, 0x6E}));
    EXPECT_EQ(read_u16(player + sp::channel_mask) & 3, 2u) << "the silenced channel's bit clears, the sounding one's sets";
    int near_ends = 0, far_ends = 0;
    int32_t last = 0;
    for (auto [due, type] : pending()) {
        last = std::max(last, due);
        // Handling the stop also moves the player's time on by one 16,000 microsecond tick. The
        // near note's end is therefore found at 33,000 - 16,000 = 17,000, and an end at any other
        // time is counted as the far note's.
        if (type != seq_type::note_end) continue;
        (due == 1000 + 32000 - 16000 ? near_ends : far_ends)++;
    }
    EXPECT_EQ(read_u8(far + vs_::phase), vs_::released);
    EXPECT_EQ(near_ends, 1) << "the near end is kept";
    EXPECT_EQ(far_ends, 1);
    // The event that finishes the stop is queued behind the note ends, so the player does not
    // become stopped while notes still hold voices.
    EXPECT_EQ(pending().back().second, seq_type::stop_done);
    run_until(now() + 200000);
    EXPECT_EQ(state(), seq_state::stopped);
    EXPECT_TRUE(notes().empty());
    EXPECT_EQ(read_u32(channel(0) + ch_::instrument), 0u);
    // ready() gave an instrument to channels 0 and 1, and each must be handed back once when the
    // stop completes.
    EXPECT_EQ(neighbours.count(release), 2u) << "both channels' instruments released";
}

TEST_F(SequencePlayer, ATempoChangeKeepsAPendingNoteOffOnItsTick) {
    ready();
    write_u32(player + sp::usec_per_tick, 1000);
    midi(0x90, 60, 100, 40);  // off after 40 ticks
    int32_t before = 0;
    // For a note that does sound, the off is queued as its own note_off event. Its delay is 40
    // ticks x 1000 microseconds = 40,000.
    for (auto [due, type] : pending()) before = type == seq_type::note_off ? due : before;
    EXPECT_EQ(before, 40000);
    // An event due after the note-off keeps its time when the note-off moves.
    const vaddr later = reserve(16);
    write_u16(later, seq_type::priority);
    call(game::event_post, player + sp::queue, later, 60000, 0);
    // The sequence is written into the player directly, without playing it, because only its
    // division of 100 is needed to turn the tempo into a tick length.
    const vaddr reader = sequence(100, {{0, test::TrackBytes().delta(0).end()}});
    write_u32(player + sp::sequence, reader);
    const vaddr tempo = reserve(16);
    // The three tempo bytes 0x03, 0x0D and 0x40 make 0x030D40 = 200,000. Divided by the division
    // of 100, that is 2,000 microseconds a tick.
    write_bytes(tempo + 8, {0xFF, 0x51, 0, 0x03, 0x0D, 0x40});  // 200,000 µs a quarter: 2,000 a tick
    call(game::seq_player_handle_tempo, player, tempo);
    EXPECT_EQ(read_u32(player + sp::usec_per_tick), 2000u);
    int32_t after = 0, kept = 0;
    for (auto [due, type] : pending()) {
        after = type == seq_type::note_off ? due : after;
        kept = type == seq_type::priority ? due : kept;
    }
    // The note-off was 40 ticks away and stays 40 ticks away, which is now 40 x 2000 = 80,000. It
    // moves past the event at 60,000, whose own due time must be the same after the reordering.
    EXPECT_EQ(after, 80000);
    EXPECT_EQ(kept, 60000);
    // With no time per tick there is no tick to keep.
    write_u32(player + sp::usec_per_tick, 0);
    call(game::seq_player_handle_tempo, player, tempo);
    for (auto [due, type] : pending()) after = type == seq_type::note_off ? due : after;
    EXPECT_EQ(after, 80000);
}

TEST_F(SequencePlayer, ATempoEventFromTheQueueSetsTheTickLength) {
    ready();
    write_u32(player + sp::sequence, sequence(100, {{0, test::TrackBytes().delta(0).end()}}));
    write_u32(player + sp::usec_per_tick, 1000);
    const vaddr tempo = reserve(16);
    write_u16(tempo, seq_type::tempo);
    write_bytes(tempo + 8, {0xFF, 0x51, 0, 0x03, 0x0D, 0x40});  // 200,000 µs a quarter
    // The same tempo message as in the direct call above now goes through the queue, which checks
    // that the handler passes this event type on to the tempo routine.
    call(game::event_post, player + sp::queue, tempo, 0, 0);
    call(game::__n_CSPVoiceHandler, player);
    EXPECT_EQ(read_u32(player + sp::usec_per_tick), 2000u);
}

// A note-on that cannot sound (the player not playing, or its channel shut
// out by the mask) starts no note; one with a duration still posts its
// note-off and keeps the channel's note length.
TEST_F(SequencePlayer, ANoteOnThatCannotSoundOnlyPostsItsOff) {
    ready();
    write_u32(player + sp::usec_per_tick, 1000);
    struct Case {
        const char* what;
        uint32_t state;
        uint16_t mask;
        uint8_t channel;
        uint32_t duration;
    };
    const Case cases[] = {
        {"stopped", seq_state::stopped, 0xFFFF, 0, 40},
        {"a closed channel", seq_state::playing, 0xFFFD, 1, 30},
        {"stopped, without a duration", seq_state::stopped, 0xFFFF, 1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        write_u32(player + sp::state, k.state);
        write_u16(player + sp::channel_mask, k.mask);
        const vaddr length = game::audio_at::seq_note_lengths + 4 * k.channel;
        // The 7 is a marker value. It must survive a note-on without a duration, while the other
        // cases replace it with the duration in microseconds, 40 x 1000 or 30 x 1000.
        write_u32(length, 7);
        const size_t waiting = pending().size();
        midi(0x90 | k.channel, 60, 100, k.duration);
        EXPECT_TRUE(notes().empty());
        const auto now_pending = pending();
        ASSERT_EQ(now_pending.size(), waiting + (k.duration != 0 ? 1 : 0));
        EXPECT_EQ(read_u32(length), k.duration != 0 ? k.duration * 1000 : 7u);
        if (k.duration == 0) continue;
        // Unlike a note that sounds, which queues a note_off event, a note that cannot sound
        // queues an ordinary MIDI message. The search therefore asks for the midi type at the
        // note's full duration.
        const auto off = std::find(now_pending.begin(), now_pending.end(),
                                   std::pair<int32_t, uint16_t>{static_cast<int32_t>(k.duration * 1000), seq_type::midi});
        ASSERT_NE(off, now_pending.end()) << "a MIDI note-off after the duration";
        // pending() gives no addresses, so the list is walked again by the same number of steps to
        // reach the matching item and read its message bytes.
        const vaddr item = [&] {
            vaddr i = read_u32(player + sp::queue + event_queue::pending);
            for (auto n = off - now_pending.begin(); n > 0; n--) i = read_u32(i + event_item::next);
            return i;
        }();
        // The message copied into the item starts at +8 of the event: the note-off status with the
        // channel, the key, and a velocity of 0.
        EXPECT_EQ((std::vector<uint32_t>{read_u8(item + event_item::event + 8), read_u8(item + event_item::event + 9),
                                         read_u8(item + event_item::event + 10)}),
                  (std::vector<uint32_t>{0x80u | k.channel, 60, 0}));
    }
}

TEST_F(SequencePlayer, AControlPostNeedingTheReserveItemIsDropped) {
    make_player(4, 2);  // one item to spare, one in reserve
    // The play event takes the one item that may be used freely. The pan request would need the
    // last one, so it is dropped and the queue keeps its size.
    call(game::seqplayer_play, player);
    EXPECT_EQ(pending().size(), 1u);
    call(game::seqplayer_set_channel_pan, player, 2, 30);
    EXPECT_EQ(pending().size(), 1u) << "only the reserve item was left";
}

TEST_F(SequencePlayer, TremoloOscillatorSteps) {
    const vaddr osc = reserve(44);
    write_u8(osc + oscillator::kind, oscillator::tremolo);
    write_u16(osc + oscillator::period, 3);
    write_u8(osc + oscillator::half_depth, 20);
    write_u8(osc + oscillator::centre, 100);
    const vaddr out = reserve(4);
    const float scale = read_f32(game::audio_at::osc_tremolo_phase_scale);
    // The phase goes up by one at each call and wraps to 0 at the period of 3, giving 1, 2, 0, 1.
    // The return value is the delay until the next step, 16,000 microseconds.
    for (uint32_t step : {1u, 2u, 0u, 1u}) {
        EXPECT_EQ(U32(call(game::osc_update, osc, out)), 16000u);
        EXPECT_EQ(read_u16(osc + oscillator::phase), step);
        EXPECT_FLOAT_EQ(read_f32(out), 100.0f + 20.0f * std::sin(step / 3.0f * scale));
    }
    // Another kind still steps, and writes no value.
    write_u8(osc + oscillator::kind, 7);
    write_u32(out, 0xABCD);
    for (uint32_t step : {2u, 0u}) {
        EXPECT_EQ(U32(call(game::osc_update, osc, out)), 16000u);
        EXPECT_EQ(read_u16(osc + oscillator::phase), step);
    }
    EXPECT_EQ(read_u32(out), 0xABCDu);
}

TEST_F(SequencePlayer, ANotesOscillatorsStepItsVolumeAndPitchAndStopWithIt) {
    constexpr uint16_t pitch_update = 7, volume_update = 11, start_update_type = 13, cutoff_update = 19;
    // Settings: kind, rate (period 0x103 - rate), depth, delay (<< 14 us).
    ready({.tremolo = {1, 0xFE, 40, 2}, .vibrato = {0x80, 0xFF, 100, 1}});
    write_u8(channel(0) + ch_::resonance, 10);
    write_u8(channel(0) + ch_::cutoff_offset, 0x43);
    const uint32_t free = free_oscillators(), start = now();
    const vaddr vs = note(62);  // two keys above the sound's base
    ASSERT_NE(vs, 0u);
    const vaddr tremolo = read_u32(vs + vs_::tremolo_osc), vibrato = read_u32(vs + vs_::vibrato_osc);
    // Bit 0 marks a tremolo and bit 1 a vibrato, so 3 means that the note holds both and has to
    // return two oscillators when it ends.
    EXPECT_EQ(read_u8(vs + vs_::osc_flags), 3u);
    EXPECT_EQ(free_oscillators(), free - 2);
    EXPECT_EQ(read_u8(tremolo + oscillator::kind), oscillator::tremolo);
    EXPECT_EQ(read_u8(vibrato + oscillator::kind), oscillator::vibrato);
    EXPECT_EQ(read_u8(vs + vs_::tremolo), 107u) << "the tremolo starts at its centre, 127 - 40 / 2";
    EXPECT_EQ(read_f32(vs + vs_::vibrato), 1.0f);
    const auto due = [&](uint16_t type) {
        for (const auto& [at, t] : pending()) {
            if (t == type) return at;
        }
        return -1;
    };
    EXPECT_EQ(due(seq_type::vibrato), 1 << 14);
    EXPECT_EQ(due(seq_type::tremolo), 2 << 14);
    // A filtered channel's cutoff starts from its offset, up by the key.
    const float key_ratio = read_f32(vs + vs_::key_ratio);
    ASSERT_EQ(key_ratio, cents(200));
    const vaddr started = read_u32(pvoice_of(vs + vs_::voice) + pvoice::updates_head);
    ASSERT_EQ(read_u16(started + param_update::type), start_update_type);
    // The start update carries the cutoff for the whole start of the note. The offset 0x43 gives 3
    // semitones above 64, the key adds 2, and the result scales 440 Hz.
    EXPECT_EQ(read_f32(started + start_update::filter_cutoff), semitones(3 + 2) * 440.0f);

    // The vibrato's first step (a quarter period) moves the pitch and, with
    // the filter on, the cutoff, both under the channel's bend; it comes
    // again after 16 ms.
    midi(0xE0, 0x55, 0x44);  // 14 cents
    const float bend = read_f32(channel(0) + ch_::bend_ratio);
    ASSERT_NE(bend, 1.0f);
    run_until(start + (1 << 14));
    const float scale = read_f32(game::audio_at::osc_vibrato_phase_scale);
    // The first of four steps puts the phase at a quarter. The amplitude times the sine is cut to
    // whole cents before it becomes a ratio, so the expected value needs the same cast.
    const float v = cents(static_cast<int32_t>(read_f32(vibrato + oscillator::amplitude) * std::sin(0.25f * scale)));
    ASSERT_NE(v, 1.0f);
    EXPECT_EQ(read_f32(vs + vs_::vibrato), v);
    // On this path the pitch is the key ratio times the vibrato and then the bend, while the
    // cutoff takes the bend first. A pitch bend message multiplies the pitch in the other order.
    // The comparisons are exact to the bit, so swapping the factors can break them.
    EXPECT_EQ(last_update(vs, pitch_update), game::float_bits(key_ratio * v * bend));
    const float unbent = semitones(3 + 2) * 440.0f;
    ASSERT_NE(unbent * bend * v, unbent * (bend * v)) << "values at which the two groupings differ";
    EXPECT_EQ(last_update(vs, cutoff_update), game::float_bits(unbent * bend * v));
    // The next step is due 16,000 after the one at 16,384. The player's time may already be beyond
    // that point, so the part that has passed is taken off the delay.
    EXPECT_EQ(due(seq_type::vibrato), 16000 - (static_cast<int32_t>(now() - start) - (1 << 14)));

    // The tremolo's first step, a fifth of its period, changes the volume
    // (the vibrato's second step in between moves only the pitch).
    const size_t volumes = updates(vs, volume_update).size();
    // The vibrato steps again at 16,384 + 16,000 = 32,384, just before the tremolo's first step at
    // 32,768. The volume count may still rise by only one.
    run_until(start + (2 << 14));
    const float t = 107.0f + 20.0f * std::sin(0.2f * read_f32(game::audio_at::osc_tremolo_phase_scale));
    EXPECT_EQ(read_u8(vs + vs_::tremolo), static_cast<uint8_t>(t));
    EXPECT_EQ(updates(vs, volume_update).size(), volumes + 1);

    // The note's end stops both and hands them back.
    handle(seq_type::note_end, vs + vs_::voice);
    // Ending the note must return both oscillators to the free list and remove their queued steps.
    // A step left behind would work on an oscillator that another note may have taken.
    EXPECT_EQ(free_oscillators(), free);
    EXPECT_EQ(due(seq_type::tremolo), -1);
    EXPECT_EQ(due(seq_type::vibrato), -1);
}

// A note's vibrato event carries its channel in the byte at +0xC; the
// tremolo event carries the note and the oscillator only.
TEST_F(SequencePlayer, TheVibratoEventNamesItsChannelInAByte) {
    ready({.tremolo = {1, 0xFE, 40, 2}, .vibrato = {0x80, 0xFF, 100, 1}});
    const vaddr vs = note(62, 100, 1);
    ASSERT_NE(vs, 0u);
    std::map<uint16_t, vaddr> events;
    for (vaddr i = read_u32(player + sp::queue + event_queue::pending); i != 0; i = read_u32(i)) {
        // The map keeps one event for each type, which is enough here because a single note has
        // one tremolo and one vibrato event waiting.
        events[read_u16(i + event_item::event)] = i + event_item::event;
    }
    ASSERT_TRUE(events.contains(seq_type::vibrato));
    ASSERT_TRUE(events.contains(seq_type::tremolo));
    const vaddr vibrato = events[seq_type::vibrato], tremolo = events[seq_type::tremolo];
    EXPECT_EQ(read_u32(vibrato + 4), vs);
    EXPECT_EQ(read_u32(vibrato + 8), read_u32(vs + vs_::vibrato_osc));
    // Memory is big-endian, so a channel number stored as the single byte at +0xC appears in the
    // top byte of the word: channel 1 reads as 0x01000000.
    EXPECT_EQ(read_u32(vibrato + 0x0C), 0x01000000u) << "channel 1 as a byte";
    EXPECT_EQ(read_u32(tremolo + 4), vs);
    EXPECT_EQ(read_u32(tremolo + 8), read_u32(vs + vs_::tremolo_osc));
    EXPECT_EQ(read_u32(tremolo + 0x0C), 0u);
}

TEST_F(SequencePlayer, NotesWithoutOscillatorsOrWhoseSoundLiesOutsideMemory) {
    // No kind, or no delay: no oscillator is taken. A vibrato alone takes one
    // and marks only its own flag bit, 2.
    const struct {
        uint8_t vibrato_delay;
        uint32_t flags, taken;
    } rows[] = {{0, 0, 0}, {1, 2, 1}};
    for (const auto& row : rows) {
        ready({.tremolo = {0, 0xFE, 40, 2}, .vibrato = {0x80, 0xFF, 100, row.vibrato_delay}});
        const uint32_t free = free_oscillators();
        const vaddr vs = note(60);
        ASSERT_NE(vs, 0u);
        EXPECT_EQ(read_u8(vs + vs_::osc_flags), row.flags);
        EXPECT_EQ(read_u8(vs + vs_::tremolo), 127u);
        EXPECT_EQ(free_oscillators(), free - row.taken);
        if (row.taken == 0) EXPECT_EQ(read_f32(vs + vs_::vibrato), 1.0f);
    }

    // A sound whose envelope, key map or wave lies outside memory sounds
    // no note.
    const vaddr sound = read_u32(read_u32(the_bank + 12) + 16);
    for (uint32_t field : {0u, 4u, 8u}) {
        SCOPED_TRACE(field);
        const uint32_t kept = read_u32(sound + field);
        // Memory ends at 0x80800000. An address 4 bytes below it starts inside, but each of these
        // records is longer than 4 bytes, so a check of the start address alone would not be
        // enough.
        write_u32(sound + field, 0x80800000 - 4);
        const size_t before = notes().size();
        midi(0x90, 64, 100);
        // The comparison uses the number of notes, since note() would return an older note here
        // and look like a success.
        EXPECT_EQ(notes().size(), before);
        write_u32(sound + field, kept);
    }
    EXPECT_NE(note(64), 0u) << "the player goes on";

    // So does a channel whose instrument, or its list of sounds, runs past
    // the end of memory.
    const vaddr instrument = read_u32(channel(0) + ch_::instrument);
    const auto refused = [&](const char* what) {
        const size_t before = notes().size();
        midi(0x90, 65, 100);
        EXPECT_EQ(notes().size(), before) << what;
    };
    // The header of an instrument is 16 bytes, so one that starts 8 bytes before the end of memory
    // does not fit.
    write_u32(channel(0) + ch_::instrument, 0x80800000 - 8);
    refused("an instrument past the end");
    // A copy of the instrument at the end of memory, claiming more sounds
    // than fit there.
    constexpr vaddr high = 0x80800000 - 0x100;
    // Twenty bytes are the header and the first sound's slot, all that this one-sound instrument
    // needs.
    for (uint32_t b = 0; b < 20; b += 4) write_u32(high + b, read_u32(instrument + b));
    write_u32(channel(0) + ch_::instrument, high);
    EXPECT_NE(note(66), 0u);
    // A count of 0x7FFF claims 32,767 slots, or 131,068 bytes, while only 0x100 bytes remain above
    // this address. The whole list has to be checked against the end of memory, not just the slot
    // that is wanted.
    write_u16(high + 14, 0x7FFF);
    refused("a sound list past the end");
    write_u32(channel(0) + ch_::instrument, instrument);
    EXPECT_NE(note(65), 0u);
}

TEST_F(SequencePlayer, ChannelPressureSetsTheVelocityOfItsChannelsNotes) {
    ready();
    const vaddr a = note(60, 100, 0), b = note(62, 90, 0), other = note(64, 80, 1);
    // The number of queued updates is taken first, so that the last check can see the pressure
    // reach the voice itself and not only the velocity byte.
    const size_t updates = queued(pvoice_of(a + vs_::voice)).size();
    // Channel pressure has a single data byte, and it replaces the velocity of both notes on
    // channel 0 although they started with different ones.
    midi(0xD0, 33);
    EXPECT_EQ((std::vector<uint32_t>{read_u8(a + vs_::velocity), read_u8(b + vs_::velocity), read_u8(other + vs_::velocity)}),
              (std::vector<uint32_t>{33, 33, 80}));
    EXPECT_GT(queued(pvoice_of(a + vs_::voice)).size(), updates) << "its volume follows";
}

TEST_F(SequencePlayer, ChannelSettingsByController) {
    ready();
    const uint8_t priority0 = read_u8(channel(0) + ch_::priority);
    midi(0xB1, 11, 9);
    EXPECT_EQ(read_u8(channel(1) + ch_::priority), 9u);
    EXPECT_EQ(read_u8(channel(0) + ch_::priority), priority0);
    const vaddr e = reserve(16);
    call(game::ctl_program_bank, player, e, 1u, 3u);
    EXPECT_EQ(read_u8(channel(1) + ch_::program_bank), 3u);
    EXPECT_EQ(read_u8(channel(0) + ch_::program_bank), 0u);

    // The effect bus only takes a bus the synthesizer has.
    const uint32_t buses = read_u32(synth + synthesizer::fx_bus_count);
    // With two buses the valid numbers are 0 and 1. The request for bus 2 must leave the channel
    // on bus 1, and the real count is put back afterwards.
    write_u32(synth + synthesizer::fx_bus_count, 2);
    call(game::ctl_fx_bus, player, e, 1u, 1u);
    EXPECT_EQ(read_u8(channel(1) + ch_::fx_bus), 1u);
    call(game::ctl_fx_bus, player, e, 1u, 2u);
    EXPECT_EQ(read_u8(channel(1) + ch_::fx_bus), 1u) << "the bus count itself is past the last";
    write_u32(synth + synthesizer::fx_bus_count, buses);

    // Controller 74 moves the cutoff offset; with the filter on, every note
    // of the channel follows from its key.
    constexpr uint16_t resonance_update = 18, cutoff_update = 19;
    // An offset below 64 counts down, and the channel's bend scales the
    // cutoff after the 440 Hz: at -3 semitones and this bend the three
    // groupings of the product are three floats.
    write_u8(channel(0) + ch_::resonance, 12);
    // Key 63 is 3 above the sound's base of 60, and the offset 0x3A = 58 lies 6 below 64. Together
    // they make the -3 semitones of the expected cutoff.
    const vaddr vs = note(63);
    constexpr float bend = 0.943874f;
    write_f32(channel(0) + ch_::bend_ratio, bend);
    midi(0xB0, 74, 0x3A);
    EXPECT_EQ(read_u8(channel(0) + ch_::cutoff_offset), 0x3Au);
    EXPECT_EQ(last_update(vs, resonance_update), 12u);
    EXPECT_EQ(last_update(vs, cutoff_update), game::float_bits(semitones(-6 + 3) * 440.0f * bend));
    write_f32(channel(0) + ch_::bend_ratio, 1.0f);

    // A sound whose key map has gone out of memory gets the resonance, and
    // no cutoff.
    const vaddr sound = read_u32(vs + vs_::sound);
    // The key map now starts 2 bytes before the end of memory, so the base key cannot be read and
    // no cutoff can be worked out. The resonance needs no key and is still sent, once for each of
    // the two messages.
    write_u32(sound + 4, 0x80800000 - 2);
    const size_t cutoffs = updates(vs, cutoff_update).size();
    midi(0xB0, 74, 0x44);
    EXPECT_EQ(updates(vs, cutoff_update).size(), cutoffs);
    EXPECT_EQ(updates(vs, resonance_update).size(), 2u);
}

TEST_F(SequencePlayer, StateLevelAndEffectParameterControls) {
    EXPECT_EQ(U32(call(game::seqplayer_get_state, player)), seq_state::stopped);
    write_u32(player + sp::state, seq_state::paused);
    EXPECT_EQ(U32(call(game::seqplayer_get_state, player)), seq_state::paused);

    // The level goes to the channel with the next handling, as controller
    // 252.
    call(game::seqplayer_set_channel_level, player, 3u, 0x55u);
    call(game::__n_CSPVoiceHandler, player);
    EXPECT_EQ(read_u8(channel(3) + ch_::level), 0x55u);
    EXPECT_EQ(read_u8(channel(3) + ch_::level_target), 0x55u);
    EXPECT_EQ(read_u8(channel(2) + ch_::level_target), read_u8(channel(4) + ch_::level_target));

    // Parameters from 8 on are the bus filter's; a bus the synthesizer does
    // not have is left alone.
    const vaddr filter = read_u32(bus(0) + fx_bus::filter);
    ASSERT_NE(filter, 0u);
    const auto effect_param = [&](uint32_t bus_number, uint32_t parameter, uint32_t value) {
        call(game::seqplayer_set_effect_param, player, bus_number, parameter, 0u, value);
        call(game::__n_CSPVoiceHandler, player);
    };
    // Parameter 9 goes past the effect unit to the bus's own filter and sets its cutoff. The value
    // read back, 500, serves later to show that a refused request changed nothing.
    effect_param(0, 9, 500);
    EXPECT_EQ(read_u16(filter + lowpass_filter::cutoff), 500u);
    // Those below 8 go to the bus's effect unit, numbered with their section.
    std::vector<uint32_t> set;
    neighbours.fake(game::fn::synth_set_fx_param, [&, this](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall sent = neighbours.last(game::fn::synth_set_fx_param);
        // The value is passed by address, so it is read while the call is running and not from the
        // recorded arguments afterwards.
        set = {sent.address("unit"), sent.u32("parameter"), game::read_u32(r, sent.address("value"))};
        c->r2 = 0;
    });
    const vaddr unit = reserve(16), unit_before = read_u32(bus(0) + fx_bus::effect);
    // The unit only needs to be an address that can be recognised in the call, because the routine
    // that would use it is faked. The bus's own unit is restored below.
    write_u32(bus(0) + fx_bus::effect, unit);
    call(game::seqplayer_set_effect_param, player, 0u, 3u, 2u, 1234u);
    call(game::__n_CSPVoiceHandler, player);
    // Parameter 3 of section 2 is packed as 3 | 2 << 3 = 19, with the section above the three bits
    // of the parameter.
    EXPECT_EQ(set, (std::vector<uint32_t>{unit, 3 | 2 << 3, 1234}));
    write_u32(bus(0) + fx_bus::effect, unit_before);
    const uint32_t buses = read_u32(synth + synthesizer::fx_bus_count);
    // With no buses at all, even bus 0 is out of range. The filter record still exists in memory,
    // so its cutoff staying at 500 shows that the number is checked first.
    write_u32(synth + synthesizer::fx_bus_count, 0);
    effect_param(0, 9, 700);
    EXPECT_EQ(read_u16(filter + lowpass_filter::cutoff), 500u);
    write_u32(synth + synthesizer::fx_bus_count, buses);
}

// Written at once, no event: the whole mask, and the level and target of
// the player's channels only.
TEST_F(SequencePlayer, ResettingChannelLevelsReachesTheChannelCountOnly) {
    for (uint8_t c = 0; c < 16; c++) {
        // Each channel gets its own level and target, so a reset that reaches one channel too many
        // or too few changes a number that can be told apart.
        write_u8(channel(c) + ch_::level, 10 + c);
        write_u8(channel(c) + ch_::level_target, 40 + c);
    }
    write_u16(player + sp::channel_mask, 0x0F0F);
    // Sixteen channel records exist but the player now claims 8. Channels 8 to 15 must keep their
    // values, while the mask is opened for all sixteen bits.
    write_u8(player + sp::channel_count, 8);
    const size_t waiting = pending().size();
    call(game::seqplayer_reset_channel_levels, player);
    EXPECT_EQ(read_u16(player + sp::channel_mask), 0xFFFFu);
    for (uint8_t c = 0; c < 16; c++) {
        const bool reset = c < 8;
        EXPECT_EQ(read_u8(channel(c) + ch_::level), reset ? 255u : 10u + c) << int{c};
        EXPECT_EQ(read_u8(channel(c) + ch_::level_target), reset ? 255u : 40u + c) << int{c};
    }
    // The reset takes effect at once and leaves the queue as it was, in contrast to the level
    // request that goes through an event.
    EXPECT_EQ(pending().size(), waiting);
}

TEST_F(SequencePlayer, InsertingKeepsEqualDueTimesAhead) {
    const vaddr queue = reserve(event_queue::size);
    const vaddr items = reserve(event_item::size * 4);
    call(game::event_queue_init, queue, items, 4);
    const vaddr e = reserve(16);
    for (int i = 0; i < 3; i++) call(game::event_post, queue, e, 10 * (i + 1), 1);
    const vaddr item = items;  // the last free one
    // The inserted item is given an absolute delay of 30, which the routine reduces by each delta
    // it passes: 30 - 10 - 10 - 10 = 0. It follows the event due at 30 without adding any time.
    write_u32(item + event_item::delta, 30);
    call(game::event_list_insert, queue, item);
    std::vector<int32_t> deltas;
    for (vaddr i = read_u32(queue + event_queue::pending); i != 0; i = read_u32(i)) {
        deltas.push_back(static_cast<int32_t>(read_u32(i + event_item::delta)));
    }
    EXPECT_EQ(deltas, (std::vector<int32_t>{10, 10, 10, 0}));
    EXPECT_EQ(read_u32(queue + event_queue::pending + 4 * 0), read_u32(queue + event_queue::pending));
}

TEST_F(SequencePlayer, ProgramChangeWaitsForItsInstrument) {
    const vaddr first = instrument();
    // Base key 48 makes the second instrument's sound different from the first one's, and the test
    // tells the two apart by their record addresses.
    const vaddr second = instrument({.sounds = {NoteSound{.key_base = 48}}});
    bank({first, second});
    write_u32(player + sp::state, seq_state::playing);
    midi(0xC0, 0);
    ASSERT_EQ(read_u32(channel(0) + ch_::instrument), first);
    loading = true;
    midi(0xC0, 1);
    EXPECT_EQ(read_u32(channel(0) + ch_::instrument), 0u);
    EXPECT_EQ(read_u8(channel(0) + ch_::load_pending), 1u);
    // The old instrument goes back even though the new one has not arrived, so for a while the
    // channel has none. The pending flag is what separates this from an ordinary channel without
    // an instrument.
    ASSERT_EQ(neighbours.count(release), 1u) << "the old instrument is released at once";
    EXPECT_EQ(neighbours.calls_to(release)[0].args[0], first) << "with its bank word";
    midi(0x90, 60, 100);
    midi(0xB0, 7, 90);
    EXPECT_TRUE(notes().empty()) << "held while its instrument loads";
    std::vector<std::pair<int32_t, uint16_t>> held;
    for (auto e : pending()) {
        if (e.second == seq_type::midi) held.push_back(e);
    }
    const int32_t retry = static_cast<int32_t>(now() % 16000 == 0 ? 33333 : 33333);
    // The three are the program change itself, the note-on and the volume message. Each is put
    // back in the queue to be tried again after the same delay, so they keep their order.
    ASSERT_EQ(held.size(), 3u);
    for (auto [due, type] : held) EXPECT_EQ(due, retry);

    loading = false;
    run_until(now() + 33333);
    EXPECT_EQ(read_u32(channel(0) + ch_::instrument), second);
    EXPECT_EQ(read_u8(channel(0) + ch_::load_pending), 0u);
    ASSERT_EQ(notes().size(), 1u) << "the note held back sounds on arrival";
    EXPECT_EQ(read_u32(notes()[0] + vs_::sound), read_u32(second + 16));
    // The arriving instrument sets the channel's volume to its own 127. The held volume message
    // has to come after it, or the 90 would be overwritten.
    EXPECT_EQ(read_u8(channel(0) + ch_::volume), 90u) << "in the order the messages came";
    EXPECT_EQ(neighbours.count(release), 1u) << "released once";
    // The same program again: released and asked for again.
    const uint32_t asked = loads;
    // Asking for the program that is already loaded is not a shortcut: the instrument is released
    // and the loader is asked once more.
    midi(0xC0, 1);
    EXPECT_EQ(neighbours.count(release), 2u);
    EXPECT_EQ(loads, asked + 1);
}

// The instrument's settings and its first sound's envelope reach the
// channel, each field from its own; only sounds whose first word is still
// an offset (below 0x100000) are relocated, by the instrument and the
// sample ROM base.
TEST_F(SequencePlayer, ProgramChangeCopiesTheInstrumentAndRelocatesOnlyOffsetSounds) {
    namespace bs = game::audio::bank_sound;
    namespace wt = game::audio::wave_table;
    constexpr vaddr inst = 0x80600000;
    const vaddr s0 = inst + 0x40, s1 = inst + 0x50, s2 = inst + 0x60, env = inst + 0x80, table = inst + 0x100;
    // The whole range is cleared first, so that fields the test does not set read as 0.
    for (vaddr a = inst; a < inst + 0x120; a += 4) write_u32(a, 0);
    write_bytes(inst, {0x51, 0x22, 7, 1, 1, 2, 3, 4, 5, 6, 7, 8});
    write_u16(inst + 12, 0x0123);
    write_u16(inst + 14, 3);
    for (uint32_t i = 0; i < 3; i++) write_u32(inst + 16 + 4 * i, s0 + 0x10 * i);
    // The first word of each sound decides for the whole record. A value of 0x100000 or more is
    // taken as an address already, and only the third row, one below the limit, has its three
    // words moved up by the instrument's address.
    const uint32_t words[3][3] = {{env, inst + 0x90, inst + 0xA0},       // already relocated
                                  {0x00100000, 0x00100010, 0x00100020},  // at the threshold: taken as relocated
                                  {0x000FFFFF, 0x10, 0x100}};            // offsets
    for (uint32_t i = 0; i < 3; i++) {
        for (uint32_t w = 0; w < 3; w++) write_u32(s0 + 0x10 * i + 4 * w, words[i][w]);
    }
    write_u32(env + 0, 11111);
    write_u32(env + 4, 22222);
    write_u32(env + 8, 33333);
    write_bytes(env + 12, {0x66, 0x44});
    write_u32(table + wt::base, 0x1000);
    write_u8(table + wt::type, 2);
    write_u32(synth + game::audio::synthesizer::sample_rom_base, 0x00ABC000);
    bank({instrument(), inst});
    const vaddr c = channel(2);
    // These three bytes start out non-zero, so the zeros expected later show that the program
    // change clears them.
    write_u8(c + ch_::detune, 9);
    write_u8(c + ch_::override, 1);
    write_u8(c + ch_::osc_channel, 4);
    // The return value 0 means that the instrument is in place. The routine gives 1 when the
    // channel has to wait for it.
    EXPECT_EQ(call(game::program_change, player, 1u, 2u), 0u);
    EXPECT_EQ(read_u32(c + ch_::instrument), inst);
    EXPECT_EQ((std::vector<uint32_t>{read_u32(c + ch_::attack_time), read_u32(c + ch_::decay_time),
                                     read_u32(c + ch_::release_time), read_u8(c + ch_::attack_volume),
                                     read_u8(c + ch_::decay_volume)}),
              (std::vector<uint32_t>{11111, 22222, 33333, 0x66, 0x44}));
    EXPECT_EQ((std::vector<uint32_t>{read_u8(c + ch_::volume), read_u8(c + ch_::pan),
                                     read_u8(c + ch_::priority), read_u16(c + ch_::bend_range)}),
              (std::vector<uint32_t>{0x51, 0x22, 7, 0x0123}));
    EXPECT_EQ(bytes_at(c + ch_::tremolo, 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ((std::vector<uint32_t>{read_u8(c + ch_::load_pending), read_u8(c + ch_::detune),
                                     read_u8(c + ch_::override), read_u8(c + ch_::osc_channel),
                                     read_u16(c + ch_::program)}),
              (std::vector<uint32_t>{0, 0, 0, 0, 1}));
    // The fourth value is the mark that a sound was relocated. It is set on the third sound only,
    // as the other two were left as they stood.
    const auto sound = [&](vaddr s) {
        return std::vector<uint32_t>{read_u32(s), read_u32(s + 4), read_u32(s + 8), read_u8(s + bs::relocated)};
    };
    EXPECT_EQ(sound(s0), (std::vector<uint32_t>{env, inst + 0x90, inst + 0xA0, 0}));
    EXPECT_EQ(sound(s1), (std::vector<uint32_t>{0x00100000, 0x00100010, 0x00100020, 0}));
    EXPECT_EQ(sound(s2), (std::vector<uint32_t>{inst + 0xFFFFF, inst + 0x10, table, 1}));
    // The table's sample offset 0x1000 is moved by the ROM base 0x00ABC000, not by the
    // instrument's address, because the samples stay in ROM while the tables lie in memory.
    EXPECT_EQ(read_u32(table + wt::base), 0x00ABD000u) << "its samples by the sample ROM base";
}

// A loader's answer counts only as a word-aligned direct-mapped address of
// the first 16 MiB; the loader is chosen for the synthesizer, the slot and
// the index, and asked for the slot as a table or for a sound's slot as a
// plain record.
TEST_F(SequencePlayer, BankLoadAcceptsOnlyAlignedDirectMappedAnswers) {
    uint32_t answer = 0;
    neighbours.fake(loader, [&answer](uint8_t*, recomp_context* c) { c->r2 = game::reg_of(answer); });
    const vaddr inst = instrument({.sounds = {NoteSound{}, NoteSound{}, NoteSound{}}});
    const vaddr slots = bank({inst}) + 12;
    struct Case {
        uint32_t answer, record;
    } cases[] = {{0x80001230, 0x80001230}, {0x80FFFFFC, 0x80FFFFFC}, {0x80001232, 0}, {0x80001231, 0},
                 {0x81000000, 0},          {0xA0001230, 0},          {0x00001230, 0}, {0, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.answer);
        answer = k.answer;
        EXPECT_EQ(U32(call(game::bank_load, synth, slots, static_cast<uint32_t>(-1))), k.record);
    }
    neighbours.clear_calls();
    answer = 0x80001230;
    EXPECT_EQ(U32(call(game::bank_load, synth, slots, 2u)), 0x80001230u);
    const auto chosen = neighbours.calls_to(loader_select).at(0), asked = neighbours.calls_to(loader).at(0);
    EXPECT_EQ((std::vector<uint32_t>(chosen.args, chosen.args + 3)), (std::vector<uint32_t>{synth, slots, 2}));
    // An index of 2 leads through the bank slot to the instrument and then to its third sound
    // slot, at 16 + 2 x 4. The second argument is 1 for the instrument's own slot, with index -1,
    // and 0 for a sound.
    EXPECT_EQ((std::vector<uint32_t>(asked.args, asked.args + 2)), (std::vector<uint32_t>{inst + 16 + 8, 0}));
    call(game::bank_load, synth, slots, static_cast<uint32_t>(-1));
    const auto table = neighbours.calls_to(loader).at(1);
    EXPECT_EQ((std::vector<uint32_t>(table.args, table.args + 2)), (std::vector<uint32_t>{slots, 1}));
    // A sound's slot past the end of memory is refused without asking.
    const vaddr high_slot = reserve(4);
    // With the instrument 24 bytes before the end, the slot of sound 2 is at -24 + 16 + 8 = 0,
    // exactly the end of memory. The slot of sound 1 lies 4 bytes lower and still fits.
    write_u32(high_slot, 0x80800000 - 24);
    neighbours.clear_calls();
    EXPECT_EQ(U32(call(game::bank_load, synth, high_slot, 2u)), 0u);
    EXPECT_EQ(neighbours.count(loader), 0u);
    EXPECT_EQ(U32(call(game::bank_load, synth, high_slot, 1u)), 0x80001230u) << "the slot before it is in memory";

    // Retaining hands the retain routine the instrument, or the record in
    // the instrument's sound slot.
    neighbours.clear_calls();
    call(game::bank_retain, synth, inst, static_cast<uint32_t>(-1));
    call(game::bank_retain, synth, inst, 2u);
    const auto retained = neighbours.calls_to(retain);
    ASSERT_EQ(retained.size(), 2u);
    EXPECT_EQ(retained[0].args[0], inst);
    EXPECT_EQ(retained[1].args[0], read_u32(inst + 16 + 8));

    // Through a program change: a refused answer leaves the channel waiting.
    answer = inst | 2;
    EXPECT_EQ(call(game::program_change, player, 0u, 3u), 1u);
    EXPECT_EQ(read_u32(channel(3) + ch_::instrument), 0u);
    EXPECT_EQ(read_u8(channel(3) + ch_::load_pending), 1u);
}

TEST_F(SequencePlayer, AnEmptyInstrumentArrivingForAPendingChannelEndsTheWait) {
    const vaddr empty = instrument({.sounds = {}});
    bank({empty});
    write_u32(player + sp::state, seq_state::playing);
    loading = true;
    midi(0xC0, 0);
    ASSERT_EQ(read_u8(channel(0) + ch_::load_pending), 1u);
    // This note is held back with the program change. It is the event that would go round for ever
    // if the wait did not end.
    midi(0x90, 60, 100);

    loading = false;
    run_until(now() + 33333);
    // An instrument without sounds is not put on the channel, so the held note finds nothing to
    // play. Only the pending flag has to clear, which lets the note be dropped on its next try.
    EXPECT_EQ(read_u32(channel(0) + ch_::instrument), 0u);
    EXPECT_EQ(read_u8(channel(0) + ch_::load_pending), 0u) << "the channel no longer waits";
    run_until(now() + 33333);
    EXPECT_TRUE(notes().empty());
    for (auto [due, type] : pending()) EXPECT_NE(type, seq_type::midi) << "the held note is not posted again";
}

TEST_F(SequencePlayer, ASequenceReadingOutsideRamStopsItsPlayer) {
    bank({instrument()});
    const vaddr reader = sequence(96, {{0, test::TrackBytes().delta(0).note(0x90, 60, 80, 10).delta(10).end()}});
    play(reader);
    // The first track's read position is moved to the last 8 bytes of memory, so reading on from
    // there soon crosses the end.
    write_u32(reader + cseq::read_pos[0], 0x80800000 - 8);
    testing::internal::CaptureStderr();
    run_until(now() + 200000);
    // The second run checks that the stop is final. The log must hold a single line, so the player
    // may not report the same trouble at each tick.
    run_until(now() + 200000);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(state(), seq_state::stopped);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("[game]"), std::string::npos);
}

TEST_F(SequencePlayer, MutatedSequencesStayInsideTheirMemory) {
    bank({instrument(), instrument({.sounds = {NoteSound{.key_min = 30, .key_max = 90}}})});
    test::TrackBytes a, b;
    a.delta(0).tempo(400000).delta(0).bytes({0xC0, 1}).delta(0).loop_start(1, 0).delta(0).note(0x90, 60, 100, 20)
        .delta(5).bytes({0xB0, 7, 80, 0, 0xE0, 0x00, 0x50}).delta(5).bytes({0xB0, 255, 10}).delta(5)
        .loop_end(3, 3, 4).delta(8).end();
    b.delta(2).note(0x91, 48, 90, 0).delta(3).bytes({0x81, 48, 0}).delta(1).bytes({0xB1, 64, 127}).delta(1)
        .note(0x91, 50, 90, 6).delta(2).bytes({0xB1, 64, 0}).delta(4).end();
    const std::vector<uint8_t> image = test::compact_sequence(24, {{0, a}, {1, b}});
    const std::string original(image.begin(), image.end());
    // The sequence gets 0x800 bytes and a marker word follows directly behind them. Mutated data
    // is limited to 0x7F0 bytes, so nothing but a stray write can change the marker.
    const vaddr data = reserve(0x810);
    const vaddr reader = reserve(cseq::size);
    write_u32(data + 0x800, 0xC0FFEE00);
    // A fixed seed produces the same 300 mutations in each run, so a failure can be repeated.
    test::Mutator mutator(0xA3);
    int played = 0;
    testing::internal::CaptureStderr();
    for (int round = 0; round < 300; round++) {
        const std::string bytes = mutator.mutate(original, {"\xFE", "\xFF\x2D\x00\x01", "\x90\x7F", "\xFF\x51"}, 0x7F0);
        // The rest of the buffer is filled with zeros, so that nothing of a longer earlier round
        // is left behind a shorter one.
        for (uint32_t i = 0; i < 0x800; i++) write_u8(data + i, i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : 0);
        handle(seq_type::stop);
        // The time after the stop lets the notes end and the player come to rest before the next
        // sequence is given to it.
        run_until(now() + 100000);
        // An image that the fit check turns down is not played at all. The count of played rounds
        // below makes sure that this does not empty the test.
        if (!sequence_fits(rdram, data, static_cast<uint32_t>(bytes.size()))) continue;
        call(game::cseq_init, reader, data);
        play(reader);
        // A mutated loop may repeat without end, so the round is limited by the number of handler
        // calls and does not wait for the sequence to finish.
        for (int calls = 0; calls < 200; calls++) call(game::__n_CSPVoiceHandler, player);
        played++;
    }
    testing::internal::GetCapturedStderr();
    EXPECT_GT(played, 100);
    EXPECT_EQ(read_u32(data + 0x800), 0xC0FFEE00u) << "nothing past the sequence is written";
}

TEST_F(SequencePlayer, NotesSoundThroughTheFrameBuild) {
    bank({instrument({.sounds = {NoteSound{.attack = 1000, .decay = 1000, .release = 1000}}})});
    // A quarter note of 24 ticks at 488 µs a tick: about 12 ms.
    const vaddr reader = sequence(
        24, {{0, test::TrackBytes().delta(0).bytes({0xC0, 0}).delta(0).note(0x90, 60, 100, 24).delta(200).end()}});
    // Both calls only queue events. Nothing here calls the player's handler directly, as the frame
    // build runs it as a client of the synthesizer.
    call(game::seqplayer_set_sequence, player, reader);
    call(game::seqplayer_play, player);
    const vaddr count = reserve(4), output = reserve(736 * 4);
    std::vector<size_t> sounding;
    std::vector<uint32_t> commands;
    for (int frame = 0; frame < 8; frame++) {
        // The output address is passed as a physical one, with the segment bits masked off.
        call(game::synth_frame_build, list, count, output & 0x1FFFFFFF, 736);
        sounding.push_back(notes().size());
        commands.push_back(read_u32(count));
    }
    EXPECT_GT(commands[1], commands.back()) << "the voice's commands while it sounds";
    EXPECT_EQ(state(), seq_state::stopped) << "the sequence ended and the stop came";
    EXPECT_EQ(sounding.front(), 1u);
    EXPECT_EQ(sounding.back(), 0u) << "the note ended 32 ms after its release";
}

TEST_F(SequencePlayer, MessagesToTheGameAndTheHost) {
    neighbours.fake(game::fn::message_send_recomp);
    test::HookRecorder notes_probe(game::hooks::sound_notes_probe);
    ready();
    constexpr vaddr reports = 0x80123400;
    write_u32(player + sp::marker_queue, reports);
    write_u32(player + audio_client::due, 0x00012345);
    // The low two bits ask for reports of note-on and note-off. The report id, 5, is kept above
    // them.
    write_u8(channel(0) + ch_::report_flags, 0x03 | (5 << 2));
    write_u32(player + sp::usec_per_tick, 1000);
    midi(0x90, 62, 100, 30);
    const vaddr vs = notes().back();
    midi(0x80, 62);
    write_u32(game::audio_at::seq_controller_handlers + 4 * 30, game::fn::ctl_speech_bank.address);
    write_u32(game::audio_at::seq_controller_handlers + 4 * 31, game::fn::ctl_speech_play.address);
    midi(0xB0, 92, 0x0B);  // a marker
    midi(0xB0, 30, 3);
    midi(0xB0, 31, 7);
    const auto sent = neighbours.calls_to(game::fn::message_send_recomp);
    ASSERT_EQ(sent.size(), 3u);
    // The length is 30 ticks x 1000 = 30,000 microseconds, or 0x7530. Its low byte makes room for
    // the id, so the message is 0x7505 and the length arrives rounded down to a multiple of 256.
    EXPECT_EQ(sent[0].u32("message"), (30000u & ~0xFFu) | 5) << "note-on: the note's length and the report id";
    // The bit worth 8 sets a note-off apart from a note-on, whose low byte holds the id alone.
    EXPECT_EQ(sent[1].u32("message"), (62u << 16) | 8 | 5) << "note-off: the key";
    EXPECT_EQ(sent[2].u32("message"), ((0x00012345u << 5) & ~0xFFu) | 0x10 | 3) << "marker: due time and value";
    for (const auto& call : sent) EXPECT_EQ(call.address("queue"), reports);
    const auto speech = neighbours.calls_to(game::fn::sound_play_speech);
    ASSERT_EQ(speech.size(), 1u);
    // The bank controller only stores its number. The clip is put together when the play
    // controller arrives: 3 x 100 + 7 = 307.
    EXPECT_EQ(speech[0].u32("clip"), 307u);
    EXPECT_EQ(speech[0].u32("volume"), 0x7FFFu);
    EXPECT_EQ(speech[0].u32("balance"), 64u);
    // The host's notes probe sees each note record and its player.
    ASSERT_FALSE(notes_probe.calls().empty());
    EXPECT_EQ(U32(notes_probe.calls()[0].r4), vs);
    EXPECT_EQ(U32(notes_probe.calls()[0].r5), player);
}

// A note's effect send: the channel's flag kept, the player's offset
// times 127 truncated, the sum times the scale truncated, then clamped.
TEST_F(SequencePlayer, ANotesEffectSendTruncatesTwiceAndClamps) {
    ready();
    const vaddr vs = note(60);
    const struct {
        float offset, scale;
        uint8_t mix, expected;
    } rows[] = {
        {0.25f, 0.5f, 20, 25},           // (31 + 20) x 0.5
        {0.5f, 1.5f, 0x82, 0x80 | 97},   // (63 + 2) x 1.5: 97.5 truncated, the flag kept
        {1.0f, 2.0f, 100, 127},          // 454 clamped
        {-1.0f, 1.0f, 0x8A, 0x80 | 0},   // -117 clamped to 0, the flag kept
    };
    for (const auto& row : rows) {
        write_f32(player + sp::fx_send_offset, row.offset);
        write_f32(player + sp::fx_send_scale, row.scale);
        write_u8(channel(0) + ch_::fx_mix, row.mix);
        EXPECT_EQ(U32(call(game::voice_state_fx_mix, vs, player)), row.expected) << row.offset << " " << row.scale;
    }
}

TEST_F(SequencePlayer, PriorityAndEffectSendEvents) {
    ready();
    const vaddr sounding = note(60);
    const vaddr released = note(62);
    call(game::voice_release, player, released + vs_::voice, 100000);
    ASSERT_EQ(read_u8(released + vs_::phase), vs_::released);
    const uint8_t priority0 = read_u8(channel(0) + ch_::priority);

    // Channel byte at +4, value byte at +5.
    handle(seq_type::priority, 1u << 24 | 9u << 16);
    EXPECT_EQ(read_u8(channel(1) + ch_::priority), 9);
    EXPECT_EQ(read_u8(channel(0) + ch_::priority), priority0);

    write_u8(channel(0) + ch_::fx_mix, 20);
    // The released note's update count is noted just before the event, so any send that reached it
    // would show.
    const size_t r = updates_of(released);
    handle(seq_type::fx_send, game::float_bits(0.25f), game::float_bits(0.5f));
    EXPECT_EQ(read_f32(player + sp::fx_send_offset), 0.25f);
    EXPECT_EQ(read_f32(player + sp::fx_send_scale), 0.5f);
    const vaddr u = read_u32(pvoice_of(sounding + vs_::voice) + pvoice::updates_tail);
    EXPECT_EQ(read_u16(u + param_update::type), 16) << "the sounding note's send";
    // The offset gives 31.75, cut to 31, and (31 + 20) x 0.5 = 25.5 is cut to 25. Here the
    // player's offset and scale do apply, unlike in a plain change of the channel's mix.
    EXPECT_EQ(read_u32(u + param_update::value), 25u) << "(trunc(0.25 x 127) + 20) x 0.5";
    EXPECT_EQ(updates_of(released), r) << "a releasing note keeps its send";
}

} // namespace sequence_player_test
