// Buffers, textures, views, samplers, query pools and sync objects.
#include "vk_internal.h"

namespace rhi::vk {
namespace {

// Gives a Vulkan handle a readable name for validation messages and debugging tools. The setName
// methods come here, and nothing happens unless the debug-utils function was loaded and the
// interface has a messenger. The string is read during the call, so it need not outlive it.
void nameObject(VulkanDevice* device, VkObjectType type, uint64_t handle, const std::string& name) {
    // volk leaves this function pointer null when the extension is not enabled, so it has to be
    // tested before the call below.
    if (vkSetDebugUtilsObjectNameEXT == nullptr || device->renderInterface->messenger == VK_NULL_HANDLE) return;
    VkDebugUtilsObjectNameInfoEXT info{VK_STRUCTURE_TYPE_DEBUG_UTILS_OBJECT_NAME_INFO_EXT};
    info.objectType = type;
    info.objectHandle = handle;
    info.pObjectName = name.c_str();
    vkSetDebugUtilsObjectNameEXT(device->device, &info);
}

// Values without a case of their own, unknown ones included, fall through to plain repeat.
VkSamplerAddressMode toVk(RenderTextureAddressMode mode) {
    switch (mode) {
    case RenderTextureAddressMode::MIRROR: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    case RenderTextureAddressMode::CLAMP: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    case RenderTextureAddressMode::BORDER: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
    case RenderTextureAddressMode::MIRROR_ONCE: return VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE;
    default: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
    }
}

// The colour matters only for samplers that use the BORDER address mode. Any value not listed
// becomes opaque black.
VkBorderColor toVk(RenderBorderColor color) {
    switch (color) {
    case RenderBorderColor::TRANSPARENT_BLACK: return VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    case RenderBorderColor::OPAQUE_WHITE: return VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE;
    default: return VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK;
    }
}

// Picks the view type from the dimension and from whether the texture has several layers. Vulkan
// has no 3D array views, so the flag is ignored for 3D, and an unlisted dimension is treated as
// 2D.
VkImageViewType viewType(RenderTextureViewDimension dimension, bool array) {
    switch (dimension) {
    case RenderTextureViewDimension::TEXTURE_1D: return array ? VK_IMAGE_VIEW_TYPE_1D_ARRAY : VK_IMAGE_VIEW_TYPE_1D;
    case RenderTextureViewDimension::TEXTURE_3D: return VK_IMAGE_VIEW_TYPE_3D;
    default: return array ? VK_IMAGE_VIEW_TYPE_2D_ARRAY : VK_IMAGE_VIEW_TYPE_2D;
    }
}

// Supplies the view dimension when a view description leaves it UNKNOWN, so a default view matches
// its image.
RenderTextureViewDimension viewDimension(RenderTextureDimension dimension) {
    switch (dimension) {
    case RenderTextureDimension::TEXTURE_1D: return RenderTextureViewDimension::TEXTURE_1D;
    case RenderTextureDimension::TEXTURE_3D: return RenderTextureViewDimension::TEXTURE_3D;
    default: return RenderTextureViewDimension::TEXTURE_2D;
    }
}

} // namespace

// ---- buffers ----

VulkanBuffer::VulkanBuffer(VulkanDevice* dev, const RenderBufferDesc& d) : device(dev), desc(d) {
    // A constructor cannot return an error, so failure is signalled by leaving buffer null, which
    // VulkanDevice::createBuffer turns into a null result. The steps run in the order Vulkan
    // needs: create the buffer, ask what memory it requires, allocate that, then bind.
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    // Vulkan rejects buffers of size zero, so an empty request gets one byte. desc.size keeps the
    // 0 that was asked for.
    info.size = desc.size > 0 ? desc.size : 1;
    // Both transfer directions are enabled on each buffer, so copies need no flag of their own in
    // the description.
    info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    if (desc.flags & RenderBufferFlag::VERTEX) info.usage |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
    if (desc.flags & RenderBufferFlag::INDEX) info.usage |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
    if (desc.flags & RenderBufferFlag::CONSTANT) info.usage |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
    // Either flag is enough, because Vulkan has one usage bit for storage buffers whether the
    // shader only reads them or also writes them.
    if (desc.flags & (RenderBufferFlag::STORAGE | RenderBufferFlag::UNORDERED_ACCESS)) info.usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    // FORMATTED alone allows texel views that shaders read. Writing through such a view needs
    // UNORDERED_ACCESS as well, so FORMATTED with UNORDERED_ACCESS ends up with the uniform texel,
    // storage texel and plain storage bits.
    if (desc.flags & RenderBufferFlag::FORMATTED) {
        info.usage |= VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT;
        if (desc.flags & RenderBufferFlag::UNORDERED_ACCESS) info.usage |= VK_BUFFER_USAGE_STORAGE_TEXEL_BUFFER_BIT;
    }
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VkResult result = vkCreateBuffer(device->device, &info, nullptr, &buffer);
    if (result != VK_SUCCESS) {
        reportError("vkCreateBuffer", result);
        buffer = VK_NULL_HANDLE;
        return;
    }
    VkMemoryRequirements requirements;
    vkGetBufferMemoryRequirements(device->device, buffer, &requirements);
    // The two flags mean linear and not dedicated: buffers are linear resources and share blocks
    // with other allocations.
    allocation = device->allocator->allocate(requirements, desc.heapType, true, false);
    // The test on allocation comes first so that no bind is attempted with null memory. Either
    // failure undoes both steps and leaves buffer null, which also stops the destructor from
    // destroying it a second time.
    if (!allocation || vkBindBufferMemory(device->device, buffer, allocation.memory, allocation.offset) != VK_SUCCESS) {
        device->allocator->free(allocation);
        vkDestroyBuffer(device->device, buffer, nullptr);
        buffer = VK_NULL_HANDLE;
    }
}

// The buffer goes before the memory it is bound to, so the allocator never hands out a range that
// a live buffer still uses. The GPU must have finished with the buffer by now, since nothing here
// waits.
VulkanBuffer::~VulkanBuffer() {
    if (buffer != VK_NULL_HANDLE) vkDestroyBuffer(device->device, buffer, nullptr);
    device->allocator->free(allocation);
}

// Returns the pointer that the allocation already holds; no Vulkan call is made, so mapping
// repeatedly is cheap and needs no matching count of unmaps. The subresource and the read range
// are ignored, and the pointer covers the buffer from its start. Callers get null for other heap
// types.
void* VulkanBuffer::map(uint32_t, const RenderRange*) {
    // Device-local buffers are never mapped, even where the memory could be.
    if (desc.heapType != RenderHeapType::UPLOAD && desc.heapType != RenderHeapType::READBACK) {
        std::fprintf(stderr, "[rhi] map of a buffer that is not on an upload or readback heap\n");
        return nullptr;
    }
    if (allocation.mapped == nullptr) std::fprintf(stderr, "[rhi] map of a buffer that is not on an upload or readback heap\n");
    return allocation.mapped;
}

// Host-visible memory is coherent, so there is nothing to flush.
void VulkanBuffer::unmap(uint32_t, const RenderRange*) {}

// Shorthand for a view in the given format, with offset and size left at the description's
// defaults.
std::unique_ptr<RenderBufferFormattedView> VulkanBuffer::createBufferFormattedView(RenderFormat format) {
    RenderBufferFormattedViewDesc d;
    d.format = format;
    return createBufferFormattedView(d);
}

// Makes a typed view through which shaders see the buffer as an array of texels. The buffer needs
// the FORMATTED flag for its usage bits to allow this. The view refers to the buffer without
// keeping it alive, so it must be destroyed first.
std::unique_ptr<RenderBufferFormattedView> VulkanBuffer::createBufferFormattedView(const RenderBufferFormattedViewDesc& d) {
    auto view = std::make_unique<VulkanBufferFormattedView>();
    view->device = device;
    VkBufferViewCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_VIEW_CREATE_INFO};
    info.buffer = buffer;
    info.format = toVk(d.format);
    info.offset = d.offset;
    // A size with all bits set stands for everything from the offset to the end: with offset 256
    // in a 1024-byte buffer, the view covers the last 768 bytes.
    info.range = d.size == ~0ull ? VK_WHOLE_SIZE : d.size;
    VkResult result = vkCreateBufferView(device->device, &info, nullptr, &view->view);
    if (result != VK_SUCCESS) {
        reportError("vkCreateBufferView", result);
        return nullptr;
    }
    return view;
}

