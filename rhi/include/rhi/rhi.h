#pragma once
// The graphics kit's objects. Every object is created by a device (or by the
// object that owns it) and handed out as a unique pointer; destroying the
// pointer releases the GPU object. Creation failures print one "[rhi]" line
// on standard error and yield a null pointer.
//
// Working rules:
// - A texture remembers the layout its last recorded barrier left it in, so
//   a barrier names only the new layout. Record a texture's barriers in the
//   order the lists will run.
// - setFramebuffer selects the targets; clears and draws go into them until
//   the next barrier, copy, dispatch, query reset or setFramebuffer.
// - Pipelines name the formats (and sample count) of the targets they draw
//   into; they must match the bound framebuffer.
// - Every command queue of a device submits to one GPU queue under a lock,
//   so queues may be used from any number of threads; a command list is
//   recorded by one thread at a time and re-begun only after its work ended.
// - Objects are destroyed by their owner after the GPU has finished with
//   them (wait on the fence of the last submission that used them).
#include <memory>

#include "rhi/types.h"

namespace rhi {

struct RenderCommandList;
struct RenderCommandFence;
struct RenderCommandSemaphore;
struct RenderSwapChain;

struct RenderBufferFormattedView {
    virtual ~RenderBufferFormattedView() = default;
};

struct RenderBuffer {
    virtual ~RenderBuffer() = default;
    // A CPU pointer to the buffer's memory (upload and readback heaps only),
    // valid until unmap. `readRange` is what the CPU reads, a hint.
    virtual void* map(uint32_t subresource = 0, const RenderRange* readRange = nullptr) = 0;
    // `writtenRange` is what the CPU wrote (null: the whole buffer).
    virtual void unmap(uint32_t subresource = 0, const RenderRange* writtenRange = nullptr) = 0;
    virtual std::unique_ptr<RenderBufferFormattedView> createBufferFormattedView(RenderFormat format) = 0;
    virtual std::unique_ptr<RenderBufferFormattedView> createBufferFormattedView(const RenderBufferFormattedViewDesc& desc) = 0;
    virtual const RenderBufferDesc& getDesc() const = 0;
    virtual void setName(const std::string& name) = 0;
    RenderBufferReference at(uint64_t offset) const { return RenderBufferReference(this, offset); }
};

struct RenderTextureView {
    virtual ~RenderTextureView() = default;
};

struct RenderTexture {
    virtual ~RenderTexture() = default;
    virtual std::unique_ptr<RenderTextureView> createTextureView(const RenderTextureViewDesc& desc) = 0;
    virtual const RenderTextureDesc& getDesc() const = 0;
    // The layout the last recorded barrier left the texture in.
    virtual RenderTextureLayout getLayout() const = 0;
    // The name is also given to debugging tools.
    virtual void setName(const std::string& name) = 0;
    virtual const std::string& getName() const = 0;
};

struct RenderSampler {
    virtual ~RenderSampler() = default;
};

struct RenderShader {
    virtual ~RenderShader() = default;
};

struct RenderPipelineLayout {
    virtual ~RenderPipelineLayout() = default;
};

struct RenderPipeline {
    virtual ~RenderPipeline() = default;
};

struct RenderDescriptorSet {
    virtual ~RenderDescriptorSet() = default;
    // Writes a buffer at a descriptor index. `size` ~0ull: the whole buffer
    // from `offset`. Formatted ranges take `formattedView`; structured
    // ranges may give their element `structuredStride` (informative).
    virtual void setBuffer(uint32_t descriptorIndex, const RenderBuffer* buffer, uint64_t size = ~0ull,
                           uint32_t structuredStride = 0, const RenderBufferFormattedView* formattedView = nullptr,
                           uint64_t offset = 0) = 0;
    // Writes a texture that shaders will see in `layout`; without a view the
    // whole texture in its own format is used.
    virtual void setTexture(uint32_t descriptorIndex, const RenderTexture* texture, RenderTextureLayout layout,
                            const RenderTextureView* view = nullptr) = 0;
    virtual void setSampler(uint32_t descriptorIndex, const RenderSampler* sampler) = 0;
};

struct RenderFramebuffer {
    virtual ~RenderFramebuffer() = default;
    virtual uint32_t getWidth() const = 0;
    virtual uint32_t getHeight() const = 0;
};

struct RenderQueryPool {
    virtual ~RenderQueryPool() = default;
    // Reads every query's result from the GPU (after the list that wrote
    // them has finished); getResults then holds them in nanoseconds.
    virtual void queryResults() = 0;
    virtual const uint64_t* getResults() const = 0;
    virtual uint32_t getCount() const = 0;
};

struct RenderCommandFence {
    virtual ~RenderCommandFence() = default;
};

struct RenderCommandSemaphore {
    virtual ~RenderCommandSemaphore() = default;
};

struct RenderCommandList {
    virtual ~RenderCommandList() = default;
    virtual void begin() = 0;
    virtual void end() = 0;
    virtual RenderCommandListType getType() const = 0;

