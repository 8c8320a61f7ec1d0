#include <gtest/gtest.h>

#include "game/gfx/leaf_maths.h"
#include "support/console_fixture.h"

namespace {

using LeafMaths = test::ConsoleFixture;

TEST_F(LeafMaths, Dist2dApprox) {
    struct Row {
        int32_t x0, z0, x1, z1, expected;
    };
    const Row rows[] = {
        {0, 0, 3, 4, 6},     // 4 + 3 - 1
        {3, 4, 0, 0, 6},     // symmetric
        {0, 0, 5, 5, 8},     // a tie halves dx: 10 - 2
        {-10, 0, 10, 0, 20}, // one axis only
        {0, 0, 0, 0, 0},
        {0, 0, -7, 3, 9},    // 7 + 3 - 1
    };
    for (const Row& r : rows) {
        EXPECT_EQ(static_cast<int64_t>(call(game::dist2d_approx, r.x0, r.z0, r.x1, r.z1)), r.expected)
            << r.x0 << "," << r.z0 << " to " << r.x1 << "," << r.z1;
    }
}

} // namespace