void VulkanBuffer::setName(const std::string& name) { nameObject(device, VK_OBJECT_TYPE_BUFFER, reinterpret_cast<uint64_t>(buffer), name); }

VulkanBufferFormattedView::~VulkanBufferFormattedView() {
    if (view != VK_NULL_HANDLE) vkDestroyBufferView(device->device, view, nullptr);
}

// The constructor has already reported the cause and cleaned up, so a null handle is all there is
// to check. Callers must be ready for a null result.
std::unique_ptr<RenderBuffer> VulkanDevice::createBuffer(const RenderBufferDesc& desc) {
    auto buffer = std::make_unique<VulkanBuffer>(this, desc);
    if (buffer->buffer == VK_NULL_HANDLE) return nullptr;
    return buffer;
}

// The pool's heap type replaces the one in the caller's description, so a buffer asked for on the
// default heap still lands on the upload heap if that is what the pool was made for. The
// description is copied because the caller's is const.
std::unique_ptr<RenderBuffer> VulkanPool::createBuffer(const RenderBufferDesc& bufferDesc) {
    RenderBufferDesc d = bufferDesc;
    d.heapType = desc.heapType;
    return device->createBuffer(d);
}

// No memory is reserved here. The pool only remembers its description, and its buffers draw on the
// device's allocator like the others.
std::unique_ptr<RenderPool> VulkanDevice::createPool(const RenderPoolDesc& desc) {
    auto pool = std::make_unique<VulkanPool>();
    pool->device = this;
    pool->desc = desc;
    return pool;
}

