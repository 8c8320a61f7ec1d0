// Closing framebuffer pairs: what the framebuffer manager learns about the
// console memory a pair writes, format changes, depth clears, the pending
// operations a pair takes along, and the check for framebuffers the CPU
// changed after a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/renderer_kit.h"

namespace pair_submission_test {

// A full 320x240 image with 16-bit pixels takes 153,600 (0x25800) bytes, so the colour image ends
// at 0x125800, below the depth image, and the two do not overlap.
constexpr uint32_t ColorAddress = 0x100000;
constexpr uint32_t DepthAddress = 0x200000;

// 10.2 fixed point.
Prism::FixedRect pixels(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
    return {ulx * 4, uly * 4, lrx * 4, lry * 4};
}

// Stands in for real drawing: drawnPair() sets by hand what draws would have left in the pair, a
// test then submits it and looks up the resulting framebuffers by address.
class PairSubmission : public test::StateFixture {
protected:
    // Opens a 320-pixel RGBA16 pair that drew `rect`, writing depth in
    // `depthRect` when given.
    Prism::FramebufferPair& drawnPair(Prism::FixedRect rect, std::optional<Prism::FixedRect> depthRect = {}) {
        // This must come before pair(): once a pair with draws was closed, it opens the next one,
        // and pair() would otherwise still return the closed pair.
        startColorImage();
        Prism::FramebufferPair& p = pair();
        // A pair without draw calls counts as empty and its slot is used again for the next image,
        // so one call is what makes the pair last.
        p.drawCallCount = 1;
        p.fillRectOnly = false;
        p.drawColorRect = rect;
        // An empty rectangle is not the same as none: it turns depth writes on with no depth
        // drawn, which DepthWritesShareTheColorWriteIdUnlessNoDepthWasDrawn relies on.
        if (depthRect) {
            p.depthWrite = true;
            p.drawDepthRect = *depthRect;
        }
        return p;
    }
    Prism::Framebuffer* framebuffer(uint32_t address) { return state->framebufferManager.find(address); }
};

TEST_F(PairSubmission, ColorWritesCoverEveryRowOrOnlyTheDrawnPartOfASingleRow) {
    struct Case {
        const char* name;
        Prism::FixedRect rect;
        uint32_t height;
        uint32_t ramBytes;
    };
    // A row is 320 x 2 = 640 bytes. With more than one row the write is counted from the image
    // start to the end of the last row; a single row ends at the right edge, rounded up. So an
    // edge of 401 is 101 pixels, 202 bytes, and a bottom of 5 is two rows, 1,280 bytes.
    const Case cases[] = {
        {"full screen", pixels(0, 0, 320, 240), 240, 240 * 640},
        {"rows 10-20 write every row above them", pixels(10, 10, 50, 20), 20, 20 * 640},
        {"one row stops at its right edge", pixels(0, 0, 100, 1), 1, 200},
        {"a partial right edge is taken up", {0, 0, 401, 4}, 1, 202},
        {"a partial bottom row counts", {0, 0, 40, 5}, 2, 2 * 640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Framebuffers outlive a workload, so both are emptied: otherwise the 240 rows of the
        // first case could still be found at this address in the later ones.
        state->framebufferManager.framebuffers.clear();
        workload().reset();
        drawnPair(c.rect);
        state->submitFramebufferPair(3);
        Prism::Framebuffer* fb = framebuffer(ColorAddress);
        ASSERT_NE(fb, nullptr);
        EXPECT_EQ(fb->height, c.height);
        EXPECT_EQ(fb->RAMBytes, c.ramBytes);
        EXPECT_EQ(fb->lastWriteType, Prism::Framebuffer::WriteColor);
        EXPECT_EQ(fb->fmt, 0);
        EXPECT_EQ(framebuffer(DepthAddress), nullptr);
    }
}

TEST_F(PairSubmission, ASecondSubmissionWithoutANewPairDoesNothing) {
    Prism::FramebufferPair& p = drawnPair(pixels(0, 0, 320, 240));
    state->lastDisplayListAddress = 0x1234;
    state->displayListCounter = 7;
    state->submitFramebufferPair(1);
    EXPECT_EQ(p.flushReason, 1u);
    EXPECT_EQ(p.displayListAddress, 0x1234u);
    EXPECT_EQ(p.displayListCounter, 7u);
    // Closing a pair marks both images as changed, so that the next draw opens a new pair even
    // when the images stay the same.
    EXPECT_TRUE(rdp().colorImageChanged);
    EXPECT_TRUE(rdp().depthImageChanged);
    const uint64_t stamp = framebuffer(ColorAddress)->writeTimestamp;

    state->pendingFramebufferOperations.push_back(Prism::FramebufferOperation::makeWriteChanges(0x300000, 9));
    state->submitFramebufferPair(5);
    EXPECT_EQ(p.flushReason, 1u);
    EXPECT_EQ(workload().fbPairsSubmitted, 1u);
    EXPECT_EQ(framebuffer(ColorAddress)->writeTimestamp, stamp);
    EXPECT_TRUE(state->hasPendingFramebufferOperations()) << "the next pair takes them";
}

TEST_F(PairSubmission, PendingOperationsAndDiscardsTravelWithTheNextSubmittedPair) {
    Prism::FramebufferPair& p = drawnPair(pixels(0, 0, 8, 8));
    state->pendingFramebufferOperations.push_back(Prism::FramebufferOperation::makeWriteChanges(0x300000, 9));
    // Two separate lists wait in the state: the operations end up in startFbOperations, these
    // values in fbDiscards. Both must be emptied on submission, or the following pair would take
    // them again.
    state->pendingOperationIndices.push_back(0x300000);
    EXPECT_TRUE(state->hasPendingFramebufferOperations());
    state->submitFramebufferPair(3);
    ASSERT_EQ(p.startFbOperations.size(), 1u);
    EXPECT_EQ(p.startFbOperations[0].writeChanges.address, 0x300000u);
    EXPECT_EQ(p.fbDiscards, std::vector<uint32_t>{0x300000});
    EXPECT_FALSE(state->hasPendingFramebufferOperations());
}

TEST_F(PairSubmission, AnEmptyDrawnRectangleChangesNoFramebufferButStillClosesThePair) {
    // The call count is still 1 here, so it is the null rectangle, not a missing draw, that keeps
    // the framebuffer manager untouched.
    drawnPair(Prism::FixedRect());
    state->submitFramebufferPair(5);
    EXPECT_TRUE(state->framebufferManager.framebuffers.empty());
    EXPECT_EQ(workload().fbPairsSubmitted, 1u);
    EXPECT_FALSE(pair().syncRequired);
}

TEST_F(PairSubmission, DepthWritesShareTheColorWriteIdUnlessNoDepthWasDrawn) {
    drawnPair(pixels(0, 0, 320, 240), pixels(0, 0, 320, 240));
    state->submitFramebufferPair(3);
    Prism::Framebuffer* depth = framebuffer(DepthAddress);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->RAMBytes, 240u * 640u);
    EXPECT_EQ(depth->fmt, Prism::Framebuffer::DepthFormat);
    EXPECT_EQ(depth->lastWriteType, Prism::Framebuffer::WriteDepth);
    EXPECT_EQ(depth->writeTimestamp, framebuffer(ColorAddress)->writeTimestamp);

    // Depth writes on, but no depth was drawn: the buffer is tracked and
    // left unwritten.
    state->framebufferManager.framebuffers.clear();
    workload().reset();
    drawnPair(pixels(0, 0, 320, 240), Prism::FixedRect());
    state->submitFramebufferPair(3);
    depth = framebuffer(DepthAddress);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->RAMBytes, 0u);
    EXPECT_EQ(depth->lastWriteType, Prism::Framebuffer::WriteNone);
}

