// A seeded mutation run over the zip reader: small archives of every kind,
// each mutated a few thousand times, opened and read through fuzz_one, and
// a share of them read from a file as well as from memory.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "archive/zip_reader.h"
#include "support/temp_folder.h"
#include "support/zip_writer.h"
#include "zip_fuzz_one.h"

namespace {

// Opened as the texture packs open one; why one could not is not read here.
std::unique_ptr<archive::ZipFile> open_zip_file(const std::filesystem::path& path) {
    std::string problem;
    return archive::ZipFile::open(path, problem);
}

using test::Bytes;

std::vector<Bytes> seeds() {
    const Bytes text = test::text_bytes(400, 7);
    const Bytes noise = test::random_bytes(200, 8);
    std::vector<Bytes> out;
    for (bool zip64 : {false, true}) {
        out.push_back(test::zip_archive({{.name = "a.png", .data = text},
                                         {.name = "d/b.dds", .data = text, .method = 8},
                                         {.name = "c\\z.bin", .data = noise, .method = 93}},
                                        {.zip64 = zip64}));
        out.push_back(test::zip_archive({{.name = "short", .data = text, .method = 8, .recorded_size = 500},
                                         {.name = "x", .data = noise, .method = 12}},
                                        {.zip64 = zip64, .comment = "c"}));
    }
    return out;
}

// Mostly byte edits, half of them in the directory at the archive's end;
// now and then a cut, an insertion, a deletion or a splice.
Bytes mutate(Bytes s, std::mt19937& rng) {
    const int edits = 1 + static_cast<int>(rng() % 3);
    for (int e = 0; e < edits && s.size() > 4; e++) {
        const size_t tail = std::min<size_t>(s.size(), 200);
        const size_t at = rng() % 2 ? s.size() - 1 - rng() % tail : rng() % s.size();
        switch (rng() % 12) {
            case 0: case 1: case 2: s[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
            case 3: case 4: case 5: s[at] = static_cast<uint8_t>(rng()); break;
            case 6: case 7: s[at] = rng() % 2 ? 0xFF : 0x00; break;
            case 8: s.resize(at); break;
            case 9: s.insert(s.begin() + static_cast<long>(at), static_cast<uint8_t>(rng())); break;
            case 10: s.erase(s.begin() + static_cast<long>(at)); break;
            default: {
                const size_t from = rng() % s.size(), n = std::min<size_t>(rng() % 16, s.size() - from);
                const Bytes piece(s.begin() + static_cast<long>(from), s.begin() + static_cast<long>(from + n));
                s.insert(s.begin() + static_cast<long>(at), piece.begin(), piece.end());
                break;
            }
        }
    }
    return s;
}

TEST(ZipReaderFuzz, MutatedArchivesOpenOrFailCleanly) {
    const std::vector<Bytes> pool = seeds();
    std::mt19937 rng(0x21b7);
    for (const Bytes& s : pool) archive::fuzz_one(s.data(), s.size());
    int opened = 0;
    for (int run = 0; run < 4000; run++) {
        const Bytes input = mutate(pool[rng() % pool.size()], rng);
        archive::fuzz_one(input.data(), input.size());
        opened += archive::ZipReader::open(input).has_value();
    }
    // The run only means something when a good share of the inputs get
    // past the directory to the entries.
    EXPECT_GT(opened, 800);
    EXPECT_LT(opened, 3600);
}

// The same mutated archives written to a file and read from it give what
// they give from memory: the same verdict on the directory, the same
// entries, and each read the same result (and bytes, when it succeeds).
TEST(ZipReaderFuzz, MutatedArchivesReadFromAFileAsFromMemory) {
    const std::vector<Bytes> pool = seeds();
    std::mt19937 rng(0x5eed);
    test::TempFolder folder;
    const auto path = folder / "input.zip";
    int reads = 0;
    for (int run = 0; run < 600; run++) {
        const Bytes input = mutate(pool[rng() % pool.size()], rng);
        if (input.empty()) continue; // an empty file does not open at all
        test::write_text(path, std::string(input.begin(), input.end()));
        const auto memory = archive::ZipReader::open(input);
        const auto file = open_zip_file(path);
        ASSERT_EQ(memory.has_value(), file != nullptr) << run;
        if (!memory) continue;
        ASSERT_EQ(memory->entries().size(), file->entries().size()) << run;
        for (size_t i = 0; i < memory->entries().size(); i++) {
            const archive::ZipEntry& entry = memory->entries()[i];
            ASSERT_EQ(entry.name, file->entries()[i].name) << run;
            if (entry.uncompressedSize > 4096) continue;
            std::vector<uint8_t> from_memory(entry.uncompressedSize, 0x5A), from_file(entry.uncompressedSize, 0x5A);
            const bool read = memory->read(entry, from_memory);
            EXPECT_EQ(file->read(file->entries()[i], from_file), read) << run << " " << entry.name;
            // A failed read may leave its buffer partly written.
            if (read) {
                EXPECT_EQ(from_file, from_memory) << run << " " << entry.name;
            }
            reads += read;
        }
    }
    EXPECT_GT(reads, 200);
}

} // namespace
