#pragma once
// A snapshot of the fourteen video-interface registers at a screen update.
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
};

} // namespace Prism
