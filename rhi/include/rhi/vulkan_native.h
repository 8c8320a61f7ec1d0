#pragma once
// The Vulkan objects behind the kit, for libraries that record Vulkan
// commands themselves (the developer inspector's UI back end). Everything
// else goes through the kit's own objects.

#ifndef VK_NO_PROTOTYPES
#define VK_NO_PROTOTYPES
#endif
#include <vulkan/vulkan_core.h>

#include "rhi/rhi.h"

namespace rhi {

struct VulkanNative {
    VkInstance instance = VK_NULL_HANDLE;
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    uint32_t queueFamilyIndex = 0;
    VkQueue queue = VK_NULL_HANDLE;
};

// The device must come from the Vulkan back end.
VulkanNative vulkanNative(RenderDevice* device);
// Entry-point lookup for loading further Vulkan functions.
PFN_vkGetInstanceProcAddr vulkanInstanceProcAddr();
VkCommandBuffer vulkanCommandBuffer(RenderCommandList* list);

// A render pass with one colour attachment of the format, loaded and stored
// in the colour-write layout. Destroy it with vkDestroyRenderPass.
VkRenderPass createVulkanRenderPass(RenderDevice* device, RenderFormat colorFormat);
// Starts the render pass on a framebuffer of one colour attachment (which
// must be in the colour-write layout); native commands follow until
// endVulkanRenderPass.
void beginVulkanRenderPass(RenderCommandList* list, const RenderFramebuffer* framebuffer, VkRenderPass renderPass);
void endVulkanRenderPass(RenderCommandList* list);

} // namespace rhi
