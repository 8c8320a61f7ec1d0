// One speech frame through the microcode entry: set_address and
// load_overlay1 for one channel, 18 synthesis steps giving 576 samples, and
// the return through overlay 0. Reports samples synthesised per second.
#include <benchmark/benchmark.h>

#include <random>

#include "audio_task_bench.h"

namespace mp3_synthesis_bench {

using namespace bench_audio;

constexpr uint32_t state_at = 0x300000, frame_at = 0x310000;

void SpeechFrame(benchmark::State& state) {
    uint8_t* rdram = open_console();

    // Microcode data: overlay descriptors, the dispatch entries the two
    // commands need, and made-up synthesis tables.
    std::mt19937 random(1);
    for (uint32_t i = 0; i < 0xF80; i += 2) {
        game::write_u16(rdram, kseg0(data_at + i), (uint16_t)((int)(random() % 0x2001) - 0x1000));
    }
    game::write_u32(rdram, kseg0(data_at), 0x1B8);
    game::write_u16(rdram, kseg0(data_at + 4), 0xDC7);
    game::write_u16(rdram, kseg0(data_at + 6), 0x1238);
    game::write_u32(rdram, kseg0(data_at + 8), 0xF70);
    game::write_u16(rdram, kseg0(data_at + 0xC), 0xDC7);
    game::write_u16(rdram, kseg0(data_at + 0xE), 0x1238);
    game::write_u16(rdram, kseg0(data_at + 0x10 + 2 * 7), 0x1214);
    game::write_u16(rdram, kseg0(data_at + 0x10 + 2 * 8), 0x13FC);

    write_task(rdram, {command(8, 0, state_at), command(7, 0, frame_at)});
    for (uint32_t i = 0; i < 1088; i += 2) {
        game::write_u16(rdram, kseg0(state_at + i), (uint16_t)(random() % 2001 - 1000));
    }

    for (auto _ : state) {
        state.PauseTiming();
        game::write_u32(rdram, kseg0(frame_at), 0x00010000);
        game::write_u32(rdram, kseg0(frame_at + 4), 0x00010000);
        for (uint32_t i = 8; i < 0x488; i += 2) {
            game::write_u16(rdram, kseg0(frame_at + i), (uint16_t)(random() % 8001 - 4000));
        }
        prepare_dmem(rdram);
        state.ResumeTiming();
        if (!dispatch(rdram)) {
            state.SkipWithError("the task failed");
            break;
        }
    }
    state.SetItemsProcessed(576 * state.iterations());
    close_console(rdram);
}

BENCHMARK(SpeechFrame)->Unit(benchmark::kMicrosecond);

} // namespace mp3_synthesis_bench
