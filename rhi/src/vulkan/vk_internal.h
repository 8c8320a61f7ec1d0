/*
 * Declares the objects with which the Vulkan back end implements the renderer's abstract
 * interfaces. VulkanInterface holds the instance and creates a VulkanDevice, which in turn creates
 * the resources, pipelines, command queues and sync objects. Those objects keep a plain pointer to
 * the device and use its VkDevice, allocator and queue, so they must be destroyed before it.
 * Command lists record work, and a VulkanCommandQueue submits it to the one VkQueue that
 * presentation uses too. A null native handle marks an object that was not created or has failed.
 */
#pragma once
// Shared declarations of the Vulkan back end.
#include <volk.h>

#include <atomic>
#include <cstdio>
#include <list>
#include <mutex>
#include <vector>

#include "rhi/rhi.h"
#include "rhi/vulkan.h"

namespace rhi::vk {

struct VulkanInterface;
struct VulkanDevice;

// Callers pass the name of the Vulkan function that failed and then do their own cleanup, so this
// has to return to them.
void reportError(const char* what, VkResult result);

// The process's counts behind vulkanWorkCounts(), bumped where each call is
// made.
struct WorkCounters {
    // Atomic because command lists and queues may count from several threads at once.
    std::atomic<uint64_t> submits{0}, waits{0}, barriers{0}, dispatches{0}, draws{0}, renderingPasses{0}, timestamps{0};
};
extern WorkCounters workCounters;
// Relaxed order is enough: each counter stands alone, and no other data is published through it.
inline void countCall(std::atomic<uint64_t>& counter) { counter.fetch_add(1, std::memory_order_relaxed); }

// VK_FORMAT_UNDEFINED stands for a format that cannot be used; the texture constructor checks for
// it before asking the device anything.
VkFormat toVk(RenderFormat format);
VkImageLayout toVk(RenderTextureLayout layout);
// The result is a single bit, which the texture constructor tests against the mask of sample
// counts the device supports.
VkSampleCountFlagBits toVkSamples(uint32_t count);
VkShaderStageFlags toVkStages(uint32_t stageFlags);

// ---- memory: blocks per memory type, first-fit with neighbour merging ----

struct MemoryBlock;

// Describes a range of device memory as a plain value. Copying it does not copy ownership, and
// nothing is released when it goes out of scope, so exactly one holder has to pass it to
// MemoryAllocator::free.
struct Allocation {
    VkDeviceMemory memory = VK_NULL_HANDLE;
    // Counted from the start of memory, and passed along with it when a buffer or image is bound.
    VkDeviceSize offset = 0;
    VkDeviceSize size = 0;
    // Host address of this range, or null if it is not mapped. VulkanBuffer::map returns it
    // unchanged, so it must already include the offset.
    uint8_t* mapped = nullptr;
    MemoryBlock* block = nullptr; // null for a dedicated allocation
    // Tests the memory handle, since an offset of 0 is perfectly valid. Being explicit, it cannot
    // slip into arithmetic or comparisons by accident.
    explicit operator bool() const { return memory != VK_NULL_HANDLE; }
};

// Shares large blocks of device memory among many resources, because Vulkan limits how many
// separate allocations may exist and each one is slow. VulkanDevice owns the allocator, and
// buffers and textures return their ranges in their destructors.
class MemoryAllocator {
public:
    MemoryAllocator(VkPhysicalDevice physicalDevice, VkDevice device);
    ~MemoryAllocator();
    // `linear`: buffers and linear images; optimal images use other blocks so
    // that the two never share a granularity page.
    Allocation allocate(const VkMemoryRequirements& requirements, RenderHeapType heap, bool linear, bool dedicated);
    // Must accept an empty allocation, since the buffer and texture constructors pass one when
    // allocate fails. After a failed bind the object's destructor passes the same allocation
    // again, so it also has to be left empty here.
    void free(Allocation& allocation);

