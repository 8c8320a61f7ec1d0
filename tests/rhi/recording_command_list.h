/*
 * Overrides either append their arguments to public members or do nothing, and the test reads
 * those members once the code under test has run. Each member keeps its own calls in order, but
 * the order between members is lost: a copy and a dispatch cannot be told apart as earlier or
 * later. Nothing here clears the records, so a list used for two recordings holds both.
 */
#pragma once
// A command list that records nothing for the GPU and only notes what was
// asked of it: barrier calls, buffer copies, pipelines and compute layouts
// bound, draws and dispatches. Tests swap it in to check what a step records.
#include <array>
#include <utility>
#include <vector>

#include "rhi/rhi.h"

namespace rhitest {

struct RecordingCommandList : rhi::RenderCommandList {
    struct Copy {
        // Kept as addresses to compare with; the recorder neither owns nor reads the buffers.
        const rhi::RenderBuffer *dst, *src;
        uint64_t dstOffset, srcOffset, size;
    };
    // A call that carries only texture barriers still adds an entry, with a count of 0.
    std::vector<std::pair<uint32_t, uint32_t>> barrierCalls; // stages, buffer barrier count
    // Flattened over the calls: with counts of 2 and 1 in barrierCalls, entries 0 and 1 belong to
    // the first call and entry 2 to the second.
    std::vector<std::pair<const rhi::RenderBuffer*, uint32_t>> bufferBarriers; // buffer, access bits
    std::vector<Copy> copies;
    std::vector<const rhi::RenderPipeline*> pipelines;
    std::vector<const rhi::RenderPipelineLayout*> computeLayouts;
    // Indexed and plain draws add to the same counter.
    uint32_t draws = 0;
    uint32_t dispatches = 0;
    // Grows together with dispatches, so entry i holds the group counts of dispatch i.
    std::vector<std::array<uint32_t, 3>> dispatchGroups;

    // Does not reset the records; use a new object for a separate recording.
    void begin() override {}
    void end() override {}
    rhi::RenderCommandListType getType() const override { return rhi::RenderCommandListType::DIRECT; }
    void barriers(uint32_t stages, const rhi::RenderBufferBarrier* buffers, uint32_t count, const rhi::RenderTextureBarrier*,
                  uint32_t) override {
        barrierCalls.push_back({stages, count});
        // With a count of 0 the pointer is not read, so it may be null.
        for (uint32_t i = 0; i < count; i++) bufferBarriers.push_back({buffers[i].buffer, buffers[i].accessBits});
    }
    void copyBufferRegion(rhi::RenderBufferReference dst, rhi::RenderBufferReference src, uint64_t size) override {
        // Only region copies land here; copyBuffer below leaves no trace.
        copies.push_back({dst.ref, src.ref, dst.offset, src.offset, size});
    }
    // Binding the same pipeline twice gives two entries, so redundant binds show up.
    void setPipeline(const rhi::RenderPipeline* pipeline) override { pipelines.push_back(pipeline); }
    void setComputePipelineLayout(const rhi::RenderPipelineLayout* layout) override { computeLayouts.push_back(layout); }
    void setComputePushConstants(uint32_t, const void*, uint32_t, uint32_t) override {}
    void setComputeDescriptorSet(rhi::RenderDescriptorSet*, uint32_t) override {}
    void setGraphicsPipelineLayout(const rhi::RenderPipelineLayout*) override {}
    void setGraphicsPushConstants(uint32_t, const void*, uint32_t, uint32_t) override {}
    void setGraphicsDescriptorSet(rhi::RenderDescriptorSet*, uint32_t) override {}
    void setVertexBuffers(uint32_t, const rhi::RenderVertexBufferView*, uint32_t, const rhi::RenderInputSlot*) override {}
    void setIndexBuffer(const rhi::RenderIndexBufferView*) override {}
    void setViewports(const rhi::RenderViewport*, uint32_t) override {}
    void setScissors(const rhi::RenderRect*, uint32_t) override {}
    void setFramebuffer(const rhi::RenderFramebuffer*) override {}
    void clearColor(uint32_t, rhi::RenderColor, const rhi::RenderRect*, uint32_t) override {}
    void clearDepth(bool, float, const rhi::RenderRect*, uint32_t) override {}
    void drawInstanced(uint32_t, uint32_t, uint32_t, uint32_t) override { draws++; }
    void drawIndexedInstanced(uint32_t, uint32_t, uint32_t, int32_t, uint32_t) override { draws++; }
    void dispatch(uint32_t x, uint32_t y, uint32_t z) override {
        // Counted whatever the sizes are: a dispatch of 0 groups is still one entry.
        dispatches++;
        dispatchGroups.push_back({x, y, z});
    }
    void copyBuffer(const rhi::RenderBuffer*, const rhi::RenderBuffer*) override {}
    void copyTextureRegion(const rhi::RenderTextureCopyLocation&, const rhi::RenderTextureCopyLocation&, uint32_t, uint32_t,
                           uint32_t, const rhi::RenderBox*) override {}
    void copyTexture(const rhi::RenderTexture*, const rhi::RenderTexture*) override {}
    void resolveTexture(const rhi::RenderTexture*, const rhi::RenderTexture*) override {}
    void resolveTextureRegion(const rhi::RenderTexture*, uint32_t, uint32_t, const rhi::RenderTexture*, const rhi::RenderRect*) override {}
    void resetQueryPool(const rhi::RenderQueryPool*, uint32_t, uint32_t) override {}
    void writeTimestamp(const rhi::RenderQueryPool*, uint32_t) override {}
};

} // namespace rhitest
