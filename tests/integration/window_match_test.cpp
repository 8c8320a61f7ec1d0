// The comparison of the window with console memory, on small made-up
// pictures: what the scaling, the filtering and the write-back's dither do
// still matches; a black window, another picture or one moved does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <xxhash.h>

#include "window_match.h"

namespace {

using test::Picture;
using test::ScreenArea;

constexpr uint32_t console_width = 40, console_height = 30;
constexpr uint8_t sky[3] = {60, 110, 180}, light[3] = {220, 200, 140}, dark[3] = {100, 80, 50};

// A console picture, its lines moved down by `shift`: sky above a slanted
// horizon, a floor of light and dark tiles below.
std::vector<uint8_t> console_picture(int shift = 0) {
    std::vector<uint8_t> rgba;
    for (uint32_t y = 0; y < console_height; y++) {
        for (uint32_t x = 0; x < console_width; x++) {
            const int line = static_cast<int>(y) - shift;
            const bool ground = line > 12 + static_cast<int>(x) / 8;
            const uint8_t* c = !ground ? sky : ((x / 8 + static_cast<uint32_t>(line) / 6) % 2 != 0 ? dark : light);
            rgba.insert(rgba.end(), {c[0], c[1], c[2], 255});
        }
    }
    return rgba;
}

// A window of the given size whose pixels come from `colour` at each
// window pixel's place in the console picture (outside the area: black).
Picture window_of(uint32_t width, uint32_t height, const ScreenArea& area,
                  const std::function<void(double, double, uint8_t*)>& colour) {
    Picture window{width, height, std::vector<uint8_t>(size_t{4} * width * height, 0)};
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            uint8_t* p = &window.rgba[4 * (size_t{y} * width + x)];
            p[3] = 255;
            const double u = (x + 0.5 - area.x) / area.width * console_width;
            const double v = (y + 0.5 - area.y) / area.height * console_height;
            if (u >= 0 && v >= 0 && u < console_width && v < console_height) colour(u, v, p);
        }
    }
    return window;
}

// The console picture scaled up to the window by nearest sampling, each
// channel moved by `offset`.
Picture scaled_up(const std::vector<uint8_t>& console, uint32_t width, uint32_t height, int offset = 0) {
    const ScreenArea area = test::original_screen_area(width, height);
    return window_of(width, height, area, [&](double u, double v, uint8_t* p) {
        const uint8_t* c = &console[4 * (size_t(v) * console_width + size_t(u))];
        for (int i = 0; i < 3; i++) p[i] = static_cast<uint8_t>(std::clamp(c[i] + offset, 0, 255));
    });
}

