/*
 * Turns raw video interface registers into what the renderer needs: a framebuffer address, a view
 * size, scale factors and gamma. Small bit-field helpers decode the registers, and the VI methods
 * combine them. A separate history keeps the last three VIs and frame intervals in rings, from
 * which a steady refresh rate is derived.
 */
#include <cmath>

#include "prism/frame/vi.h"

namespace Prism {
namespace {

constexpr uint32_t statusType(uint32_t status) { return status & 0x3; }
constexpr bool gammaCorrection(uint32_t status) { return (status & 0x8) != 0; }
constexpr bool serrate(uint32_t status) { return (status & 0x40) != 0; }

// Start (bits 16-25) and end (bits 0-9) of a video range register.
constexpr uint32_t rangeStart(uint32_t reg) { return (reg >> 16) & 0x3FF; }
constexpr uint32_t rangeEnd(uint32_t reg) { return reg & 0x3FF; }
// Scale (bits 0-11) and offset (bits 16-27) of a 2.10 scale register.
constexpr uint32_t scaleField(uint32_t reg) { return reg & 0xFFF; }
constexpr uint32_t offsetField(uint32_t reg) { return (reg >> 16) & 0xFFF; }

// The registers compared by sameDisplayGeometry: both range fields and the
// scale and offset fields.
constexpr uint32_t rangeMask = 0x03FF03FF;
constexpr uint32_t scaleMask = 0x0FFF0FFF;

} // namespace

// Bits outside the fields are masked off, so two VIs that differ only there, or in origin or
// status, still match.
bool VI::sameDisplayGeometry(const VI& other) const {
    return width == other.width && ((horizontalStart ^ other.horizontalStart) & rangeMask) == 0 &&
           ((verticalStart ^ other.verticalStart) & rangeMask) == 0 && ((xScale ^ other.xScale) & scaleMask) == 0 &&
           ((yScale ^ other.yScale) & scaleMask) == 0;
}

uint8_t VI::pixelSizeCode() const {
    const uint32_t type = statusType(status);
    // Types 2 and 3 are their own size code; type 1 becomes 0, like a blank screen.
    return type >= 2 ? static_cast<uint8_t>(type) : 0;
}

uint32_t VI::framebufferAddress() const {
    const uint32_t siz = pixelSizeCode();
    if (siz < 2) {
        return origin;
    }
    const uint32_t lines = serrate(status) && (currentLine & 1) != 0 ? 2 : 1;
    // Steps back one line, or two on an odd line of a serrated picture. With size code 2 and width
    // 320 that is 2 * 320 = 640 bytes, or 1280.
    const uint32_t back = (1u << (siz - 1)) * width * lines;
    // An origin smaller than the step stays as it is, since the unsigned subtraction would wrap.
    return origin >= back ? origin - back : origin;
}

bool VI::visible() const {
    // A vertical end before its start would wrap to a huge height, and a
    // scale of 0 divides by zero: neither shows a picture on the console.
    return statusType(status) != 0 && rangeStart(horizontalStart) != 0 &&
           rangeEnd(verticalStart) >= rangeStart(verticalStart) && scaleField(xScale) != 0 &&
           scaleField(yScale) != 0;
}

std::array<uint32_t, 2> VI::viewRect() const {
    if (rangeEnd(verticalStart) < rangeStart(verticalStart) || scaleField(xScale) == 0 || scaleField(yScale) == 0) {
        return {0, 0};
    }
    uint32_t x = width;
    if (serrate(status)) {
        // An interlaced frame kept as one double-width framebuffer.
        const float hVideo = static_cast<float>(rangeEnd(horizontalStart) - rangeStart(horizontalStart));
        // Width 640 with 640 video columns and a scale field of 512: 640 / 1.875 = 341.3 exceeds
        // 640 / 2 = 320, so the view is 320 wide.
        if (static_cast<float>(width) / 1.875f > hVideo / xScaleDivisor()) {
            x = width >> 1;
        }
    }
    if (x == 0) {
        return {0, 0};
    }
    const float vVideo = static_cast<float>(rangeEnd(verticalStart) - rangeStart(verticalStart));
    const float lineRatio = static_cast<float>(x) / static_cast<float>(width);
    long y = std::lroundf(vVideo / (lineRatio * 2.0f * yScaleDivisor()));
    // Tested before the rounding below, which would turn a height of 0 into 4.
    if (y == 0) {
        return {0, 0};
    }
    // Adds 2 and rounds to a multiple of 4: 237 becomes 4 * round(59.75) = 240.
    y = 4 * std::lroundf(static_cast<float>(y + 2) * 0.25f);
    return {x, static_cast<uint32_t>(y)};
}

float VI::gamma() const { return gammaCorrection(status) ? 1.0f / 2.2f : 1.0f; }

float VI::xScaleDivisor() const { return 1024.0f / static_cast<float>(scaleField(xScale)); }
float VI::yScaleDivisor() const { return 1024.0f / static_cast<float>(scaleField(yScale)); }
float VI::xOffset() const { return static_cast<float>(offsetField(xScale)) * 0.0009765625f; }
float VI::yOffset() const { return static_cast<float>(offsetField(yScale)) * 0.0009765625f; }

void VIHistory::pushVI(const VI& vi, uint32_t viWidth) {
    // The cursor moves first, so it points at the newest entry after the write.
    viCursor = (viCursor + 1) % 3;
    entries[viCursor] = {vi, viWidth};
}

void VIHistory::pushInterval(uint32_t count) {
    intervalCursor = (intervalCursor + 1) % 3;
    intervals[intervalCursor] = count;
}

uint32_t VIHistory::gameRefreshRate() const {
    // A rate is reported only when three intervals agree: 2, 2, 2 gives 30, while 2, 3, 2 gives 0.
    // The zero test also protects the division.
    if (intervals[0] == 0 || intervals[0] != intervals[1] || intervals[1] != intervals[2]) {
        return 0;
    }
    return 60 / intervals[0];
}

} // namespace Prism
