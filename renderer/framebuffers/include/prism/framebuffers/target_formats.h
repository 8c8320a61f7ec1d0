#pragma once
// The formats of every colour and depth target, pool texture and raster
// pipeline. High-precision colour reaches the shaders as `usesHDR`.
#include "rhi/types.h"

namespace Prism {

constexpr rhi::RenderFormat colorTargetFormat(bool highPrecision) {
    return highPrecision ? rhi::RenderFormat::R16G16B16A16_UNORM : rhi::RenderFormat::R8G8B8A8_UNORM;
}

constexpr rhi::RenderFormat depthTargetFormat() { return rhi::RenderFormat::D32_FLOAT; }

} // namespace Prism
