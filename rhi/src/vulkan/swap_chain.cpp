// Swap chains on X11 windows.
#define VK_USE_PLATFORM_XLIB_KHR
#include "vk_internal.h"

#include <algorithm>

namespace rhi::vk {
namespace {

// Owns the window's surface, the native swap chain and a texture wrapper for each of its images.
// createSurface has to succeed first; resize then builds the swap chain and rebuilds it whenever
// the window changes. A frame goes through acquireTexture, rendering and present, with semaphores
// ordering the three on the GPU. While swapchain is null, acquiring and presenting return false.
struct VulkanSwapChain final : RenderSwapChain {
    VulkanSwapChain(VulkanDevice* device, RenderWindow window, uint32_t textureCount, RenderFormat format)
        : device(device), window(window), requestedCount(textureCount), format(format) {}

    // The order is fixed by what depends on what: the GPU goes idle, the views in textures are
    // destroyed, then the swap chain that owns their images, and the surface last. Any step may be
    // missing if setup stopped early.
    ~VulkanSwapChain() override {
        if (swapchain != VK_NULL_HANDLE) {
            device->waitIdle();
            textures.clear();
            vkDestroySwapchainKHR(device->device, swapchain, nullptr);
        }
        if (surface != VK_NULL_HANDLE) vkDestroySurfaceKHR(device->renderInterface->instance, surface, nullptr);
    }

    // Called once, before resize. Returning false makes createVulkanSwapChain give up, and the
    // destructor still releases a surface that was created but cannot be presented to.
    bool createSurface() {
        if (!device->renderInterface->xlibSurfaces || window.display == nullptr || window.window == 0) return false;
        VkXlibSurfaceCreateInfoKHR info{VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR};
        info.dpy = static_cast<Display*>(window.display);
        info.window = static_cast<Window>(window.window);
        VkResult result = vkCreateXlibSurfaceKHR(device->renderInterface->instance, &info, nullptr, &surface);
        if (result != VK_SUCCESS) {
            reportError("vkCreateXlibSurfaceKHR", result);
            surface = VK_NULL_HANDLE;
            return false;
        }
        // Starts as false so that a failed query also counts as unsupported.
        VkBool32 supported = VK_FALSE;
        vkGetPhysicalDeviceSurfaceSupportKHR(device->physicalDevice, device->queue.family, surface, &supported);
        if (!supported) std::fprintf(stderr, "[rhi] the device's queue cannot present to this window\n");
        return supported == VK_TRUE;
    }

    // Reports 0x0 when the query fails, the same as for a window without area.
    VkExtent2D currentExtent() const {
        VkSurfaceCapabilitiesKHR caps;
        if (vkGetPhysicalDeviceSurfaceCapabilitiesKHR(device->physicalDevice, surface, &caps) != VK_SUCCESS) return {0, 0};
        return caps.currentExtent;
    }