TEST_F(PairSubmission, AOneRowDepthWriteStopsAtTheDepthRectanglesRightEdge) {
    // Different right edges show that each image uses its own: 100 x 2 = 200 bytes of colour, 30 x
    // 2 = 60 of depth.
    drawnPair(pixels(0, 0, 100, 1), pixels(0, 0, 30, 1));
    state->submitFramebufferPair(3);
    EXPECT_EQ(framebuffer(ColorAddress)->RAMBytes, 200u);
    EXPECT_EQ(framebuffer(DepthAddress)->RAMBytes, 60u);
}

TEST_F(PairSubmission, AFillOnly16BitPairIntoTheNextDepthImageBecomesItsDepthClear) {
    struct Case {
        const char* name;
        uint8_t siz;
        bool fillOnly;
        uint32_t address;
        bool depthClear;
    };
    // The first row meets every condition, and each later row breaks one: the fill-only flag, the
    // 16-bit pixel size or the address of the next pair's depth image.
    const Case cases[] = {
        {"fill of the depth image", 2, true, DepthAddress, true},
        {"drawn with more than fills", 2, false, DepthAddress, false},
        {"32-bit pixels", 3, true, DepthAddress, false},
        {"another image", 2, true, 0x300000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        workload().reset();
        rdp().setColorImage(0, c.siz, 320, c.address);
        // setColorImage() just records the image. No draw command follows here to act on the
        // change, so the check is called directly to open the pair.
        rdp().checkImageChanges();
        Prism::FramebufferPair& clear = pair();
        clear.drawCallCount = 1;
        clear.fillRectOnly = c.fillOnly;
        clear.drawColorRect = pixels(0, 0, 320, 240);
        drawnPair(pixels(0, 0, 320, 240), pixels(0, 0, 320, 240));
        state->submitFramebufferPair(5);
        ASSERT_EQ(workload().fbPairCount, 2u);
        EXPECT_EQ(workload().fbPairs[0].flags & Prism::FramebufferPair::FlagDepthClear,
                  c.depthClear ? Prism::FramebufferPair::FlagDepthClear : 0u);
    }
}

TEST_F(PairSubmission, AChangedFramebufferRequiresSyncAndClearsEveryModifiedFlag) {
    drawnPair(pixels(0, 0, 320, 240));
    state->submitFramebufferPair(3);
    EXPECT_TRUE(pair().syncRequired) << "first use of the address";

    // The same image again: nothing changed.
    drawnPair(pixels(0, 0, 320, 240));
    state->submitFramebufferPair(3);
    EXPECT_FALSE(pair().syncRequired);
    EXPECT_FALSE(pair().colorFormatChanged);

    // Another framebuffer overlapping the colour image is marked by the write
    // and cleared again once a pair requires a sync.
    Prism::Framebuffer& other = state->framebufferManager.get(ColorAddress + 640, 2, 320, 10);
    other.clearModifiedFlags();
    drawnPair(pixels(0, 0, 320, 240));
    state->submitFramebufferPair(3);
    EXPECT_FALSE(pair().syncRequired);
    EXPECT_TRUE(other.rdramChanged);

    startColorImage(160);
    // Filled in by hand, since drawnPair() would call startColorImage() again and go back to 320
    // pixels.
    pair().drawCallCount = 1;
    pair().drawColorRect = pixels(0, 0, 160, 120);
    state->submitFramebufferPair(3);
    EXPECT_TRUE(pair().colorFormatChanged) << "the width changed";
    EXPECT_TRUE(pair().syncRequired);
    EXPECT_FALSE(other.rdramChanged);
}

// Texture memory loaded from what earlier pairs drew counts as drawn in
// this workload until a pair needs synchronisation: those pairs reach
// console memory before it runs, so no later draw needs another sync.
TEST_F(PairSubmission, APairThatNeedsSyncClearsTheDrawnMarksOfTextureMemory) {
    Prism::FramebufferManager& manager = state->framebufferManager;
    drawnPair(pixels(0, 0, 320, 240));
    state->submitFramebufferPair(3);
    manager.addTMEMRanges(ColorAddress, 0, 64, 0x1FF, false, true);
    const auto marked = [&] { return manager.checkTextureSource(0, 64, 16, 2, 0, false, 0).readsWorkloadFramebuffer; };
    // Without this the last expectation would hold even if no mark had ever been set.
    ASSERT_TRUE(marked());

    drawnPair(pixels(0, 0, 320, 240));
    state->submitFramebufferPair(3);
    ASSERT_FALSE(pair().syncRequired);
    EXPECT_TRUE(marked()) << "a pair without sync cleared the marks";

    startColorImage(160);
    pair().drawCallCount = 1;
    pair().drawColorRect = pixels(0, 0, 160, 120);
    state->submitFramebufferPair(3);
    ASSERT_TRUE(pair().syncRequired);
    EXPECT_FALSE(marked());
}

TEST_F(PairSubmission, ASubmittedEmptyPairIsOpenAgainWhenReused) {
    startColorImage();
    state->submitFramebufferPair(3);
    EXPECT_EQ(workload().fbPairsSubmitted, 1u);
    // The closed pair has no draw calls, so its slot is taken again and the count stays at 1. It
    // must also lose its closed state, or the submission below would return early and leave the
    // reason at 3.
    startColorImage();
    EXPECT_EQ(workload().fbPairCount, 1u);
    pair().drawCallCount = 1;
    pair().drawColorRect = pixels(0, 0, 8, 8);
    state->submitFramebufferPair(5);
    EXPECT_EQ(pair().flushReason, 5u);
    EXPECT_NE(framebuffer(ColorAddress), nullptr);
}

TEST_F(PairSubmission, TheRdramCheckFindsCpuChangesOncePerRenderedFrame) {
    drawnPair(pixels(0, 0, 320, 240));
    state->submitFramebufferPair(5);
    state->checkRDRAM();
    EXPECT_FALSE(state->rdramCheckPending);
    EXPECT_EQ(state->differingFramebuffers.size(), 1u) << "the first check takes the memory as it is";

    state->rdramCheckPending = true;
    state->checkRDRAM();
    EXPECT_TRUE(state->differingFramebuffers.empty());

    std::memset(rdram + ColorAddress + 100, 0x5A, 4);
    state->checkRDRAM();
    EXPECT_TRUE(state->differingFramebuffers.empty()) << "no check is pending";
    state->rdramCheckPending = true;
    state->checkRDRAM();
    ASSERT_EQ(state->differingFramebuffers.size(), 1u);
    EXPECT_EQ(state->differingFramebuffers[0]->addressStart, ColorAddress);
}

// The log switch is read once per process, and earlier cases of this
// program already read it: the case runs in a freshly started child, in a
// folder both processes can name. Workload 1 is a sampled frame.
TEST_F(PairSubmission, TheLogTellsThePairItsOperationsFramebuffersAndTheRdramCheck) {
    namespace fs = std::filesystem;
    // In this style the child runs the program anew and repeats this test up to EXPECT_EXIT, while
    // the fast style forks and would inherit the switch as already read.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path dir = fs::temp_directory_path() / "fennik_pair_submission_log_test";
    // A log left from an earlier run would spoil the exact line count below. The child repeats
    // these two steps too, but before it writes and before the parent reads.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Called in the child alone: the environment variable and the working folder belong to the
    // whole process and must not reach later cases.
    const auto logOneFrame = [&] {
        setenv("FENNIK_PRISM_FBLOG", "1", 1);
        fs::current_path(dir);
        Prism::TileCopyKey key;
        key.address = 0x300000, key.siz = 3, key.fmt = 4;
        key.left = 1, key.top = 2, key.right = 9, key.bottom = 6, key.lineWidth = 16;
        state->pendingFramebufferOperations = {Prism::FramebufferOperation::makeCreateTileCopy(7, key),
                                               Prism::FramebufferOperation::makeWriteChanges(0x300000, 9)};
        Prism::FramebufferPair& p = drawnPair({4, 8, 1280, 960}, pixels(0, 0, 160, 120));
        p.scissorRect = {8, 12, 1272, 952};
        state->submitFramebufferPair(3);
        state->checkRDRAM();
    };
    // A statement that returns counts as a failed death test, hence the explicit exit. The empty
    // pattern accepts whatever is on stderr.
    EXPECT_EXIT(
        {
            logOneFrame();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // EXPECT_EXIT has waited for the child to end, so the log is complete. The child made this its
    // working folder, and the log's name is relative to it.
    std::ifstream in(dir / "prism_fb_log.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Rectangles are printed in quarter pixels, heights in pixels: 960 becomes h 240. The depth
    // framebuffer also has 240 rows, 240 x 640 = 153,600 bytes, although its drawn rectangle ends
    // at 480, row 120: here its height follows the colour rectangle.
    const std::vector<std::string> submission = {
        "[hle 1] pair 0 submit reason 3 color 0x00100000 w 320 siz 2 fmt 0 depth 0x00200000 depthRead 0 depthWrite 1 "
        "fillRectOnly 0 projections 0 calls 1",
        "[hle 1] pair 0 drawColorRect (4,8)-(1280,960) drawDepthRect (0,0)-(640,480) scissorRect (8,12)-(1272,952) "
        "pendingFbOps 2",
        "[hle 1] pair 0   op tileCopy id 7 from 0x00300000 tile (1,2)-(9,6) lineWidth 16 siz 3 fmt 4",
        "[hle 1] pair 0   op type 1",
        "[hle 1] pair 0 colorFb 0x00100000 w 320 h 240 widthChanged 1 sizChanged 1 rdramChanged 0 -> formatChanged 1",
        "[hle 1] pair 0 depthFb 0x00200000 w 320 h 240 widthChanged 1 sizChanged 1 rdramChanged 0 -> formatChanged 1 "
        "depthWriteWidth 320",
        "[hle 1] pair 0 syncRequired 1",
        "[hle 1] checkRDRAM at pair 0: 2 framebuffers differ",
    };
    ASSERT_EQ(lines.size(), submission.size() + 2);
    for (size_t i = 0; i < submission.size(); i++) EXPECT_EQ(lines[i], submission[i]);
    // One line per differing framebuffer, in the manager's order.
    std::vector<std::string> differing(lines.begin() + long(submission.size()), lines.end());
    // Sorting makes the comparison independent of that order; the lines are alike up to the
    // address, so the colour image comes first.
    std::sort(differing.begin(), differing.end());
    EXPECT_EQ(differing, (std::vector<std::string>{
                             "[hle 1]   differs: fb 0x00100000 w 320 h 240 siz 2 lastWriteType 1 RAMBytes 153600",
                             "[hle 1]   differs: fb 0x00200000 w 320 h 240 siz 2 lastWriteType 2 RAMBytes 153600",
                         }));
    fs::remove_all(dir);
}

} // namespace pair_submission_test
