// PRISM_PRESENT_LOG: one "t n count" line per swap-chain present. The log is
// opened once per process, so this test runs in a program of its own.
#include <filesystem>
#include <fstream>
#include <vector>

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
    queue->waitForPresentId(queueRecord(ntscVi(0x200000)));
    queue->syncWithThread();
    ASSERT_NE(PresentQueue::presentLogFile(), nullptr);

    std::ifstream file(path);
    struct Line {
        long long t;
        int n, count;
    };
    std::vector<Line> lines;
    Line line{};
    while (file >> line.t >> line.n >> line.count) {
        lines.push_back(line);
    }
    std::filesystem::remove(path);
    ASSERT_EQ(lines.size(), size_t(swapChain->presents.load()));
    ASSERT_EQ(lines.size(), 4u);
    const int expected[4][2] = {{0, 3}, {1, 3}, {2, 3}, {0, 1}};
    for (size_t i = 0; i < lines.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].n, expected[i][0]);
        EXPECT_EQ(lines[i].count, expected[i][1]);
        if (i > 0) {
            EXPECT_GE(lines[i].t, lines[i - 1].t);
        }
    }
}

} // namespace
