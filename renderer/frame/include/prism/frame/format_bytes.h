#pragma once
// Bytes per texel of a graphics-kit format, or per 4 x 4 block of a
// block-compressed one, as the renderer sizes its readbacks and uploads.
// Typeless BC5, BC6H and BC7 count 1, like every format not listed; staging
// that must follow real block sizes uses rhi::renderFormatSize instead.
#include <cstdint>

#include "rhi/types.h"

namespace Prism {

uint32_t formatBytesPerPixel(rhi::RenderFormat format);

} // namespace Prism