// ---- textures ----

VulkanTexture::VulkanTexture(VulkanDevice* dev, const RenderTextureDesc& d) : device(dev), desc(d) {
    // The description is kept for the life of the texture, while this pointer belongs to the
    // caller, so it is dropped rather than left to dangle.
    desc.optimizedClearValue = nullptr;
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = desc.dimension == RenderTextureDimension::TEXTURE_1D   ? VK_IMAGE_TYPE_1D
                     : desc.dimension == RenderTextureDimension::TEXTURE_3D ? VK_IMAGE_TYPE_3D
                                                                            : VK_IMAGE_TYPE_2D;
    info.format = toVk(desc.format);
    info.extent = {desc.width, desc.height, desc.depth};
    info.mipLevels = desc.mipLevels;
    info.arrayLayers = desc.arraySize;
    info.samples = toVkSamples(desc.multisampling.sampleCount);
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    // Sampling and both copy directions are enabled for each texture; the flags below only add
    // attachment and storage uses.
    info.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    if (desc.flags & RenderTextureFlag::RENDER_TARGET) info.usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    if (desc.flags & RenderTextureFlag::DEPTH_TARGET) info.usage |= VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
    if (desc.flags & (RenderTextureFlag::STORAGE | RenderTextureFlag::UNORDERED_ACCESS)) info.usage |= VK_IMAGE_USAGE_STORAGE_BIT;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;

    // Asks the device about this exact mix of format, type, tiling and usage before creating
    // anything, since vkCreateImage must not be called with values beyond these limits.
    VkImageFormatProperties limits;
    // The order of the tests matters: limits is filled only when the query succeeds, so the
    // comparisons after it rely on the short circuit. An 8-sample request, for example, fails when
    // sampleCounts holds only the bits for 1 and 4.
    if (info.format == VK_FORMAT_UNDEFINED ||
        vkGetPhysicalDeviceImageFormatProperties(device->physicalDevice, info.format, info.imageType, info.tiling, info.usage, 0,
                                                 &limits) != VK_SUCCESS ||
        !(limits.sampleCounts & info.samples) || desc.mipLevels > limits.maxMipLevels || desc.arraySize > limits.maxArrayLayers ||
        desc.width > limits.maxExtent.width || desc.height > limits.maxExtent.height || desc.depth > limits.maxExtent.depth) {
        std::fprintf(stderr, "[rhi] the device cannot create a %ux%u %s texture with these uses\n", desc.width, desc.height,
                     renderFormatName(desc.format));
        return;
    }
    VkResult result = vkCreateImage(device->device, &info, nullptr, &image);
    if (result != VK_SUCCESS) {
        reportError("vkCreateImage", result);
        image = VK_NULL_HANDLE;
        return;
    }
    VkMemoryRequirements requirements;
    vkGetImageMemoryRequirements(device->device, image, &requirements);
    // Textures go on the default heap and use optimal tiling, hence false for linear. A committed
    // texture asks for memory of its own.
    allocation = device->allocator->allocate(requirements, RenderHeapType::DEFAULT, false, desc.committed);
    if (!allocation || vkBindImageMemory(device->device, image, allocation.memory, allocation.offset) != VK_SUCCESS) {
        device->allocator->free(allocation);
        vkDestroyImage(device->device, image, nullptr);
        image = VK_NULL_HANDLE;
        return;
    }
    // An empty description means the texture's own format and dimension. This has to follow the
    // bind, because Vulkan needs memory behind an image before a view is made of it.
    defaultView = makeView({});
}

