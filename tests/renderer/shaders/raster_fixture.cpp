/*
 * Draws a row of square cells, one quad per cell with its own parameters and pipeline, and reads
 * the colours back. SetUp creates the targets, textures and buffers and fills the data that stays
 * the same between draws. setUpCache must follow it, since it builds the shader cache and the
 * descriptor sets that point at those buffers. drawCells can then be called repeatedly: it
 * rewrites the per-cell data, records the list, waits for the device and returns the texels.
 */
#include "raster_fixture.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace prismtest {

namespace {

// Copies raw bytes to the start of a mappable buffer. The buffer must have room for count
// elements, and the memory layout of T must be the one the shader reads.
template <typename T>
void write(rhi::RenderBuffer* buffer, const T* values, size_t count) {
    std::memcpy(buffer->map(), values, sizeof(T) * count);
    buffer->unmap();
}

} // namespace

// Gives 16 RGBA texels for the 4 by 4 texture, all different. The factors keep red, green and
// alpha within a byte: texel 15 is 240, 60, 41, 240. Blue wraps through the mask, as 15 * 71 =
// 1065 leaves 41.
std::vector<uint8_t> RasterGpuTest::textureTexels() {
    std::vector<uint8_t> texels;
    for (uint32_t i = 0; i < 16; i++) {
        texels.insert(texels.end(), {uint8_t(i * 16), uint8_t(255 - i * 13), uint8_t((i * 71) & 255), uint8_t(60 + i * 12)});
    }
    return texels;
}

