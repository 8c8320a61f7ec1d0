// The texture-memory hash against byte strings built here from its rules
// (never by the code under test), a few of them also checked with the
// independent xxhsum tool; and a sweep of out-of-range tile fields that the
// sanitizers watch.
#include <gtest/gtest.h>
#include <xxhash.h>

#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "prism/texture_cache.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"
#include "texture_fixtures.h"
#include "support/needs.h"

namespace {

using Prism::TextureCache;
using Prism::TileDescriptor;
using test::make_tile;

// Half-open: expectedBytes copies from begin up to but not including end, so {4088, 4096} is the
// last 8 bytes. Neither bound wraps; a read that runs past 4,096 has to be written as two ranges.
struct Range {
    uint32_t begin, end;
};

// Bytes laid over the pattern so that the texels hold known palette indices. Without them, the
// entries a version 5 case must list would depend on the pattern.
struct Plant {
    uint32_t address;
    std::vector<uint8_t> bytes;
};

// One row gives both sides of the comparison: tile, size, tlut and version go to hashTMEM, while
// the ranges say by hand which bytes it has to read. The name doubles as the test's name and as
// the key of a lookup below, so it must be unique and made of letters and digits.
struct HashCase {
    const char* name;
    TileDescriptor tile;
    uint16_t width, height;
    uint32_t tlut;
    uint32_t version;
    std::vector<Plant> plants;  // texel bytes set before hashing
    std::vector<Range> ranges;  // TMEM ranges in the order they are hashed
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of a dump
// of the struct's raw bytes.
void PrintTo(const HashCase& c, std::ostream* out) { *out << c.name; }

// Palette entry e of the upper half, 8 bytes, palettes of 16 entries at 128-byte steps.
Range entry(uint32_t paletteBase, uint32_t e) { return {paletteBase + 8 * e, paletteBase + 8 * e + 8}; }

// Appends in the order given, because the hash depends on order. With base 2304 and entries {1, 3}
// the texels are followed by {2312, 2320} and {2328, 2336}.
std::vector<Range> rangesWithEntries(std::vector<Range> texels, uint32_t base, std::vector<uint32_t> entries) {
    for (uint32_t e : entries) texels.push_back(entry(base, e));
    return texels;
}

// Palette 5 starts at 2048 + 5 * 128 = 2688, so the sixteen ranges join up to 2688 to 2816. A hash
// that takes the palette in one piece must therefore equal one that takes it entry by entry.
std::vector<Range> allSixteenEntries() {
    std::vector<uint32_t> entries;
    for (uint32_t e = 0; e < 16; e++) entries.push_back(e);
    return rangesWithEntries({{0, 8}}, 2048 + 5 * 128, entries);
}

// Sixty-four entries of 8 bytes cover 2048 to 2560 without a gap, after 64 bytes of texels that
// name each of them once.
std::vector<Range> firstSixtyFourEntries() {
    std::vector<uint32_t> entries;
    for (uint32_t e = 0; e < 64; e++) entries.push_back(e);
    return rangesWithEntries({{0, 64}}, 2048, entries);
}

// Byte i holds i, so up to a count of 256 no index appears twice; beyond that the values start
// again at 0.
std::vector<uint8_t> countingBytes(uint32_t count) {
    std::vector<uint8_t> bytes(count);
    for (uint32_t i = 0; i < count; i++) bytes[i] = uint8_t(i);
    return bytes;
}

// Addresses follow from the tile: tmem 508 is byte 4064, so a 64-byte row reads 32 bytes to the
// end and 32 from 0. With a palette, tmem 300 (byte 2400) becomes 2400 - 2048 = 352 from version 3
// on. A 12-byte second row at 16 takes 16 to 24 and then 28 to 32 in versions 4 and 5, the far
// half of its last 8-byte word. One block of two such rows is 16 + 12 = 28 bytes.
const std::vector<HashCase>& hashCases() {
    // Built at the first call and kept until the program ends, so the reference and pointers into
    // the list stay valid, also while the test suites are being registered.
    static const std::vector<HashCase> cases = {
        {"Rgba32RowsThenTheSameRowsOfTheUpperHalf", make_tile(0, 3, 16, 0), 32, 2, 0, 5, {},
         {{0, 64}, {128, 192}, {2048, 2112}, {2176, 2240}}},
        {"Rgba32BlockThenTheUpperHalf", make_tile(0, 3, 8, 0), 32, 2, 0, 5, {}, {{0, 128}, {2048, 2176}}},
        {"RowCrossingTheEndContinuesAtZero", make_tile(0, 2, 16, 508), 32, 1, 0, 3, {}, {{4064, 4096}, {0, 32}}},
        {"ContinuationNoLongerThanTheRowStart", make_tile(2, 1, 1024, 2), 4096, 1, 0x8000, 3, {},
         {{16, 2048}, {0, 16}, {2048, 4096}}},
        {"OddRowOf12BytesVersion4", make_tile(4, 1, 2, 0), 12, 2, 0, 4, {}, {{0, 12}, {16, 24}, {28, 32}}},
        {"OddRowOf12BytesVersion5", make_tile(4, 1, 2, 0), 12, 2, 0, 5, {}, {{0, 12}, {16, 24}, {28, 32}}},
        {"OddRowOf12BytesVersion3IsWhole", make_tile(4, 1, 2, 0), 12, 2, 0, 3, {}, {{0, 12}, {16, 28}}},
        {"OddRowOf6BytesVersion4", make_tile(4, 1, 1, 0), 6, 2, 0, 4, {}, {{0, 6}, {8, 10}, {12, 16}}},
        {"Version1ReadsOneBlock", make_tile(4, 1, 2, 0), 12, 2, 0, 1, {}, {{0, 28}}},
        {"Version0IsVersion1", make_tile(4, 1, 2, 0), 12, 2, 0, 0, {}, {{0, 28}}},
        {"BlockCrossingTheEndContinuesAtZero", make_tile(0, 2, 4, 500), 16, 4, 0, 5, {}, {{4000, 4096}, {0, 32}}},
        {"FourBitIndices1And3AppendTwoEntries", make_tile(2, 0, 1, 0, 2), 4, 1, 0x8000, 5, {{0, {0x13, 0x31}}},
         rangesWithEntries({{0, 2}}, 2048 + 2 * 128, {1, 3})},
        {"FourBitAllSixteenIndicesEqualTheEntries", make_tile(2, 0, 2, 0, 5), 16, 1, 0x8000, 5,
         {{0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}}}, allSixteenEntries()},
        {"FourBitVersion4HashesItsWholePalette", make_tile(2, 0, 1, 0, 2), 4, 1, 0x8000, 4, {{0, {0x13, 0x31}}},
         {{0, 2}, {2304, 2432}}},
        {"EightBitEntriesInAscendingOrder", make_tile(2, 1, 1, 0), 4, 1, 0xC000, 5, {{0, {200, 5, 200, 70}}},
         rangesWithEntries({{0, 4}}, 2048, {5, 70, 200})},
        {"EightBitFullGroupEqualsItsEntries", make_tile(2, 1, 8, 0), 64, 1, 0x8000, 5, {{0, countingBytes(64)}},
         firstSixtyFourEntries()},
        {"EightBitVersion4HashesTheUpperHalf", make_tile(2, 1, 1, 0), 4, 1, 0x8000, 4, {}, {{0, 4}, {2048, 4096}}},
        {"NoPaletteWithoutTlutVersion1", make_tile(2, 0, 1, 0, 2), 4, 1, 0, 1, {}, {{0, 2}}},
        {"NoPaletteWithoutTlutVersion5", make_tile(2, 0, 1, 0, 2), 4, 1, 0, 5, {}, {{0, 2}}},
        {"PaletteTextureStartsAt352FromVersion3", make_tile(2, 1, 1, 300), 8, 2, 0x8000, 3, {},
         {{352, 368}, {2048, 4096}}},
        {"PaletteTextureStartsAt2400InVersion2", make_tile(2, 1, 1, 300), 8, 2, 0x8000, 2, {},
         {{2400, 2416}, {2048, 4096}}},
        // Palette numbers name one of 16 palettes: only the low 4 bits count.
        {"PaletteNumberAbove15UsesItsLow4Bits", make_tile(2, 0, 1, 0, 0xF3), 4, 1, 0x8000, 4, {},
         {{0, 2}, {2048 + 3 * 128, 2048 + 4 * 128}}},
        {"LastEntryOfPalette15", make_tile(2, 0, 1, 0, 15), 4, 1, 0x8000, 5, {{0, {0xFF, 0xFF}}},
         {{0, 2}, {4088, 4096}}},
        // A height of 0 makes the block length wrap; it wraps at the end of
        // texture memory like any other block.
        {"BlockOfHeight0StaysInTextureMemory", make_tile(4, 1, 1, 1), 4, 0, 0, 1, {}, {{8, 4096}, {0, 8}}},
        {"RowsOfHeight0FeedNoTexels", make_tile(4, 1, 2, 0), 4, 0, 0, 5, {}, {}},
    };
    return cases;
}

class TextureHash : public ::testing::TestWithParam<HashCase> {
protected:
    // GoogleTest builds a new fixture for each test, so bytes one test changes do not reach the
    // next.
    std::vector<uint8_t> tmem = test::patterned_tmem();

