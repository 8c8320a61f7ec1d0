// The game's decoder against zlib's inflate on the same 2 MiB of output:
// the decoder writes console memory (byte order swizzled), zlib a host buffer.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include "game/kernel/inflate.h"
#include "platform/memory.h"
#include "support/cartridge.h"
#include "support/console_fixture.h"

namespace {

using test::Bytes;

// Measures decompression speed of the game's inflate routine and of zlib on one shared deflate
// stream. The fixture makes the data, compresses it and prepares console memory once; the game's
// decoder then reads its copy from src and writes to dst, while zlib works on host buffers. Both
// report throughput in decompressed bytes, so the rates compare directly.
constexpr uint64_t window_size = 1ULL << 32;
constexpr game::vaddr dst = 0x80100000;
constexpr game::vaddr src = 0x80500000;

// Text-like data with some incompressible stretches, as game assets mix.
Bytes sample() {
    Bytes data = test::text_bytes(2 << 20, 1);
    const Bytes noise = test::random_bytes(1 << 20, 2);
    for (size_t i = 0; i < data.size(); i += 64 * 1024) {
        // Each 64 KiB block opens with 8 KiB of noise, an eighth of the data. The noise offset i /
        // 8 moves on by 8 KiB a block, so block 1 reads from 8192 and no stretch repeats.
        for (size_t k = 0; k < 8 * 1024 && i + k < data.size(); k++) data[i + k] = noise[(i / 8 + k) % noise.size()];
    }
    return data;
}

struct Fixture {
    Bytes data = sample();
    // Built from data, so it must stay declared after it: members initialise in declaration order.
    Bytes stream = test::deflate_raw(data, 9);
    uint8_t* rdram = nullptr;
    recomp_context ctx{};

    Fixture() {
        rdram = static_cast<uint8_t*>(platform::reserve_memory(window_size));
        // Only the first 8 MiB of the 4 GiB reservation is opened; dst, src and the stack at
        // 0x807F0000 must all lie below 0x80800000.
        platform::protect_memory(rdram, 8u << 20, platform::Protection::read_write);
        test::enter_game_routines();
        test::plant_inflate_data(rdram);
        ctx.r29 = game::reg_of(0x807F0000);
        game::inflate_fixed_tables_init(rdram, &ctx);
        // The game's decoder gets these two bytes ahead of the raw stream; zlib reads stream
        // without them.
        Bytes block = {0x11, 0x72};
        block.insert(block.end(), stream.begin(), stream.end());
        game::write_bytes(rdram, src, block.data(), block.size());
    }
    ~Fixture() { platform::release_memory(rdram, window_size); }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_GameInflate(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        // Registers carry the arguments and the call works on the same context, so all are set
        // anew each time.
        f.ctx.r29 = game::reg_of(0x807F0000);
        f.ctx.r4 = game::reg_of(src);
        f.ctx.r5 = game::reg_of(dst);
        f.ctx.r6 = game::reg_of(test::test_work_area);
        game::inflate(f.rdram, &f.ctx);
        if (f.ctx.r2 != f.data.size()) state.SkipWithError("wrong size");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.data.size()));
}

void BM_ZlibInflate(benchmark::State& state) {
    Fixture& f = fixture();
    Bytes out(f.data.size());
    for (auto _ : state) {
        z_stream z{};
        // Negative window bits select raw deflate, with no zlib header or checksum, to match
        // deflate_raw.
        inflateInit2(&z, -15);
        z.next_in = f.stream.data();
        z.avail_in = static_cast<uInt>(f.stream.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        if (inflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("zlib failed");
        inflateEnd(&z);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.data.size()));
}

BENCHMARK(BM_GameInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);

} // namespace
