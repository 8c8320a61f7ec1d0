// Seeded mutation runs over the pack database reader (with resolution and
// writing of what it accepts) and the DDS header decoder.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "prism/dds.h"
#include "prism/packs/file_system.h"
#include "prism/packs/replacement_database.h"
#include "support/temp_folder.h"

namespace {

using namespace Prism;

// Carries each section the mutations should disturb: an entry with a backslash path, one with no
// path, and filters with and without their operation, so that a few edits turn up many odd
// combinations.
const char* const database_seed = R"({"configuration": {"autoPath": "rice", "configurationVersion": 2,
    "defaultOperation": "stall", "defaultShift": "half", "hashVersion": 5},
  "textures": [{"path": "a\\b.png", "hashes": {"prism": "00000000000000ab", "rice": "G#n_x"}, "operation": "preload"},
               {"hashes": {"prismv1": "cd"}, "shift": "none"}, {"path": "c", "hashes": {"prism": "ef"}}],
  "operationFilters": [{"wildcard": "*.dds", "operation": "preload"}, {"wildcard": "ui/*?"}],
  "shiftFilters": [{"wildcard": "*", "shift": "none"}], "extraFiles": ["x.txt"]})";

const std::vector<std::string> tokens = {"{", "}", "[", "]", ",", ":", "\"", "null", "true", "1e999", "-1",
                                         "\"auto\"", "\"preload\"", "\"rice\"", "\\\\", "*", "?", "\"..\"",
                                         "\"/\"", "\"\\u0000\"", "{\"textures\":", "\"hashes\":{}", "\xff"};

// Applies one to four edits to its own copy. `at` may equal the size, which both insert and erase
// accept, so text can also grow at its end.
std::string mutate(std::string s, std::mt19937& rng) {
    for (int edits = 1 + static_cast<int>(rng() % 4); edits > 0; edits--) {
        const size_t at = rng() % (s.size() + 1);
        switch (rng() % 4) {
            case 0:
                // An edit before this one may have erased everything, and the modulo needs a size
                // above zero.
                if (!s.empty()) s[rng() % s.size()] = static_cast<char>(rng());
                break;
            case 1: s.erase(at, rng() % 12); break;
            case 2: s.insert(at, s.substr(rng() % (s.size() + 1), rng() % 24)); break;
            default: s.insert(at, tokens[rng() % tokens.size()]); break;
        }
    }
    return s;
}

TEST(ReplacementDatabaseFuzz, MutatedDatabasesReadResolveAndWriteOrFailCleanly) {
    test::TempFolder folder;
    // The names answer the seed: a/b.png is its backslash path, and two others are its hash texts
    // with an extension. The contents do not matter, as nothing here decodes an image.
    for (const char* file : {"a/b.png", "a/b.dds", "G#n_x.png", "00000000000000ab.dds", "ui/z.png", "c.PNG"}) {
        std::filesystem::create_directories((folder / file).parent_path());
        test::write_text(folder / file, "x");
    }
    const auto pack = FileSystemDirectory::create(folder.path());
    std::mt19937 rng(0x7e57);
    int accepted = 0;
    testing::internal::CaptureStderr();
    for (int run = 0; run < 3000; run++) {
        const std::string text = mutate(database_seed, rng);
        const std::optional<ReplacementDatabase> db = parseReplacementDatabase(text);
        if (!db) continue;
        accepted++;
        ReplacementResolvedPathMap paths;
        std::vector<uint64_t> missing;
        std::unordered_set<std::string> preload;
        // Once a text is accepted, resolving it has to succeed, even when its paths match no file.
        EXPECT_TRUE(db->resolvePaths(*pack, 0, paths, false, &missing, &preload));
        for (const auto& [hash, resolved] : paths) EXPECT_TRUE(pack->exists(resolved.relativePath)) << text;
        // What the writer accepts reads back to the same text.
        std::ostringstream out;
        // The comparison is between two written texts, since the mutated input may differ from the
        // writer's own layout.
        if (!db->writeJson(out)) continue;
        std::ostringstream again;
        const std::optional<ReplacementDatabase> reread = parseReplacementDatabase(out.str());
        ASSERT_TRUE(reread) << out.str();
        EXPECT_TRUE(reread->writeJson(again));
        EXPECT_EQ(again.str(), out.str());
    }
    testing::internal::GetCapturedStderr();
    // Guards the test itself: of 3000 texts at least 101 must be accepted and at least 101
    // refused, or one of the two outcomes would go nearly untested.
    EXPECT_GT(accepted, 100);
    EXPECT_LT(accepted, 2900);
}

TEST(DdsHeaderFuzz, RandomHeadersDecodeWithinTheirBytes) {
    std::mt19937 rng(0xdd5);
    const uint32_t interesting[] = {0, 1, 0x4, 0x40, 0x20000, 0x200, 0xFE00, 0x800000, 0x200000,
                                    0x30315844 /* "DX10" */, 0x31545844 /* "DXT1" */, 0xFFFFFFFF, 28, 97, 3, 4};
    for (int run = 0; run < 5000; run++) {
        // A quarter of the sizes fall anywhere from 0 to 159, which cuts headers short. The rest
        // are 128 bytes, the magic and plain header, or 148, which adds the 20 bytes of the DX10
        // header.
        const size_t size = rng() % 4 == 0 ? rng() % 160 : (rng() % 2 ? 128 : 148);
        std::vector<uint8_t> bytes(size);
        for (size_t at = 0; at + 4 <= size; at += 4) {
            const uint32_t v = rng() % 2 ? interesting[rng() % std::size(interesting)] : static_cast<uint32_t>(rng());
            std::memcpy(bytes.data() + at, &v, 4);
        }
        if (size >= 4 && rng() % 4 != 0) std::memcpy(bytes.data(), "DDS ", 4);
        DDSDescriptor d;
        // True means the header was refused; the descriptor is only looked at after false.
        if (decodeDDSHeader(bytes.data(), bytes.size(), d)) continue;
        ASSERT_GE(bytes.size(), d.headerSize);
        EXPECT_GE(d.width, 1u);
        EXPECT_GE(d.mipCount, 1u);
        // The results are dropped: these calls only have to get through whatever counts the
        // decoder accepted.
        ddsSubresourceOffset(d, d.mipCount - 1, d.arraySize);
        ddsRowPitch(d, d.mipCount - 1);
    }
}

} // namespace