    // Has to run before expectedBytes and hashTMEM, since both read tmem. The copy checks no
    // bounds: address plus length must stay within 4,096.
    void plant(const HashCase& c) {
        for (const Plant& p : c.plants) std::copy(p.bytes.begin(), p.bytes.end(), tmem.begin() + p.address);
    }
    // The byte string the rules give: the ranges, then the parameters.
    std::vector<uint8_t> expectedBytes(const HashCase& c) const {
        // Tile address and palette number are not among these bytes. They only choose ranges, so
        // equal texels at two addresses give the same hash.
        std::vector<uint8_t> bytes;
        for (const Range& r : c.ranges) bytes.insert(bytes.end(), tmem.begin() + r.begin, tmem.begin() + r.end);
        // Writes the low byte first whatever the host's byte order, and leaves no struct padding
        // in the string: 0x8000 in 4 bytes becomes 00 80 00 00.
        const auto le = [&bytes](uint32_t value, int count) {
            for (int i = 0; i < count; i++) bytes.push_back(uint8_t(value >> (8 * i)));
        };
        // The parameters take 12 bytes, and their order and widths are part of the hash. For the
        // case with rows of height 0 they are the whole input, as it has no ranges.
        le(c.width, 2);
        le(c.height, 2);
        le(c.tlut, 4);
        le(c.tile.line, 2);
        le(c.tile.siz, 1);
        le(c.tile.fmt, 1);
        return bytes;
    }
};

TEST_P(TextureHash, HashesTheBytesItsRulesName) {
    const HashCase& c = GetParam();
    plant(c);
    const std::vector<uint8_t> expected = expectedBytes(c);
    // The expected side calls XXH3 directly on the hand-built string, so a mismatch means a
    // different set, order or width of bytes.
    EXPECT_EQ(TextureCache::hashTMEM(tmem.data(), c.tile, c.width, c.height, c.tlut, c.version),
              XXH3_64bits(expected.data(), expected.size()));
}

// The last argument replaces GoogleTest's numeric suffixes with the case names, so a single case
// can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Cases, TextureHash, ::testing::ValuesIn(hashCases()),
                         [](const ::testing::TestParamInfo<HashCase>& info) { return std::string(info.param.name); });