    // 32 shifted left by 20 is 33,554,432 bytes, or 32 MiB. The ull suffix makes the shift 64 bits
    // wide.
    static constexpr VkDeviceSize BlockSize = 32ull << 20;

private:
    // typeBits comes from the memory requirements: bit i set means that memory type i is allowed,
    // so binary 110 permits types 1 and 2.
    int findType(uint32_t typeBits, RenderHeapType heap) const;
    Allocation allocateDedicated(VkDeviceSize size, uint32_t type);

    VkDevice device_;
    VkPhysicalDeviceMemoryProperties properties_{};
    // Mutable so that const methods can lock it too.
    mutable std::mutex mutex_;
    // A list keeps its elements at fixed addresses as others come and go, which the block pointers
    // held in allocations depend on. A vector would move them when it grows.
    std::list<MemoryBlock> blocks_;
};

// ---- submission: every queue of the device shares one VkQueue ----

struct SharedQueue {
    VkQueue queue = VK_NULL_HANDLE;
    // Also used to ask whether the queue can present to a given window.
    uint32_t family = 0;
    // Must be held around each call that uses queue, because Vulkan leaves it to the application
    // to keep threads apart. Presenting takes it as well.
    std::mutex mutex;
};

// Owns the VkInstance. Devices point back to it for the instance and the messenger, and swap
// chains use the instance to destroy their surfaces, so it has to outlive them all.
struct VulkanInterface final : RenderInterface {
    explicit VulkanInterface(const VulkanInterfaceOptions& options);
    ~VulkanInterface() override;
    std::unique_ptr<RenderDevice> createDevice(const std::string& preferredDeviceName) override;
    const RenderInterfaceCapabilities& getCapabilities() const override { return capabilities; }
    std::vector<std::string> getDeviceNames() const override;
    void message(const char* text);

    VulkanInterfaceOptions options;
    RenderInterfaceCapabilities capabilities;
    VkInstance instance = VK_NULL_HANDLE;
    // Null when debug messages are off. nameObject reads it as the switch for naming objects.
    VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
    // Swap chain creation returns null at once when this is false.
    bool xlibSurfaces = false;
};

// Creates the back end's objects and holds what they share: the memory allocator, the queue and
// the optional features that were found. The create methods for resources and sync objects return
// null on failure after printing the cause.
struct VulkanDevice final : RenderDevice {
    VulkanDevice(VulkanInterface* renderInterface, VkPhysicalDevice physicalDevice);
    ~VulkanDevice() override;
    // The constructor has no return value, so this tells whether it obtained a device. Check it
    // before using anything else.
    bool valid() const { return device != VK_NULL_HANDLE; }

