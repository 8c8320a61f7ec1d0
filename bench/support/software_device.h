#pragma once
// A device on the software driver without validation, for benchmarks of
// GPU-side work; `device` is null where no Vulkan device exists.
#include <memory>

#include "rhi/rhi.h"
#include "rhi/vulkan.h"

namespace bench {

struct SoftwareDevice {
    std::unique_ptr<rhi::RenderInterface> renderInterface = [] {
        rhi::VulkanInterfaceOptions options;
        options.windowSurfaces = false;
        return rhi::CreateVulkanInterface(options);
    }();
    std::unique_ptr<rhi::RenderDevice> device = renderInterface ? renderInterface->createDevice("llvmpipe") : nullptr;
};

} // namespace bench
