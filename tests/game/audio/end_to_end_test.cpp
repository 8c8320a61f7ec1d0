// The synthesizer and the microcode together: a player starts one voice
// (a looping ADPCM sine) and later stops it; every frame's command list runs
// as an audio task. Then the whole road of a sound effect: the sound system
// started from a synthetic cartridge, a sound played and stopped by the
// sound manager, the frames built and run as the audio thread does and
// their samples taken by the host. With FENNIK_TEST_WAV naming a file, the
// samples are written there as a WAV file to listen to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game/audio/audio_start.h"
#include "game/audio/sound_channels.h"
#include "game/audio/sound_rooms.h"
#include "running_audio.h"
#include "synth_fixture.h"
#include "wav_file.h"

namespace end_to_end_test {

using namespace game::audio;
using audio_test::audio_microcode;
using audio_test::heard;
using game::vaddr;

constexpr uint32_t rate = 22020;
constexpr uint32_t frame_samples = 736;
constexpr double source_period = 32.0;  // samples of the sine in the wave table
constexpr float pitch = 0.75f;

// The frequency of a sine by its zero crossings.
double crossing_frequency(const std::vector<int16_t>& wave) {
    int crossings = 0;
    for (size_t i = 1; i < wave.size(); i++) {
        if ((wave[i - 1] < 0) != (wave[i] < 0)) crossings++;
    }
    return crossings / 2.0 / (static_cast<double>(wave.size()) / rate);
}

int peak_of(const std::vector<int16_t>& wave) {
    int peak = 0;
    for (int16_t s : wave) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

class SynthEndToEnd : public audio_test::SynthFixture {
protected:
    static constexpr vaddr player_handler = 0x15700200;
    static constexpr uint32_t tick_usec = 16000;

    void SetUp() override {
        SynthFixture::SetUp();
        recomp::set_rsp_microcode_lookup(audio_microcode);
        test::ucode_data::plant(rdram, game::audio_at::audio_ucode_data);
        const vaddr params = place_words({1, 2048, 0, 400, 0x2000, 0, 0x4000, 0, 0, 0});
        make_synth({.pvoices = 4, .updates = 32, .rate = rate, .fx_type = {6, 0}, .fx_params = {params, 0}});
        voice = reserve(synth_voice::size);
        wave = wave_table({.frames = 16, .loop_count = -1, .loop_start = 0, .loop_end = 256});
        neighbours.fake(player_handler, [this](uint8_t*, recomp_context* c) {
            if (ticks == 0) {
                allocate(voice);
                start(voice, {.wave = wave, .pitch = pitch, .volume = 0x7FFF, .pan = 64});
            } else if (ticks == stop_tick) {
                stop_time = param_time();
                call(game::voice_stop, voice);
            }
            ticks++;
            c->r2 = tick_usec;
        });
        const vaddr client = reserve(audio_client::size);
        write_u32(client + audio_client::handler, player_handler);
        call(game::synth_add_client, client);
        output = reserve(frame_samples * 4);
        count = reserve(4);
        task = reserve(64);
    }
    void TearDown() override {
        recomp::set_rsp_microcode_lookup(nullptr);
        SynthFixture::TearDown();
    }

    // Builds and runs one frame; appends its samples.
    void run_frame() {
        const vaddr end = static_cast<vaddr>(call(game::synth_frame_build, list, count, output & 0x1FFFFFFF, frame_samples));
        ASSERT_EQ(end, list + 8 * read_u32(count));
        const uint32_t words[16] = {2, 0, 0, 0, 0x100291A0, 0x1000, game::audio_at::audio_ucode_data & 0x1FFFFFFF, 0x800,
                                    0, 0, 0, 0, list & 0x1FFFFFFF, end - list, 0, 0};
        for (uint32_t i = 0; i < 16; i++) write_u32(task + 4 * i, words[i]);
        ASSERT_TRUE(recomp::run_rsp_task(rdram, reinterpret_cast<OSTask*>(rdram + (task - 0x80000000u))));
        for (uint32_t i = 0; i < 2 * frame_samples; i++) samples.push_back(static_cast<int16_t>(read_u16(output + 2 * i)));
    }
    std::vector<int16_t> left(size_t from, size_t to) {
        std::vector<int16_t> out;
        for (size_t i = from; i < to; i++) out.push_back(samples[2 * i]);
        return out;
    }

    vaddr voice = 0, wave = 0, output = 0, count = 0, task = 0;
    uint32_t ticks = 0, stop_tick = 20, stop_time = 0;
    std::vector<int16_t> samples;  // interleaved left, right
};

TEST_F(SynthEndToEnd, AVoicePlaysItsPitchAndStops) {
    for (int f = 0; f < 14; f++) run_frame();
    if (const char* path = std::getenv("FENNIK_TEST_WAV")) audio_test::write_wav(path, samples, rate);
    ASSERT_EQ(ticks > stop_tick, true);
    ASSERT_GT(stop_time, 2000u);

    // Playing: every chunk sounds, left and right about alike at pan 64
    // (pan gains 64 and 63).
    const size_t played_to = stop_time - stop_time % 184;
    for (size_t chunk = 184; chunk + 184 <= played_to; chunk += 184) {
        EXPECT_GT(peak_of(left(chunk, chunk + 184)), 4000) << "chunk at " << chunk;
        EXPECT_NEAR(samples[2 * chunk + 50], samples[2 * chunk + 51], std::abs(samples[2 * chunk + 50]) * 0.02 + 2);
    }

    // The frequency by zero crossings: the table's sine at the pitch.
    const double expected = rate / source_period * pitch;
    EXPECT_NEAR(crossing_frequency(left(368, played_to - 184)), expected, expected * 0.01);

    // Silence from the chunk after the stop.
    const size_t silent_from = played_to + 2 * 184;
    for (size_t i = silent_from; i < samples.size() / 2; i++) {
        ASSERT_EQ(samples[2 * i], 0) << "sample " << i;
        ASSERT_EQ(samples[2 * i + 1], 0) << "sample " << i;
    }
}

class AudioEndToEnd : public audio_test::RunningAudio {
protected:
    static constexpr uint32_t sound_frames = 16;  // 256 samples: 8 periods of the sine
    // A volume group the room set-up puts at the room's level at once.
    static constexpr uint32_t group = 2, room_level = 23000;

    void SetUp() override {
        RunningAudio::SetUp();
        // A looping sine, its sound record in the records part and its
        // frames in the samples part.
        test::LoopSpec loop{.start = 0, .end = 16 * sound_frames, .count = -1};
        for (uint32_t i = 0; i < 16; i++) loop.state[i] = static_cast<int16_t>(audio_test::sine_nibble(i) * 2048);
        const test::Bytes sound = test::sound_block({
            .envelope = {.attack = 0, .decay = 0xFFFFFFFF, .release = 0},
            .key_map = {.key_min = group, .key_max = 0, .key_base = 60},
            .wave = {.base = 0, .length = 9 * sound_frames, .type = 0, .loop = loop},
        });
        put_sound_bank(std::vector<uint32_t>(150, 64), {test::load_token(0, static_cast<uint32_t>(sound.size()))}, sound,
                       audio_test::sine_frames(sound_frames));
        call(game::sound_init);
        call(game::sound_level_setup, 1u);
    }
};

TEST_F(AudioEndToEnd, ASoundEffectReachesTheHostAtItsPitchAndLevelAndStops) {
    constexpr uint32_t volume = 0x4000, pan = 32;
    constexpr int32_t cents = 700;
    run_frames(2);
    const uint16_t handle = static_cast<uint16_t>(game::fn::sound_play(rdram, &ctx, 1u, volume, pan, cents, 0u));
    ASSERT_NE(handle, 0u);
    run_frames(12);
    call(game::sound_stop, uint32_t{handle});
    run_frames(6);
    if (const char* path = std::getenv("FENNIK_TEST_WAV")) audio_test::write_wav(path, heard, rate);

    // 18 frames handed out (the last two are still on their way), normal size.
    ASSERT_EQ(heard.size(), 2u * 18 * frame_samples);
    const std::vector<int16_t> left = side(0, heard.size() / 2, 0), right = side(0, heard.size() / 2, 1);
    const auto onset = std::find_if(left.begin(), left.end(), [](int16_t s) { return s != 0; }) - left.begin();
    EXPECT_GE(onset, 2 * static_cast<long>(frame_samples)) << "silent until the sound starts";
    ASSERT_LT(onset, 6 * static_cast<long>(frame_samples)) << "the sound started within a few frames";

    // Steady playing: four frames from the second after the onset.
    const size_t from = onset + 2 * frame_samples, to = from + 4 * frame_samples;
    const double expected = rate / source_period * std::pow(2.0, cents / 1200.0);
    EXPECT_NEAR(crossing_frequency(side(from, to, 0)), expected, expected * 0.01);
    EXPECT_NEAR(crossing_frequency(side(from, to, 1)), expected, expected * 0.01);
    // The level: the sine's 7 × 2,048 at the volume and the group's level,
    // each side by its pan gain.
    const double full = 7 * 2048.0 * volume / 32768.0 * room_level / 32767.0;
    EXPECT_NEAR(peak_of(side(from, to, 0)), full * test::planted::pan_gain(pan) / 32768.0, full * 0.02);
    EXPECT_NEAR(peak_of(side(from, to, 1)), full * test::planted::pan_gain(127 - pan) / 32768.0, full * 0.02);

    // Silence once the stop has gone through.
    const std::vector<int16_t> last = side(heard.size() / 2 - 2 * frame_samples, heard.size() / 2, 0);
    EXPECT_EQ(peak_of(last), 0);
    EXPECT_EQ(peak_of(side(heard.size() / 2 - 2 * frame_samples, heard.size() / 2, 1)), 0);
}

} // namespace end_to_end_test