void RasterGpuTest::SetUp() {
    LibraryGpuTest::SetUp();
    // The base SetUp returns normally even when it skipped or failed, and there may then be no
    // device to create anything with.
    if (IsSkipped() || HasFatalFailure()) return;
    using rhi::RenderFormat;
    colorTarget = device->createTexture(
        rhi::RenderTextureDesc::ColorTarget(MaxCells * CellSize, CellSize, RenderFormat::R8G8B8A8_UNORM));
    depthTarget = device->createTexture(rhi::RenderTextureDesc::DepthTarget(MaxCells * CellSize, CellSize, RenderFormat::D32_FLOAT));
    framebuffer = device->createFramebuffer({{colorTarget.get()}, depthTarget.get()});
    texture = device->createTexture(rhi::RenderTextureDesc::Texture2D(4, 4, 1, RenderFormat::R8G8B8A8_UNORM));
    dummyTexture = device->createTexture(rhi::RenderTextureDesc::Texture2D(1, 1, 1, RenderFormat::R8G8B8A8_UNORM));
    const std::vector<uint8_t> texels = textureTexels();
    upload(texture.get(), texels.data(), 4, 4, 4);
    // Magenta fills every texture slot except the one the tiles name, so a read through a wrong
    // index shows up in the colours.
    const uint8_t dummy[4] = {255, 0, 255, 255};
    upload(dummyTexture.get(), dummy, 1, 1, 4);

    frameParams = device->createBuffer(rhi::RenderBufferDesc::UploadBuffer(256, rhi::RenderBufferFlag::CONSTANT));
    framebufferParams = device->createBuffer(rhi::RenderBufferDesc::UploadBuffer(256, rhi::RenderBufferFlag::CONSTANT));
    rdpParamBuffer = storageBuffer(sizeof(Prism::RDPParams) * MaxCells);
    rdpTiles = storageBuffer(sizeof(Prism::RDPTile) * 2);
    gpuTiles = storageBuffer(sizeof(Prism::GPUTile) * 2);
    renderIndices = storageBuffer(sizeof(Prism::RenderIndices) * MaxCells);
    dynamicParams = storageBuffer(sizeof(Prism::RenderParams) * MaxCells);
    pixelLights = storageBuffer(sizeof(Prism::FLNOPixelLightSet));
    // Bytes per vertex of the six streams, with six vertices per cell. Streams 0, 1 and 2 hold the
    // float4 positions, float2 texture coordinates and float4 colours; the sizes have to agree
    // with the input slots bound in drawCells.
    const uint32_t strides[6] = {16, 8, 16, 16, 16, 16};
    for (uint32_t i = 0; i < 6; i++) vertexBuffers[i] = vertexBuffer(uint64_t(strides[i]) * 6 * MaxCells);

    const Prism::FrameParams frame{frameCount, 0, ditherNoiseStrength};
    write(frameParams.get(), &frame, 1);
    const Prism::FramebufferParams fb{{float(MaxCells * CellSize), float(CellSize)}, {1.0f, 1.0f}, 0.0f};
    write(framebufferParams.get(), &fb, 1);
    // Tile 0 clamps; tile 1, at half scale and one texel in, mirrors every
    // four texels in S and wraps every two in T (the tile record's masks
    // are periods in texels).
    Prism::RDPTile tiles[2];
    // Tile bounds are in quarter texels: 12 is texel 3, the last of the four, and the 4.0 used for
    // tile 1 below is the one texel of offset.
    tiles[0].lrs = tiles[0].lrt = 12.0f;
    tiles[0].shifts = tiles[0].shiftt = 1.0f;
    tiles[1].masks = 4;
    tiles[1].maskt = 2;
    tiles[1].cms = 1;
    tiles[1].shifts = tiles[1].shiftt = 0.5f;
    tiles[1].uls = 4.0f;
    tiles[1].lrs = tiles[1].lrt = 28.0f;
    write(rdpTiles.get(), tiles, 2);
    Prism::GPUTile gpu[2];
    for (Prism::GPUTile& g : gpu) {
        g.ulScale = {1.0f, 1.0f};
        g.tcScale = {1.0f, 1.0f};
        // Must be the slot that setUpCache gives the real texture; the other slots hold the dummy.
        g.textureIndex = 1;
        g.textureDimensions = {4.0f, 4.0f, 1.0f};
    }
    write(gpuTiles.get(), gpu, 2);
    Prism::RenderIndices indices[MaxCells];
    // Only the first field varies. It equals the cell's position, which is also where drawCells
    // puts that cell's RDP and render parameters.
    for (uint32_t i = 0; i < MaxCells; i++) indices[i] = {i, 0, 0, 2, 0};
    write(renderIndices.get(), indices, MaxCells);

    // A quad per cell, texture coordinates running past the tiles' edges.
    std::vector<Prism::float4> positions;
    std::vector<Prism::float2> uvs;
    const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    // Two triangles that share the edge between corners 1 and 2. drawCells expands the corner
    // colours with the same order, so the two tables must change together.
    const int quad[6] = {0, 1, 2, 1, 3, 2};
    for (uint32_t cell = 0; cell < MaxCells; cell++) {
        for (int corner : quad) {
            // Positions are in target pixels: cell 2 spans x from 2 * CellSize to 3 * CellSize.
            // The depth of 0.5 lies in front of the 1.0 that drawCells clears to.
            positions.push_back({float(cell * CellSize) + corners[corner][0] * CellSize, corners[corner][1] * CellSize, 0.5f, 1.0f});
            // Each axis runs from -1 to -1 + 6 = 5.
            uvs.push_back({-1.0f + corners[corner][0] * 6.0f, -1.0f + corners[corner][1] * 6.0f});
        }
    }
    write(vertexBuffers[0].get(), positions.data(), positions.size());
    write(vertexBuffers[1].get(), uvs.data(), uvs.size());
}

