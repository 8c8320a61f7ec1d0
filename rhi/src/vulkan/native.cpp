// Native access for code that records Vulkan commands itself.
#include "rhi/vulkan_native.h"

#include "vk_internal.h"

namespace rhi {

using namespace vk;

// Hands the raw Vulkan handles behind the abstract device and command list to code that records
// its own commands, using static casts that need objects made by this back end. Such code gets a
// render pass for a colour format, then brackets its draws with the begin and end calls on a
// command list that is being recorded. The framebuffer object supplies the native framebuffer that
// fits the pass.
VulkanNative vulkanNative(RenderDevice* device) {
    auto* d = static_cast<VulkanDevice*>(device);
    return {d->renderInterface->instance, d->physicalDevice, d->device, d->queue.family, d->queue.queue};
}

PFN_vkGetInstanceProcAddr vulkanInstanceProcAddr() { return vkGetInstanceProcAddr; }

VkCommandBuffer vulkanCommandBuffer(RenderCommandList* list) { return static_cast<VulkanCommandList*>(list)->commandBuffer; }

VkRenderPass createVulkanRenderPass(RenderDevice* device, RenderFormat colorFormat) {
    VkAttachmentDescription attachment{};
    attachment.format = toVk(colorFormat);
    attachment.samples = VK_SAMPLE_COUNT_1_BIT;
    // Load and store keep the image's earlier contents and the new drawing. The equal initial and
    // final layouts mean the pass changes no layout, so the image must already be in the colour
    // attachment layout when it begins.
    attachment.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
    attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    attachment.initialLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    attachment.finalLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    VkAttachmentReference reference{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &reference;
    VkRenderPassCreateInfo info{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
    info.attachmentCount = 1;
    info.pAttachments = &attachment;
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    VkRenderPass renderPass = VK_NULL_HANDLE;
    VkResult result = vkCreateRenderPass(static_cast<VulkanDevice*>(device)->device, &info, nullptr, &renderPass);
    if (result != VK_SUCCESS) reportError("vkCreateRenderPass", result);
    return renderPass;
}

void beginVulkanRenderPass(RenderCommandList* list, const RenderFramebuffer* framebuffer, VkRenderPass renderPass) {
    auto* l = static_cast<VulkanCommandList*>(list);
    const auto* fb = static_cast<const VulkanFramebuffer*>(framebuffer);
    // Vulkan forbids beginning a render pass inside dynamic rendering, so the list's own rendering
    // is ended first.
    l->endRendering();
    VkFramebuffer native = fb->nativeFor(renderPass);
    if (native == VK_NULL_HANDLE) return;
    VkRenderPassBeginInfo info{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    info.renderPass = renderPass;
    info.framebuffer = native;
    info.renderArea = {{0, 0}, {fb->width, fb->height}};
    vkCmdBeginRenderPass(l->commandBuffer, &info, VK_SUBPASS_CONTENTS_INLINE);
}

void endVulkanRenderPass(RenderCommandList* list) { vkCmdEndRenderPass(static_cast<VulkanCommandList*>(list)->commandBuffer); }

} // namespace rhi