    virtual void barriers(uint32_t stages, const RenderBufferBarrier* bufferBarriers, uint32_t bufferBarriersCount,
                          const RenderTextureBarrier* textureBarriers, uint32_t textureBarriersCount) = 0;
    void barriers(uint32_t stages, const RenderTextureBarrier& barrier) { barriers(stages, nullptr, 0, &barrier, 1); }
    void barriers(uint32_t stages, const RenderBufferBarrier& barrier) { barriers(stages, &barrier, 1, nullptr, 0); }

    virtual void setPipeline(const RenderPipeline* pipeline) = 0;
    virtual void setComputePipelineLayout(const RenderPipelineLayout* layout) = 0;
    virtual void setComputePushConstants(uint32_t rangeIndex, const void* data, uint32_t offset = 0, uint32_t size = 0) = 0;
    virtual void setComputeDescriptorSet(RenderDescriptorSet* set, uint32_t setIndex) = 0;
    virtual void setGraphicsPipelineLayout(const RenderPipelineLayout* layout) = 0;
    // size 0: the whole range.
    virtual void setGraphicsPushConstants(uint32_t rangeIndex, const void* data, uint32_t offset = 0, uint32_t size = 0) = 0;
    virtual void setGraphicsDescriptorSet(RenderDescriptorSet* set, uint32_t setIndex) = 0;

    virtual void setVertexBuffers(uint32_t startSlot, const RenderVertexBufferView* views, uint32_t viewCount,
                                  const RenderInputSlot* inputSlots) = 0;
    virtual void setIndexBuffer(const RenderIndexBufferView* view) = 0;
    virtual void setViewports(const RenderViewport* viewports, uint32_t count) = 0;
    void setViewports(const RenderViewport& viewport) { setViewports(&viewport, 1); }
    virtual void setScissors(const RenderRect* rects, uint32_t count) = 0;
    void setScissors(const RenderRect& rect) { setScissors(&rect, 1); }

    virtual void setFramebuffer(const RenderFramebuffer* framebuffer) = 0;
    // Clears the whole attachment when no rectangles are given.
    virtual void clearColor(uint32_t attachmentIndex, RenderColor color, const RenderRect* rects = nullptr, uint32_t rectCount = 0) = 0;
    virtual void clearDepth(bool clearDepth = true, float depthValue = 1.0f, const RenderRect* rects = nullptr, uint32_t rectCount = 0) = 0;

    virtual void drawInstanced(uint32_t vertexCountPerInstance, uint32_t instanceCount, uint32_t startVertexLocation,
                               uint32_t startInstanceLocation) = 0;
    virtual void drawIndexedInstanced(uint32_t indexCountPerInstance, uint32_t instanceCount, uint32_t startIndexLocation,
                                      int32_t baseVertexLocation, uint32_t startInstanceLocation) = 0;
    virtual void dispatch(uint32_t threadGroupCountX, uint32_t threadGroupCountY, uint32_t threadGroupCountZ) = 0;

    virtual void copyBufferRegion(RenderBufferReference dstBuffer, RenderBufferReference srcBuffer, uint64_t size) = 0;
    virtual void copyBuffer(const RenderBuffer* dstBuffer, const RenderBuffer* srcBuffer) = 0;
    // Region copy between a texture subresource and a placed footprint (either
    // direction) or between two textures; the source box defaults to all.
    virtual void copyTextureRegion(const RenderTextureCopyLocation& dstLocation, const RenderTextureCopyLocation& srcLocation,
                                   uint32_t dstX = 0, uint32_t dstY = 0, uint32_t dstZ = 0, const RenderBox* srcBox = nullptr) = 0;
    virtual void copyTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) = 0;
    virtual void resolveTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) = 0;
    // Resolves the rectangle `srcRect` (null: all) to (dstX, dstY).
    virtual void resolveTextureRegion(const RenderTexture* dstTexture, uint32_t dstX, uint32_t dstY,
                                      const RenderTexture* srcTexture, const RenderRect* srcRect = nullptr) = 0;

    virtual void resetQueryPool(const RenderQueryPool* queryPool, uint32_t queryFirstIndex, uint32_t queryCount) = 0;
    virtual void writeTimestamp(const RenderQueryPool* queryPool, uint32_t queryIndex) = 0;
};

