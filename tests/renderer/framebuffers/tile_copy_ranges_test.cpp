// Tile copies on the display-list side, without a device: texture-memory
// ranges, the rectangle a load read, whether a texture read is served by a
// copy, and handing out copy ids.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "prism/framebuffers/framebuffer_manager.h"

namespace {

using namespace Prism;

// Exercises FramebufferManager's bookkeeping of framebuffer data in texture memory. A load records
// word ranges in tmemRanges, tileCopyKey describes the framebuffer rectangle it read, and
// checkTextureSource later matches a texture read against those ranges to find the copy that
// serves it. Discarding a range invalidates the keys of the pieces left over, so they no longer
// name a copy for reads. Copy ids come from acquireTileCopy and nextFrame decides which copies
// live on; id 0 means no copy. Ranges are half-open, with the end word excluded.
struct Span {
    uint32_t start, end;
    uint64_t id;
    bool operator==(const Span&) const = default;
};

// Keeps the order of tmemRanges, so comparisons also check where a piece ends up in the list, not
// only which words survive.
std::vector<Span> spans(const FramebufferManager& manager) {
    std::vector<Span> result;
    for (const TMEMRange& range : manager.tmemRanges) result.push_back({range.tmemStart, range.tmemEnd, range.tileCopyId});
    return result;
}

// GoogleTest finds this operator by argument lookup and prints failed comparisons as ranges
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Span& s) { return out << "[" << s.start << "," << s.end << ")#" << s.id; }

// The rectangle must not be empty for isValid to hold, so right and bottom are set while left and
// top keep their defaults.
TileCopyKey validKey(uint32_t address) {
    TileCopyKey key;
    key.address = address;
    key.right = key.bottom = 8;
    key.lineWidth = 8;
    key.siz = 2;
    return key;
}

// A range with a key and a copy, as the display-list side leaves it.
void addRange(FramebufferManager& manager, uint32_t start, uint32_t end, uint64_t id, bool drawn = false) {
    manager.tmemRanges.push_back({start, end, validKey(0x1000), id, drawn});
}

TEST(TileCopiesTMEMRanges, DiscardingKeepsTheWordsOutsideAndZeroesTheKeys) {
    const struct {
        const char* what;
        std::vector<Span> before;
        // The start is masked first, and words past the mask continue at word 0. With start 508,
        // length 10 and mask 511 the call clears [508, 512) and then [0, 6), so a range [0, 8)
        // keeps only [6, 8).
        uint32_t start, length, mask;
        std::vector<Span> after;
    } rows[] = {
        {"a hole: the tail moves to the back", {{90, 140, 7}, {200, 210, 8}}, 100, 20, 511, {{90, 100, 7}, {200, 210, 8}, {120, 140, 7}}},
        {"inside: removed", {{100, 110, 1}, {5, 6, 2}}, 100, 20, 511, {{5, 6, 2}}},
        {"ends inside: cut back", {{90, 110, 1}}, 100, 20, 511, {{90, 100, 1}}},
        {"starts inside: cut in place", {{110, 130, 1}, {0, 4, 2}}, 100, 20, 511, {{120, 130, 1}, {0, 4, 2}}},
        {"starts at the start: the rest moves to the back", {{100, 130, 1}, {0, 4, 2}}, 100, 20, 511, {{0, 4, 2}, {120, 130, 1}}},
        {"touching ranges stay whole", {{80, 100, 1}, {120, 140, 2}}, 100, 20, 511, {{80, 100, 1}, {120, 140, 2}}},
        {"wrapping past word 511 clears both ends", {{0, 8, 1}, {500, 512, 2}, {8, 20, 3}}, 508, 10, 511, {{500, 508, 2}, {8, 20, 3}, {6, 8, 1}}},
        {"the start is masked", {{0, 8, 1}}, 512 + 2, 2, 511, {{0, 2, 1}, {4, 8, 1}}},
        {"a 255 mask wraps at the half", {{250, 256, 1}, {0, 10, 2}, {256, 266, 3}}, 252, 8, 255, {{250, 252, 1}, {256, 266, 3}, {4, 10, 2}}},
        {"a wrap never rereads the words it began with", {{0, 512, 1}}, 100, 600, 511, {}},
    };
    for (const auto& row : rows) {
        FramebufferManager manager;
        // Id 7 alone is marked as drawn, which lets the check below tell a flag that is carried
        // over to the pieces from one that is set or cleared for all.
        for (const Span& s : row.before) addRange(manager, s.start, s.end, s.id, s.id == 7);
        manager.discardTMEMRange(row.start, row.length, row.mask);
        EXPECT_EQ(spans(manager), row.after) << row.what;
        for (const TMEMRange& range : manager.tmemRanges) {
            // A range counts as untouched only when its exact bounds and id were there before.
            // When [90, 140) is split by a discard of [100, 120), neither [90, 100) nor [120, 140)
            // is found, so both must have lost their key: it described the whole load, not a part
            // of it.
            const bool untouched = std::find(row.before.begin(), row.before.end(),
                                             Span{range.tmemStart, range.tmemEnd, range.tileCopyId}) != row.before.end();
            EXPECT_EQ(range.key.isValid(), untouched) << row.what << ": pieces lose their key";
            EXPECT_EQ(range.drawnThisWorkload, range.tileCopyId == 7) << row.what << ": the drawn flag stays";
        }
    }
}

