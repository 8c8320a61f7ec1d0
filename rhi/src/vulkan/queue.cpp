// Submission: every command queue of a device submits to the device's one
// VkQueue under its lock, so any number of threads may submit at once.
#include "vk_internal.h"

namespace rhi::vk {

// Submits recorded command lists to the one VkQueue a device has, waits for them on the CPU, and
// counts such work in process-wide atomic counters. A command fence is a timeline semaphore plus a
// target value: a submission signals the next value and raises the target once it succeeds, and
// waiting means waiting for the target last reached. Submission holds the device's queue lock,
// while waiting does not, so one thread can wait as others submit.
WorkCounters workCounters;

} // namespace rhi::vk

namespace rhi {

VulkanWorkCounts vulkanWorkCounts() {
    const vk::WorkCounters& c = vk::workCounters;
    // Relaxed loads make each number whole but not the set of them consistent: work counted
    // between two reads may show in one counter and not in another.
    auto read = [](const std::atomic<uint64_t>& v) { return v.load(std::memory_order_relaxed); };
    VulkanWorkCounts counts;
    counts.submits = read(c.submits);
    counts.waits = read(c.waits);
    counts.barriers = read(c.barriers);
    counts.dispatches = read(c.dispatches);
    counts.draws = read(c.draws);
    counts.renderingPasses = read(c.renderingPasses);
    counts.timestamps = read(c.timestamps);
    return counts;
}

} // namespace rhi

namespace rhi::vk {

std::unique_ptr<RenderCommandList> VulkanCommandQueue::createCommandList(RenderCommandListType listType) {
    auto list = std::make_unique<VulkanCommandList>(device, listType);
    if (list->commandBuffer == VK_NULL_HANDLE) return nullptr;
    return list;
}

std::unique_ptr<RenderSwapChain> VulkanCommandQueue::createSwapChain(RenderWindow window, uint32_t textureCount, RenderFormat format,
                                                                     uint32_t maxFrameLatency) {
    return createVulkanSwapChain(device, window, textureCount, format, maxFrameLatency);
}

void VulkanCommandQueue::executeCommandLists(const RenderCommandList** commandLists, uint32_t commandListCount,
                                             RenderCommandSemaphore** waitSemaphores, uint32_t waitSemaphoreCount,
                                             RenderCommandSemaphore** signalSemaphores, uint32_t signalSemaphoreCount,
                                             RenderCommandFence* signalFence) {
    std::vector<VkCommandBuffer> buffers;
    // The handles are gathered before the lock is taken, which keeps the locked part short. Order
    // in the array is submission order.
    for (uint32_t i = 0; i < commandListCount; i++) buffers.push_back(static_cast<const VulkanCommandList*>(commandLists[i])->commandBuffer);
    std::vector<VkSemaphore> waits;
    std::vector<VkPipelineStageFlags> waitStages;
    std::vector<uint64_t> waitValues;
    for (uint32_t i = 0; i < waitSemaphoreCount; i++) {
        waits.push_back(static_cast<VulkanCommandSemaphore*>(waitSemaphores[i])->semaphore);
        // Waiting at all commands holds back the whole submission, whichever stage uses the
        // result.
        waitStages.push_back(VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
        // The timeline structure needs one value per semaphore once a timeline semaphore is in the
        // submission. Vulkan ignores the value for a binary one, so 0 only keeps the arrays the
        // same length.
        waitValues.push_back(0);
    }
    std::vector<VkSemaphore> signals;
    std::vector<uint64_t> signalValues;
    for (uint32_t i = 0; i < signalSemaphoreCount; i++) {
        signals.push_back(static_cast<VulkanCommandSemaphore*>(signalSemaphores[i])->semaphore);
        signalValues.push_back(0);
    }

    std::lock_guard<std::mutex> lock(device->queue.mutex);
    auto* fence = static_cast<VulkanCommandFence*>(signalFence);
    if (fence != nullptr) {
        signals.push_back(fence->semaphore);
        // The target is read and later raised under the same lock, so two submissions with one
        // fence cannot pick the same value. A target of 4 signals 5 and becomes 5.
        signalValues.push_back(fence->target.load() + 1);
    }
    VkTimelineSemaphoreSubmitInfo timeline{VK_STRUCTURE_TYPE_TIMELINE_SEMAPHORE_SUBMIT_INFO};
    timeline.waitSemaphoreValueCount = static_cast<uint32_t>(waitValues.size());
    timeline.pWaitSemaphoreValues = waitValues.data();
    timeline.signalSemaphoreValueCount = static_cast<uint32_t>(signalValues.size());
    timeline.pSignalSemaphoreValues = signalValues.data();
    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO, &timeline};
    submit.waitSemaphoreCount = static_cast<uint32_t>(waits.size());
    submit.pWaitSemaphores = waits.data();
    submit.pWaitDstStageMask = waitStages.data();
    submit.commandBufferCount = static_cast<uint32_t>(buffers.size());
    submit.pCommandBuffers = buffers.data();
    submit.signalSemaphoreCount = static_cast<uint32_t>(signals.size());
    submit.pSignalSemaphores = signals.data();
    countCall(workCounters.submits);
    VkResult result = vkQueueSubmit(device->queue.queue, 1, &submit, VK_NULL_HANDLE);
    if (result != VK_SUCCESS) {
        reportError("vkQueueSubmit", result);
        return;
    }
    // Raised only after a successful submit. Doing it on failure would make waitForCommandFence
    // wait for a value that no submission will signal.
    if (fence != nullptr) fence->target.fetch_add(1);
}

void VulkanCommandQueue::waitForCommandFence(RenderCommandFence* signalFence) {
    auto* fence = static_cast<VulkanCommandFence*>(signalFence);
    const uint64_t value = fence->target.load();
    // A target of 0 means no submission has used this fence, so there is nothing to wait for.
    if (value == 0) return;
    countCall(workCounters.waits);
    VkSemaphoreWaitInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
    info.semaphoreCount = 1;
    info.pSemaphores = &fence->semaphore;
    info.pValues = &value;
    // Waits without a time limit for the value read above; submissions made after that read are
    // not waited for.
    VkResult result = vkWaitSemaphores(device->device, &info, UINT64_MAX);
    if (result != VK_SUCCESS) reportError("vkWaitSemaphores", result);
}

} // namespace rhi::vk