struct RenderSwapChain {
    virtual ~RenderSwapChain() = default;
    // Shows a texture once the semaphores are signalled; false when the swap
    // chain is out of date and needs a resize.
    virtual bool present(uint32_t textureIndex, RenderCommandSemaphore** waitSemaphores, uint32_t waitSemaphoreCount) = 0;
    // Waits until the previously presented image is shown (present wait).
    virtual void wait() = 0;
    // Rebuilds the images for the window's current size; false when the
    // window has no area or the rebuild failed.
    virtual bool resize() = 0;
    virtual bool needsResize() const = 0;
    virtual void setVsyncEnabled(bool vsyncEnabled) = 0;
    virtual bool isVsyncEnabled() const = 0;
    virtual uint32_t getWidth() const = 0;
    virtual uint32_t getHeight() const = 0;
    virtual RenderTexture* getTexture(uint32_t textureIndex) = 0;
    virtual uint32_t getTextureCount() const = 0;
    // Takes the next image; `signalSemaphore` is signalled when it is ready.
    virtual bool acquireTexture(RenderCommandSemaphore* signalSemaphore, uint32_t* textureIndex) = 0;
    virtual RenderWindow getWindow() const = 0;
    virtual bool isEmpty() const = 0;
    // Refresh rate the display reports through the swap chain; 0 when unknown.
    virtual uint32_t getRefreshRate() const = 0;
};

struct RenderCommandQueue {
    virtual ~RenderCommandQueue() = default;
    virtual std::unique_ptr<RenderCommandList> createCommandList(RenderCommandListType type) = 0;
    virtual std::unique_ptr<RenderSwapChain> createSwapChain(RenderWindow window, uint32_t textureCount, RenderFormat format,
                                                             uint32_t maxFrameLatency) = 0;
    // Submits the lists in order; the fence (optional) is signalled when they finished.
    virtual void executeCommandLists(const RenderCommandList** commandLists, uint32_t commandListCount,
                                     RenderCommandSemaphore** waitSemaphores = nullptr, uint32_t waitSemaphoreCount = 0,
                                     RenderCommandSemaphore** signalSemaphores = nullptr, uint32_t signalSemaphoreCount = 0,
                                     RenderCommandFence* signalFence = nullptr) = 0;
    void executeCommandLists(const RenderCommandList* commandList, RenderCommandFence* signalFence = nullptr) {
        executeCommandLists(&commandList, commandList != nullptr ? 1 : 0, nullptr, 0, nullptr, 0, signalFence);
    }
    // Returns once the work the fence was last submitted with has finished
    // (at once when it was never submitted).
    virtual void waitForCommandFence(RenderCommandFence* fence) = 0;
    virtual RenderCommandListType getType() const = 0;
};

// A heap that hands out buffers of one kind (used for staging uploads).
struct RenderPool {
    virtual ~RenderPool() = default;
    virtual std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) = 0;
};

struct RenderPoolDesc {
    RenderHeapType heapType = RenderHeapType::UPLOAD;
    uint32_t minBlockCount = 0;
    uint32_t maxBlockCount = 0;
    bool useLinearAlgorithm = false;
    bool allowOnlyBuffers = true;
};

struct RenderDevice {
    virtual ~RenderDevice() = default;
    virtual std::unique_ptr<RenderCommandQueue> createCommandQueue(RenderCommandListType type) = 0;
    virtual std::unique_ptr<RenderDescriptorSet> createDescriptorSet(const RenderDescriptorSetDesc& desc) = 0;
    virtual std::unique_ptr<RenderShader> createShader(const void* data, uint64_t size, const char* entryPointName,
                                                       RenderShaderFormat format) = 0;
    virtual std::unique_ptr<RenderSampler> createSampler(const RenderSamplerDesc& desc) = 0;
    virtual std::unique_ptr<RenderPipeline> createComputePipeline(const RenderComputePipelineDesc& desc) = 0;
    virtual std::unique_ptr<RenderPipeline> createGraphicsPipeline(const RenderGraphicsPipelineDesc& desc) = 0;
    virtual std::unique_ptr<RenderPipelineLayout> createPipelineLayout(const RenderPipelineLayoutDesc& desc) = 0;
    virtual std::unique_ptr<RenderCommandFence> createCommandFence() = 0;
    virtual std::unique_ptr<RenderCommandSemaphore> createCommandSemaphore() = 0;
    virtual std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) = 0;
    virtual std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc) = 0;
    virtual std::unique_ptr<RenderFramebuffer> createFramebuffer(const RenderFramebufferDesc& desc) = 0;
    virtual std::unique_ptr<RenderQueryPool> createQueryPool(uint32_t queryCount) = 0;
    virtual std::unique_ptr<RenderPool> createPool(const RenderPoolDesc& desc) = 0;
    virtual const RenderDeviceCapabilities& getCapabilities() const = 0;
    virtual const RenderDeviceDescription& getDescription() const = 0;
    // Bit set of supported sample counts (RenderSampleCount values) for
    // targets of the format.
    virtual uint32_t getSampleCountsSupported(RenderFormat format) const = 0;
    // Waits until every queue is idle.
    virtual void waitIdle() const = 0;
};

struct RenderInterface {
    virtual ~RenderInterface() = default;
    // The device whose name contains `preferredDeviceName`, else the best
    // one; null when none is usable.
    virtual std::unique_ptr<RenderDevice> createDevice(const std::string& preferredDeviceName = "") = 0;
    virtual const RenderInterfaceCapabilities& getCapabilities() const = 0;
    virtual std::vector<std::string> getDeviceNames() const = 0;
};

} // namespace rhi