void RasterGpuTest::setUpCache(uint32_t compileThreads, uint32_t ubershaderThreads, uint32_t sampleCount) {
    cache = std::make_unique<Prism::RasterShaderCache>(compileThreads, ubershaderThreads);
    cache->setup(device.get(), rhi::RenderShaderFormat::SPIRV, library.get(), multisampling(sampleCount));
    Prism::RasterShaderUber* uber = cache->getUbershader();
    // The ubershader's pipelines must exist before ubershaderPipeline hands them out and drawCells
    // records with them.
    uber->waitForPipelineCreation();

    commonSet = std::make_unique<Prism::RasterCommonDescriptorSet>(library->rasterSamplers(),
                                                                   device->getCapabilities().raytracing, device.get());
    // The sets refer to the buffers, not to their contents, so drawCells can write new values
    // later without binding again.
    commonSet->set->setBuffer(commonSet->FrParams, frameParams.get(), sizeof(Prism::FrameParams));
    commonSet->set->setBuffer(commonSet->instanceRDPParams, rdpParamBuffer.get());
    commonSet->set->setBuffer(commonSet->RDPTiles, rdpTiles.get());
    commonSet->set->setBuffer(commonSet->GPUTiles, gpuTiles.get());
    commonSet->set->setBuffer(commonSet->instanceRenderIndices, renderIndices.get());
    commonSet->set->setBuffer(commonSet->DynamicRenderParams, dynamicParams.get());
    commonSet->set->setBuffer(commonSet->FLNOPixelLightSets, pixelLights.get());
    textureSet = std::make_unique<Prism::TextureArrayDescriptorSet>(device.get(), uber->textureArraySize);
    tmemSet = std::make_unique<Prism::TextureArrayDescriptorSet>(device.get(), uber->textureArraySize);
    // The loop below fills as many slots as the set has, and the shader's array is of the size the
    // ubershader reports.
    ASSERT_EQ(textureSet->capacity, uber->textureArraySize);
    for (uint32_t i = 0; i < textureSet->capacity; i++) {
        // The layout named here is the one in force at draw time. After upload the textures are
        // still copy destinations, and drawCells makes the transition.
        textureSet->set->setTexture(textureSet->gTextures + i, i == 1 ? texture.get() : dummyTexture.get(),
                                    rhi::RenderTextureLayout::SHADER_READ);
        tmemSet->set->setTexture(tmemSet->gTextures + i, dummyTexture.get(), rhi::RenderTextureLayout::SHADER_READ);
    }
    framebufferSet = std::make_unique<Prism::RasterFramebufferDescriptorSet>(device.get());
    framebufferSet->set->setBuffer(framebufferSet->FbParams, framebufferParams.get(), sizeof(Prism::FramebufferParams));
}