TEST(TileCopiesTMEMRanges, LoadsAddOneRangeOrOneInEachHalf) {
    FramebufferManager manager;
    addRange(manager, 0, 4, 9, true);
    // The stale 42 shows that the call replaces the contents of the list instead of appending to
    // them.
    std::vector<uint32_t> added{42};
    manager.addTMEMRanges(0x8000, 300, 16, 255, true, true, &added);
    // The values are indices into tmemRanges, where the range added above holds index 0. They stay
    // usable only until a discard removes or moves ranges.
    ASSERT_EQ(added, (std::vector<uint32_t>{1, 2}));
    const TMEMRange& lower = manager.tmemRanges[1];
    const TMEMRange& upper = manager.tmemRanges[2];
    // 300 & 255 is 44, so the lower half gets [44, 60) and the upper half the same words 256
    // higher, [300, 316).
    EXPECT_EQ(lower.tmemStart, 300u & 255u);
    EXPECT_EQ(lower.tmemEnd, 44u + 16u);
    EXPECT_EQ(upper.tmemStart, 300u);
    EXPECT_EQ(upper.tmemEnd, 316u);
    EXPECT_EQ(lower.key.address, 0x8000u);
    EXPECT_FALSE(lower.key.isValid()) << "no rectangle yet";
    EXPECT_EQ(lower.tileCopyId, 0u);
    EXPECT_TRUE(upper.drawnThisWorkload);

    // With the full 511 mask and the half flag off, one range is enough and a single index is
    // reported.
    manager.addTMEMRanges(0x8000, 10, 4, 511, false, false, &added);
    EXPECT_EQ(added, (std::vector<uint32_t>{3}));
    manager.clearTMEMDrawnFlags();
    for (const TMEMRange& range : manager.tmemRanges) EXPECT_FALSE(range.drawnThisWorkload);
}

// A 16-bit framebuffer of 64 x 48 at 0x10000 (128 bytes a row).
Framebuffer framebuffer(uint8_t siz = 2, uint32_t width = 64, uint32_t height = 48) {
    Framebuffer fb;
    fb.addressStart = 0x10000;
    fb.siz = siz;
    fb.width = width;
    fb.height = height;
    // The end is exclusive: 128 bytes times 48 rows puts it at 0x11800, so a load starting exactly
    // there is already past the image.
    fb.addressEnd = fb.addressStart + fb.imageRowBytes(width) * height;
    fb.fmt = 0;
    return fb;
}

