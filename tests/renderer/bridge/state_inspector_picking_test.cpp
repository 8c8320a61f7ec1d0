// The State panel's right-click picking: window pixels mapped into the
// console image the way the VI renderer presents it.
#include <gtest/gtest.h>

#include <optional>

#include "prism/state_inspector_picking.h"
#include "support/ntsc_vi.h"

namespace {

using Prism::float2;
using Prism::VI;
using test::ntscVi;


// A serrated frame of 640 pixels a line: its view is 320 x 476.
VI serrated() {
    // Start from the plain NTSC registers, whose view is 320 x 240, and change just the two fields
    // that matter here. The crop row expects the window centre (960, 540) to land on (160, 238),
    // half of 320 x 476.
    VI vi = ntscVi();
    vi.status = 2 | 0x40;
    vi.width = 640;
    return vi;
}

// The view is scaled to fit the window and centred, and the bars pick nothing. In a 1280 x 480
// window the 320 x 240 view doubles to 640 x 480, leaving bars of (1280 - 640) / 2 = 320 pixels: x
// = 319 misses, 320 maps to 0, and 960 is already outside.
TEST(StatePanelPicking, TheCursorMapsIntoTheViewOnlyInsideThePresentedRectangle) {
    const struct {
        const char* name;
        uint32_t width, height;
        VI vi;
        std::array<float, 2> scale;
        uint32_t downsample;
        bool crop;
        float2 pixel;
        std::optional<float2> console;
    } rows[] = {
        {"top left of a 2x window", 640, 480, ntscVi(), {1, 1}, 1, false, {0, 0}, float2{0, 0}},
        {"centre of a 2x window", 640, 480, ntscVi(), {1, 1}, 1, false, {320, 240}, float2{160, 120}},
        {"last pixel of a 2x window", 640, 480, ntscVi(), {1, 1}, 1, false, {639, 479}, float2{319.5f, 239.5f}},
        {"pillarbox bar", 1280, 480, ntscVi(), {1, 1}, 1, false, {319, 240}, std::nullopt},
        {"left edge past the bar", 1280, 480, ntscVi(), {1, 1}, 1, false, {320, 0}, float2{0, 0}},
        {"right edge is outside", 1280, 480, ntscVi(), {1, 1}, 1, false, {960, 240}, std::nullopt},
        {"letterbox bar", 640, 960, ntscVi(), {1, 1}, 1, false, {320, 100}, std::nullopt},
        {"letterboxed centre", 640, 960, ntscVi(), {1, 1}, 1, false, {320, 480}, float2{160, 120}},
        {"expanded aspect fills a wide window", 1920, 1080, ntscVi(), {4.0f / 3.0f, 1}, 1, false, {480, 270},
         float2{80, 60}},
        {"scale and downsample keep the fit", 1280, 720, ntscVi(), {4, 4}, 2, false, {160, 0}, float2{0, 0}},
        {"cropped to a tall view", 1920, 1080, serrated(), {1, 1}, 1, true, {960, 540}, float2{160, 238}},
        {"no view picks nothing", 640, 480, VI{}, {1, 1}, 1, false, {320, 240}, std::nullopt},
        {"no swap chain picks nothing", 0, 0, ntscVi(), {1, 1}, 1, false, {0, 0}, std::nullopt},
        {"a zero scale picks nothing", 640, 480, ntscVi(), {0, 0}, 1, false, {320, 240}, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<float2> console =
            Prism::consoleCursor(row.pixel, row.width, row.height, row.vi, row.scale, row.downsample, row.crop);
        // An assertion, because the coordinates below dereference both optionals; a mismatch ends
        // the test at this row.
        ASSERT_EQ(console.has_value(), row.console.has_value());
        // Both are empty here, so there is no position to compare.
        if (!console) continue;
        // Positions keep their fraction: pixel 639 at twice the size is 319.5.
        EXPECT_NEAR(console->x, row.console->x, 1e-3);
        EXPECT_NEAR(console->y, row.console->y, 1e-3);
    }
}

} // namespace
