// One audio frame of 736 stereo samples through the microcode entry: four
// 184-sample chunks of the buffer and parameter commands a frame with eight
// voices and two effect buses emits, then the interleaved output saved.
// Reports the real-time factor on one core (seconds of audio per second).
#include <benchmark/benchmark.h>

#include <vector>

#include "audio_task_bench.h"

namespace audio_frame_bench {

using namespace bench_audio;

constexpr uint32_t samples_at = 0x300000, output_at = 0x380000;

std::vector<Command> frame_list() {
    enum : uint32_t { clear = 2, load = 4, save = 6, set_volume = 9, move = 10, codebook = 11, interleave = 13, loop = 15 };
    std::vector<Command> list;
    for (uint32_t chunk = 0; chunk < 4; chunk++) {
        for (uint32_t buffer : {0x4E0u, 0x650u, 0x7C0u, 0x930u}) {
            list.push_back(command(clear, buffer, 368));
        }
        for (uint32_t voice = 0; voice < 8; voice++) {
            const uint32_t source = samples_at + 0x1000 * voice + 112 * chunk;
            list.push_back(command(loop, 0, source + 0x800));
            list.push_back(command(codebook, 32, source + 0xC00));
            list.push_back(command(load, 112 << 12 | 0x000, source));
            list.push_back(command(set_volume, 6 << 16 | 0x4000, 0x20000100));
            list.push_back(command(set_volume, 0 << 16 | 0x3000, 0x7FFF0200));
            list.push_back(command(move, 0x000, 0x170u << 16 | 368));
        }
        for (uint32_t bus = 0; bus < 2; bus++) {
            const uint32_t line = samples_at + 0x10000 + 0x2000 * bus + 368 * chunk;
            list.push_back(command(load, 368 << 12 | 0x2E0, line));
            list.push_back(command(save, 368 << 12 | 0x7C0, line + 0x1000));
        }
        list.push_back(command(interleave, 0, 0));
        list.push_back(command(save, 736 << 12 | 0x000, output_at + 736 * chunk));
    }
    return list;
}

void AudioFrame(benchmark::State& state) {
    uint8_t* rdram = open_console();

    for (uint32_t i = 0; i < 0xF80; i++) game::write_u8(rdram, kseg0(data_at + i), (uint8_t)(i * 7));
    write_dispatch_entries(rdram);

    write_task(rdram, frame_list());
    run_frames(state, rdram, audio_frame_seconds);
}

BENCHMARK(AudioFrame)->Unit(benchmark::kMicrosecond);

} // namespace audio_frame_bench
