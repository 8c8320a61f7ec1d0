#pragma once
// Bytes per texel of a graphics-kit format, or per 4 x 4 block of a
// block-compressed one, as the renderer sizes its readbacks and uploads.
// Typeless BC5, BC6H and BC7 count 1, like every format not listed; staging
// that must follow real block sizes uses rhi::renderFormatSize instead.
#include <cstdint>
#include <vector>

#include "rhi/types.h"

namespace Prism {

uint32_t formatBytesPerPixel(rhi::RenderFormat format);

// A picture of whole pixels of `bytesPerPixel` bytes (rows `rowPitch` apart)
// resampled to the nearest pixel at another size; the result's rows are
// packed. The pixels' format does not matter: each is copied whole.
std::vector<uint8_t> resizePixelsNearest(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowPitch,
                                         uint32_t bytesPerPixel, uint32_t outWidth, uint32_t outHeight);

} // namespace Prism