TEST(TileCopiesKeys, TheRectangleALoadRead) {
    const struct {
        const char* what;
        uint32_t start, end, texelWidth, rowCount;
        bool made;
        uint32_t left, top, right, bottom, lineWidth;
    } rows[] = {
        {"one whole row", 0x10000 + 128 * 3, 0x10000 + 128 * 4, 0, 0, true, 0, 3, 64, 4, 64},
        {"a tile of 16 x 8 from (8, 2)", 0x10000 + 128 * 2 + 16, 0x10000 + 128 * 10, 16, 8, true, 8, 2, 24, 10, 16},
        {"rows of a block load", 0x10000, 0x10000 + 128 * 5, 0, 0, true, 0, 0, 64, 5, 64},
        {"a start below the image steps down by rows", 0x10000 - 128 * 2 + 4, 0x10000 + 128 * 3, 0, 1, true, 2, 0, 64, 1, 62},
        {"clipped at the bottom and the right", 0x10000 + 128 * 46 + 120, 0x20000, 16, 8, true, 60, 46, 64, 48, 16},
        {"clipped at the load's end row", 0x10000 + 128 * 2, 0x10000 + 128 * 3 + 2, 64, 10, true, 0, 2, 64, 4, 64},
        {"past the image", 0x10000 + 128 * 48, 0x20000, 0, 0, false, 0, 0, 0, 0, 0},
        {"mid-pixel", 0x10001, 0x10100, 0, 0, false, 0, 0, 0, 0, 0},
        {"several rows from mid-row", 0x10000 + 64, 0x10000 + 128 * 4, 0, 0, false, 0, 0, 0, 0, 0},
        {"ends where it starts", 0x10000, 0x10000, 0, 0, false, 0, 0, 0, 0, 0},
    };
    Framebuffer fb = framebuffer();
    // The key takes the index of the highest counter as its dither pattern, here 1, where the
    // count is 5.
    fb.ditherCounters = {0, 5, 1, 0};
    for (const auto& row : rows) {
        TileCopyKey key;
        // The start offset gives the corner: 272 bytes is row 2 plus 16 bytes, which is pixel 8. A
        // start 252 bytes below the image steps up by 128 twice to byte 4, pixel 2 of row 0,
        // leaving a line of 62.
        ASSERT_EQ(FramebufferManager::tileCopyKey(fb, row.start, row.end, row.texelWidth, row.rowCount, key), row.made) << row.what;
        if (!row.made) continue;
        EXPECT_EQ(key.left, row.left) << row.what;
        EXPECT_EQ(key.top, row.top) << row.what;
        EXPECT_EQ(key.right, row.right) << row.what;
        // Clipping takes the smallest of the image, the row count and the load's end, and a partly
        // read last row counts as whole: from row 2, an end 2 bytes into row 3 gives a bottom of
        // 4.
        EXPECT_EQ(key.bottom, row.bottom) << row.what;
        // The line width is not clipped with the rectangle: a 16-pixel tile starting at pixel 60
        // ends at 64 but keeps a line of 16.
        EXPECT_EQ(key.lineWidth, row.lineWidth) << row.what;
        EXPECT_EQ(key.address, 0x10000u);
        EXPECT_EQ(key.siz, 2);
        EXPECT_EQ(key.ditherPattern, 1u);
    }
    // Pixel size 0 (two pixels a byte) and empty rows give no key and
    // divide by nothing.
    TileCopyKey key;
    EXPECT_FALSE(FramebufferManager::tileCopyKey(framebuffer(0), 0x10000, 0x10100, 0, 0, key));
    EXPECT_FALSE(FramebufferManager::tileCopyKey(framebuffer(2, 0), 0x0, 0x10100, 0, 0, key));
}

