// Pack archives: opening one of 10,000 entries (one pass over the central
// directory into the name table), and loading a 4 MiB deflated entry
// against zlib inflating the same stream into the same room.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "prism/packs/file_system.h"
#include "support/temp_folder.h"
#include "support/zip_writer.h"

namespace {

using test::Bytes;

// Times opening a pack with many entries and inflating one large entry, each next to a leaner
// measurement of the same work. All four benchmarks share one fixture, built on first use before
// any timed loop. It keeps the large archive both on disk and in memory, and the raw deflate
// stream beside the archive that wraps it.
constexpr size_t entry_count = 10000;
constexpr size_t large_size = 4u << 20;

struct Fixture {
    // Must stay the first member: the paths below are initialised from it, in declaration order.
    test::TempFolder folder;
    std::string many_path = (folder / "many.rtz").string();
    std::string large_path = (folder / "large.rtz").string();
    Bytes many_archive;
    Bytes large_stream;

    Fixture() {
        std::vector<test::ZipMember> members;
        for (size_t i = 0; i < entry_count; i++) {
            char name[64];
            // Multiplying by an odd constant modulo 2^64 keeps all names distinct, spread over 100
            // folders. Entry 0 becomes textures/000/0000000000000000.dds, which the open benchmark
            // looks up.
            std::snprintf(name, sizeof(name), "textures/%03zu/%016llx.dds", i % 100,
                          static_cast<unsigned long long>(i * 0x9E3779B97F4A7C15ull));
            members.push_back({.name = name, .data = {1, 2, 3, 4}});
        }
        many_archive = test::zip_archive(members);
        test::write_text(many_path, std::string(many_archive.begin(), many_archive.end()));

        Bytes data = test::text_bytes(large_size, 3);
        const Bytes noise = test::random_bytes(256 * 1024, 4);
        // Every 64 KiB starts with 4 KiB of noise, so a sixteenth of the data hardly compresses.
        // Block n copies from noise offset n * 4096; the 64 blocks use up the 256 KiB exactly
        // once.
        for (size_t i = 0; i < data.size(); i += 64 * 1024) {
            for (size_t k = 0; k < 4096 && i + k < data.size(); k++) data[i + k] = noise[(i / 16 + k) % noise.size()];
        }
        large_stream = test::deflate_raw(data, 6);
        // Method 8 is deflate in the ZIP format; passing the stream as payload gives both
        // inflating benchmarks the same compressed bytes.
        const Bytes large = test::zip_archive({{.name = "large.dds", .data = data, .method = 8, .payload = large_stream}});
        test::write_text(large_path, std::string(large.begin(), large.end()));
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_OpenPackArchive(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        auto pack = Prism::FileSystemZip::create(f.many_path, "textures");
        // The name is relative to the "textures" base given above, and the look-up is part of the
        // timed work.
        if (!pack || !pack->exists("000/0000000000000000.dds")) state.SkipWithError("archive did not open");
        benchmark::DoNotOptimize(pack);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * entry_count));
}

void BM_ReadCentralDirectory(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        // Reads from the bytes in memory, so no file access is timed here.
        auto reader = archive::ZipReader::open(f.many_archive);
        if (!reader || reader->entries().size() != entry_count) state.SkipWithError("directory not read");
        benchmark::DoNotOptimize(reader);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * entry_count));
}

void BM_LoadDeflatedEntry(benchmark::State& state) {
    Fixture& f = fixture();
    // Opened once outside the loop, so only the load is timed.
    const auto pack = Prism::FileSystemZip::create(f.large_path, "");
    std::vector<uint8_t> out(large_size);
    for (auto _ : state) {
        if (!pack->load("large.dds", out.data(), out.size())) state.SkipWithError("load failed");
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * large_size));
}

// The reference: zlib alone, from memory into the same room.
void BM_ZlibInflateReference(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<uint8_t> out(large_size);
    for (auto _ : state) {
        z_stream z{};
        // Negative window bits select raw deflate, without the zlib header and checksum, as ZIP
        // entries store it. Set-up and tear-down are timed in each pass.
        inflateInit2(&z, -MAX_WBITS);
        z.next_in = f.large_stream.data();
        z.avail_in = static_cast<uInt>(f.large_stream.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        // Z_STREAM_END in a single call requires the whole input and room for all the output.
        if (inflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("zlib failed");
        inflateEnd(&z);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * large_size));
}

BENCHMARK(BM_OpenPackArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCentralDirectory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDeflatedEntry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflateReference)->Unit(benchmark::kMillisecond);

} // namespace