using TextureHashProperties = TextureHash;

// These tests share the fixture's memory under a second suite name and have no parameter, so
// GetParam must not be called in them.
TEST_F(TextureHashProperties, OnlyTheTlutValueChangesTheHash) {
    const TileDescriptor tile = make_tile(2, 1, 1, 0);
    for (uint32_t version = 0; version <= 5; version++) {
        SCOPED_TRACE(version);
        const uint64_t none = TextureCache::hashTMEM(tmem.data(), tile, 4, 1, 0, version);
        const uint64_t rgba16 = TextureCache::hashTMEM(tmem.data(), tile, 4, 1, 0x8000, version);
        const uint64_t ia16 = TextureCache::hashTMEM(tmem.data(), tile, 4, 1, 0xC000, version);
        EXPECT_NE(none, rgba16);
        // Both modes read the same texel and palette bytes here, so the 4-byte tlut value among
        // the parameters is all that tells them apart.
        EXPECT_NE(rgba16, ia16);
    }
}

TEST_F(TextureHashProperties, Version5IgnoresPaletteEntriesNoTexelUses) {
    const TileDescriptor tile = make_tile(2, 0, 1, 0, 2);
    // The four 4-bit texels become 1, 3, 3, 1, so entries 1 and 3 of palette 2 are the used ones.
    tmem[0] = 0x13;
    tmem[1] = 0x31;
    const uint64_t before = TextureCache::hashTMEM(tmem.data(), tile, 4, 1, 0x8000, 5);
    const uint64_t before4 = TextureCache::hashTMEM(tmem.data(), tile, 4, 1, 0x8000, 4);
    tmem[2048 + 2 * 128 + 8 * 2] ^= 0xFF; // entry 2: unused
    EXPECT_EQ(TextureCache::hashTMEM(tmem.data(), tile, 4, 1, 0x8000, 5), before);
    // Version 4 takes all 128 bytes of the palette, and the changed byte, 2048 + 256 + 16 = 2320,
    // lies among them.
    EXPECT_NE(TextureCache::hashTMEM(tmem.data(), tile, 4, 1, 0x8000, 4), before4);
    tmem[2048 + 2 * 128 + 8 * 3] ^= 0xFF; // entry 3: used
    // Entry 2 is still altered at this point, but the check above showed version 5 does not see
    // it, so the difference comes from entry 3 alone.
    EXPECT_NE(TextureCache::hashTMEM(tmem.data(), tile, 4, 1, 0x8000, 5), before);
}

