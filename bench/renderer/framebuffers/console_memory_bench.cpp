// The CPU work framebuffers do on console memory each frame, against copying
// the same bytes with memcpy: hashing a framebuffer's area (320 x 240 at 16
// bits, 640 x 480 at 32 bits) and the CPU side of one RAM upload, which reads
// the rows into console byte order and copies them into the staging buffer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "prism/framebuffers/console_memory.h"

namespace {

using Prism::ConsoleBytes;

constexpr uint32_t memorySize = 8 << 20;
constexpr uint32_t framebufferAddress = 0x200000;

const std::vector<uint8_t>& consoleMemory() {
    static const std::vector<uint8_t> memory = [] {
        std::vector<uint8_t> bytes(memorySize);
        for (uint32_t i = 0; i < memorySize; i++) bytes[i] = uint8_t(i * 2654435761u >> 24);
        return bytes;
    }();
    return memory;
}

// Argument: bytes of the framebuffer area.
void BM_MemcpyReference(benchmark::State& state) {
    const uint32_t bytes = uint32_t(state.range(0));
    std::vector<uint8_t> out(bytes);
    for (auto _ : state) {
        std::memcpy(out.data(), consoleMemory().data() + framebufferAddress, bytes);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

void BM_HashFramebufferArea(benchmark::State& state) {
    const uint32_t bytes = uint32_t(state.range(0));
    const ConsoleBytes memory{consoleMemory().data(), memorySize};
    for (auto _ : state) benchmark::DoNotOptimize(memory.hash(framebufferAddress, bytes));
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

void BM_RamUploadCpuSide(benchmark::State& state) {
    const uint32_t bytes = uint32_t(state.range(0));
    const ConsoleBytes memory{consoleMemory().data(), memorySize};
    std::vector<uint8_t> uploadBytes(bytes), staging(bytes);
    for (auto _ : state) {
        memory.read(framebufferAddress, uploadBytes.data(), bytes);
        std::memcpy(staging.data(), uploadBytes.data(), bytes);
        benchmark::DoNotOptimize(staging.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

constexpr int64_t area16 = 320 * 240 * 2;
constexpr int64_t area32 = 640 * 480 * 4;

BENCHMARK(BM_MemcpyReference)->Arg(area16)->Arg(area32);
BENCHMARK(BM_HashFramebufferArea)->Arg(area16)->Arg(area32);
BENCHMARK(BM_RamUploadCpuSide)->Arg(area16)->Arg(area32);

} // namespace