TEST(WindowMatch, TheOriginalAspectIsAFourByThreeScreenCentred) {
    const struct {
        uint32_t width, height;
        ScreenArea area;
    } cases[] = {
        {1600, 900, {200, 0, 1200, 900}},
        {800, 800, {0, 100, 800, 600}},
        {640, 480, {0, 0, 640, 480}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        const ScreenArea a = test::original_screen_area(c.width, c.height);
        EXPECT_DOUBLE_EQ(a.x, c.area.x);
        EXPECT_DOUBLE_EQ(a.y, c.area.y);
        EXPECT_DOUBLE_EQ(a.width, c.area.width);
        EXPECT_DOUBLE_EQ(a.height, c.area.height);
    }
}

TEST(WindowMatch, WhatTheScalingAndTheDitherDoStillMatches) {
    const std::vector<uint8_t> console = console_picture();
    const ScreenArea area = test::original_screen_area(400, 225);
    const auto likeness = [&](const Picture& window) {
        return test::compare_with_window(window, area, console_width, console_height, console);
    };
    EXPECT_TRUE(likeness(scaled_up(console, 400, 225)).matches()) << likeness(scaled_up(console, 400, 225)).text();
    // The window's colours a 5-bit step from the write-back's.
    EXPECT_TRUE(likeness(scaled_up(console, 400, 225, 8)).matches());
    // The horizon drawn a line lower in the window than in console memory.
    EXPECT_TRUE(likeness(scaled_up(console_picture(1), 400, 225)).matches())
        << likeness(scaled_up(console_picture(1), 400, 225)).text();
    // Linear filtering: a window pixel between two console pixels' centres
    // blends them.
    const Picture blended = window_of(400, 225, area, [&](double u, double v, uint8_t* p) {
        const size_t x0 = size_t(std::max(0.0, u - 0.5)), x1 = std::min<size_t>(x0 + 1, console_width - 1);
        const double t = std::clamp(u - 0.5 - double(x0), 0.0, 1.0);
        for (int i = 0; i < 3; i++) {
            p[i] = static_cast<uint8_t>((1 - t) * console[4 * (size_t(v) * console_width + x0) + i] +
                                        t * console[4 * (size_t(v) * console_width + x1) + i]);
        }
    });
    EXPECT_TRUE(likeness(blended).matches()) << likeness(blended).text();
}

TEST(WindowMatch, ABlackWindowAnotherPictureOrAMovedOneDoNotMatch) {
    const std::vector<uint8_t> console = console_picture();
    const ScreenArea area = test::original_screen_area(400, 225);
    const auto likeness = [&](const Picture& window) {
        return test::compare_with_window(window, area, console_width, console_height, console);
    };
    const Picture black{400, 225, std::vector<uint8_t>(4 * 400 * 225, 0)};
    EXPECT_FALSE(likeness(black).matches());
    EXPECT_FALSE(likeness(scaled_up(console_picture(3), 400, 225)).matches()) << "three lines lower";
    // The picture as large as the whole window, not in its 4:3 screen.
    const Picture stretched = window_of(400, 225, ScreenArea{0, 0, 400, 225}, [&](double u, double v, uint8_t* p) {
        for (int i = 0; i < 3; i++) p[i] = console[4 * (size_t(v) * console_width + size_t(u)) + i];
    });
    EXPECT_FALSE(likeness(stretched).matches()) << likeness(stretched).text();
    // The floor not drawn: sky all over the screen.
    const Picture sky_only = window_of(400, 225, area, [](double, double, uint8_t* p) { std::copy_n(sky, 3, p); });
    EXPECT_FALSE(likeness(sky_only).matches()) << likeness(sky_only).text();
    EXPECT_FALSE(likeness(Picture{}).matches()) << "no window at all";
}

// The wait before a look: the window shows one of the dump's frames once
// the renderer's last present names bytes the dump holds where it took
// them. A present of an older frame (the renderer a frame or more behind
// the game) is not one, however long the log has been quiet; the look that
// follows still fails where the window shows another picture (above).
TEST(WindowMatch, TheWindowIsLookedAtOnceItsLastPresentIsOfTheDumpsFrame) {
    std::vector<uint8_t> ram(0x10000, 0);
    const uint32_t address = 0x4000, length = 0x800;
    const auto frame_bytes = [&](uint8_t seed) {
        std::vector<uint8_t> bytes(length);
        for (uint32_t i = 0; i < length; i++) bytes[i] = static_cast<uint8_t>(seed * 7 + i);
        return bytes;
    };
    const auto line = [&](long long t, const std::vector<uint8_t>& bytes, uint32_t at) {
        char text[96];
        std::snprintf(text, sizeof text, "%lld 0 1 %u %zu %016llx\n", t, at, bytes.size(),
                      static_cast<unsigned long long>(XXH3_64bits(bytes.data(), bytes.size())));
        return std::string(text);
    };
    const std::vector<uint8_t> older = frame_bytes(1), newest = frame_bytes(2);
    std::copy(newest.begin(), newest.end(), ram.begin() + address);

    std::string log = line(1000, older, address);
    EXPECT_FALSE(test::dump_holds(ram, test::last_present(log))) << "the window shows the frame before";
    log += line(2000, newest, address);
    const test::PresentLine last = test::last_present(log);
    EXPECT_EQ(last.microseconds, 2000);
    EXPECT_EQ(last.address, address);
    EXPECT_EQ(last.length, length);
    EXPECT_TRUE(test::dump_holds(ram, last));
    // A line still being written counts once it is whole.
    EXPECT_TRUE(test::dump_holds(ram, test::last_present(log + "3000 0 1 16384")));
    EXPECT_FALSE(test::dump_holds(ram, test::last_present("")));
    EXPECT_FALSE(test::dump_holds(ram, test::last_present(line(4000, newest, 0xFC00)))) << "past the dump's end";
}

} // namespace