// Views go before the image and the image before its memory. Swap chain images have ownsImage
// false: their default view is destroyed here, while the image stays with the swap chain.
VulkanTexture::~VulkanTexture() {
    // A default-constructed texture that was never given a device has nothing to release.
    if (device == nullptr) return;
    if (defaultView != VK_NULL_HANDLE) vkDestroyImageView(device->device, defaultView, nullptr);
    if (ownsImage && image != VK_NULL_HANDLE) vkDestroyImage(device->device, image, nullptr);
    if (ownsImage) device->allocator->free(allocation);
}

// Tells which planes the image holds. The format with a stencil plane is tested first, since the
// depth test after it would report depth alone.
VkImageAspectFlags VulkanTexture::aspect() const {
    if (desc.format == RenderFormat::R32G8X24_TYPELESS) return VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT;
    return renderFormatIsDepth(desc.format) ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
}

// Builds a native view that the caller then owns, or returns null after reporting the error.
// UNKNOWN fields are filled in from the texture's description.
VkImageView VulkanTexture::makeView(const RenderTextureViewDesc& d) const {
    VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    info.image = image;
    RenderTextureViewDimension dimension = d.dimension == RenderTextureViewDimension::UNKNOWN ? viewDimension(desc.dimension) : d.dimension;
    // A texture with one layer gets a plain view and one with several gets an array view. The
    // layer count below always takes in all layers, so the two agree.
    info.viewType = viewType(dimension, desc.arraySize > 1);
    info.format = toVk(d.format == RenderFormat::UNKNOWN ? desc.format : d.format);
    // A view that shaders read may select depth or stencil but not both, so a depth-stencil
    // texture is seen through its depth plane.
    info.subresourceRange.aspectMask = aspect() & ~VK_IMAGE_ASPECT_STENCIL_BIT;
    info.subresourceRange.baseMipLevel = d.mipSlice;
    // All bits set means the rest of the chain: a texture with 10 mips viewed from mipSlice 3
    // gives levels 3 to 9.
    info.subresourceRange.levelCount = d.mipLevels == ~0u ? VK_REMAINING_MIP_LEVELS : d.mipLevels;
    info.subresourceRange.baseArrayLayer = 0;
    info.subresourceRange.layerCount = VK_REMAINING_ARRAY_LAYERS;
    VkImageView view = VK_NULL_HANDLE;
    VkResult result = vkCreateImageView(device->device, &info, nullptr, &view);
    if (result != VK_SUCCESS) reportError("vkCreateImageView", result);
    return view;
}