// Failed compiles count too, so a broken shader cannot keep the wait going. It polls the cache's
// totals every 5 ms and returns without an error after five minutes, which leaves it to the caller
// to check the counts.
void RasterGpuTest::waitForCompiles(uint32_t expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (cache->specializedShaderCount() + cache->failedCompileCount() < expected &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Runs before the library and the device go. The cache is dropped first because it was set up with
// both, then the descriptor sets before the buffers and textures they refer to, and the
// framebuffer before its targets. Resetting an empty pointer does nothing, so this also works
// after a SetUp that stopped early.
void RasterGpuTest::releaseTestObjects() {
    cache.reset();
    commonSet.reset();
    textureSet.reset();
    tmemSet.reset();
    framebufferSet.reset();
    for (auto& buffer : vertexBuffers) buffer.reset();
    frameParams.reset();
    framebufferParams.reset();
    rdpParamBuffer.reset();
    rdpTiles.reset();
    gpuTiles.reset();
    renderIndices.reset();
    dynamicParams.reset();
    pixelLights.reset();
    framebuffer.reset();
    colorTarget.reset();
    depthTarget.reset();
    texture.reset();
    dummyTexture.reset();
}

std::unique_ptr<rhi::RenderBuffer> RasterGpuTest::storageBuffer(uint64_t size) {
    return device->createBuffer(rhi::RenderBufferDesc::UploadBuffer(size, rhi::RenderBufferFlag::STORAGE));
}

// Cleared to zero because this file later writes streams 0 to 2 only; the shaders read zeros from
// the other three.
std::unique_ptr<rhi::RenderBuffer> RasterGpuTest::vertexBuffer(uint64_t size) {
    auto buffer = device->createBuffer(rhi::RenderBufferDesc::UploadBuffer(size, rhi::RenderBufferFlag::VERTEX));
    std::memset(buffer->map(), 0, size);
    buffer->unmap();
    return buffer;
}

// Reduces the parameters to pipeline state, of which depth compare, depth update and coverage add
// select the ubershader pipeline. The cache must be set up first, and the pointer is not owned by
// the caller.
const rhi::RenderPipeline* RasterGpuTest::ubershaderPipeline(const Prism::RenderParams& params) const {
    const auto state = Prism::RasterShader::pipelineStateFor(descriptionOf(params), {});
    return cache->getUbershader()->pipelineFor(state.zCmp, state.zUpd, state.cvgAdd);
}

std::vector<uint8_t> RasterGpuTest::drawCells(const std::vector<RasterDraw>& draws,
                                              const std::vector<const rhi::RenderPipeline*>& pipelines) {
    // There may be at most MaxCells draws, and pipelines needs an entry for each one, since both
    // lists are read with the same index.
    EXPECT_LE(draws.size(), size_t(MaxCells));
    // Sized for all cells, so cells without a draw get default records in place of those from an
    // earlier call.
    std::vector<Prism::RDPParams> rdp(MaxCells);
    std::vector<Prism::RenderParams> params(MaxCells);
    std::vector<Prism::float4> colors(6 * MaxCells);
    const int quad[6] = {0, 1, 2, 1, 3, 2};
    for (size_t i = 0; i < draws.size(); i++) {
        rdp[i] = draws[i].rdp;
        params[i] = draws[i].params;
        // Spreads four corner colours over six vertices. For draw 2, v = 4 writes vertex 16 with
        // corner quad[4] = 3.
        for (int v = 0; v < 6; v++) colors[i * 6 + v] = draws[i].cornerColors[quad[v]];
    }
    write(rdpParamBuffer.get(), rdp.data(), rdp.size());
    write(dynamicParams.get(), params.data(), params.size());
    write(vertexBuffers[2].get(), colors.data(), colors.size());

    list->begin();
    const rhi::RenderTextureBarrier toDraw[] = {{colorTarget.get(), rhi::RenderTextureLayout::COLOR_WRITE},
                                                {depthTarget.get(), rhi::RenderTextureLayout::DEPTH_WRITE},
                                                {texture.get(), rhi::RenderTextureLayout::SHADER_READ},
                                                {dummyTexture.get(), rhi::RenderTextureLayout::SHADER_READ}};
    list->barriers(rhi::RenderBarrierStage::GRAPHICS, nullptr, 0, toDraw, std::size(toDraw));
    list->setFramebuffer(framebuffer.get());
    // Cells without a draw keep this colour in the result.
    list->clearColor(0, {memoryColor.x, memoryColor.y, memoryColor.z, memoryColor.w});
    list->clearDepth(true, 1.0f);
    list->setViewports(rhi::RenderViewport{0, 0, float(MaxCells * CellSize), float(CellSize)});
    list->setScissors(rhi::RenderRect{0, 0, int32_t(MaxCells * CellSize), int32_t(CellSize)});
    // The ubershader's layout serves all draws, so each pipeline passed in must be compatible with
    // it. The descriptor sets are then bound once and stay bound while the pipelines change.
    const rhi::RenderPipelineLayout* layout = cache->getUbershader()->pipelineLayout.get();
    list->setGraphicsPipelineLayout(layout);
    list->setGraphicsDescriptorSet(commonSet->get(), 0);
    list->setGraphicsDescriptorSet(textureSet->get(), 1);
    list->setGraphicsDescriptorSet(tmemSet->get(), 2);
    list->setGraphicsDescriptorSet(framebufferSet->get(), 3);
    std::array<rhi::RenderVertexBufferView, 6> views;
    for (uint32_t i = 0; i < 6; i++) views[i] = {vertexBuffers[i].get(), uint32_t(vertexBuffers[i]->getDesc().size)};
    list->setVertexBuffers(0, views.data(), 6, Prism::RasterShader::inputSlots().data());
    for (size_t i = 0; i < draws.size(); i++) {
        list->setPipeline(pipelines[i]);
        Prism::RasterParams push;
        // The instance number is 0 in every draw, so this push constant is what tells the shader
        // which cell it is drawing.
        push.renderIndex = uint32_t(i);
        list->setGraphicsPushConstants(0, &push);
        // Draw 3 starts at vertex 18 and covers 18 to 23, the quad SetUp placed in cell 3.
        list->drawInstanced(6, 1, uint32_t(i * 6), 0);
    }
    list->end();
    // Waiting here means the target is finished before it is read, and the next call may overwrite
    // the shared upload buffers.
    executeAndWait(list.get());
    return readTexture(colorTarget.get());
}

} // namespace prismtest