    std::unique_ptr<RenderCommandQueue> createCommandQueue(RenderCommandListType type) override;
    std::unique_ptr<RenderDescriptorSet> createDescriptorSet(const RenderDescriptorSetDesc& desc) override;
    std::unique_ptr<RenderShader> createShader(const void* data, uint64_t size, const char* entryPointName, RenderShaderFormat format) override;
    std::unique_ptr<RenderSampler> createSampler(const RenderSamplerDesc& desc) override;
    std::unique_ptr<RenderPipeline> createComputePipeline(const RenderComputePipelineDesc& desc) override;
    std::unique_ptr<RenderPipeline> createGraphicsPipeline(const RenderGraphicsPipelineDesc& desc) override;
    std::unique_ptr<RenderPipelineLayout> createPipelineLayout(const RenderPipelineLayoutDesc& desc) override;
    std::unique_ptr<RenderCommandFence> createCommandFence() override;
    std::unique_ptr<RenderCommandSemaphore> createCommandSemaphore() override;
    std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) override;
    std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc) override;
    std::unique_ptr<RenderFramebuffer> createFramebuffer(const RenderFramebufferDesc& desc) override;
    std::unique_ptr<RenderQueryPool> createQueryPool(uint32_t queryCount) override;
    std::unique_ptr<RenderPool> createPool(const RenderPoolDesc& desc) override;
    const RenderDeviceCapabilities& getCapabilities() const override { return capabilities; }
    const RenderDeviceDescription& getDescription() const override { return description; }
    uint32_t getSampleCountsSupported(RenderFormat format) const override;
    // Blocks until the GPU has finished the submitted work. Swap chains and fences call it before
    // destroying what that work may still use.
    void waitIdle() const override;

    // Set layout for a description; immutable samplers and boundless ranges included.
    VkDescriptorSetLayout createSetLayout(const RenderDescriptorSetDesc& desc) const;

    VulkanInterface* renderInterface;
    VkPhysicalDevice physicalDevice;
    VkDevice device = VK_NULL_HANDLE;
    // limits.timestampPeriod from here converts query results to nanoseconds.
    VkPhysicalDeviceProperties properties{};
    RenderDeviceCapabilities capabilities;
    RenderDeviceDescription description;
    // Buffers and textures give their memory back through this pointer in their destructors, so
    // none may outlive the device.
    std::unique_ptr<MemoryAllocator> allocator;
    SharedQueue queue;
    bool depthClamp = false;
    // When false, createSampler ignores requests for anisotropic filtering.
    bool anisotropy = false;
    // Covers both attaching ids to presents and waiting for them, so the swap chain's wait does
    // nothing without it.
    bool presentIds = false;
};

struct VulkanBufferFormattedView final : RenderBufferFormattedView {
    ~VulkanBufferFormattedView() override;
    VulkanDevice* device = nullptr;
    VkBufferView view = VK_NULL_HANDLE;
};

// A buffer with its memory, bound once for life. A null buffer handle after construction means
// failure; createBuffer checks for it and does not hand such an object out.
struct VulkanBuffer final : RenderBuffer {
    VulkanBuffer(VulkanDevice* device, const RenderBufferDesc& desc);
    ~VulkanBuffer() override;
    void* map(uint32_t subresource, const RenderRange* readRange) override;
    void unmap(uint32_t subresource, const RenderRange* writtenRange) override;
    std::unique_ptr<RenderBufferFormattedView> createBufferFormattedView(RenderFormat format) override;
    std::unique_ptr<RenderBufferFormattedView> createBufferFormattedView(const RenderBufferFormattedViewDesc& desc) override;
    const RenderBufferDesc& getDesc() const override { return desc; }
    void setName(const std::string& name) override;

    VulkanDevice* device;
    // Keeps the caller's values, including a size of 0, although the native buffer then has one
    // byte.
    RenderBufferDesc desc;
    VkBuffer buffer = VK_NULL_HANDLE;
    Allocation allocation;
};

struct VulkanTextureView final : RenderTextureView {
    ~VulkanTextureView() override;
    VulkanDevice* device = nullptr;
    VkImageView view = VK_NULL_HANDLE;
    // The format actually used by the view, taken from the texture when the description gave none.
    RenderFormat format = RenderFormat::UNKNOWN;
};

// Comes about in two ways. The constructor with a description creates an image and its memory,
// while the default one makes an empty shell that the swap chain fills with an image it does not
// own.
struct VulkanTexture final : RenderTexture {
    VulkanTexture() = default;
    VulkanTexture(VulkanDevice* device, const RenderTextureDesc& desc);
    ~VulkanTexture() override;
    std::unique_ptr<RenderTextureView> createTextureView(const RenderTextureViewDesc& desc) override;
    const RenderTextureDesc& getDesc() const override { return desc; }
    RenderTextureLayout getLayout() const override { return layout; }
    void setName(const std::string& name) override;
    const std::string& getName() const override { return name; }
    VkImageAspectFlags aspect() const;
    // The caller must destroy the returned view; nothing here keeps track of it.
    VkImageView makeView(const RenderTextureViewDesc& desc) const;