TEST(TileCopiesSources, ReadsServedByACopyAndTheirReinterpretation) {
    const struct {
        const char* what;
        uint8_t keySiz, keyFmt;
        // A copy serves a read when both lines span the same bytes. An 8-bit line of 64 and a
        // 16-bit line of 32 are both 64 bytes, so the read is served, while 48 against 64 bytes is
        // not.
        uint32_t keyLineWidth;
        uint32_t lineWidth;
        uint8_t siz, fmt;
        uint64_t id;
        uint32_t width, expectedLineWidth;
        bool reinterpret;
    } rows[] = {
        {"same size and format", 2, 0, 32, 32, 2, 0, 4, 32, 32, false},
        {"16-bit read of an 8-bit copy of twice the line", 1, 0, 64, 32, 2, 0, 4, 16, 32, true},
        {"8-bit read of a 16-bit copy of half the line", 2, 0, 16, 32, 1, 0, 4, 64, 32, true},
        {"colour read of a depth copy", 2, 5, 32, 32, 2, 0, 4, 32, 32, false},
        {"depth read of a colour copy", 2, 0, 32, 32, 2, 5, 4, 32, 32, false},
        {"another format", 2, 0, 32, 32, 2, 3, 4, 32, 32, true},
        {"an 8-bit copy is always reinterpreted", 1, 4, 32, 32, 1, 4, 4, 32, 32, true},
        {"equal lines of another size", 2, 0, 32, 32, 1, 0, 0, 0, 0, false},
        {"no power-of-two repacking", 1, 0, 48, 32, 2, 0, 0, 0, 0, false},
        {"a smaller line needs a larger key size", 1, 0, 16, 32, 2, 0, 0, 0, 0, false},
    };
    for (const auto& row : rows) {
        FramebufferManager manager;
        TileCopyKey key = validKey(0x1000);
        key.siz = row.keySiz;
        key.fmt = row.keyFmt;
        key.left = 8;
        key.right = 8 + 32;
        key.top = 2;
        key.bottom = 10;
        key.lineWidth = row.keyLineWidth;
        manager.tmemRanges.push_back({0, 64, key, 4, false});
        // The read of words [8, 40) lies inside the range [0, 64), so only size, format and line
        // width decide the outcome.
        const TextureSource source = manager.checkTextureSource(8, 40, row.lineWidth, row.siz, row.fmt, false, 0);
        EXPECT_EQ(source.tileCopyId, row.id) << row.what;
        if (row.id == 0) continue;
        // The width is counted in pixels of the read: 32 copied 8-bit pixels make 16 pixels of 16
        // bits, and 32 pixels of 16 bits make 64 of 8 bits.
        EXPECT_EQ(source.width, row.width) << row.what;
        EXPECT_EQ(source.lineWidth, row.expectedLineWidth) << row.what;
        EXPECT_EQ(source.height, 8u);
        // Size and format are those of the copy, not of the read, so the caller can tell what it
        // has to convert from.
        EXPECT_EQ(source.siz, row.keySiz);
        EXPECT_EQ(source.fmt, row.keyFmt);
        // Size 2 in formats 0 and 5 holds colour and depth that read alike, so that pair needs no
        // conversion, while format 3 does.
        EXPECT_EQ(source.reinterpret, row.reinterpret) << row.what;
    }
}

