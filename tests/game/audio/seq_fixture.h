#pragma once
// A sequence player on a synthesizer: the oscillator pool, a player with
// its channels and voice states, a bank of instruments already in memory
// with a faked loader (answering the instrument, or 0 while `loading`), the
// controller tables pointing at the player's own handlers, and helpers to
// run the player's handler as the synthesizer does.
#include <map>
#include <vector>

#include "game/audio/sequence_player.h"
#include "game/audio/speech.h"
#include "synth_fixture.h"

namespace audio_test {

struct NoteSound {
    uint8_t key_min = 0, key_max = 127, vel_min = 0, vel_max = 127, key_base = 60;
    int8_t detune = 0;
    uint8_t pan = 64, volume = 127;
    int32_t attack = 10000, decay = 20000, release = 30000;
    uint8_t attack_volume = 127, decay_volume = 100;
};

struct InstrumentDesc {
    std::vector<NoteSound> sounds = {NoteSound{}};
    uint8_t volume = 127, pan = 64, priority = 5;
    int16_t bend_range = 200;
    uint8_t tremolo[4] = {0, 0, 0, 0}, vibrato[4] = {0, 0, 0, 0};
};

class SeqPlayerFixture : public SynthFixture {
protected:
    // Fakes the synthesizer's loader and release callbacks use.
    static constexpr vaddr loader_select = 0x80001000, loader = 0x80001010, release = 0x80001020;
    static constexpr vaddr retain = 0x80001030, speech = game::fn::sound_play_speech.address;

    void SetUp() override;

    // A player with `voices` voice states and `events` event items.
    void make_player(uint32_t voices = 8, uint32_t events = 104);
    // The game's sound player on the audio heap (64 sound states, 64 events,
    // 20 voices, 8 volume groups); returns its record.
    vaddr start_sound_player();
    // An instrument record in memory; its sounds' wave tables are real.
    vaddr instrument(const InstrumentDesc& desc = {});
    // A bank whose instrument slots hold these records; set on the player
    // at once (as the set-bank event does).
    vaddr bank(const std::vector<vaddr>& instruments);
    // A compact sequence's reader, ready to be given to the player.
    vaddr sequence(uint32_t division, const std::map<uint32_t, test::TrackBytes>& tracks);
    // Plays a reader on the player: sequence, then play events, handled.
    void play(vaddr reader);

    // The listener law's game constants: an arcsine of 1 is a quarter turn
    // (64) and headings are byte angles; one view.
    void plant_listener_law();

    // Runs the handler while the next event is due at or before t.
    void run_until(uint32_t t);
    // Sends a MIDI message through the handler at once.
    void midi(uint8_t status, uint8_t data1, uint8_t data2 = 0, uint32_t duration = 0);
    void handle(uint16_t type, uint32_t word4 = 0, uint32_t word8 = 0);

    uint32_t now() { return read_u32(player + game::audio::sequence_player::time); }
    vaddr channel(uint32_t c) { return read_u32(player + game::audio::sequence_player::channels) + 60 * c; }
    // The pending events of the player: (due time from now, type).
    std::vector<std::pair<int32_t, uint16_t>> pending();
    std::vector<vaddr> notes();
    uint32_t state() { return read_u32(player + game::audio::sequence_player::state); }

    vaddr player = 0, seq_config = 0, the_bank = 0;
    bool loading = false;
    uint32_t loads = 0;
};

} // namespace audio_test
