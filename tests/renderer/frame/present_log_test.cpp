// PRISM_PRESENT_LOG: one "t n count address length hash" line per swap-chain
// present, the last three naming the frame buffer bytes the record shows.
// The log is opened once per process, so this test runs in a program of its
// own.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <xxhash.h>

#include "present_fixture.h"

namespace {

using namespace Prism;
using prismtest::PresentQueueTest;
using test::ntscVi;

TEST_F(PresentQueueTest, TheLogHasOneLinePerPresent) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("present_log_" + std::to_string(getpid()) + ".txt");
    setenv("PRISM_PRESENT_LOG", path.c_str(), 1);
    constexpr uint32_t Address = 0x100000;
    // One record of three interpolated frames, then one plain record.
    shared.targetRate = 90;
    shared.gameRefreshRate = 30;
    handOverInterpolated(Address, 3, 2, true);
    start();
    // The first is taken before the second is queued, or it would be skipped.
    queue->waitForPresentId(queueRecord(ntscVi(Address)));
    const std::vector<uint8_t> shown = {1, 2, 3, 4, 5, 6, 7, 8};
    queue->waitForPresentId(queueRecord(ntscVi(0x200000), shown));
    queue->syncWithThread();
    ASSERT_NE(PresentQueue::presentLogFile(), nullptr);

    std::ifstream file(path);
    struct Line {
        long long t;
        int n, count;
        uint32_t address, length;
        std::string hash;
    };
    std::vector<Line> lines;
    Line line{};
    while (file >> line.t >> line.n >> line.count >> line.address >> line.length >> line.hash) {
        lines.push_back(line);
    }
    std::filesystem::remove(path);
    ASSERT_EQ(lines.size(), size_t(swapChain->presents.load()));
    ASSERT_EQ(lines.size(), 4u);
    const int expected[4][2] = {{0, 3}, {1, 3}, {2, 3}, {0, 1}};
    char empty[17], bytes[17];
    std::snprintf(empty, sizeof empty, "%016llx", static_cast<unsigned long long>(XXH3_64bits(nullptr, 0)));
    std::snprintf(bytes, sizeof bytes, "%016llx", static_cast<unsigned long long>(XXH3_64bits(shown.data(), 8)));
    for (size_t i = 0; i < lines.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].n, expected[i][0]);
        EXPECT_EQ(lines[i].count, expected[i][1]);
        EXPECT_EQ(lines[i].address, i < 3 ? Address : 0x200000u);
        EXPECT_EQ(lines[i].length, i < 3 ? 0u : 8u);
        EXPECT_EQ(lines[i].hash, i < 3 ? empty : bytes);
        if (i > 0) {
            EXPECT_GE(lines[i].t, lines[i - 1].t);
        }
    }
}

} // namespace