    VulkanDevice* device = nullptr;
    RenderTextureDesc desc;
    VkImage image = VK_NULL_HANDLE;
    // Covers all mips and layers in the texture's own format, unless the default description says
    // otherwise.
    VkImageView defaultView = VK_NULL_HANDLE;
    Allocation allocation;
    // When false, the destructor leaves image and allocation alone and destroys only the default
    // view.
    bool ownsImage = true;
    // Starts as UNKNOWN, in line with a new image, whose contents and layout are undefined until
    // its first transition.
    RenderTextureLayout layout = RenderTextureLayout::UNKNOWN;
    std::string name;
};

struct VulkanSampler final : RenderSampler {
    ~VulkanSampler() override;
    VulkanDevice* device = nullptr;
    VkSampler sampler = VK_NULL_HANDLE;
};

struct VulkanShader final : RenderShader {
    ~VulkanShader() override;
    VulkanDevice* device = nullptr;
    VkShaderModule module = VK_NULL_HANDLE;
    // Kept as a string because Vulkan asks for the entry point when a pipeline is created, not
    // when the module is.
    std::string entryPoint;
};

// Callers address descriptors by one flat index, while Vulkan wants a binding and an array
// element. The slots table translates between them: with one descriptor at binding 0 followed by
// four at binding 1, index 3 is binding 1, element 2.
struct VulkanDescriptorSet final : RenderDescriptorSet {
    VulkanDescriptorSet(VulkanDevice* device, const RenderDescriptorSetDesc& desc);
    ~VulkanDescriptorSet() override;
    void setBuffer(uint32_t descriptorIndex, const RenderBuffer* buffer, uint64_t size, uint32_t structuredStride,
                   const RenderBufferFormattedView* formattedView, uint64_t offset) override;
    void setTexture(uint32_t descriptorIndex, const RenderTexture* texture, RenderTextureLayout layout,
                    const RenderTextureView* view) override;
    void setSampler(uint32_t descriptorIndex, const RenderSampler* sampler) override;

    struct Slot {
        uint32_t binding;
        uint32_t element;
        VkDescriptorType type;
    };
    bool slot(uint32_t descriptorIndex, Slot& out) const;

    VulkanDevice* device;
    VkDescriptorSetLayout layout = VK_NULL_HANDLE;
    // Held per set. Destroying a descriptor pool also frees the sets allocated from it.
    VkDescriptorPool pool = VK_NULL_HANDLE;
    VkDescriptorSet set = VK_NULL_HANDLE;
    std::vector<Slot> slots; // by descriptor index
};

struct VulkanPipelineLayout final : RenderPipelineLayout {
    VulkanPipelineLayout(VulkanDevice* device, const RenderPipelineLayoutDesc& desc);
    ~VulkanPipelineLayout() override;
    VulkanDevice* device;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    std::vector<VkDescriptorSetLayout> setLayouts;
    // Push constant calls name a range by index, and Vulkan wants the matching stage flags each
    // time, so the ranges are kept after creation.
    std::vector<VkPushConstantRange> pushConstantRanges;
};

struct VulkanPipeline final : RenderPipeline {
    ~VulkanPipeline() override;
    VulkanDevice* device = nullptr;
    VkPipeline pipeline = VK_NULL_HANDLE;
    // Says which of the command buffer's bind points the pipeline belongs to. Graphics is the
    // default, so a compute pipeline has to set it.
    VkPipelineBindPoint bindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
};

