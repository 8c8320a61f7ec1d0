// Staging layouts of images without a device: 256-byte row pitches,
// 512-byte level offsets, footprints in texels; and the renderer's table of
// bytes per texel.
#include <gtest/gtest.h>

#include "prism/frame/format_bytes.h"
#include "prism/texture.h"
#include "texture_fixtures.h"

namespace {

using test::dds;
using test::pattern;

struct LayoutCase {
    // The name becomes part of the test's name, so it must be unique in the suite and made of
    // letters, digits and underscores only.
    const char* name;
    std::vector<uint8_t> file;
    uint32_t width, height;
    uint64_t size;
    // offsets are positions in the staging buffer. sourceOffsets count from the first byte of
    // pixel data, after the headers, which is why they start at 0. Empty pitches or rows mean that
    // the case does not check them.
    std::vector<uint64_t> offsets, pitches, rows, sourceOffsets;
    uint32_t rowWidth; // of level 0
};

class TextureStagingDds : public testing::TestWithParam<LayoutCase> {};

TEST_P(TextureStagingDds, LevelsLieAtAlignedOffsetsAndPitches) {
    const LayoutCase& row = GetParam();
    Prism::StagingLayout layout;
    ASSERT_TRUE(Prism::planDDSStaging(row.file.data(), row.file.size(), layout));
    EXPECT_EQ(layout.width, row.width);
    EXPECT_EQ(layout.height, row.height);
    EXPECT_EQ(layout.size, row.size);
    // The levels are gathered into one list per property so that whole lists can be compared. A
    // missing or extra level then fails the offsets check, and no separate count is needed.
    std::vector<uint64_t> offsets, pitches, rows, sourceOffsets;
    for (const Prism::StagingLevel& level : layout.levels) {
        offsets.push_back(level.offset);
        pitches.push_back(level.pitch);
        rows.push_back(level.rows);
        sourceOffsets.push_back(level.sourceOffset);
    }
    EXPECT_EQ(offsets, row.offsets);
    if (!row.pitches.empty()) {
        EXPECT_EQ(pitches, row.pitches);
    }
    if (!row.rows.empty()) {
        EXPECT_EQ(rows, row.rows);
    }
    EXPECT_EQ(sourceOffsets, row.sourceOffsets);
    EXPECT_EQ(layout.levels[0].rowWidth, row.rowWidth);
}

// In the 3x3 case, level 0 has 36 bytes in the file but takes three 256-byte rows, 768 bytes, when
// staged. Level 1 therefore starts at the next multiple of 512, 1024, and its single row ends at
// 1280. rowWidth is the pitch in texels: 256 / 4 = 64 here, while a 256-byte row of 8-byte blocks
// holds 32 blocks, or 128 texels. The nine-level case shows the gaps near the end of a chain: from
// level 6 on, each level needs 256 bytes but advances the offset by 512.
INSTANTIATE_TEST_SUITE_P(
    Files, TextureStagingDds,
    testing::Values(
        LayoutCase{"Dxt1OneTexelIsOneBlock", dds(71, 1, 1, 1, pattern(8, 0)), 1, 1, 256, {0}, {256}, {1}, {0}, 128},
        LayoutCase{"Rgba8ThreeByThreeWithTwoLevels", dds(28, 3, 3, 2, pattern(40, 0)), 3, 3, 1280, {0, 1024},
                   {256, 256}, {3, 1}, {0, 36}, 64},
        LayoutCase{"Dxt1WithNineLevels", dds(71, 256, 256, 9, pattern(43704, 0)), 256, 256, 49920,
                   {0, 32768, 40960, 45056, 47104, 48128, 48640, 49152, 49664},
                   {512, 256, 256, 256, 256, 256, 256, 256, 256}, {},
                   {0, 32768, 40960, 43008, 43520, 43648, 43680, 43688, 43696}, 256},
        // 16-byte blocks whether typed or not: two blocks a row, pitch 256, 64 texels.
        LayoutCase{"Bc7Typeless", dds(97, 8, 8, 1, pattern(64, 0)), 8, 8, 512, {0}, {256}, {2}, {0}, 64},
        LayoutCase{"Bc7Unorm", dds(98, 8, 8, 1, pattern(64, 0)), 8, 8, 512, {0}, {256}, {2}, {0}, 64}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// 100 texels need 400 bytes, so the pitch becomes 512, ten rows take 5120 bytes and rowWidth is
// 512 / 4 = 128. 64 texels fill exactly 256 bytes and gain no padding. rowBytes stays the unpadded
// length, the part of a row that holds real data.
TEST(TextureStaging, RawRowsArePaddedTo256Bytes) {
    const struct {
        uint32_t width, height, pitch;
        uint64_t stagingPitch, size;
        uint32_t rowWidth;
    } rows[] = {{100, 10, 400, 512, 5120, 128}, {64, 3, 256, 256, 768, 64}, {1, 1, 4, 256, 256, 64}};
    for (const auto& row : rows) {
        const Prism::StagingLayout layout = Prism::planRGBA32Staging(row.width, row.height, row.pitch);
        ASSERT_EQ(layout.levels.size(), 1u);
        EXPECT_EQ(layout.levels[0].pitch, row.stagingPitch) << row.width;
        EXPECT_EQ(layout.size, row.size) << row.width;
        EXPECT_EQ(layout.levels[0].rowWidth, row.rowWidth) << row.width;
        EXPECT_EQ(layout.levels[0].rowBytes, row.width * 4u) << row.width;
    }
}

TEST(TextureStaging, RefusedFilesGiveNoLayout) {
    // Rows about something other than length bring enough bytes, so that a short file is not the
    // reason for refusal. A 4x4 image has three levels (4, 2, 1), yet the file that claims four
    // also has bytes for the fourth. The cube map likewise has data for all six faces. In "levels
    // cut" the 64 bytes of level 0 are there and the 16 of level 1 are not.
    const struct {
        const char* name;
        std::vector<uint8_t> file;
    } rows[] = {
        {"shorter than the magic", {0x44, 0x44}},
        {"header cut", [] { auto cut = dds(28, 4, 4, 1, {}); cut.resize(100); return cut; }()},
        {"levels cut", dds(28, 4, 4, 2, pattern(4 * 4 * 4, 0))},
        {"no kit format", dds(29, 4, 4, 1, pattern(64, 0))},
        {"zero width", dds(28, 0, 4, 1, pattern(64, 0))},
        {"a level past 1 x 1", dds(28, 4, 4, 4, pattern(64 + 16 + 4 + 4, 0))},
        {"a level past 1 x 1 of a wide image", dds(28, 8, 1, 5, pattern(32 + 16 + 8 + 4 + 4, 0))},
        {"cube map", [] { auto cube = dds(28, 4, 4, 1, pattern(6 * 64, 0)); cube[136] = 4; return cube; }()},
    };
    for (const auto& row : rows) {
        Prism::StagingLayout layout;
        EXPECT_FALSE(Prism::planDDSStaging(row.file.data(), row.file.size(), layout)) << row.name;
        // A refusal must also leave no levels behind, not even those planned before the problem
        // was found. The layout is new for each row, so nothing carries over from an earlier one.
        EXPECT_TRUE(layout.levels.empty()) << row.name;
    }
    // The whole chain down to 1 x 1 is the file's to have.
    const std::vector<uint8_t> wholeChain = dds(28, 8, 1, 4, pattern(32 + 16 + 8 + 4, 0));
    // This is the counterpart to the refused five-level row: 8x1 halves to 4x1, 2x1 and 1x1, with
    // the height held at 1, so four levels are the most it can have.
    Prism::StagingLayout layout;
    EXPECT_TRUE(Prism::planDDSStaging(wholeChain.data(), wholeChain.size(), layout));
    EXPECT_EQ(layout.levels.size(), 4u);
}

TEST(TextureStaging, BytesPerPixelOfKitFormats) {
    // The ids are the numeric values of RenderFormat. The cast accepts any number, so 1000 tests
    // an id far from the others, which gives 1 just as id 0 does.
    const struct {
        uint32_t id, bytes;
    } rows[] = {{0, 1},  {1, 16}, {5, 12}, {11, 8}, {18, 8}, {19, 4}, {20, 4},  {33, 8},  {36, 4},
                {37, 2}, {48, 2}, {49, 1}, {53, 1}, {54, 8}, {62, 16}, {65, 8}, {66, 1}, {67, 16},
                {69, 1}, {70, 16}, {72, 1}, {73, 16}, {74, 16}, {75, 1}, {1000, 1}};
    for (const auto& row : rows) {
        EXPECT_EQ(Prism::formatBytesPerPixel(rhi::RenderFormat(row.id)), row.bytes) << "format " << row.id;
    }
}

// Sides that are not whole blocks: every level is the file's own size
// (halving the file's width and height, not a padded one) and is staged as
// all the whole blocks of the file's level, none more.
TEST(DdsOddSizes, EveryLevelIsTheFilesOwnInWholeBlocks) {
    // 9x9 shows why the halving starts from the file's own size. Level 1 is 4x4, a single block;
    // halving a width padded to 12 would give 6x6 and four blocks, and every later source offset
    // would be wrong.
    const struct {
        uint32_t format, blockBytes, width, height;
    } rows[] = {{71, 8, 1, 1}, {71, 8, 2, 2}, {71, 8, 3, 3}, {71, 8, 5, 7},
                {71, 8, 9, 9}, {71, 8, 13, 6}, {98, 16, 9, 9}, {98, 16, 13, 6}};
    for (const auto& row : rows) {
        const std::string name = std::to_string(row.width) + "x" + std::to_string(row.height) + " format " +
                                 std::to_string(row.format);
        const std::vector<test::BlockLevel> levels = test::blockLevels(row.width, row.height);
        uint64_t total = 0;
        // For 5x7 with 8-byte blocks, the levels are 5x7, 2x3 and 1x1, with 2x2, 1x1 and 1x1
        // blocks: 32 + 8 + 8 = 48 bytes. The cast comes first so that the product is computed in
        // 64 bits.
        for (const test::BlockLevel& level : levels) total += uint64_t(level.columns) * level.rows * row.blockBytes;
        const std::vector<uint8_t> file = dds(row.format, row.width, row.height, uint32_t(levels.size()),
                                              pattern(total, int(row.width)));
        Prism::StagingLayout layout;
        ASSERT_TRUE(Prism::planDDSStaging(file.data(), file.size(), layout)) << name;
        EXPECT_EQ(layout.width, row.width) << name;
        EXPECT_EQ(layout.height, row.height) << name;
        ASSERT_EQ(layout.levels.size(), levels.size()) << name;
        // Levels follow each other in the file with no padding, so each source offset is the sum
        // of the sizes before it. The 256 and 512 alignments apply to the staging side only.
        uint64_t source = 0;
        for (size_t i = 0; i < levels.size(); i++) {
            const test::BlockLevel& want = levels[i];
            const Prism::StagingLevel& got = layout.levels[i];
            const std::string where = name + " level " + std::to_string(i);
            EXPECT_EQ(got.width, want.width) << where;
            EXPECT_EQ(got.height, want.height) << where;
            EXPECT_EQ(got.sourceOffset, source) << where;
            EXPECT_EQ(got.sourcePitch, uint64_t(want.columns) * row.blockBytes) << where;
            EXPECT_EQ(got.rowBytes, got.sourcePitch) << where;
            EXPECT_EQ(got.sourceRows, want.rows) << where;
            EXPECT_EQ(got.rows, want.rows) << where << ": every block row is copied, none added";
            EXPECT_GE(got.pitch, got.sourcePitch) << where;
            // rowWidth counts texels, so a row of blocks must span at least four times its
            // columns. It is usually more, because it covers the padded pitch: one 8-byte block in
            // a 256-byte row gives 128.
            EXPECT_GE(uint64_t(got.rowWidth), uint64_t(want.columns) * 4) << where;
            EXPECT_EQ(got.offset % 512, 0u) << where;
            source += uint64_t(want.columns) * want.rows * row.blockBytes;
        }
        EXPECT_EQ(source, total) << name;
        Prism::StagingLayout cut;
        // Together with the success above, this pins the required length to the exact byte: the
        // full file is accepted, and the same file without its last byte is not.
        EXPECT_FALSE(Prism::planDDSStaging(file.data(), file.size() - 1, cut)) << name << ": one byte short";
    }
}

} // namespace
