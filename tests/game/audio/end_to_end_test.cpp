// The synthesizer and the microcode together: a player starts one voice
// (a looping ADPCM sine) and later stops it; every frame's command list runs
// as an audio task. With FENNIK_TEST_WAV naming a file, the samples are
// written there as a WAV file to listen to.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "game/rsp/ucode.h"
#include "recomp/rsp.h"
#include "support/ucode_data.h"
#include "synth_fixture.h"

namespace {

using namespace game::audio;
using game::vaddr;

constexpr uint32_t rate = 22020;
constexpr uint32_t frame_samples = 736;
constexpr double source_period = 32.0;  // samples of the sine in the wave table
constexpr float pitch = 0.75f;

recomp::RspUcodeFunc* audio_microcode(const OSTask* task) { return task->type == 2 ? game::audio_ucode_dispatch : nullptr; }

void write_wav(const char* path, const std::vector<int16_t>& interleaved) {
    std::ofstream out(path, std::ios::binary);
    const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = static_cast<uint32_t>(2 * interleaved.size());
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(interleaved.data()), bytes);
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
    if (const char* path = std::getenv("FENNIK_TEST_WAV")) write_wav(path, samples);
    ASSERT_EQ(ticks > stop_tick, true);
    ASSERT_GT(stop_time, 2000u);

    // Playing: every chunk sounds, left and right about alike at pan 64
    // (pan gains 64 and 63).
    const size_t played_to = stop_time - stop_time % 184;
    for (size_t chunk = 184; chunk + 184 <= played_to; chunk += 184) {
        const std::vector<int16_t> part = left(chunk, chunk + 184);
        int peak = 0;
        for (int16_t s : part) peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_GT(peak, 4000) << "chunk at " << chunk;
        EXPECT_NEAR(samples[2 * chunk + 50], samples[2 * chunk + 51], std::abs(samples[2 * chunk + 50]) * 0.02 + 2);
    }

    // The frequency by zero crossings: the table's sine at the pitch.
    const std::vector<int16_t> playing = left(368, played_to - 184);
    int crossings = 0;
    for (size_t i = 1; i < playing.size(); i++) {
        if ((playing[i - 1] < 0) != (playing[i] < 0)) crossings++;
    }
    const double seconds = static_cast<double>(playing.size()) / rate;
    const double frequency = crossings / 2.0 / seconds;
    const double expected = rate / source_period * pitch;
    EXPECT_NEAR(frequency, expected, expected * 0.01);

    // Silence from the chunk after the stop.
    const size_t silent_from = played_to + 2 * 184;
    for (size_t i = silent_from; i < samples.size() / 2; i++) {
        ASSERT_EQ(samples[2 * i], 0) << "sample " << i;
        ASSERT_EQ(samples[2 * i + 1], 0) << "sample " << i;
    }
}

} // namespace
