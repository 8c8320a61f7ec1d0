// One game frame of the sound manager with the sound system running from a
// synthetic cartridge: the front end's music asked for, then the frame's
// sound, environment and music updates, and the audio frames that follow
// until the track's note is heard. With FENNIK_TEST_WAV naming a file, what
// the host took is written there as a WAV file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game/audio/music_service.h"
#include "game/audio/music_tracks.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/records.h"
#include "game/audio/sequence_player.h"
#include "game/audio/sound_environment.h"
#include "game/audio/sound_rooms.h"
#include "game/dialogue/speech.h"
#include "game/hud/trig.h"
#include "running_audio.h"
#include "synth_fixture.h"
#include "wav_file.h"

namespace music_frame_test {

using namespace game::audio;
using game::vaddr;
using audio_test::heard;

constexpr uint32_t frontend_track = 82;
constexpr uint32_t sound_frames = 16;  // 256 samples of a sine
constexpr uint32_t frame_samples = 736;

class MusicGameFrame : public audio_test::RunningAudio {
protected:
    void SetUp() override {
        RunningAudio::SetUp();
        // The track: program 1, then one long note. Program 1 is an
        // instrument loaded on demand: a looping sine over every key.
        const test::Bytes song = test::compact_sequence(
            24, {{0, test::TrackBytes().delta(0).bytes({0xC0, 1}).delta(0).note(0x90, 60, 100, 240).delta(240).end()}});
        test::LoopSpec loop{.start = 0, .end = 16 * sound_frames, .count = -1};
        for (uint32_t i = 0; i < 16; i++) loop.state[i] = static_cast<int16_t>(audio_test::sine_nibble(i) * 2048);
        const test::Bytes instrument = test::stored_instrument({.sounds = {{
            .envelope = {.attack = 0, .decay = 0xFFFFFFFF, .release = 0},
            .wave = {.base = 0, .length = 9 * sound_frames, .type = 0, .loop = loop},
        }}});
        put_sound_bank(std::vector<uint32_t>(150, 64), {}, instrument, audio_test::sine_frames(sound_frames),
                       {{frontend_track, song}}, {test::load_token(0, static_cast<uint32_t>(instrument.size()), 1)});
        call(game::sound_init);
        call(game::sound_level_setup, 1u);
        const vaddr row = game::audio_at::music_track_table + track_row::size * frontend_track;
        write_u16(row + track_row::base_volume, 0x7FFF);
        write_u32(row + track_row::flags, 1);
        neighbours.fake(game::fn::sinf, [](uint8_t*, recomp_context* c) { c->f0.fl = std::sin(c->f12.fl); });
        neighbours.fake(game::fn::voice_stream_get_state);
        write_u32(game::audio_ext::last_view_index, static_cast<uint32_t>(-1));
        write_u32(game::audio_ext::frame_ticks, 2);
        call(game::music_setup);
    }
    void game_frame() {
        call(game::sound_frame_update);
        call(game::func_10012020);
        call(game::music_frame_update, 0, 0, 0);
    }
    vaddr player(uint32_t slot) { return read_u32(game::audio_at::music_players + 4 * slot); }
};

TEST_F(MusicGameFrame, TheFrontEndsTrackStartsOnSlotZeroAndItsNoteSounds) {
    run_frames(2);
    EXPECT_EQ(call(game::music_frontend_select, 0), frontend_track);
    game_frame();
    const vaddr host = read_u32(music_host_word(0));
    ASSERT_NE(host, 0u);
    EXPECT_EQ(S32(read_u32(host + music_track::track)), static_cast<int32_t>(frontend_track));
    EXPECT_EQ(read_u16(game::audio_at::seq_slot_loaded), frontend_track);
    EXPECT_EQ(read_u32(host + music_track::applied_volume), 0x7FFFu);

    // The audio thread takes the start: the player plays the sequence.
    run_frames(1);
    EXPECT_EQ(read_u32(player(0) + sequence_player::state), 1u);
    EXPECT_EQ(read_u32(player(0) + sequence_player::sequence), game::audio_at::seq_slot_readers);

    // The instrument arrives a few frames later and the note sounds: the
    // sine at its own pitch (key 60 is the sound's base key).
    const size_t before = heard.size() / 2;
    run_frames(8);
    if (const char* path = std::getenv("FENNIK_TEST_WAV")) audio_test::write_wav(path, heard, output_rate);
    const std::vector<int16_t> left = side(before, heard.size() / 2, 0);
    const size_t onset = std::find_if(left.begin(), left.end(), [](int16_t v) { return v != 0; }) - left.begin();
    ASSERT_LT(onset, 5 * frame_samples) << "the note sounds within a few frames";
    int crossings = 0, peak = 0;
    for (size_t i = onset + frame_samples; i < onset + 3 * frame_samples; i++) {
        crossings += (left[i - 1] < 0) != (left[i] < 0);
        peak = std::max(peak, std::abs(static_cast<int>(left[i])));
    }
    EXPECT_NEAR(crossings, 2 * (2 * frame_samples) / 32, 2) << "two crossings every 32 samples";
    EXPECT_GT(peak, 2048) << "the sine's level, not noise";
}

} // namespace music_frame_test
