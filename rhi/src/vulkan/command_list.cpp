// Command recording. Framebuffers begin a dynamic-rendering pass lazily at
// the first draw or clear; barriers, copies, dispatches and the end of the
// list close it again.
#include <algorithm>

#include "vk_internal.h"

namespace rhi::vk {
namespace {

// Each kit stage bit adds its Vulkan stage, so GRAPHICS with COPY gives ALL_GRAPHICS | TRANSFER.
// With no known bit set the barrier holds back all commands, since vkCmdPipelineBarrier does not
// generally accept an empty stage mask.
VkPipelineStageFlags dstStages(uint32_t stages) {
    VkPipelineStageFlags flags = 0;
    if (stages & RenderBarrierStage::GRAPHICS) flags |= VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT;
    if (stages & RenderBarrierStage::COMPUTE) flags |= VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT;
    if (stages & RenderBarrierStage::COPY) flags |= VK_PIPELINE_STAGE_TRANSFER_BIT;
    return flags != 0 ? flags : VkPipelineStageFlags(VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
}

// A subresource index counts through the mips of one array layer before going to the next. With 10
// mips, index 23 is mip 23 % 10 = 3 of layer 23 / 10 = 2. The lower bound of 1 keeps a desc with 0
// mips from dividing by zero.
VkImageSubresourceLayers layers(const VulkanTexture* texture, uint32_t subresourceIndex) {
    const uint32_t mips = std::max(1u, texture->desc.mipLevels);
    return {texture->aspect(), subresourceIndex % mips, subresourceIndex / mips, 1};
}

// Each level halves the size, rounding down but never below one texel: for 256x64, mip 7 is 2x1,
// as 64 >> 7 would be 0.
VkExtent3D mipExtent(const VulkanTexture* texture, uint32_t mip) {
    return {std::max(1u, texture->desc.width >> mip), std::max(1u, texture->desc.height >> mip),
            std::max(1u, texture->desc.depth >> mip)};
}

// Texel blocks of the format: row widths and heights of placed footprints
// are given in texels.
uint32_t blockSize(RenderFormat format) { return renderFormatIsBlockCompressed(format) ? 4 : 1; }

} // namespace

// Every list owns a pool with a single command buffer in it, so resetting the pool in begin()
// touches no other list. A failure is reported and leaves the handle null; the constructor does
// not throw.
VulkanCommandList::VulkanCommandList(VulkanDevice* dev, RenderCommandListType t) : device(dev), type(t) {
    VkCommandPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    // There is no RESET_COMMAND_BUFFER flag, so the buffer can't be reset by itself; begin() has
    // to reset the whole pool.
    poolInfo.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    poolInfo.queueFamilyIndex = device->queue.family;
    VkResult result = vkCreateCommandPool(device->device, &poolInfo, nullptr, &pool);
    if (result != VK_SUCCESS) {
        reportError("vkCreateCommandPool", result);
        // The null handle tells the destructor that there is nothing to destroy.
        pool = VK_NULL_HANDLE;
        return;
    }
    VkCommandBufferAllocateInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    info.commandPool = pool;
    info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    info.commandBufferCount = 1;
    result = vkAllocateCommandBuffers(device->device, &info, &commandBuffer);
    if (result != VK_SUCCESS) {
        reportError("vkAllocateCommandBuffers", result);
        commandBuffer = VK_NULL_HANDLE;
    }
}

// Destroying the pool frees its command buffer too. The GPU must have finished with the list by
// then.
VulkanCommandList::~VulkanCommandList() {
    if (pool != VK_NULL_HANDLE) vkDestroyCommandPool(device->device, pool, nullptr);
}

// Starts a new recording and drops the old one, so the GPU must no longer be running the earlier
// submission. Vulkan keeps no bindings from one recording to the next, and the list forgets its
// own as well: framebuffer, layouts, pipeline and descriptor sets must be set again after each
// begin().
void VulkanCommandList::begin() {
    vkResetCommandPool(device->device, pool, 0);
    VkCommandBufferBeginInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    // A recording may be submitted once; to run the same work again, record it again.
    info.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(commandBuffer, &info);
    framebuffer = nullptr;
    rendering = false;
    graphicsLayout = nullptr;
    computeLayout = nullptr;
}

void VulkanCommandList::end() {
    // Vulkan does not allow a command buffer to end inside a rendering pass.
    endRendering();
    vkEndCommandBuffer(commandBuffer);
}

// Opens a pass on the current framebuffer, unless one is open or no framebuffer is set. Draws and
// clears call it first, so a framebuffer that is set but never drawn to costs no pass.
void VulkanCommandList::beginRenderingIfNeeded() {
    if (rendering || framebuffer == nullptr) return;
    std::vector<VkRenderingAttachmentInfo> colors;
    for (VkImageView view : framebuffer->colorViews) {
        VkRenderingAttachmentInfo attachment{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
        attachment.imageView = view;
        attachment.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        // One framebuffer may go through several passes, because a barrier, copy or dispatch
        // between draws closes the pass and the next draw opens another. Loading and storing
        // carries the picture across that gap. Clearing at load would wipe the earlier draws, so
        // clears are recorded as commands inside the pass.
        attachment.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
        attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        colors.push_back(attachment);
    }
    VkRenderingAttachmentInfo depth{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    depth.imageView = framebuffer->depthView;
    // The layout named here must be the one the image is really in, so a read-only depth view
    // needs a barrier to the read-only layout before the first draw.
    depth.imageLayout = framebuffer->depthReadOnly ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL
                                                   : VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    depth.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
    // Read-only depth is not written back: STORE_OP_NONE leaves the contents alone, where STORE
    // would count as a write to the image.
    depth.storeOp = framebuffer->depthReadOnly ? VK_ATTACHMENT_STORE_OP_NONE : VK_ATTACHMENT_STORE_OP_STORE;
    VkRenderingInfo info{VK_STRUCTURE_TYPE_RENDERING_INFO};
    info.renderArea = {{0, 0}, {framebuffer->width, framebuffer->height}};
    info.layerCount = 1;
    info.colorAttachmentCount = static_cast<uint32_t>(colors.size());
    info.pColorAttachments = colors.data();
    // A null pDepthAttachment means a pass without depth, as for a framebuffer that holds colour
    // views only.
    if (framebuffer->depthView != VK_NULL_HANDLE) info.pDepthAttachment = &depth;
    // Counted here and not in setFramebuffer, so a pass that is split by a barrier shows up as
    // two.
    countCall(workCounters.renderingPasses);
    vkCmdBeginRendering(commandBuffer, &info);
    rendering = true;
}

// Does nothing when no pass is open, so callers need not check first.
void VulkanCommandList::endRendering() {
    if (!rendering) return;
    vkCmdEndRendering(commandBuffer);
    rendering = false;
}

// Records all the barriers as one vkCmdPipelineBarrier. The given stages are those that must wait;
// the work waited for is everything recorded or submitted earlier, which costs some overlap but
// spares callers from naming the source.
void VulkanCommandList::barriers(uint32_t stages, const RenderBufferBarrier* bufferBarriers, uint32_t bufferCount,
                                 const RenderTextureBarrier* textureBarriers, uint32_t textureCount) {
    // An empty batch returns before endRendering(), so it does not split the open pass.
    if (bufferCount == 0 && textureCount == 0) return;
    endRendering();
    std::vector<VkBufferMemoryBarrier> buffers;
    for (uint32_t i = 0; i < bufferCount; i++) {
        VkBufferMemoryBarrier b{VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER};
        // Only earlier writes need to be made visible. Earlier reads are covered by the wait on
        // the stages alone.
        b.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
        // With neither READ nor WRITE set the mask stays 0, and the barrier orders the work
        // without making any data visible.
        b.dstAccessMask = 0;
        if (bufferBarriers[i].accessBits & RenderBufferAccess::READ) b.dstAccessMask |= VK_ACCESS_MEMORY_READ_BIT;
        if (bufferBarriers[i].accessBits & RenderBufferAccess::WRITE) b.dstAccessMask |= VK_ACCESS_MEMORY_WRITE_BIT;
        b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        b.buffer = static_cast<VulkanBuffer*>(bufferBarriers[i].buffer)->buffer;
        b.offset = 0;
        b.size = VK_WHOLE_SIZE;
        buffers.push_back(b);
    }
    std::vector<VkImageMemoryBarrier> images;
    for (uint32_t i = 0; i < textureCount; i++) {
        auto* texture = static_cast<VulkanTexture*>(textureBarriers[i].texture);
        VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
        b.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
        b.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
        // The old layout is what the last recorded barrier left on the texture object, not what
        // the GPU has reached. Lists that share a texture must therefore be submitted in the order
        // they were recorded, or the old layout named here will not match the image.
        b.oldLayout = toVk(texture->layout);
        b.newLayout = toVk(textureBarriers[i].layout);
        b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        b.image = texture->image;
        // A texture keeps one layout for the whole image, so all mips and array layers change
        // together; moving a single level would make that value untrue for the rest.
        b.subresourceRange = {texture->aspect(), 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
        images.push_back(b);
        // Updated while recording, because later copies and barriers take the image's layout from
        // here.
        texture->layout = textureBarriers[i].layout;
    }
    countCall(workCounters.barriers);
    vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, dstStages(stages), 0, 0, nullptr,
                         static_cast<uint32_t>(buffers.size()), buffers.data(), static_cast<uint32_t>(images.size()), images.data());
}

// The pipeline carries its own bind point, so this serves both compute and graphics. It does not
// set the layout; push constants and descriptor sets need the matching set...PipelineLayout call
// as well.
void VulkanCommandList::setPipeline(const RenderPipeline* pipeline) {
    const auto* p = static_cast<const VulkanPipeline*>(pipeline);
    vkCmdBindPipeline(commandBuffer, p->bindPoint, p->pipeline);
}

// Records nothing. Vulkan wants the layout with every push and every descriptor bind, so it is
// kept here for those calls and must be set before them.
void VulkanCommandList::setComputePipelineLayout(const RenderPipelineLayout* layout) {
    computeLayout = static_cast<const VulkanPipelineLayout*>(layout);
}

void VulkanCommandList::setGraphicsPipelineLayout(const RenderPipelineLayout* layout) {
    graphicsLayout = static_cast<const VulkanPipelineLayout*>(layout);
}

// Picks one of the layout's ranges by index and writes into it; the offset counts from the start
// of that range. For a range at 16, offset 8 and size 4 write bytes 24 to 27. Size 0 stands for
// the full size of the range and so goes with offset 0. Without a fitting layout the call is
// logged and dropped.
void VulkanCommandList::pushConstants(const VulkanPipelineLayout* layout, uint32_t rangeIndex, const void* data, uint32_t offset,
                                      uint32_t size) {
    if (layout == nullptr || rangeIndex >= layout->pushConstantRanges.size()) {
        std::fprintf(stderr, "[rhi] push constants without a layout holding range %u\n", rangeIndex);
        return;
    }
    const VkPushConstantRange& range = layout->pushConstantRanges[rangeIndex];
    const uint32_t bytes = size != 0 ? size : range.size;
    vkCmdPushConstants(commandBuffer, layout->layout, range.stageFlags, range.offset + offset, bytes, data);
}

void VulkanCommandList::setComputePushConstants(uint32_t rangeIndex, const void* data, uint32_t offset, uint32_t size) {
    pushConstants(computeLayout, rangeIndex, data, offset, size);
}

void VulkanCommandList::setGraphicsPushConstants(uint32_t rangeIndex, const void* data, uint32_t offset, uint32_t size) {
    pushConstants(graphicsLayout, rangeIndex, data, offset, size);
}

void VulkanCommandList::setComputeDescriptorSet(RenderDescriptorSet* set, uint32_t setIndex) {
    // Without a layout the bind is dropped with no message, unlike push constants, and the set
    // must be bound again once the layout is there.
    if (computeLayout == nullptr) return;
    VkDescriptorSet s = static_cast<VulkanDescriptorSet*>(set)->set;
    vkCmdBindDescriptorSets(commandBuffer, VK_PIPELINE_BIND_POINT_COMPUTE, computeLayout->layout, setIndex, 1, &s, 0, nullptr);
}

void VulkanCommandList::setGraphicsDescriptorSet(RenderDescriptorSet* set, uint32_t setIndex) {
    if (graphicsLayout == nullptr) return;
    VkDescriptorSet s = static_cast<VulkanDescriptorSet*>(set)->set;
    vkCmdBindDescriptorSets(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, graphicsLayout->layout, setIndex, 1, &s, 0, nullptr);
}

// The input slots are not read: vkCmdBindVertexBuffers takes no strides, so these come from the
// bound pipeline. View i goes to binding startSlot + i.
void VulkanCommandList::setVertexBuffers(uint32_t startSlot, const RenderVertexBufferView* views, uint32_t viewCount,
                                         const RenderInputSlot*) {
    std::vector<VkBuffer> buffers(viewCount);
    std::vector<VkDeviceSize> offsets(viewCount);
    for (uint32_t i = 0; i < viewCount; i++) {
        buffers[i] = static_cast<const VulkanBuffer*>(views[i].buffer.ref)->buffer;
        offsets[i] = views[i].buffer.offset;
    }
    // Vulkan does not accept a bind of zero buffers.
    if (viewCount > 0) vkCmdBindVertexBuffers(commandBuffer, startSlot, viewCount, buffers.data(), offsets.data());
}

// A null view keeps the index buffer bound before. Any format other than R16_UINT is read as
// 32-bit indices.
void VulkanCommandList::setIndexBuffer(const RenderIndexBufferView* view) {
    if (view == nullptr) return;
    vkCmdBindIndexBuffer(commandBuffer, static_cast<const VulkanBuffer*>(view->buffer.ref)->buffer, view->buffer.offset,
                         view->format == RenderFormat::R16_UINT ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32);
}

void VulkanCommandList::setViewports(const RenderViewport* viewports, uint32_t count) {
    std::vector<VkViewport> list;
    for (uint32_t i = 0; i < count; i++) {
        const RenderViewport& v = viewports[i];
        list.push_back({v.x, v.y, v.width, v.height, v.minDepth, v.maxDepth});
    }
    if (count > 0) vkCmdSetViewport(commandBuffer, 0, count, list.data());
}

void VulkanCommandList::setScissors(const RenderRect* rects, uint32_t count) {
    std::vector<VkRect2D> list;
    for (uint32_t i = 0; i < count; i++) {
        const RenderRect& r = rects[i];
        // Vulkan rejects negative scissor offsets, so left and top are raised to 0 and the size is
        // taken from the raised edge, which keeps the right and bottom edges in place. Left -10
        // and right 50 give offset 0 and width 50; a rectangle wholly off the left side, or an
        // inverted one, gets width 0.
        const int32_t left = std::max(r.left, 0), top = std::max(r.top, 0);
        list.push_back({{left, top}, {static_cast<uint32_t>(std::max(r.right - left, 0)), static_cast<uint32_t>(std::max(r.bottom - top, 0))}});
    }
    if (count > 0) vkCmdSetScissor(commandBuffer, 0, count, list.data());
}

// Ends the pass on the old framebuffer but opens none on the new. Only the pointer is kept, so the
// framebuffer must live for as long as this list may still draw or clear with it; null unsets it.
void VulkanCommandList::setFramebuffer(const RenderFramebuffer* fb) {
    endRendering();
    framebuffer = static_cast<const VulkanFramebuffer*>(fb);
}

namespace {

// No rectangles means the whole framebuffer. Otherwise edges become offset and size: left 10 and
// right 110 give offset 10 and width 100. Nothing is clamped as it is for scissors, so each
// rectangle must lie inside the framebuffer with right and bottom not below left and top.
std::vector<VkClearRect> clearRects(const VulkanFramebuffer* framebuffer, const RenderRect* rects, uint32_t rectCount) {
    std::vector<VkClearRect> list;
    if (rectCount == 0) list.push_back({{{0, 0}, {framebuffer->width, framebuffer->height}}, 0, 1});
    for (uint32_t i = 0; i < rectCount; i++) {
        const RenderRect& r = rects[i];
        list.push_back({{{r.left, r.top}, {static_cast<uint32_t>(r.right - r.left), static_cast<uint32_t>(r.bottom - r.top)}}, 0, 1});
    }
    return list;
}

} // namespace

void VulkanCommandList::clearColor(uint32_t attachmentIndex, RenderColor color, const RenderRect* rects, uint32_t rectCount) {
    if (framebuffer == nullptr) return;
    // vkCmdClearAttachments is valid only inside a pass. Being a command there, it keeps its place
    // among the draws and can clear just some rectangles.
    beginRenderingIfNeeded();
    // The index counts through the framebuffer's colour views, in the order beginRenderingIfNeeded
    // attaches them.
    VkClearAttachment attachment{VK_IMAGE_ASPECT_COLOR_BIT, attachmentIndex, {}};
    attachment.clearValue.color = {{color.r, color.g, color.b, color.a}};
    auto list = clearRects(framebuffer, rects, rectCount);
    vkCmdClearAttachments(commandBuffer, 1, &attachment, static_cast<uint32_t>(list.size()), list.data());
}

void VulkanCommandList::clearDepth(bool clear, float depthValue, const RenderRect* rects, uint32_t rectCount) {
    if (framebuffer == nullptr || !clear || framebuffer->depthView == VK_NULL_HANDLE) return;
    beginRenderingIfNeeded();
    VkClearAttachment attachment{VK_IMAGE_ASPECT_DEPTH_BIT, 0, {}};
    // The stencil value of 0 has no effect, as only the depth aspect is named above.
    attachment.clearValue.depthStencil = {depthValue, 0};
    auto list = clearRects(framebuffer, rects, rectCount);
    vkCmdClearAttachments(commandBuffer, 1, &attachment, static_cast<uint32_t>(list.size()), list.data());
}

void VulkanCommandList::drawInstanced(uint32_t vertexCount, uint32_t instanceCount, uint32_t startVertex, uint32_t startInstance) {
    beginRenderingIfNeeded();
    // Counts the call, whatever the number of vertices or instances.
    countCall(workCounters.draws);
    vkCmdDraw(commandBuffer, vertexCount, instanceCount, startVertex, startInstance);
}

void VulkanCommandList::drawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t startIndex, int32_t baseVertex,
                                             uint32_t startInstance) {
    beginRenderingIfNeeded();
    countCall(workCounters.draws);
    vkCmdDrawIndexed(commandBuffer, indexCount, instanceCount, startIndex, baseVertex, startInstance);
}

void VulkanCommandList::dispatch(uint32_t x, uint32_t y, uint32_t z) {
    // Vulkan does not allow a dispatch inside a rendering pass; the next draw opens a new one that
    // loads what was drawn so far.
    endRendering();
    countCall(workCounters.dispatches);
    vkCmdDispatch(commandBuffer, x, y, z);
}

void VulkanCommandList::copyBufferRegion(RenderBufferReference dst, RenderBufferReference src, uint64_t size) {
    endRendering();
    // VkBufferCopy takes the source offset first, the reverse of this method's arguments.
    VkBufferCopy region{src.offset, dst.offset, size};
    vkCmdCopyBuffer(commandBuffer, static_cast<const VulkanBuffer*>(src.ref)->buffer, static_cast<const VulkanBuffer*>(dst.ref)->buffer,
                    1, &region);
}

void VulkanCommandList::copyBuffer(const RenderBuffer* dst, const RenderBuffer* src) {
    // The smaller buffer sets the size, so copying 256 bytes into a buffer of 64 copies the first
    // 64.
    copyBufferRegion(dst, src, std::min(dst->getDesc().size, src->getDesc().size));
}

// Which pointers are set decides the direction: buffer to texture, texture to buffer, or texture
// to texture. Images are copied in the layout recorded on the texture, so barriers to copy layouts
// must come first.
void VulkanCommandList::copyTextureRegion(const RenderTextureCopyLocation& dst, const RenderTextureCopyLocation& src, uint32_t dstX,
                                          uint32_t dstY, uint32_t dstZ, const RenderBox* srcBox) {
    endRendering();
    const auto* dstTexture = static_cast<const VulkanTexture*>(dst.texture);
    const auto* srcTexture = static_cast<const VulkanTexture*>(src.texture);
    if (dstTexture != nullptr && src.buffer != nullptr) {
        VkBufferImageCopy region{};
        region.bufferOffset = src.offset;
        region.bufferRowLength = src.rowWidth;
        // Vulkan wants the height in whole blocks. A BC level 2 texels high gives (2 + 3) / 4 * 4
        // = 4; for other formats the block size is 1 and the height stays as it is.
        region.bufferImageHeight = (src.height + blockSize(src.format) - 1) / blockSize(src.format) * blockSize(src.format);
        region.imageSubresource = layers(dstTexture, dst.subresourceIndex);
        region.imageOffset = {static_cast<int32_t>(dstX), static_cast<int32_t>(dstY), static_cast<int32_t>(dstZ)};
        // The size comes from the buffer's footprint, not from the mip, so the footprint must fit
        // the level at the given offset.
        region.imageExtent = {src.width, src.height, std::max(1u, src.depth)};
        if (srcBox != nullptr) {
            std::fprintf(stderr, "[rhi] a source box is not taken for copies from buffers\n");
            return;
        }
        vkCmdCopyBufferToImage(commandBuffer, static_cast<const VulkanBuffer*>(src.buffer)->buffer, dstTexture->image,
                               toVk(dstTexture->layout), 1, &region);
    } else if (srcTexture != nullptr && dst.buffer != nullptr) {
        VkBufferImageCopy region{};
        region.bufferOffset = dst.offset;
        region.bufferRowLength = dst.rowWidth;
        // Whole blocks, as for uploads: a block format's level may be smaller.
        region.bufferImageHeight = (dst.height + blockSize(dst.format) - 1) / blockSize(dst.format) * blockSize(dst.format);
        region.imageSubresource = layers(srcTexture, src.subresourceIndex);
        // The size to read is the source box if there is one, else the footprint's size, else the
        // whole mip when the footprint's width is 0.
        VkExtent3D extent = mipExtent(srcTexture, region.imageSubresource.mipLevel);
        if (srcBox != nullptr) {
            region.imageOffset = {srcBox->left, srcBox->top, srcBox->front};
            // Right, bottom and back lie just outside the box: left 16 and right 48 copy 32
            // texels.
            extent = {static_cast<uint32_t>(srcBox->right - srcBox->left), static_cast<uint32_t>(srcBox->bottom - srcBox->top),
                      static_cast<uint32_t>(srcBox->back - srcBox->front)};
        } else if (dst.width != 0) {
            extent = {dst.width, dst.height, std::max(1u, dst.depth)};
        }
        region.imageExtent = extent;
        vkCmdCopyImageToBuffer(commandBuffer, srcTexture->image, toVk(srcTexture->layout),
                               static_cast<const VulkanBuffer*>(dst.buffer)->buffer, 1, &region);
    } else if (srcTexture != nullptr && dstTexture != nullptr) {
        VkImageCopy region{};
        region.srcSubresource = layers(srcTexture, src.subresourceIndex);
        region.dstSubresource = layers(dstTexture, dst.subresourceIndex);
        region.dstOffset = {static_cast<int32_t>(dstX), static_cast<int32_t>(dstY), static_cast<int32_t>(dstZ)};
        // Without a box the whole source mip is copied, and it must fit into the target level at
        // the offset; nothing is clamped here.
        region.extent = mipExtent(srcTexture, region.srcSubresource.mipLevel);
        if (srcBox != nullptr) {
            region.srcOffset = {srcBox->left, srcBox->top, srcBox->front};
            region.extent = {static_cast<uint32_t>(srcBox->right - srcBox->left), static_cast<uint32_t>(srcBox->bottom - srcBox->top),
                             static_cast<uint32_t>(srcBox->back - srcBox->front)};
        }
        vkCmdCopyImage(commandBuffer, srcTexture->image, toVk(srcTexture->layout), dstTexture->image, toVk(dstTexture->layout), 1,
                       &region);
    } else {
        std::fprintf(stderr, "[rhi] a region copy needs a texture on at least one side\n");
    }
}

// Copies every mip that both textures have, with all array layers, in one command: 5 source mips
// and 3 target mips give 3 regions. Sizes come from the source, so both textures should match in
// size and layer count.
void VulkanCommandList::copyTexture(const RenderTexture* dst, const RenderTexture* src) {
    endRendering();
    const auto* d = static_cast<const VulkanTexture*>(dst);
    const auto* s = static_cast<const VulkanTexture*>(src);
    std::vector<VkImageCopy> regions;
    for (uint32_t mip = 0; mip < std::min(d->desc.mipLevels, s->desc.mipLevels); mip++) {
        VkImageCopy region{};
        region.srcSubresource = {s->aspect(), mip, 0, s->desc.arraySize};
        region.dstSubresource = {d->aspect(), mip, 0, d->desc.arraySize};
        region.extent = mipExtent(s, mip);
        regions.push_back(region);
    }
    vkCmdCopyImage(commandBuffer, s->image, toVk(s->layout), d->image, toVk(d->layout), static_cast<uint32_t>(regions.size()),
                   regions.data());
}

void VulkanCommandList::resolveTexture(const RenderTexture* dst, const RenderTexture* src) {
    resolveTextureRegion(dst, 0, 0, src, nullptr);
}

// Resolves colour from mip 0 of layer 0 only. Without a rectangle the whole source is taken.
// vkCmdResolveImage needs a multisampled source and a single-sampled target.
void VulkanCommandList::resolveTextureRegion(const RenderTexture* dst, uint32_t dstX, uint32_t dstY, const RenderTexture* src,
                                             const RenderRect* srcRect) {
    endRendering();
    const auto* d = static_cast<const VulkanTexture*>(dst);
    const auto* s = static_cast<const VulkanTexture*>(src);
    VkImageResolve region{};
    region.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.dstOffset = {static_cast<int32_t>(dstX), static_cast<int32_t>(dstY), 0};
    region.extent = {s->desc.width, s->desc.height, 1};
    if (srcRect != nullptr) {
        region.srcOffset = {srcRect->left, srcRect->top, 0};
        region.extent = {static_cast<uint32_t>(srcRect->right - srcRect->left), static_cast<uint32_t>(srcRect->bottom - srcRect->top), 1};
    }
    vkCmdResolveImage(commandBuffer, s->image, toVk(s->layout), d->image, toVk(d->layout), 1, &region);
}

void VulkanCommandList::resetQueryPool(const RenderQueryPool* queryPool, uint32_t first, uint32_t count) {
    // Queries can't be reset inside a pass. Each one must be reset before a timestamp is written
    // to it again.
    endRendering();
    vkCmdResetQueryPool(commandBuffer, static_cast<const VulkanQueryPool*>(queryPool)->pool, first, count);
}

// Timestamps are allowed inside a pass, so this leaves it open and timing a few draws does not
// split it. The bottom-of-pipe stage makes the GPU write the time once all earlier commands are
// done, so the difference of two covers the work between them.
void VulkanCommandList::writeTimestamp(const RenderQueryPool* queryPool, uint32_t index) {
    countCall(workCounters.timestamps);
    vkCmdWriteTimestamp(commandBuffer, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, static_cast<const VulkanQueryPool*>(queryPool)->pool, index);
}

} // namespace rhi::vk
