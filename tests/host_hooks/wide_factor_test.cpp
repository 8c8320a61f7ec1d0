#include <gtest/gtest.h>

#include "host/hooks/wide_factor.h"
#include "widescreen_fixture.h"

namespace wide_factor_test {

using WideFactor = test::WideScreenFixture;

TEST_F(WideFactor, FollowsTheWindowAndTheAspectOption) {
    const struct {
        int32_t width, height, ar_option;
        float factor, half_extra, edge_shift;
    } cases[] = {
        {1920, 1080, 1, 1.33333f, 53.3333f, 61.3333f}, // 16:9
        {1024, 768, 1, 1.0f, 0.0f, 8.0f},              // 4:3
        {2560, 1080, 0, 1.0f, 0.0f, 8.0f},             // 21:9 with the 4:3 picture
        {800, 900, 1, 1.0f, 0.0f, 8.0f},               // narrower than 4:3
        {0, 0, 1, 1.0f, 0.0f, 8.0f},                   // no window yet
        {1920, -5, 1, 1.0f, 0.0f, 8.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " option " << c.ar_option);
        set_window(c.width, c.height, c.ar_option);
        EXPECT_NEAR(fennik::wide_factor(), c.factor, 1e-4);
        EXPECT_NEAR(fennik::widescreen_half_extra_width(rdram), c.half_extra, 1e-3);
        EXPECT_NEAR(fennik::widescreen_edge_shift(rdram), c.edge_shift, 1e-3);
    }
}

TEST_F(WideFactor, IsReadAfreshAfterEveryResize) {
    set_window(1920, 1080);
    EXPECT_GT(fennik::wide_factor(), 1.3f);
    fennik::publish_window_size(640, 480);
    EXPECT_EQ(fennik::wide_factor(), 1.0f);
}

} // namespace wide_factor_test