TEST(TileCopiesSources, RangesThatMatchAndWorkloadReads) {
    FramebufferManager manager;
    manager.tmemRanges.push_back({0, 64, {}, 3, true}); // keyless, drawn this workload
    addRange(manager, 16, 32, 4);
    // The first range overlaps and is drawn; the second contains the read.
    TextureSource source = manager.checkTextureSource(16, 32, 8, 2, 0, false, 0);
    // Id 3 is passed over because its range has no valid key, yet its drawn flag still counts:
    // serving a copy and reading workload output are decided separately.
    EXPECT_EQ(source.tileCopyId, 4u);
    EXPECT_TRUE(source.readsWorkloadFramebuffer);
    source = manager.checkTextureSource(20, 40, 8, 2, 0, false, 0);
    // Words 32 to 39 lie outside [16, 32), and a copy must cover the whole read.
    EXPECT_EQ(source.tileCopyId, 0u) << "not contained";

    // The palette words: 4-bit reads look at their own 16 words, others at
    // the whole upper half.
    FramebufferManager palettes;
    palettes.tmemRanges.push_back({256 + 32, 256 + 48, {}, 0, true});
    // Palette 2 starts at word 256 + 2 * 16 = 288, the start of the drawn range. Palette 1 covers
    // [272, 288) and only touches it, which is no overlap.
    EXPECT_TRUE(palettes.checkTextureSource(0, 8, 8, 0, 2, true, 2).readsWorkloadFramebuffer);
    EXPECT_FALSE(palettes.checkTextureSource(0, 8, 8, 0, 2, true, 1).readsWorkloadFramebuffer);
    EXPECT_TRUE(palettes.checkTextureSource(0, 8, 8, 1, 2, true, 0).readsWorkloadFramebuffer);
    // With the palette flag off, the same read ignores the upper half.
    EXPECT_FALSE(palettes.checkTextureSource(0, 8, 8, 1, 2, false, 0).readsWorkloadFramebuffer);
    EXPECT_FALSE(palettes.checkTextureSource(0, 8, 8, 3, 0, true, 0).readsWorkloadFramebuffer) << "RGBA32: its own upper words";
    // A 32-bit read of words 32 to 39 also takes words 288 to 295, which the drawn range covers.
    EXPECT_TRUE(palettes.checkTextureSource(32, 40, 8, 3, 0, true, 0).readsWorkloadFramebuffer);
}

TEST(TileCopiesSources, ThirtyTwoBitReadsNeedBothHalvesFromOneCopy) {
    const struct {
        uint64_t upperId;
        uint32_t upperStart;
        // The upper words needed are [272, 288). The second row covers them from another copy, and
        // the third starts at 276 and misses four words; either way no copy serves the read.
        uint64_t expected;
    } rows[] = {{4, 256 + 16, 4}, {5, 256 + 16, 0}, {4, 256 + 20, 0}};
    for (const auto& row : rows) {
        FramebufferManager manager;
        TileCopyKey key = validKey(0x1000);
        key.siz = 3;
        manager.tmemRanges.push_back({16, 32, key, 4, false});
        manager.tmemRanges.push_back({row.upperStart, row.upperStart + 16, key, row.upperId, false});
        EXPECT_EQ(manager.checkTextureSource(16, 32, 8, 3, 0, false, 0).tileCopyId, row.expected)
            << row.upperId << " at " << row.upperStart;
    }
}