// Wraps makeView in an object that destroys the handle. The stored format is the resolved one, so
// UNKNOWN is not kept when the texture's own format was used. The texture must outlive the view.
std::unique_ptr<RenderTextureView> VulkanTexture::createTextureView(const RenderTextureViewDesc& d) {
    auto view = std::make_unique<VulkanTextureView>();
    view->device = device;
    view->view = makeView(d);
    view->format = d.format == RenderFormat::UNKNOWN ? desc.format : d.format;
    if (view->view == VK_NULL_HANDLE) return nullptr;
    return view;
}

void VulkanTexture::setName(const std::string& textureName) {
    name = textureName;
    nameObject(device, VK_OBJECT_TYPE_IMAGE, reinterpret_cast<uint64_t>(image), name);
}

VulkanTextureView::~VulkanTextureView() {
    if (view != VK_NULL_HANDLE) vkDestroyImageView(device->device, view, nullptr);
}

// A texture without its default view counts as a failure too. Dropping the object then releases
// the image and its memory.
std::unique_ptr<RenderTexture> VulkanDevice::createTexture(const RenderTextureDesc& desc) {
    auto texture = std::make_unique<VulkanTexture>(this, desc);
    if (texture->image == VK_NULL_HANDLE || texture->defaultView == VK_NULL_HANDLE) return nullptr;
    return texture;
}

// ---- samplers ----

std::unique_ptr<RenderSampler> VulkanDevice::createSampler(const RenderSamplerDesc& desc) {
    // Inside VulkanDevice methods, device is the raw VkDevice, whereas the resource objects reach
    // the same handle as device->device.
    VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    info.magFilter = desc.magFilter == RenderFilter::LINEAR ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    info.minFilter = desc.minFilter == RenderFilter::LINEAR ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    info.mipmapMode = desc.mipmapMode == RenderMipmapMode::LINEAR ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
    info.addressModeU = toVk(desc.addressU);
    info.addressModeV = toVk(desc.addressV);
    info.addressModeW = toVk(desc.addressW);
    info.mipLodBias = desc.mipLODBias;
    // Enabling anisotropy without the device feature is not allowed, so the request quietly falls
    // back to ordinary filtering. maxAnisotropy is ignored in that case.
    info.anisotropyEnable = desc.anisotropyEnabled && anisotropy ? VK_TRUE : VK_FALSE;
    info.maxAnisotropy = static_cast<float>(desc.maxAnisotropy);
    info.compareEnable = desc.comparisonEnabled ? VK_TRUE : VK_FALSE;
    // The value is cast rather than mapped, so the enum's numbering has to match VkCompareOp,
    // which runs from NEVER at 0 to ALWAYS at 7.
    info.compareOp = static_cast<VkCompareOp>(desc.comparisonFunc);
    info.minLod = desc.minLOD;
    info.maxLod = desc.maxLOD;
    info.borderColor = toVk(desc.borderColor);
    auto sampler = std::make_unique<VulkanSampler>();
    sampler->device = this;
    VkResult result = vkCreateSampler(device, &info, nullptr, &sampler->sampler);
    if (result != VK_SUCCESS) {
        reportError("vkCreateSampler", result);
        return nullptr;
    }
    return sampler;
}

VulkanSampler::~VulkanSampler() {
    if (sampler != VK_NULL_HANDLE) vkDestroySampler(device->device, sampler, nullptr);
}

// ---- query pools ----