    // Queues the image for display once the given semaphores have signalled. Only VK_SUCCESS gives
    // true, so a suboptimal present, though queued, returns false just like an out-of-date one.
    bool present(uint32_t textureIndex, RenderCommandSemaphore** waitSemaphores, uint32_t waitCount) override {
        if (swapchain == VK_NULL_HANDLE) return false;
        std::vector<VkSemaphore> waits;
        for (uint32_t i = 0; i < waitCount; i++) waits.push_back(static_cast<VulkanCommandSemaphore*>(waitSemaphores[i])->semaphore);
        VkPresentInfoKHR info{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
        info.waitSemaphoreCount = static_cast<uint32_t>(waits.size());
        info.pWaitSemaphores = waits.data();
        info.swapchainCount = 1;
        info.pSwapchains = &swapchain;
        info.pImageIndices = &textureIndex;
        VkPresentIdKHR presentId{VK_STRUCTURE_TYPE_PRESENT_ID_KHR};
        // Ids must grow with each present on a swap chain, so counting starts at 1 and 0 can mean
        // that nothing was presented. The local copy has to live until vkQueuePresentKHR returns,
        // because presentId points at it.
        const uint64_t id = ++lastPresentId;
        if (device->presentIds) {
            presentId.swapchainCount = 1;
            presentId.pPresentIds = &id;
            info.pNext = &presentId;
        }
        VkResult result;
        {
            // Vulkan requires one thread at a time on a queue, and this one is shared with the
            // submissions of the whole device.
            std::lock_guard<std::mutex> lock(device->queue.mutex);
            result = vkQueuePresentKHR(device->queue.queue, &info);
        }
        return result == VK_SUCCESS;
    }

    // Blocks until the latest present has been shown, or for one second at most, so a hidden
    // window cannot hang the caller. Without present ids it returns at once.
    void wait() override {
        if (!device->presentIds || swapchain == VK_NULL_HANDLE || lastPresentId == 0) return;
        vkWaitForPresentKHR(device->device, swapchain, lastPresentId, 1'000'000'000ull);
    }

    // Builds the swap chain for the window's current size, the first time as well as later ones.
    // On success the old textures are gone, so pointers from getTexture and anything built on them
    // must be fetched or made anew.
    bool resize() override {
        if (surface == VK_NULL_HANDLE) return false;
        // Images and views of the old swap chain may still be in use by submitted work, and they
        // are destroyed below.
        device->waitIdle();
        VkSurfaceCapabilitiesKHR caps;
        if (vkGetPhysicalDeviceSurfaceCapabilitiesKHR(device->physicalDevice, surface, &caps) != VK_SUCCESS) return false;
        width = caps.currentExtent.width;
        height = caps.currentExtent.height;
        // A minimised window can report zero, and a swap chain of that size is not allowed.
        // 0xFFFFFFFF is Vulkan's way of saying that the surface has no size of its own, which is
        // not handled as a size either.
        if (width == 0 || height == 0 || width == 0xFFFFFFFF) {
            // Zeros make isEmpty true. An existing swap chain is kept, and needsResize compares
            // the window against 0x0, so it turns true once the window has an area again.
            width = height = 0;
            return false;
        }

        uint32_t formatCount = 0;
        vkGetPhysicalDeviceSurfaceFormatsKHR(device->physicalDevice, surface, &formatCount, nullptr);
        std::vector<VkSurfaceFormatKHR> formats(formatCount);
        vkGetPhysicalDeviceSurfaceFormatsKHR(device->physicalDevice, surface, &formatCount, formats.data());
        // Only the format is compared; the colour space comes along from the first match.
        auto chosen = std::find_if(formats.begin(), formats.end(), [&](const VkSurfaceFormatKHR& f) { return f.format == toVk(format); });
        if (chosen == formats.end()) {
            std::fprintf(stderr, "[rhi] the window cannot show %s images\n", renderFormatName(format));
            return false;
        }
        uint32_t modeCount = 0;
        vkGetPhysicalDeviceSurfacePresentModesKHR(device->physicalDevice, surface, &modeCount, nullptr);
        std::vector<VkPresentModeKHR> modes(modeCount);
        vkGetPhysicalDeviceSurfacePresentModesKHR(device->physicalDevice, surface, &modeCount, modes.data());
        // FIFO is the one mode that each Vulkan implementation must offer, so it needs no check
        // and also serves when neither faster mode exists.
        VkPresentModeKHR mode = VK_PRESENT_MODE_FIFO_KHR;
        if (!vsync) {
            // Mailbox is tried first because it avoids tearing without blocking; immediate mode
            // may tear.
            for (VkPresentModeKHR candidate : {VK_PRESENT_MODE_MAILBOX_KHR, VK_PRESENT_MODE_IMMEDIATE_KHR}) {
                if (std::find(modes.begin(), modes.end(), candidate) != modes.end()) { mode = candidate; break; }
            }
        }

        VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
        info.surface = surface;
        // Fits the request into the surface's limits, where a maximum of 0 means no upper limit.
        // Asking for 2 with a minimum of 3 gives 3, and asking for 4 with a maximum of 3 also
        // gives 3.
        info.minImageCount = std::max(requestedCount, caps.minImageCount);
        if (caps.maxImageCount > 0) info.minImageCount = std::min(info.minImageCount, caps.maxImageCount);
        info.imageFormat = chosen->format;
        info.imageColorSpace = chosen->colorSpace;
        info.imageExtent = {width, height};
        info.imageArrayLayers = 1;
        // Rendering to the images is always possible, but copying to or from them is requested
        // only where the surface allows it.
        info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT |
                          (caps.supportedUsageFlags & (VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT));
        info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
        info.preTransform = caps.currentTransform;
        // Opaque is preferred. Otherwise x & -x keeps the lowest supported bit, because exactly
        // one must be chosen: 12, binary 1100, gives 4.
        info.compositeAlpha = (caps.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR)
                                  ? VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR
                                  : static_cast<VkCompositeAlphaFlagBitsKHR>(caps.supportedCompositeAlpha & -caps.supportedCompositeAlpha);
        info.presentMode = mode;
        info.clipped = VK_TRUE;
        // Passing the old swap chain lets the driver reuse its resources. It is retired even when
        // creation fails, which is why it is destroyed below in both cases.
        info.oldSwapchain = swapchain;
        VkSwapchainKHR created = VK_NULL_HANDLE;
        VkResult result = vkCreateSwapchainKHR(device->device, &info, nullptr, &created);
        // The wrappers hold views of the old images, so they go before the swap chain that owns
        // those images.
        textures.clear();
        if (swapchain != VK_NULL_HANDLE) vkDestroySwapchainKHR(device->device, swapchain, nullptr);
        swapchain = VK_NULL_HANDLE;
        // Present ids belong to one swap chain, so wait must not look for an old id on the new
        // one.
        lastPresentId = 0;
        if (result != VK_SUCCESS) {
            reportError("vkCreateSwapchainKHR", result);
            return false;
        }
        swapchain = created;

        // The driver may create more images than the minimum, so the real count is read back.
        uint32_t imageCount = 0;
        vkGetSwapchainImagesKHR(device->device, swapchain, &imageCount, nullptr);
        std::vector<VkImage> images(imageCount);
        vkGetSwapchainImagesKHR(device->device, swapchain, &imageCount, images.data());
        for (VkImage image : images) {
            // Wrappers use the default constructor, since the image exists already and no memory
            // is to be allocated. Their position in textures equals the index that acquireTexture
            // returns and present takes.
            auto texture = std::make_unique<VulkanTexture>();
            texture->device = device;
            texture->ownsImage = false;
            texture->image = image;
            texture->desc = RenderTextureDesc::ColorTarget(width, height, format);
            texture->defaultView = texture->makeView({});
            textures.push_back(std::move(texture));
        }
        return true;
    }

    // True as long as there is no swap chain, and afterwards whenever the window's size differs
    // from the one last recorded. A change of vsync is not noticed here.
    bool needsResize() const override {
        if (swapchain == VK_NULL_HANDLE) return true;
        VkExtent2D extent = currentExtent();
        return extent.width != width || extent.height != height;
    }

    // Only stores the choice; the present mode is picked in resize, so that must run again before
    // the change shows.
    void setVsyncEnabled(bool enabled) override { vsync = enabled; }
    bool isVsyncEnabled() const override { return vsync; }
    uint32_t getWidth() const override { return width; }
    uint32_t getHeight() const override { return height; }
    RenderTexture* getTexture(uint32_t index) override { return index < textures.size() ? textures[index].get() : nullptr; }
    uint32_t getTextureCount() const override { return static_cast<uint32_t>(textures.size()); }

    // Waits without a time limit for an image index. The image may still be in use when this
    // returns, so work that draws to it must wait for the semaphore. A suboptimal result counts as
    // success, because the image has been acquired and the semaphore will signal.
    bool acquireTexture(RenderCommandSemaphore* signalSemaphore, uint32_t* textureIndex) override {
        if (swapchain == VK_NULL_HANDLE) return false;
        VkSemaphore semaphore = static_cast<VulkanCommandSemaphore*>(signalSemaphore)->semaphore;
        VkResult result = vkAcquireNextImageKHR(device->device, swapchain, UINT64_MAX, semaphore, VK_NULL_HANDLE, textureIndex);
        return result == VK_SUCCESS || result == VK_SUBOPTIMAL_KHR;
    }

    RenderWindow getWindow() const override { return window; }
    bool isEmpty() const override { return width == 0 || height == 0; }
    uint32_t getRefreshRate() const override { return 0; }

    VulkanDevice* device;
    RenderWindow window;
    // What the caller asked for. getTextureCount gives the number of images actually created,
    // which can differ.
    uint32_t requestedCount;
    RenderFormat format;
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    std::vector<std::unique_ptr<VulkanTexture>> textures;
    uint32_t width = 0, height = 0;
    bool vsync = true;
    uint64_t lastPresentId = 0;
};

} // namespace

// Returns null only when the surface cannot be made or presented to. The result of resize is
// ignored on purpose of use: a window with no area yet still yields an object, whose needsResize
// stays true until resize succeeds. The frame latency argument has no effect.
std::unique_ptr<RenderSwapChain> createVulkanSwapChain(VulkanDevice* device, RenderWindow window, uint32_t textureCount,
                                                       RenderFormat format, uint32_t) {
    auto swapChain = std::make_unique<VulkanSwapChain>(device, window, textureCount, format);
    if (!swapChain->createSurface()) return nullptr;
    swapChain->resize();
    return swapChain;
}

} // namespace rhi::vk
