// The test cartridge's sound: the bank file, its records and samples parts
// and the sequence table, room 1's music record and the game data the
// hover's sound reads. Three things sound in play, each its own tone so
// that a recording tells them apart:
//  - room 1's track, a sequence that takes the bank's instrument 1 (a
//    looping sine, loaded on demand from the records part) and holds one
//    note for a while, then ends;
//  - the jump's hover sound, sound effect 1566 of the bank's first
//    instrument: a lower sine, which the positioned sound's owner routine
//    ends a frame or two after its start (see plant_sound_constants);
//  - the characters' sound effects, the footsteps (test_cart_characters.cpp).
// Every other sound effect id of the first instrument names a sound of
// volume 0, and the front end's tracks keep a note-only sequence at volume
// 0: the front end itself is silent. (The player the test level places in
// the title room can hover there on the title page's presses.)
#include <cmath>
#include <numbers>
#include <vector>

#include "game/audio/audio_start.h"
#include "game/kit.h"
#include "game/player/player_moves.h"
#include "support/audio_data.h"
#include "support/level_builder.h"
#include "support/test_cartridge.h"

namespace test {

namespace {

namespace tc = test_cart;

constexpr uint32_t round_up(uint32_t v, uint32_t to) { return (v + to - 1) & ~(to - 1); }

// ADPCM frames of a sine of `period` samples, 7 steps high at scale 11:
// with the codebook's zero predictor every sample is its nibble × 2048.
int sine_step(uint32_t n, uint32_t period) {
    return static_cast<int>(std::lround(7 * std::sin(2 * std::numbers::pi * (n + 0.5) / period)));
}

Bytes sine_frames(uint32_t frames, uint32_t period) {
    Bytes bytes;
    for (uint32_t f = 0; f < frames; f++) {
        bytes.push_back(11 << 4);
        for (uint32_t i = 0; i < 16; i += 2) {
            bytes.push_back(static_cast<uint8_t>((sine_step(16 * f + i, period) & 15) << 4 |
                                                 (sine_step(16 * f + i + 1, period) & 15)));
        }
    }
    return bytes;
}

void put(Bytes& part, uint32_t at, const Bytes& bytes) {
    if (part.size() < at + bytes.size()) part.resize(at + bytes.size(), 0);
    std::copy(bytes.begin(), bytes.end(), part.begin() + at);
}

} // namespace

void sound_bank_assets(AssetTreeBuilder& tree) {
    // The tone effects: the hover's, then the characters'.
    std::vector<ToneEffect> tones = {{tc::hover_sound, tc::hover_sound_period, tc::hover_sound_frames}};
    for (const ToneEffect& t : character_sounds()) tones.push_back(t);

    // The samples part: the music's loop of 16 frames, then each tone
    // effect's frames.
    constexpr uint32_t music_frames = 16;
    const Bytes music_wave = sine_frames(music_frames, tc::music_period);
    Bytes samples;
    put(samples, 0, music_wave);
    std::vector<uint32_t> wave_at;
    for (const ToneEffect& t : tones) {
        wave_at.push_back(round_up(static_cast<uint32_t>(samples.size()), 16));
        put(samples, wave_at.back(), sine_frames(t.frames, t.period));
    }

    // The records part: the music's instrument (a table record of whole
    // 128-byte blocks), then the tone effects and the silent sound. A sound
    // effect's key map names its volume group in its lowest key (group 0,
    // which a room's set-up puts at the room's level).
    LoopSpec loop;
    loop.end = 16 * music_frames;
    loop.count = -1;
    for (uint32_t i = 0; i < 16; i++) loop.state[i] = static_cast<int16_t>(sine_step(i, tc::music_period) * 2048);
    SoundSpec note;
    note.envelope.decay = 0xFFFFFFFF;
    note.wave.length = 9 * music_frames;
    note.wave.loop = loop;
    StoredInstrumentSpec music;
    music.sounds = {note};
    const Bytes instrument = stored_instrument(music);
    Bytes records;
    put(records, 0, instrument);
    SoundSpec effect;
    effect.envelope.decay = 0xFFFFFFFF;
    effect.key_map.key_max = 0;
    std::vector<std::pair<uint32_t, uint32_t>> tone_at;  // offset, size in the records part
    for (size_t i = 0; i < tones.size(); i++) {
        effect.wave.base = wave_at[i];
        effect.wave.length = 9 * tones[i].frames;
        const Bytes block = sound_block(effect);
        tone_at.push_back({round_up(static_cast<uint32_t>(records.size()), 8), static_cast<uint32_t>(block.size())});
        put(records, tone_at.back().first, block);
    }
    effect.volume = 0;
    const Bytes silent = sound_block(effect);
    const uint32_t silent_at = round_up(static_cast<uint32_t>(records.size()), 8);
    put(records, silent_at, silent);
    records.resize(round_up(static_cast<uint32_t>(records.size()), 8), 0);

    // The bank: the first instrument's sound effects 1 .. 1566 (ids count
    // from 1), program 1 the music's instrument.
    InstrumentSpec effects;
    effects.sounds.assign(tc::hover_sound, load_token(silent_at, static_cast<uint32_t>(silent.size())));
    for (size_t i = 0; i < tones.size(); i++) effects.sounds.at(tones[i].id - 1) = load_token(tone_at[i].first, tone_at[i].second);
    BankSpec bank;
    bank.first = effects;
    bank.other_instruments = {load_token(0, static_cast<uint32_t>(instrument.size()), 1)};
    Bytes bank_bytes = bank_file({bank}).bytes;
    bank_bytes.resize(round_up(static_cast<uint32_t>(bank_bytes.size()), 8), 0);
    tree.set({23, 0}, AssetNode::plain(bank_bytes));
    tree.set({23, 1}, AssetNode::plain(records));
    tree.set({23, 2}, AssetNode::plain(samples));

    // The sequence table: every number names the front end's note-only
    // sequence, room 1's track its own. The room's: program 1, one note of
    // the instrument's base key held for music_ticks, then the end.
    std::map<uint32_t, TrackBytes> front_end_tracks;
    front_end_tracks[0] = TrackBytes().delta(0).tempo(500000).delta(0).note(0x90, 60, 100, 240).delta(240).end();
    const Bytes front_end = compact_sequence(480, front_end_tracks);
    std::map<uint32_t, TrackBytes> room_tracks;
    room_tracks[0] = TrackBytes()
                         .delta(0)
                         .tempo(500000)
                         .delta(0)
                         .bytes({0xC0, 1})
                         .delta(0)
                         .note(0x90, 60, 127, tc::music_ticks)
                         .delta(tc::music_ticks)
                         .end();
    const Bytes room = compact_sequence(480, room_tracks);
    constexpr uint32_t front_end_at = round_up(4 + 8 * game::audio::sequence_slots, 16);
    const uint32_t room_at = round_up(front_end_at + static_cast<uint32_t>(front_end.size()), 16);
    std::vector<std::pair<uint32_t, uint32_t>> entries(game::audio::sequence_slots,
                                                       {front_end_at, static_cast<uint32_t>(front_end.size())});
    entries[tc::room_music] = {room_at, static_cast<uint32_t>(room.size())};
    Bytes table = sequence_file(entries);
    put(table, front_end_at, front_end);
    put(table, room_at, room);
    tree.set({23, 3}, AssetNode::plain(table));
}

void plant_sound_constants(uint8_t* rdram) {
    // The animations during which the hover's sound goes on (a list ended
    // by 0): the hover's own. The test player's type has two animations
    // and never plays it, so the owner routine ends the sound at the first
    // pass of the positioned sounds that looks at it, one frame after the
    // pass it started in.
    game::write_u16(rdram, game::jump_data::hover_sound_block, tc::hover_animation);
    game::write_u16(rdram, game::jump_data::hover_sound_block + 2, 0);
}

Bytes with_room_music(uint32_t room, Bytes header) {
    if (room != tc::play_room || header.size() < 0x3A) return header;
    // The music record (level information +0x2C): the track and its volume,
    // no channel muted, no second track; mode 0 stops the sounds of before
    // and starts the track.
    const auto u16 = [&](uint32_t at, uint32_t v) {
        header[at] = static_cast<uint8_t>(v >> 8);
        header[at + 1] = static_cast<uint8_t>(v);
    };
    u16(0x2C, tc::room_music);
    u16(0x2E, tc::music_volume);
    for (const uint32_t at : {0x30u, 0x32u, 0x34u, 0x36u}) u16(at, 0);
    header[0x38] = 0;
    return header;
}

} // namespace test