std::unique_ptr<RenderQueryPool> VulkanDevice::createQueryPool(uint32_t queryCount) {
    // The pools hold timestamps only. The results array is sized once here, and its length serves
    // as the query count from then on. It reads as zeros until queryResults has run.
    VkQueryPoolCreateInfo info{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
    info.queryType = VK_QUERY_TYPE_TIMESTAMP;
    info.queryCount = queryCount;
    auto pool = std::make_unique<VulkanQueryPool>();
    pool->device = this;
    pool->results.assign(queryCount, 0);
    VkResult result = vkCreateQueryPool(device, &info, nullptr, &pool->pool);
    if (result != VK_SUCCESS) {
        reportError("vkCreateQueryPool", result);
        return nullptr;
    }
    return pool;
}

// Fetches each query of the pool and converts ticks to nanoseconds in place. The WAIT flag blocks
// until all of them are available, so each index must have been written by submitted work first;
// one that never was would hold up the call. Calling it again is fine, because the raw ticks are
// read afresh before scaling.
void VulkanQueryPool::queryResults() {
    // Vulkan wants a non-zero size for the output, so an empty pool stops here.
    if (results.empty()) return;
    VkResult result = vkGetQueryPoolResults(device->device, pool, 0, static_cast<uint32_t>(results.size()),
                                            results.size() * sizeof(uint64_t), results.data(), sizeof(uint64_t),
                                            VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT);
    if (result != VK_SUCCESS) {
        reportError("vkGetQueryPoolResults", result);
        return;
    }
    // timestampPeriod is the number of nanoseconds per tick. With a period of 2.5, 400 ticks
    // become 1000 and 3 ticks become 7, as the fraction is cut off. Going through double also
    // rounds tick counts above 2 to the power 53.
    const double period = device->properties.limits.timestampPeriod;
    for (uint64_t& value : results) value = static_cast<uint64_t>(static_cast<double>(value) * period);
}

VulkanQueryPool::~VulkanQueryPool() {
    if (pool != VK_NULL_HANDLE) vkDestroyQueryPool(device->device, pool, nullptr);
}

// ---- fences and semaphores ----

std::unique_ptr<RenderCommandFence> VulkanDevice::createCommandFence() {
    // The initial value is left at zero, the same as the fence's target, so a new fence has
    // nothing outstanding.
    VkSemaphoreTypeCreateInfo type{VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO};
    type.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
    // The type structure is chained through pNext; without it Vulkan would create a binary
    // semaphore, which has no counter to wait on.
    VkSemaphoreCreateInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO, &type};
    auto fence = std::make_unique<VulkanCommandFence>();
    fence->device = this;
    VkResult result = vkCreateSemaphore(device, &info, nullptr, &fence->semaphore);
    if (result != VK_SUCCESS) {
        reportError("vkCreateSemaphore", result);
        return nullptr;
    }
    return fence;
}

VulkanCommandFence::~VulkanCommandFence() {
    // A target of zero means that no submission was ever asked to signal the fence, so the costly
    // wait below is skipped.
    if (semaphore == VK_NULL_HANDLE) return;
    // No submission may still signal it: let the queue retire everything.
    if (target.load() > 0) device->waitIdle();
    vkDestroySemaphore(device->device, semaphore, nullptr);
}

// With no type structure chained this is a binary semaphore, the kind that acquiring and
// presenting swap chain images require.
std::unique_ptr<RenderCommandSemaphore> VulkanDevice::createCommandSemaphore() {
    VkSemaphoreCreateInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    auto semaphore = std::make_unique<VulkanCommandSemaphore>();
    semaphore->device = this;
    VkResult result = vkCreateSemaphore(device, &info, nullptr, &semaphore->semaphore);
    if (result != VK_SUCCESS) {
        reportError("vkCreateSemaphore", result);
        return nullptr;
    }
    return semaphore;
}

// There is no wait here as there is for a fence, so work that uses the semaphore must have
// completed first.
VulkanCommandSemaphore::~VulkanCommandSemaphore() {
    if (semaphore != VK_NULL_HANDLE) vkDestroySemaphore(device->device, semaphore, nullptr);
}

} // namespace rhi::vk