TEST(TileCopiesIds, HandedOutPerFrameReusedLaterAndDroppedWhenUnused) {
    FramebufferManager manager;
    EXPECT_EQ(manager.acquireTileCopy(64, 48), 1u);
    EXPECT_EQ(manager.acquireTileCopy(64, 48), 2u) << "one copy per request within a frame";
    EXPECT_EQ(manager.tileCopies.at(2).width, 64u);
    // The frame index starts at 0 and marks the copy as taken; a copy becomes free for requests
    // only when a later frame begins.
    EXPECT_EQ(manager.tileCopies.at(2).usedFrame, 0u);

    manager.nextFrame();
    EXPECT_EQ(manager.getFrameIndex(), 1u);
    // Sizes compare after rounding up to 32, in native pixels, whatever
    // size the copy's texture took at the output resolution.
    manager.tileCopies.at(1).textureWidth = 128;
    manager.tileCopies.at(2).textureWidth = 128;
    // 60 x 40 and 64 x 48 both round up to 64 x 64, so an old copy fits, and its recorded width
    // becomes the requested 60.
    const uint64_t reused = manager.acquireTileCopy(60, 40);
    EXPECT_TRUE(reused == 1 || reused == 2);
    EXPECT_EQ(manager.tileCopies.at(reused).width, 60u);
    EXPECT_EQ(manager.tileCopies.at(reused).usedFrame, 1u);
    // Which of the two comes first is left open; 3 - reused turns 1 into 2 and 2 into 1, so the
    // other one must follow.
    EXPECT_EQ(manager.acquireTileCopy(60, 40), 3 - reused);
    // Both copies of this size are taken in this frame, so a new id is made.
    EXPECT_EQ(manager.acquireTileCopy(60, 40), 3u);
    EXPECT_EQ(manager.acquireTileCopy(100, 40), 4u) << "another aligned size";

    // A steady scene keeps the map at the copies one frame needs.
    for (int frame = 0; frame < 1000; frame++) {
        // Each round takes one 64 x 64 and one 32 x 32 copy after rounding. Reuse keeps those two
        // alive, while the spare copies from earlier go unused long enough to be dropped.
        manager.nextFrame();
        manager.acquireTileCopy(60, 40);
        manager.acquireTileCopy(20, 20);
    }
    EXPECT_EQ(manager.tileCopies.size(), 2u);
    // Copies texture memory still names survive; the others go after a while.
    const uint64_t held = manager.acquireTileCopy(200, 200);
    // The range is what keeps the copy alive. The entry in reinterpretCache does not, since that
    // map is emptied as frames advance.
    manager.tmemRanges.push_back({0, 8, validKey(0x1000), held, false});
    manager.reinterpretCache[7] = held;
    // The <= runs one frame more than the retention count, so that copies last used in the current
    // frame pass the limit.
    for (uint64_t frame = 0; frame <= FramebufferManager::tileCopyRetentionFrames; frame++) manager.nextFrame();
    EXPECT_TRUE(manager.reinterpretCache.empty());
    ASSERT_EQ(manager.tileCopies.size(), 1u);
    EXPECT_EQ(manager.tileCopies.count(held), 1u);
    // Ids go on from the highest handed out even after copies are dropped, so an old id kept
    // somewhere cannot come to mean a new copy.
    EXPECT_EQ(manager.acquireTileCopy(8, 8), held + 1);
}

// A frame whose loads read framebuffers thousands of times (a damaged
// list's scaled background, strip after strip) gets a copy per request;
// the next frame takes the same copies again before making any, and an id
// a copy was put in the map by is never handed out over it.
TEST(TileCopiesIds, AFrameOfThousandsOfRequestsGetsDistinctCopiesTheNextTakesAgain) {
    FramebufferManager manager;
    // This copy has no size, so no request matches it, but the id counter must step over 3: the
    // ids go 1, 2, 4 and so on.
    manager.tileCopies[3].id = 3;  // put in by its id
    constexpr uint32_t requests = 5000;
    std::set<uint64_t> first;
    // Alternating widths make 2500 copies of each of two sizes, so reuse has to search by size as
    // well as by free state.
    for (uint32_t i = 0; i < requests; i++) first.insert(manager.acquireTileCopy(i % 2 != 0 ? 64 : 32, 32));
    EXPECT_EQ(first.size(), requests) << "a copy was handed out twice in one frame";
    EXPECT_EQ(first.count(3), 0u);
    // The extra one is the copy put in by hand, which the requests neither take nor replace.
    EXPECT_EQ(manager.tileCopies.size(), requests + 1);

    manager.nextFrame();
    std::set<uint64_t> second;
    for (uint32_t i = 0; i < requests; i++) {
        const uint32_t width = i % 2 != 0 ? 64 : 32;
        const uint64_t id = manager.acquireTileCopy(width, 32);
        second.insert(id);
        EXPECT_EQ(manager.tileCopies.at(id).width, width);
    }
    // Equal sets mean that each copy was taken exactly once; a single new copy, or one handed out
    // twice, would change the set.
    EXPECT_EQ(second, first) << "the second frame made copies while the first frame's were free";
    EXPECT_EQ(manager.tileCopies.size(), requests + 1);
    EXPECT_EQ(first.count(manager.acquireTileCopy(64, 32)), 0u) << "every copy of the size is taken this frame";
}

} // namespace
