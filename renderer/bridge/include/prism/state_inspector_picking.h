#pragma once
// Right-click picking in the State's panel: the cursor is mapped into the
// console image the way the image is presented, and the debugger lists the
// draw calls under it.
#include <array>
#include <cstdint>
#include <optional>

#include "prism/frame/vi.h"
#include "prism/vectors.h"

namespace Prism {

struct Application;
struct Workload;

// The console-image position (framebuffer pixels of the VI's view) under a
// pixel of a width x height swap chain, through the rectangle the VI
// renderer presents the image in; none outside that rectangle or without a
// view.
std::optional<float2> consoleCursor(float2 swapChainPixel, uint32_t width, uint32_t height, const VI& vi,
                                    std::array<float, 2> resolutionScale, uint32_t downsample, bool cropToView);

// Inside the inspector frame: a right click the user interface does not
// capture picks the calls of `shown` under the cursor.
void pickOnRightClick(Application& app, Workload& shown);

} // namespace Prism
