#pragma once
// A snapshot of the fourteen video-interface registers at a screen update,
// the values derived from it, and the history of recent snapshots from which
// the game's frame rate follows.
#include <array>
#include <cstdint>

namespace Prism {

struct VI {
    uint32_t status = 0;
    uint32_t origin = 0;
    uint32_t width = 0;
    uint32_t interruptLine = 0;
    uint32_t currentLine = 0;
    uint32_t burst = 0;
    uint32_t verticalSync = 0;
    uint32_t horizontalSync = 0;
    uint32_t leap = 0;
    uint32_t horizontalStart = 0;
    uint32_t verticalStart = 0;
    uint32_t verticalBurst = 0;
    uint32_t xScale = 0;
    uint32_t yScale = 0;

    friend bool operator==(const VI&, const VI&) = default;

    bool differs(const VI& other) const { return !(*this == other); }
    // Width, the start and end fields of both video ranges and the two
    // scale fields; status, origin and timing are not compared.
    bool sameDisplayGeometry(const VI& other) const;
    // 2 (16-bit) or 3 (32-bit); 0 for a blank or reserved type.
    uint8_t pixelSizeCode() const;
    // The first pixel of the displayed frame: on the odd field of an
    // interlaced frame the origin points one line further, two for 16 bits.
    uint32_t framebufferAddress() const;
    // The displayed part of the framebuffer, in framebuffer pixels; (0, 0)
    // when nothing is shown.
    std::array<uint32_t, 2> viewRect() const;
    // A blank type, no horizontal start, a vertical end before its start or
    // a scale of 0 shows nothing.
    bool visible() const;
    // 1 / 2.2 when gamma correction is on, else 1.
    float gamma() const;
    // 1024 / the 2.10 scale field (infinite for a scale of 0) and the offset
    // field as a fraction.
    float xScaleDivisor() const;
    float yScaleDivisor() const;
    float xOffset() const;
    float yOffset() const;
};

// The last three distinct snapshots shown and the last three counts of
// screen updates between new frames.
struct VIHistory {
    struct Entry {
        VI vi;
        uint32_t width = 0; // the framebuffer width recorded with it
    };

    std::array<Entry, 3> entries{};
    std::array<uint32_t, 3> intervals{};
    int32_t viCursor = 0;
    int32_t intervalCursor = 0;

    void pushVI(const VI& vi, uint32_t width);
    void pushInterval(uint32_t count);
    const Entry& current() const { return entries[viCursor]; }
    // 60 / interval when the last three intervals agree, else 0 (unknown);
    // 0 too until three intervals were pushed.
    uint32_t gameRefreshRate() const;
};

} // namespace Prism
