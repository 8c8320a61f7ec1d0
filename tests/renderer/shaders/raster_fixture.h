#pragma once
// Draws quads with the raster programs on the software device: one 4x4
// cell per draw in a row of cells, every draw with its own render
// parameters and RDP parameters, over a cleared target (the "memory").
#include <array>
#include <memory>
#include <vector>

#include "library_fixture.h"
#include "prism/frame/draw_records.h"
#include "prism/framebuffers/descriptor_sets.h"
#include "shaders/raster_records.h"
#include "shaders/raster_shader_cache.h"

namespace prismtest {

struct RasterDraw {
    Prism::RenderParams params;
    Prism::RDPParams rdp;
    std::array<Prism::float4, 4> cornerColors; // top left, top right, bottom left, bottom right
};

class RasterGpuTest : public LibraryGpuTest {
protected:
    static constexpr uint32_t CellSize = 4;
    static constexpr uint32_t MaxCells = 64;
    static constexpr Prism::float4 memoryColor{0.2f, 0.4f, 0.6f, 0.5f};
    // The frame's parameters: a strength other than 1, so the noise's
    // amplitude shows whether it was scaled by it.
    static constexpr uint32_t frameCount = 7;
    static constexpr float ditherNoiseStrength = 1.5f;

    void SetUp() override;
    void releaseTestObjects() override;

    // Compile threads and ubershader threads of the cache under test.
    void setUpCache(uint32_t compileThreads, uint32_t ubershaderThreads, uint32_t sampleCount = 1);
    // Waits until every submitted description was compiled or failed.
    void waitForCompiles(uint32_t expected);

    // Each draw through `pipelines[i]`; returns the target's RGBA8 bytes.
    std::vector<uint8_t> drawCells(const std::vector<RasterDraw>& draws,
                                   const std::vector<const rhi::RenderPipeline*>& pipelines);
    // The ubershader pipeline for a draw's fixed-function state.
    const rhi::RenderPipeline* ubershaderPipeline(const Prism::RenderParams& params) const;
    static Prism::ShaderDescription descriptionOf(const Prism::RenderParams& p) {
        return {p.ccL, p.ccH, p.omL, p.omH, p.flags};
    }
    // One pixel of a drawn row: cell, x and y within it, channel.
    static uint8_t at(const std::vector<uint8_t>& pixels, uint32_t cell, uint32_t x, uint32_t y, uint32_t channel) {
        return pixels[((y * MaxCells * CellSize) + cell * CellSize + x) * 4 + channel];
    }

    // The fixture texture's 4x4 RGBA8 texels, in texture slot 1.
    static std::vector<uint8_t> textureTexels();

    std::unique_ptr<Prism::RasterShaderCache> cache;

private:
    std::unique_ptr<rhi::RenderBuffer> storageBuffer(uint64_t size);
    std::unique_ptr<rhi::RenderBuffer> vertexBuffer(uint64_t size);

    std::unique_ptr<rhi::RenderTexture> colorTarget, depthTarget, texture, dummyTexture;
    std::unique_ptr<rhi::RenderFramebuffer> framebuffer;
    std::unique_ptr<rhi::RenderBuffer> frameParams, framebufferParams, rdpParamBuffer, rdpTiles, gpuTiles, renderIndices,
        dynamicParams, pixelLights;
    std::array<std::unique_ptr<rhi::RenderBuffer>, 6> vertexBuffers;
    std::unique_ptr<Prism::RasterCommonDescriptorSet> commonSet;
    std::unique_ptr<Prism::TextureArrayDescriptorSet> textureSet, tmemSet;
    std::unique_ptr<Prism::RasterFramebufferDescriptorSet> framebufferSet;
};

} // namespace prismtest
