// One speech frame through the microcode entry: set_address and
// load_overlay1 for one channel, 18 synthesis steps giving 576 samples, and
// the return through overlay 0. Reports samples synthesised per second.
#include <benchmark/benchmark.h>

#include <random>

#include "game/kit.h"
#include "game/rsp/dmem.h"
#include "game/rsp/ucode.h"
#include "platform/memory.h"

namespace {

constexpr uint64_t window_size = 1ULL << 32;
constexpr uint32_t task_at = 0x100000, list_at = 0x110000, text_at = 0x200000, data_at = 0x201000;
constexpr uint32_t state_at = 0x300000, frame_at = 0x310000;

void SpeechFrame(benchmark::State& state) {
    auto* rdram = static_cast<uint8_t*>(platform::reserve_memory(window_size));
    platform::protect_memory(rdram, 8u << 20, platform::Protection::read_write);
    const auto kseg0 = [](uint32_t p) { return 0x80000000u + p; };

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

    const uint32_t list[4] = {0x08000000, state_at, 0x07000000, frame_at};
    for (uint32_t i = 0; i < 4; i++) game::write_u32(rdram, kseg0(list_at + 4 * i), list[i]);
    const uint32_t task[16] = {2, 0, 0, 0, text_at, 0x1000, data_at, 0x800, 0, 0, 0, 0, list_at, 16, 0, 0};
    for (uint32_t i = 0; i < 16; i++) game::write_u32(rdram, kseg0(task_at + 4 * i), task[i]);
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
        for (uint32_t i = 0; i < 16; i++) {
            game::dmem_store_u32(0xFC0 + 4 * i, 0, game::read_u32(rdram, kseg0(task_at + 4 * i)));
        }
        game::rsp_dma_rdram_to_dmem(rdram, 0, data_at, 0xF7F);
        state.ResumeTiming();
        if (game::audio_ucode_dispatch(rdram, text_at) != game::exit_break) {
            state.SkipWithError("the task failed");
            break;
        }
        benchmark::DoNotOptimize(rsp_dmem);
    }
    state.SetItemsProcessed(576 * state.iterations());
    platform::release_memory(rdram, window_size);
}

BENCHMARK(SpeechFrame)->Unit(benchmark::kMicrosecond);

} // namespace