// Names the textures that are drawn to. Textures are held as plain pointers, so they must outlive
// the framebuffer; after a swap chain resize, one built on its textures is no longer usable.
struct VulkanFramebuffer final : RenderFramebuffer {
    ~VulkanFramebuffer() override;
    uint32_t getWidth() const override { return width; }
    uint32_t getHeight() const override { return height; }
    // A framebuffer object for a render pass, made on first use.
    VkFramebuffer nativeFor(VkRenderPass renderPass) const;
    VulkanDevice* device = nullptr;
    std::vector<const VulkanTexture*> colors;
    std::vector<VkImageView> colorViews;
    const VulkanTexture* depth = nullptr;
    VkImageView depthView = VK_NULL_HANDLE;
    bool depthReadOnly = false;
    uint32_t width = 0, height = 0;
    // Cache of native framebuffers keyed by render pass, since Vulkan ties each one to a
    // compatible pass. It is mutable because nativeFor is const yet adds entries. The render pass
    // handles must stay valid while they serve as keys.
    mutable std::vector<std::pair<VkRenderPass, VkFramebuffer>> natives;
};

// results has one entry per query and keeps its size, so a pointer from getResults stays valid for
// the life of the pool. Its contents change only when queryResults runs.
struct VulkanQueryPool final : RenderQueryPool {
    ~VulkanQueryPool() override;
    void queryResults() override;
    const uint64_t* getResults() const override { return results.data(); }
    uint32_t getCount() const override { return static_cast<uint32_t>(results.size()); }
    VulkanDevice* device = nullptr;
    VkQueryPool pool = VK_NULL_HANDLE;
    std::vector<uint64_t> results;
};

// A fence is a timeline semaphore: each submission that signals it raises
// the value to wait for.
struct VulkanCommandFence final : RenderCommandFence {
    ~VulkanCommandFence() override;
    VulkanDevice* device = nullptr;
    VkSemaphore semaphore = VK_NULL_HANDLE;
    // The highest value a submission was asked to signal. It is 0 for an unused fence, which lets
    // the destructor skip its wait.
    std::atomic<uint64_t> target{0};
};

// Orders work on the GPU, such as drawing after an image is acquired and presenting after the
// drawing. The CPU cannot wait on it; that is what fences are for.
struct VulkanCommandSemaphore final : RenderCommandSemaphore {
    ~VulkanCommandSemaphore() override;
    VulkanDevice* device = nullptr;
    VkSemaphore semaphore = VK_NULL_HANDLE;
};

struct VulkanPool final : RenderPool {
    std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) override;
    VulkanDevice* device = nullptr;
    RenderPoolDesc desc;
};

