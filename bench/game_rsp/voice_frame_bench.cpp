// One audio frame of 736 stereo samples with 40 voices through the
// microcode entry: per 184-sample chunk every voice loads its ADPCM frames,
// decodes, resamples at its own pitch and goes through the envelope mixer;
// the main mix is interleaved and saved. Reports the real-time factor on one
// core (seconds of audio per second). The second run takes a C50 vector
// other than all ones, which moves the resampler's positions through the
// vector unit's multiplies. The `baseline` runs keep to the x86-64
// baseline's forms where the CPU has wider ones.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "audio_task_bench.h"
#include "vector_paths.h"

namespace voice_frame_bench {

using namespace bench_audio;

constexpr uint32_t frames_at = 0x300000, states_at = 0x380000, output_at = 0x3C0000, codebook_at = 0x3D0000;
constexpr uint32_t voices = 40;

std::vector<Command> frame_list() {
    enum : uint32_t { adpcm = 1, clear = 2, envelope = 3, load = 4, resample = 5, save = 6, codebook = 11, interleave = 13 };
    std::vector<Command> list = {command(codebook, 256, codebook_at)};
    for (uint32_t chunk = 0; chunk < 4; chunk++) {
        for (uint32_t buffer : {0x4E0u, 0x650u, 0x7C0u, 0x930u}) {
            list.push_back(command(clear, buffer, 368));
        }
        for (uint32_t voice = 0; voice < voices; voice++) {
            const uint32_t frames = frames_at + 0x1000 * voice + 168 * chunk, state = states_at + 0x100 * voice;
            const uint32_t pitch = 0x4000 + 0x200 * voice; // 0.5 to about 0.8
            list.push_back(command(load, 168 << 12, frames));
            list.push_back(command(adpcm, state, 18 * 32 << 16 | 0x180));
            list.push_back(command(resample, state + 0x20, pitch << 14 | 0x1A0 << 2));
            list.push_back(command(envelope, 0, state + 0x40));
        }
        list.push_back(command(interleave, 0, 0));
        list.push_back(command(save, 736 << 12, output_at + 736 * chunk));
    }
    return list;
}

void write_data_image(uint8_t* rdram, int c50_lane) {
    const auto vector = [&](uint32_t offset, std::initializer_list<int> lanes) {
        for (int lane : lanes) {
            game::write_u16(rdram, kseg0(data_at + offset), (uint16_t)lane);
            offset += 2;
        }
    };
    write_dispatch_entries(rdram);
    vector(0x30, {0xF000, 0x0F00, 0x00F0, 0x000F, 1, 16, 256, 4096});
    vector(0x40, {2, 4, 6, 8, 10, 12, 14, 16});
    vector(0x50, {c50_lane, c50_lane, c50_lane, c50_lane, c50_lane, c50_lane, c50_lane, c50_lane});
    vector(0x60, {0, 32, 2, 2048, 8, 0x7FFF, 0, 0});
    vector(0x70, {0, 1, 0, 0, 0, 1, 0, 0});
    vector(0x80, {0, 0, 0, 1, 0, 0, 0, 1});
    vector(0x90, {0, 0x2000, 0x4000, 0x6000, 0x8000, 0xA000, 0xC000, 0xE000});
    vector(0xA0, {0x4000, 0x3000, 0x2000, 0x1000, -0x1000, -0x2000, -0x3000, -0x4000});
    for (uint32_t row = 0; row < 64; row++) {
        const int f = (int)(row * 512);
        vector(0xC0 + 8 * row, {0, -f / 8, 32767 - f, f});
    }
}

void VoiceFrame(benchmark::State& state, int c50_lane, game::ucode::VectorPath path) {
    game::ucode::set_vector_path(path);
    uint8_t* rdram = open_console();

    write_data_image(rdram, c50_lane);
    uint32_t seed = 1;
    for (uint32_t i = 0; i < voices * 0x1000; i++) {
        seed = seed * 1103515245 + 12345;
        game::write_u8(rdram, kseg0(frames_at + i), (uint8_t)(seed >> 16));
    }
    for (uint32_t i = 0; i < 256; i += 2) {
        game::write_u16(rdram, kseg0(codebook_at + i), (uint16_t)(int16_t)(std::sin(i * 0.1) * 1500));
    }
    for (uint32_t voice = 0; voice < voices; voice++) {
        // Envelope parameters: targets, rates, dry and wet gains.
        const uint16_t parameters[8] = {0x6000, 0x0010, 0, 0x5000, 0x0008, 0, 0x4000, 0x1000};
        for (uint32_t k = 0; k < 8; k++) {
            game::write_u16(rdram, kseg0(states_at + 0x100 * voice + 0x40 + 0x40 + 2 * k), parameters[k]);
        }
    }

    write_task(rdram, frame_list());
    run_frames(state, rdram, audio_frame_seconds);
    game::ucode::set_vector_path(game::ucode::widest_vector_path());
}

using game::ucode::VectorPath;
BENCHMARK_CAPTURE(VoiceFrame, unit_ones, 1, game::ucode::widest_vector_path())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(VoiceFrame, twos, 2, game::ucode::widest_vector_path())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(VoiceFrame, unit_ones_baseline, 1, VectorPath::baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(VoiceFrame, twos_baseline, 2, VectorPath::baseline)->Unit(benchmark::kMicrosecond);

} // namespace voice_frame_bench