TEST_F(TextureHashProperties, ReplacementPathKeysAreTheSourceIndexThenThePath) {
    const std::string path = "characters/fennik/face.dds";
    // 0x01020304 has four different bytes, so a wrong byte order in the index shows; it must be
    // hashed as 04 03 02 01 ahead of the path.
    for (uint32_t source : {0u, 1u, 0x01020304u}) {
        std::vector<uint8_t> bytes = {uint8_t(source), uint8_t(source >> 8), uint8_t(source >> 16),
                                      uint8_t(source >> 24)};
        bytes.insert(bytes.end(), path.begin(), path.end());
        EXPECT_EQ(TextureCache::hashReplacementPath(source, path), XXH3_64bits(bytes.data(), bytes.size()));
    }
    // The same relative path in two sources must not share a key, or one source's image would
    // stand in for the other's.
    EXPECT_NE(TextureCache::hashReplacementPath(0, path), TextureCache::hashReplacementPath(1, path));
}

// xxhsum's digest of the file, or an empty text when it gave none.
std::string xxhsumDigest(const test::TempFolder& folder, const std::filesystem::path& file) {
    // H3 selects the 64-bit XXH3, the same function as XXH3_64bits.
    const test::ToolRun run = test::run_tool(folder, test::needs::xxhsum, {"-H3", file.string()});
    if (run.status != 0) return {};
    // Accepts two output forms: the digest after the last "= ", or at the very start of the line.
    // Searching from the end passes over an equals sign in the file's path. Either way 16 hex
    // digits are taken, which is 64 bits.
    const size_t equals = run.out.rfind("= ");
    std::string digest = equals == std::string::npos ? run.out.substr(0, 16) : run.out.substr(equals + 2, 16);
    return digest;
}

