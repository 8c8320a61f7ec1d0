// The framebuffer manager without a device: tracking by address, overlaps,
// change detection over console memory sized exactly (so the sanitizer sees
// any access past it), and how tile-copy ids are handed out and dropped.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "prism/fb_log.h"
#include "prism/framebuffers/framebuffer_manager.h"
#include "prism/framebuffers/render_target.h"

namespace {

using namespace Prism;

// The steps share one record and depend on their order. With unchanged geometry a smaller height
// is ignored (240 stays when 100 is asked) and a larger one is taken (260), while a new width or
// pixel size starts again from the height given, even a smaller one.
TEST(FramebufferManagerTracking, GetKeepsTheLargerHeightUntilTheGeometryChanges) {
    const struct {
        uint8_t siz;
        uint32_t width, height;
        bool widthChanged, sizChanged;
        uint32_t expectedHeight, loadedHeight;
    } steps[] = {
        // A new record starts at width 0: its first geometry is a change.
        {2, 320, 240, true, true, 240, 0},
        {2, 320, 100, false, false, 240, 7}, // same geometry: the larger height stays
        {2, 320, 260, false, false, 260, 7},
        {2, 640, 100, true, false, 100, 0}, // another width restarts the height
        {3, 640, 50, false, true, 50, 0},   // so does another pixel size
    };
    FramebufferManager manager;
    for (const auto& step : steps) {
        Framebuffer& fb = manager.get(0x100000, step.siz, step.width, step.height);
        EXPECT_EQ(fb.widthChanged, step.widthChanged) << step.width << " " << step.height;
        EXPECT_EQ(fb.sizChanged, step.sizChanged) << step.width << " " << step.height;
        EXPECT_EQ(fb.height, step.expectedHeight);
        EXPECT_EQ(fb.workloadHeight, step.expectedHeight);
        EXPECT_EQ(fb.loadedHeight, step.loadedHeight);
        // The end follows the height that was kept, not the one asked for, so the second step
        // still covers 240 rows.
        EXPECT_EQ(fb.addressEnd, 0x100000 + fb.imageRowBytes(step.width) * step.expectedHeight);
        // Leaves a mark for the next step: get keeps the 7 while the geometry is the same and puts
        // it back to 0 when the geometry changes.
        fb.loadedHeight = 7;
    }
    // A change of width or pixel size reuses the record at that address instead of adding a second
    // one.
    EXPECT_EQ(manager.framebuffers.size(), 1u);
    EXPECT_EQ(manager.find(0x100000), &manager.framebuffers.at(0x100000));
    EXPECT_EQ(manager.find(0x100002), nullptr) << "only the exact address";

    // Gives the reset below nonzero counters to clear, in a second record, so that the loop shows
    // it reaching more than one.
    manager.get(0x200000, 2, 16, 16).ditherCounters = {1, 2, 3, 4};
    manager.resetFramebufferUsage();
    for (const auto& [address, fb] : manager.framebuffers) {
        EXPECT_EQ(fb.workloadHeight, 0u);
        EXPECT_EQ(fb.ditherCounters, (std::array<int32_t, 4>{}));
        EXPECT_NE(fb.height, 0u) << "usage only";
    }
    // No record exists at 0x300000, so this also covers discarding an unknown address, which has
    // to leave the other records alone.
    const uint32_t discards[] = {0x200000, 0x300000};
    manager.discardFramebuffers(discards);
    EXPECT_EQ(manager.find(0x200000), nullptr);
    EXPECT_NE(manager.find(0x100000), nullptr);
}

// Ranges are half-open. The writer covers 100 * 2 * 10 = 2000 bytes, from 0x1000 up to but not
// including 0x17D0, so a record that starts at 0x17D0 or ends at 0x1000 shares no byte with it.
// The references are held across later get calls, so the container must not move its records when
// it grows.
TEST(FramebufferManagerTracking, ADrawMarksEveryOtherOverlappedRecordAndTouchingIsNoOverlap) {
    FramebufferManager manager;
    // 16-bit, 100 pixels a row: 200 bytes a row.
    Framebuffer& writer = manager.get(0x1000, 2, 100, 10);   // 0x1000 .. 0x17D0
    Framebuffer& below = manager.get(0x0F00, 2, 100, 2);     // 0x0F00 .. 0x1090
    Framebuffer& above = manager.get(0x1700, 2, 100, 2);     // 0x1700 .. 0x1890
    Framebuffer& touching = manager.get(0x17D0, 2, 100, 2);  // starts where the writer ends
    Framebuffer& before = manager.get(0x0F38, 2, 100, 1);    // ends where the writer starts
    manager.changeRAM(writer, writer.addressStart, writer.addressEnd);
    EXPECT_TRUE(below.rdramChanged);
    EXPECT_TRUE(above.rdramChanged);
    EXPECT_FALSE(writer.rdramChanged) << "never itself";
    EXPECT_FALSE(touching.rdramChanged);
    EXPECT_EQ(before.addressEnd, 0x1000u);
    EXPECT_FALSE(before.rdramChanged);
}

// Overlap is decided first and the timestamp only chooses among what is left: c has the newest
// stamp, 3, but never wins for a range it does not touch. Between a and b, which both cover 0x1100
// to 0x1200, the answer changes as soon as a is written again with stamp 4.
TEST(FramebufferManagerTracking, FindContainingTakesTheLastWrittenOverlappingRecord) {
    FramebufferManager manager;
    Framebuffer& a = manager.get(0x1000, 2, 100, 10);
    Framebuffer& b = manager.get(0x1100, 2, 100, 10);
    Framebuffer& c = manager.get(0x9000, 2, 100, 10);
    a.writeTimestamp = manager.nextWriteTimestamp();
    b.writeTimestamp = manager.nextWriteTimestamp();
    c.writeTimestamp = manager.nextWriteTimestamp();
    EXPECT_EQ(b.writeTimestamp, 2u);
    EXPECT_EQ(manager.findContaining(0x1100, 0x1200), &b);
    a.writeTimestamp = manager.nextWriteTimestamp();
    EXPECT_EQ(manager.findContaining(0x1100, 0x1200), &a);
    EXPECT_EQ(manager.findContaining(0x1000, 0x1010), &a) << "b does not overlap";
    EXPECT_EQ(manager.findContaining(0x8000, 0x9000), nullptr) << "ends where c starts";
}

TEST(FramebufferManagerChanges, HashesFindDifferencesWithinConsoleMemory) {
    std::vector<uint8_t> ram(0x400, 0);
    // Only points at the vector's memory, so the writes to ram below are seen through it. The
    // vector must not be resized while it is in use.
    const ConsoleBytes rdram{ram.data(), uint32_t(ram.size())};
    FramebufferManager manager;
    Framebuffer& first = manager.get(0x000, 2, 16, 8); // 256 bytes
    Framebuffer& last = manager.get(0x300, 2, 16, 16);  // runs 256 bytes past the end
    // The byte counts to hash are set by hand here. For the last record 0x300 + 512 = 0x500 lies
    // past the 0x400 bytes of memory, so hashing and copying must both stop at the end.
    first.RAMBytes = 256;
    last.RAMBytes = 512;
    manager.resetTracking(rdram);
    // The list starts with an entry in it to show that the call replaces its contents and does not
    // append.
    std::vector<Framebuffer*> differing{&first};
    manager.findDifferingFramebuffers(rdram, differing, false);
    EXPECT_TRUE(differing.empty());

    // This byte lies in the last 256 bytes of memory, in the part of the second record that is
    // inside, so clipping must not drop it.
    ram[0x3F0] = 1;
    manager.findDifferingFramebuffers(rdram, differing, false);
    ASSERT_EQ(differing.size(), 1u);
    EXPECT_EQ(differing[0], &last);
    // With true the new hash is stored, so the call after it compares equal and returns an empty
    // list.
    manager.findDifferingFramebuffers(rdram, differing, true);
    manager.findDifferingFramebuffers(rdram, differing, true);
    EXPECT_TRUE(differing.empty()) << "the first call stored the new hash";

    // Records not used in the workload keep their hash.
    ram[0x10] = 1;
    // A workload height of 0 marks the record as unused. resetTracking then passes over it and its
    // stored hash still predates the write to 0x10, which is why the next search reports it.
    first.workloadHeight = 0;
    manager.resetTracking(rdram);
    manager.findDifferingFramebuffers(rdram, differing, false);
    EXPECT_EQ(differing, std::vector<Framebuffer*>{&first});

    RdramChangeSet changes;
    // Both records are copied, although the search just before listed only the first, so
    // collecting does not depend on that list. They are stored under pair 3, the index the lookups
    // below use.
    manager.collectChanges(changes, rdram, 3);
    ASSERT_EQ(changes.changes.size(), 2u);
    const RdramChange* clipped = changes.findChange(3, 0x300);
    ASSERT_NE(clipped, nullptr);
    // Memory ends at 0x400 and the record starts at 0x300, which leaves 0x100 of its 512 bytes.
    // The byte written at 0x3F0 is then found at 0x3F0 - 0x300 = 0xF0 in the copy.
    EXPECT_EQ(clipped->length, 0x100u) << "only what lies inside console memory";
    EXPECT_EQ(changes.changeBytes(*clipped)[0xF0], 1);
    EXPECT_EQ(changes.findChange(3, 0x000)->length, 256u);
}

TEST(FramebufferManagerOperations, BuildersFillTheirPayload) {
    const FramebufferOperation write = FramebufferOperation::makeWriteChanges(0x1234, 9);
    EXPECT_EQ(write.type, FramebufferOperation::WriteChanges);
    EXPECT_EQ(write.writeChanges.address, 0x1234u);
    EXPECT_EQ(write.writeChanges.textureId, 9u);

    TileCopyKey key;
    key.address = 0x8000;
    key.right = key.bottom = 4;
    const FramebufferOperation copy = FramebufferOperation::makeCreateTileCopy(5, key);
    EXPECT_EQ(copy.type, FramebufferOperation::CreateTileCopy);
    // The address is not passed separately; the builder takes it from the key.
    EXPECT_EQ(copy.createTileCopy.address, 0x8000u);
    EXPECT_EQ(copy.createTileCopy.id, 5u);
    EXPECT_EQ(copy.createTileCopy.key.hash(), key.hash());

    const int32_t shift[2] = {1, -2}, mask[2] = {3, 4};
    // Neighbouring arguments have different values, so two that were swapped on the way into the
    // payload would show up.
    const FramebufferOperation reinterpret =
        FramebufferOperation::makeReinterpretTile(1, 2, 0, 7, 1, 2, false, true, shift, mask, 0xABC, 0x8000);
    const auto& r = reinterpret.reinterpretTile;
    EXPECT_EQ(reinterpret.type, FramebufferOperation::ReinterpretTile);
    EXPECT_EQ(r.srcId, 1u);
    EXPECT_EQ(r.srcSiz, 2);
    EXPECT_EQ(r.dstId, 7u);
    EXPECT_EQ(r.dstSiz, 1);
    EXPECT_EQ(r.dstFmt, 2);
    EXPECT_FALSE(r.ulScale[0]);
    EXPECT_TRUE(r.ulScale[1]);
    EXPECT_EQ(r.texelShift[1], -2);
    EXPECT_EQ(r.texelMask[0], 3);
    EXPECT_EQ(r.tlutHash, 0xABCu);
    EXPECT_EQ(r.tlut, 0x8000u);
}

// The log switch is read once per process: the lines are written by a
// forked child with the variable set, in a folder of its own.
TEST(FramebufferManagerLog, DecisionsReachTheLogUnderTheThreadsTagAndFrame) {
    // In the fast style the child is a plain fork that carries on with the parent's variables, dir
    // among them. The threadsafe style runs the test again in a new process, whose getpid would
    // give a different folder from the one read below.
    GTEST_FLAG_SET(death_test_style, "fast");
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("fbmanager_log_" + std::to_string(getpid()));
    // Removes what an earlier process with the same id may have left, so old lines cannot mix with
    // the new ones.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The child changes its own working directory, which puts the log into dir and leaves the
    // parent's directory alone. It must leave through std::exit(0), since returning from the block
    // would count as a failure. The null arguments work because neither writeChanges call gets as
    // far as an upload: one record was never written and the other address has none.
    EXPECT_EXIT(
        {
            setenv("FENNIK_PRISM_FBLOG", "1", 1);
            fs::current_path(dir);
            fbLogSetFrame(150, "hle");
            FramebufferManager manager;
            RenderTargetManager targets;
            Framebuffer& drawn = manager.get(0x1000, 2, 8, 4);
            manager.get(0x1020, 2, 8, 1);
            manager.writeChanges(nullptr, nullptr, FramebufferOperation::makeWriteChanges(0x1000, 1), targets, nullptr);
            manager.writeChanges(nullptr, nullptr, FramebufferOperation::makeWriteChanges(0x2000, 1), targets, nullptr);
            manager.changeRAM(drawn, 0x1000, 0x1040);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // EXPECT_EXIT has waited for the child to end, so the log is complete when it is opened here.
    std::ifstream in(dir / "prism_fb_log.txt");
    std::stringstream text;
    text << in.rdbuf();
    // The whole text is compared, so an extra line from any call, get included, fails as well. The
    // addresses follow from 16-bit pixels: 8 * 2 * 4 = 0x40 bytes for the drawn record, and 8 * 2
    // * 1 = 0x10 for the one from 0x1020 to 0x1030.
    EXPECT_EQ(text.str(),
              "[hle 150] writeChanges (RDRAM upload) to fb 0x00001000: skipped, lastWriteType None\n"
              "[hle 150] writeChanges (RDRAM upload) to fb 0x00002000: no fb\n"
              "[hle 150] changeRAM: fb 0x00001000 wrote 0x00001000-0x00001040, overlapping fb 0x00001020-0x00001030 (w 8 h 1), "
              "which is marked rdramChanged\n");
    fs::remove_all(dir);
}

} // namespace
