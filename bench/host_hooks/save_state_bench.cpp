// What a save costs the game thread: the runtime's capture of the console
// (its 8 MiB of memory dominate) and the hand-over to the writer thread,
// against a plain copy of the console memory, the least a capture can cost.
// The file is written off the measured thread; each iteration waits for it
// untimed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "host/hooks/save_states.h"
#include "platform/memory.h"
#include "recomp/app_folders.h"

namespace {

constexpr size_t ram_size = 8u << 20;

struct Console {
    Console() {
        rdram = static_cast<uint8_t*>(platform::reserve_memory(1ull << 32));
        platform::protect_memory(rdram, ram_size, platform::Protection::read_write);
        for (size_t i = 0; i < ram_size; i += 4096) rdram[i] = static_cast<uint8_t>(i >> 12);
    }
    uint8_t* rdram;
};

Console& console() {
    static Console instance;
    return instance;
}

void BM_SaveStateGameThread(benchmark::State& state) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "fennik-save-state-bench";
    std::filesystem::create_directories(folder);
    recomp::set_app_folder_path(folder);
    fennik::reset_savestates();
    uint8_t* rdram = console().rdram;
    for (auto _ : state) {
        state.PauseTiming();
        fennik::savestate_queue_save(folder / "slot1.state");
        state.ResumeTiming();
        fennik::savestate_runtime_callback(rdram);
        state.PauseTiming();
        while (fennik::savestate_writers_running() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.ResumeTiming();
    }
    fennik::reset_savestates();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SaveStateGameThread)->Unit(benchmark::kMicrosecond);

void BM_CopyConsoleMemory(benchmark::State& state) {
    std::vector<uint8_t> copy;
    for (auto _ : state) {
        copy.assign(console().rdram, console().rdram + ram_size);
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_CopyConsoleMemory)->Unit(benchmark::kMicrosecond);

} // namespace
