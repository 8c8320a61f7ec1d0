#pragma once
// The NTSC video mode the renderer's tests scan out with.
#include <cstdint>

#include "prism/frame/vi.h"

namespace test {

// 320 x 240 pixels of the framebuffer at `address` (16-bit pixels, gamma
// off, unless `status` says otherwise): 474 half-lines, unit vertical scale.
inline Prism::VI ntscVi(uint32_t address = 0x100000, uint32_t status = 2) {
    Prism::VI vi;
    vi.status = status;
    vi.origin = address + 640;
    vi.width = 320;
    vi.horizontalStart = 0x006C02EC;
    vi.verticalStart = 0x002501FF;
    vi.xScale = 0x200;
    vi.yScale = 0x400;
    return vi;
}

} // namespace test
