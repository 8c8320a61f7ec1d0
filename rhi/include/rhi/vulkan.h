#pragma once
// The Vulkan back end of the graphics kit.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// What the process finds of Vulkan, for telling a player why no device
// could be used: whether the loader loaded, what making an instance gave,
// and each device with why the kit cannot use it.
struct VulkanDeviceFinding {
    std::string name;
    std::string refusal; // empty when the kit's checks pass
};
struct VulkanSurvey {
    bool loaderLoaded = false;
    int32_t instanceResult = 0; // the VkResult of making an instance
    std::vector<VulkanDeviceFinding> devices;
};
VulkanSurvey surveyVulkan();
// The survey in words, a clause after "Tried: ": "the Vulkan loader
// (libvulkan.so.1), which found no Vulkan driver (VkResult -9)", or the
// devices it found, each with its refusal ("llvmpipe: Vulkan 1.2, 1.3 is
// needed"; a device that passes the checks "could not be opened").
std::string describeVulkanSurvey(const VulkanSurvey& survey);

// What the process has handed to Vulkan so far, over every device and
// thread: a driver that runs on the CPU wakes its queue thread at every
// submission and its raster threads at every rendering pass, so these are
// what a frame's hand-offs cost. Differences between two reads give a
// frame's counts.
struct VulkanWorkCounts {
    uint64_t submits = 0;        // vkQueueSubmit
    uint64_t waits = 0;          // CPU waits for a fence's value
    uint64_t barriers = 0;       // vkCmdPipelineBarrier
    uint64_t dispatches = 0;     // vkCmdDispatch
    uint64_t draws = 0;          // vkCmdDraw and vkCmdDrawIndexed
    uint64_t renderingPasses = 0; // vkCmdBeginRendering
    uint64_t timestamps = 0;      // vkCmdWriteTimestamp
};
VulkanWorkCounts vulkanWorkCounts();

} // namespace rhi
