// Cartridge reads against a plain host copy of the same size: the game loads
// all its data through them, so they should stay within 1.5x of memcpy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "recomp/pi.h"

namespace {

void BM_CartridgeRead(benchmark::State& state) {
    const size_t size = (size_t)state.range(0);
    std::vector<uint8_t> image(size + 4);
    for (size_t i = 0; i < image.size(); i++) {
        image[i] = (uint8_t)i;
    }
    recomp::set_rom(std::move(image));
    // Console address 0x80000000 is the start of this buffer.
    std::vector<uint8_t> memory(size + 16);
    for (auto _ : state) {
        recomp::read_cartridge(memory.data(), 0xFFFFFFFF80000000ULL, recomp::rom_bus_base, (uint32_t)size);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)size);
    recomp::set_rom({});
}
BENCHMARK(BM_CartridgeRead)->Arg(1 << 20)->Arg(32 << 20);

void BM_Memcpy(benchmark::State& state) {
    const size_t size = (size_t)state.range(0);
    std::vector<uint8_t> source(size, 1);
    std::vector<uint8_t> memory(size + 16);
    for (auto _ : state) {
        std::memcpy(memory.data(), source.data(), size);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)size);
}
BENCHMARK(BM_Memcpy)->Arg(1 << 20)->Arg(32 << 20);

} // namespace