TEST_F(TextureHashProperties, FiveByteStringsAgreeWithAnIndependentXxh3) {
    if (!std::filesystem::exists(test::needs::xxhsum)) SKIP_FOR_MISSING_NEED("xxhsum (Debian package xxhash) is not installed");
    test::TempFolder folder;
    for (const char* name : {"Rgba32RowsThenTheSameRowsOfTheUpperHalf", "RowCrossingTheEndContinuesAtZero",
                             "OddRowOf12BytesVersion4", "FourBitIndices1And3AppendTwoEntries",
                             "PaletteTextureStartsAt352FromVersion3"}) {
        SCOPED_TRACE(name);
        // The loop runs inside one test, so the bytes planted for the previous name are still
        // there and have to be replaced by the plain pattern.
        tmem = test::patterned_tmem();
        const HashCase* c = nullptr;
        for (const HashCase& candidate : hashCases()) {
            if (std::string(candidate.name) == name) c = &candidate;
        }
        // A case renamed in the table but not in this list stops here instead of being left out
        // unnoticed.
        ASSERT_NE(c, nullptr);
        plant(*c);
        const std::vector<uint8_t> bytes = expectedBytes(*c);
        const std::filesystem::path file = folder / (std::string(name) + ".bin");
        test::write_text(file, std::string(bytes.begin(), bytes.end()));
        // Sixteen digits and the terminator. The format pads with zeros, because a hash with
        // leading zeros would otherwise be shorter than the tool's text.
        char digest[17];
        std::snprintf(digest, sizeof digest, "%016llx",
                      static_cast<unsigned long long>(
                          TextureCache::hashTMEM(tmem.data(), c->tile, c->width, c->height, c->tlut, c->version)));
        // When the tool fails its digest is empty, which never equals sixteen digits, so a failed
        // run cannot pass.
        EXPECT_EQ(xxhsumDigest(folder, file), digest);
    }
}

// Any tile fields, sizes and versions: the hash reads only texture memory
// (the buffer is exactly 4,096 bytes, so the address sanitizer sees any
// read past it) and palette numbers count by their low 4 bits.
TEST_F(TextureHashProperties, OutOfRangeFieldsStayInsideTextureMemory) {
    // A fixed seed gives the same number sequence on each run, so a reported case can be
    // reproduced.
    std::mt19937 random(54);
    const auto draw = [&random](uint32_t bound) { return uint32_t(random() % bound); };
    for (int i = 0; i < 3000; i++) {
        // Most draws stay in ordinary ranges so that normal paths are covered too; every 7th size,
        // 5th line and 3rd address may take any value of its type. The steps share no factor, so
        // wide fields meet in changing combinations.
        TileDescriptor tile = make_tile(uint8_t(draw(8)), uint8_t(i % 7 == 0 ? draw(256) : draw(4)),
                                        uint16_t(i % 5 == 0 ? draw(65536) : draw(64)),
                                        uint16_t(i % 3 == 0 ? draw(65536) : draw(512)), uint8_t(draw(256)));
        const uint16_t width = uint16_t(i % 11 == 0 ? draw(65536) : draw(130));
        const uint16_t height = uint16_t(i % 13 == 0 ? draw(65536) : draw(70));
        const uint32_t tlut = std::vector<uint32_t>{0, 0x8000, 0xC000, 0x4000}[draw(4)];
        // Draws 0 to 6, one more than the highest version in the table above.
        const uint32_t version = draw(7);
        const uint64_t hash = TextureCache::hashTMEM(tmem.data(), tile, width, height, tlut, version);
        // Only the second hash sees the reduced number: 0xF3 and 3 must give the same result.
        tile.palette &= 15;
        ASSERT_EQ(hash, TextureCache::hashTMEM(tmem.data(), tile, width, height, tlut, version)) << "case " << i;
    }
}

} // namespace
