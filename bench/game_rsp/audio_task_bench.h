#pragma once
// What the audio benchmarks share: a console with its memory window, a task
// record with its command list, and the runner's DMEM preparation.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "game/kit.h"
#include "game/rsp/dmem.h"
#include "game/rsp/ucode.h"
#include "platform/memory.h"

namespace bench_audio {

constexpr uint64_t window_size = 1ULL << 32;
// Physical addresses, as the console library leaves them in a task.
constexpr uint32_t task_at = 0x100000, list_at = 0x110000, text_at = 0x200000, data_at = 0x201000;

constexpr uint32_t kseg0(uint32_t physical) { return 0x80000000u + physical; }

struct Command {
    uint32_t w0, w1;
};

inline Command command(uint32_t opcode, uint32_t w0_fields, uint32_t w1) { return {opcode << 24 | w0_fields, w1}; }

// The memory window with the console's 8 MiB open.
inline uint8_t* open_console() {
    auto* rdram = static_cast<uint8_t*>(platform::reserve_memory(window_size));
    platform::protect_memory(rdram, 8u << 20, platform::Protection::read_write);
    return rdram;
}

inline void close_console(uint8_t* rdram) { platform::release_memory(rdram, window_size); }

// Writes the command list and an audio task record naming it.
inline void write_task(uint8_t* rdram, const std::vector<Command>& list) {
    for (size_t i = 0; i < list.size(); i++) {
        game::write_u32(rdram, kseg0(list_at + 8 * (uint32_t)i), list[i].w0);
        game::write_u32(rdram, kseg0(list_at + 8 * (uint32_t)i + 4), list[i].w1);
    }
    const uint32_t task[16] = {2, 0, 0, 0, text_at, 0x1000, data_at, 0x800, 0, 0, 0, 0, list_at,
                               (uint32_t)(8 * list.size()), 0, 0};
    for (uint32_t i = 0; i < 16; i++) game::write_u32(rdram, kseg0(task_at + 4 * i), task[i]);
}

// What the runtime's task runner does before each task.
inline void prepare_dmem(uint8_t* rdram) {
    for (uint32_t i = 0; i < 16; i++) {
        game::dmem_store_u32(0xFC0 + 4 * i, 0, game::read_u32(rdram, kseg0(task_at + 4 * i)));
    }
    game::rsp_dma_rdram_to_dmem(rdram, 0, data_at, 0xF7F);
}

// Runs the task once; false when it did not end normally.
inline bool dispatch(uint8_t* rdram) {
    const bool ok = game::audio_ucode_dispatch(rdram, text_at) == game::exit_break;
    benchmark::DoNotOptimize(rsp_dmem);
    return ok;
}

// The microcode data's overlay descriptors and the sample commands' dispatch
// entries.
inline void write_dispatch_entries(uint8_t* rdram) {
    game::write_u32(rdram, kseg0(data_at), 0x1B8);
    game::write_u32(rdram, kseg0(data_at + 8), 0xF70);
    game::write_u16(rdram, kseg0(data_at + 0xE), 0x1238);
    const uint16_t entries[16] = {0x1AB0, 0x140C, 0x1240, 0x1D40, 0x1268, 0x1AE8, 0x129C, 0x1214,
                                  0x13FC, 0x12FC, 0x13B4, 0x12D0, 0x1FA4, 0x1340, 0x16B8, 0x13EC};
    for (uint32_t op = 0; op < 16; op++) game::write_u16(rdram, kseg0(data_at + 0x10 + 2 * op), entries[op]);
}

// One frame of the game's audio: 736 samples at 22020 Hz.
inline constexpr double audio_frame_seconds = 736.0 / 22020.0;

// Times the written task, one audio frame of `frame_seconds` per run, and
// reports the real-time factor; then closes the console.
inline void run_frames(benchmark::State& state, uint8_t* rdram, double frame_seconds) {
    for (auto _ : state) {
        prepare_dmem(rdram);
        if (!dispatch(rdram)) {
            state.SkipWithError("the task failed");
            break;
        }
    }
    state.counters["realtime_factor"] = benchmark::Counter(frame_seconds * (double)state.iterations(),
                                                           benchmark::Counter::kIsRate);
    close_console(rdram);
}

} // namespace bench_audio
