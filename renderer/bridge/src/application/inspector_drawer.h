#pragma once
// Draws ImGui's draw lists through the graphics kit with a small pipeline of
// our own (the menu shaders: pixel positions, a colour and a texture), so the
// inspector needs no API-specific ImGui renderer.
#include <cstdint>
#include <memory>

#include "rhi/rhi.h"

struct ImDrawData;

namespace Prism {

class InspectorDrawer {
public:
    // Uploads ImGui's font atlas and records the atlas's descriptor set as
    // its texture id.
    InspectorDrawer(rhi::RenderDevice* device, rhi::RenderFormat targetFormat);
    ~InspectorDrawer();

    // Records the draw data into a list whose framebuffer is set and has
    // the given size. The buffers are reused: the caller waits for each
    // list before recording the next.
    void record(rhi::RenderCommandList* list, const ImDrawData& data, uint32_t width, uint32_t height);

private:
    void reserve(std::unique_ptr<rhi::RenderBuffer>& buffer, uint64_t& capacity, uint64_t bytes,
                 uint32_t usage);

    rhi::RenderDevice* device;
    std::unique_ptr<rhi::RenderSampler> sampler;
    std::unique_ptr<rhi::RenderShader> vertexShader, pixelShader;
    std::unique_ptr<rhi::RenderDescriptorSet> samplerSet, fontSet;
    std::unique_ptr<rhi::RenderPipelineLayout> layout;
    std::unique_ptr<rhi::RenderPipeline> pipeline;
    std::unique_ptr<rhi::RenderTexture> fontTexture;
    bool fontReadable = false;
    std::unique_ptr<rhi::RenderBuffer> vertices, indices;
    uint64_t vertexCapacity = 0, indexCapacity = 0;
};

} // namespace Prism