// Records into its own command buffer between begin and end. It remembers the framebuffer and the
// layouts that were set, because later Vulkan commands need them as arguments. What it points to
// must stay alive until recording is over, and the resources used until the GPU is done.
struct VulkanCommandList final : RenderCommandList {
    VulkanCommandList(VulkanDevice* device, RenderCommandListType type);
    ~VulkanCommandList() override;
    void begin() override;
    void end() override;
    RenderCommandListType getType() const override { return type; }
    void barriers(uint32_t stages, const RenderBufferBarrier* bufferBarriers, uint32_t bufferBarriersCount,
                  const RenderTextureBarrier* textureBarriers, uint32_t textureBarriersCount) override;
    void setPipeline(const RenderPipeline* pipeline) override;
    void setComputePipelineLayout(const RenderPipelineLayout* layout) override;
    void setComputePushConstants(uint32_t rangeIndex, const void* data, uint32_t offset, uint32_t size) override;
    void setComputeDescriptorSet(RenderDescriptorSet* set, uint32_t setIndex) override;
    void setGraphicsPipelineLayout(const RenderPipelineLayout* layout) override;
    void setGraphicsPushConstants(uint32_t rangeIndex, const void* data, uint32_t offset, uint32_t size) override;
    void setGraphicsDescriptorSet(RenderDescriptorSet* set, uint32_t setIndex) override;
    void setVertexBuffers(uint32_t startSlot, const RenderVertexBufferView* views, uint32_t viewCount,
                          const RenderInputSlot* inputSlots) override;
    void setIndexBuffer(const RenderIndexBufferView* view) override;
    void setViewports(const RenderViewport* viewports, uint32_t count) override;
    void setScissors(const RenderRect* rects, uint32_t count) override;
    void setFramebuffer(const RenderFramebuffer* framebuffer) override;
    void clearColor(uint32_t attachmentIndex, RenderColor color, const RenderRect* rects, uint32_t rectCount) override;
    void clearDepth(bool clearDepth, float depthValue, const RenderRect* rects, uint32_t rectCount) override;
    void drawInstanced(uint32_t vertexCount, uint32_t instanceCount, uint32_t startVertex, uint32_t startInstance) override;
    void drawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t startIndex, int32_t baseVertex,
                              uint32_t startInstance) override;
    void dispatch(uint32_t x, uint32_t y, uint32_t z) override;
    void copyBufferRegion(RenderBufferReference dstBuffer, RenderBufferReference srcBuffer, uint64_t size) override;
    void copyBuffer(const RenderBuffer* dstBuffer, const RenderBuffer* srcBuffer) override;
    void copyTextureRegion(const RenderTextureCopyLocation& dst, const RenderTextureCopyLocation& src, uint32_t dstX,
                           uint32_t dstY, uint32_t dstZ, const RenderBox* srcBox) override;
    void copyTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) override;
    void resolveTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) override;
    void resolveTextureRegion(const RenderTexture* dstTexture, uint32_t dstX, uint32_t dstY, const RenderTexture* srcTexture,
                              const RenderRect* srcRect) override;
    void resetQueryPool(const RenderQueryPool* queryPool, uint32_t first, uint32_t count) override;
    void writeTimestamp(const RenderQueryPool* queryPool, uint32_t index) override;

    void beginRenderingIfNeeded();
    void endRendering();
    void pushConstants(const VulkanPipelineLayout* layout, uint32_t rangeIndex, const void* data, uint32_t offset, uint32_t size);

    VulkanDevice* device;
    RenderCommandListType type;
    // A command pool may be used by one thread at a time, so with a pool per list, different lists
    // can be recorded in parallel.
    VkCommandPool pool = VK_NULL_HANDLE;
    VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
    const VulkanFramebuffer* framebuffer = nullptr;
    // True while a rendering pass is open. Vulkan forbids copies and dispatches inside one, so it
    // has to be closed before they are recorded.
    bool rendering = false;
    // Kept apart from computeLayout because graphics and compute each have their own pipeline and
    // descriptor bindings in a command buffer.
    const VulkanPipelineLayout* graphicsLayout = nullptr;
    const VulkanPipelineLayout* computeLayout = nullptr;
};

// Has no native queue of its own. Queues of each type submit to the device's SharedQueue, so the
// type is only a label for callers and does not give parallel GPU queues.
struct VulkanCommandQueue final : RenderCommandQueue {
    VulkanCommandQueue(VulkanDevice* device, RenderCommandListType type) : device(device), type(type) {}
    std::unique_ptr<RenderCommandList> createCommandList(RenderCommandListType type) override;
    std::unique_ptr<RenderSwapChain> createSwapChain(RenderWindow window, uint32_t textureCount, RenderFormat format,
                                                     uint32_t maxFrameLatency) override;
    void executeCommandLists(const RenderCommandList** commandLists, uint32_t commandListCount,
                             RenderCommandSemaphore** waitSemaphores, uint32_t waitSemaphoreCount,
                             RenderCommandSemaphore** signalSemaphores, uint32_t signalSemaphoreCount,
                             RenderCommandFence* signalFence) override;
    void waitForCommandFence(RenderCommandFence* fence) override;
    RenderCommandListType getType() const override { return type; }
    VulkanDevice* device;
    RenderCommandListType type;
};

// The caller owns the result and should check isEmpty or needsResize before the first frame, as
// the swap chain may not have images yet.
std::unique_ptr<RenderSwapChain> createVulkanSwapChain(VulkanDevice* device, RenderWindow window, uint32_t textureCount,
                                                       RenderFormat format, uint32_t maxFrameLatency);

} // namespace rhi::vk
