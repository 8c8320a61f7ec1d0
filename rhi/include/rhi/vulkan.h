#pragma once
// The Vulkan back end of the graphics kit.
#include <functional>
#include <memory>
#include <string>

#include "rhi/rhi.h"

namespace rhi {

struct VulkanInterfaceOptions {
    // Turns on the validation layer when it is installed.
    bool validation = false;
    // Receives every validation message; when unset they go to standard
    // error with the tag "[rhi]".
    std::function<void(const std::string& message)> messageCallback;
    // Instance extensions for window surfaces; off for headless use.
    bool windowSurfaces = true;
};

// Null when no Vulkan loader or instance is available.
std::unique_ptr<RenderInterface> CreateVulkanInterface(const VulkanInterfaceOptions& options = {});

} // namespace rhi
