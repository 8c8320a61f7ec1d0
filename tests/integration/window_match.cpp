/*
 * Measures how far a window picture is from a console frame, and tells from the renderer's log
 * whether a memory dump holds the frame last presented. The area computed for the window size goes
 * into the comparison, whose two figures are then held against the limits below. The log's last
 * line is parsed into an address, length and hash, which are checked against the dump. The
 * functions share no state beyond the constants.
 */
#include "window_match.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <xxhash.h>

namespace test {

namespace {

constexpr double mean_limit = 12.0;
// Integer division gives 24, so a pixel counts as far off from a difference of 25 on.
constexpr int far_step = 3 * 255 / 31;
constexpr double far_limit = 0.01;
constexpr uint32_t side_columns = 2;

} // namespace

ScreenArea original_screen_area(uint32_t window_width, uint32_t window_height) {
    const double w = window_width, h = window_height;
    // A 960x540 window gives 720x540, placed at x 120, y 0.
    const double width = std::min(w, h * 4.0 / 3.0), height = std::min(h, w * 3.0 / 4.0);
    return {(w - width) / 2, (h - height) / 2, width, height};
}

bool Likeness::matches() const { return mean <= mean_limit && far_share <= far_limit; }

std::string Likeness::text() const {
    char line[160];
    std::snprintf(line, sizeof line, "pixels off by %.1f of 255 on average (at most %.1f), %.1f %% of them far off "
                  "(at most %.1f %%)", mean, mean_limit, 100 * far_share, 100 * far_limit);
    return line;
}

Likeness compare_with_window(const Picture& window, const ScreenArea& area, uint32_t width, uint32_t height,
                             const std::vector<uint8_t>& rgba) {
    Likeness likeness;
    // Bad input returns the defaults (mean 255, share 1), which never match. More than four
    // columns and at least one row also keep the pixel count below from being zero.
    if (width <= 2 * side_columns || height == 0 || rgba.size() < size_t{4} * width * height || window.width == 0 ||
        window.height == 0) {
        return likeness;
    }
    const auto window_pixel = [](uint32_t at, double start, double extent, uint32_t pixels, uint32_t limit) {
        // With 320 columns over 720 pixels from 120, column 2 falls at 120 + 2.5 * 2.25 = 125.6,
        // so pixel 125.
        const auto p = static_cast<long>(std::floor(start + (at + 0.5) * extent / pixels));
        return static_cast<uint32_t>(std::clamp<long>(p, 0, static_cast<long>(limit) - 1));
    };
    const auto difference = [&](const uint8_t* seen, uint32_t x, uint32_t y) {
        const uint8_t* held = &rgba[4 * (size_t{y} * width + x)];
        int worst = 0;
        for (int c = 0; c < 3; c++) worst = std::max(worst, std::abs(int{seen[c]} - int{held[c]}));
        return worst;
    };
    uint64_t sum = 0, far = 0, pixels = 0;
    for (uint32_t y = 0; y < height; y++) {
        const uint32_t wy = window_pixel(y, area.y, area.height, height, window.height);
        for (uint32_t x = side_columns; x < width - side_columns; x++) {
            const uint8_t* seen = window.at(window_pixel(x, area.x, area.width, width, window.width), wy);
            int nearest = difference(seen, x, y);
            for (uint32_t ny = y == 0 ? 0 : y - 1; ny <= std::min(y + 1, height - 1); ny++) {
                // The skipped side columns keep x - 1 and x + 1 inside the row; only the rows need
                // clamping.
                for (uint32_t nx = x - 1; nx <= x + 1; nx++) nearest = std::min(nearest, difference(seen, nx, ny));
            }
            sum += static_cast<uint64_t>(nearest);
            far += nearest > far_step;
            pixels++;
        }
    }
    likeness.mean = static_cast<double>(sum) / static_cast<double>(pixels);
    likeness.far_share = static_cast<double>(far) / static_cast<double>(pixels);
    return likeness;
}

PresentLine last_present(const std::string& log) {
    PresentLine line;
    // Text after the last newline is a line still being written and is ignored.
    const size_t end = log.rfind('\n');
    if (end == std::string::npos) return line;
    const size_t before = end == 0 ? std::string::npos : log.rfind('\n', end - 1);
    const size_t start = before == std::string::npos ? 0 : before + 1;
    int n = 0, count = 0;
    unsigned long long hash = 0;
    if (std::sscanf(log.substr(start, end - start).c_str(), "%lld %d %d %u %u %llx", &line.microseconds, &n, &count,
                    &line.address, &line.length, &hash) != 6) {
        // A failed parse may have filled some fields, so a fresh line is returned.
        return {};
    }
    line.hash = hash;
    return line;
}

bool dump_holds(const std::vector<uint8_t>& ram, const PresentLine& present) {
    // Checking the address first keeps the subtraction from wrapping.
    if (present.length == 0 || present.address > ram.size() || ram.size() - present.address < present.length) {
        return false;
    }
    return XXH3_64bits(ram.data() + present.address, present.length) == present.hash;
}

} // namespace test
