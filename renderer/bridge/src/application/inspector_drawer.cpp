/*
 * Draws ImGui's output through the graphics kit. The constructor builds one pipeline, uploads the
 * font atlas and waits for the copy; record then packs a frame's vertices and indices into two
 * upload buffers and issues an indexed draw for each visible command. The shaders take the sampler
 * from set 0 and the texture from set 1, and a pointer to a texture's descriptor set serves as its
 * ImGui texture id. An ImGui context must be current during construction, as the atlas is read
 * from it.
 */
#include "inspector_drawer.h"

#include <imgui.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "prism/texture.h"
#include "shaders/embedded_spirv.h"

namespace Prism {
namespace {

using namespace rhi;

// The menu vertex shader's push constants: a column-major projection and a
// translation in pixels (the draw data's origin, negated).
struct PushConstants {
    // 64 bytes, followed by 8 for the translation. The order and size must match the block in the
    // vertex shader; sizeof sets both the range in the pipeline layout and the amount record
    // pushes.
    float transform[16];
    float translation[2];
};

// Shared by the pipeline and by record's vertex binding, so both use the same stride.
constexpr RenderInputSlot InputSlot{0, sizeof(ImDrawVert), RenderInputSlotClassification::PER_VERTEX_DATA};
// ImGui can be built with 16-bit or 32-bit indices; the format follows its type.
constexpr RenderFormat IndexFormat = sizeof(ImDrawIdx) == 2 ? RenderFormat::R16_UINT : RenderFormat::R32_UINT;

std::unique_ptr<RenderShader> embeddedShader(RenderDevice* device, const char* program, const char* entry) {
    // The program must be one of the embedded shaders, as the result is dereferenced directly.
    const EmbeddedSpirv* spirv = findEmbeddedSpirv(program);
    return device->createShader(spirv->words.data(), spirv->words.size_bytes(), entry, RenderShaderFormat::SPIRV);
}

// Pixels to clip space with (0, 0) at the top left; the shader negates y.
PushConstants projection(const ImDrawData& data, uint32_t width, uint32_t height) {
    PushConstants c{};
    // At width 1280, x 0 maps to -1, 640 to 0 and 1280 to 1. At height 720, y 0 maps to 1 and 720
    // to -1. Elements 12 and 13 are the offsets of the column-major matrix.
    c.transform[0] = 2.0f / float(width);
    c.transform[5] = -2.0f / float(height);
    c.transform[10] = 1.0f;
    c.transform[12] = -1.0f;
    c.transform[13] = 1.0f;
    c.transform[15] = 1.0f;
    c.translation[0] = -data.DisplayPos.x;
    c.translation[1] = -data.DisplayPos.y;
    return c;
}

} // namespace

InspectorDrawer::InspectorDrawer(RenderDevice* device, RenderFormat targetFormat) : device(device) {
    RenderSamplerDesc samplerDesc;
    samplerDesc.minFilter = samplerDesc.magFilter = RenderFilter::LINEAR;
    samplerDesc.addressU = samplerDesc.addressV = samplerDesc.addressW = RenderTextureAddressMode::CLAMP;
    sampler = device->createSampler(samplerDesc);
    vertexShader = embeddedShader(device, "ui/ui.vert", "VSMain");
    pixelShader = embeddedShader(device, "ui/ui.frag", "PSMain");

    RenderDescriptorSetBuilder samplerBuilder;
    samplerBuilder.begin();
    // The sampler is part of the set's layout, so nothing is written into samplerSet later.
    // Bindings 1 here and 2 for the texture have to match the shaders.
    samplerBuilder.addImmutableSampler(1, sampler.get());
    samplerBuilder.end();
    samplerSet = device->createDescriptorSet(samplerBuilder.getDesc());
    RenderDescriptorSetBuilder textureBuilder;
    textureBuilder.begin();
    const uint32_t textureSlot = textureBuilder.addTexture(2);
    textureBuilder.end();

    RenderPipelineLayoutBuilder layoutBuilder;
    layoutBuilder.begin(true);
    layoutBuilder.addPushConstant(0, 0, sizeof(PushConstants), RenderShaderStageFlag::VERTEX);
    // The order of these two calls gives the set numbers that record binds: sampler 0, texture 1.
    layoutBuilder.addDescriptorSet(samplerBuilder);
    layoutBuilder.addDescriptorSet(textureBuilder);
    layoutBuilder.end();
    layout = device->createPipelineLayout(layoutBuilder.getDesc());

    RenderGraphicsPipelineDesc desc;
    desc.pipelineLayout = layout.get();
    desc.vertexShader = vertexShader.get();
    desc.pixelShader = pixelShader.get();
    desc.inputSlots = {InputSlot};
    // offsetof keeps the layout in step with ImDrawVert. The colour is four packed bytes, which
    // UNORM turns into values from 0 to 1.
    desc.inputElements = {
        {"POSITION", 0, 0, RenderFormat::R32G32_FLOAT, 0, offsetof(ImDrawVert, pos)},
        {"COLOR", 0, 1, RenderFormat::R8G8B8A8_UNORM, 0, offsetof(ImDrawVert, col)},
        {"TEXCOORD", 0, 2, RenderFormat::R32G32_FLOAT, 0, offsetof(ImDrawVert, uv)},
    };
    desc.primitiveTopology = RenderPrimitiveTopology::TRIANGLE_LIST;
    // The triangles are flat interface shapes, drawn whichever way they wind.
    desc.cullMode = RenderCullMode::NONE;
    desc.renderTargetCount = 1;
    // Ties the pipeline to this format: record needs a framebuffer whose colour target has it.
    desc.renderTargetFormat[0] = targetFormat;
    desc.renderTargetBlend[0] = RenderBlendDesc::AlphaBlend();
    pipeline = device->createGraphicsPipeline(desc);

    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    // Builds the atlas if needed. The pixels stay ImGui's property and are not freed here.
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    fontTexture = device->createTexture(
        RenderTextureDesc::Texture2D(uint32_t(width), uint32_t(height), 1, RenderFormat::R8G8B8A8_UNORM));
    const uint64_t rowBytes = uint64_t(width) * 4;
    // Rounds the row up to a multiple of 256 bytes: a width of 500 takes 2000 bytes and gets 2048,
    // while 512 needs exactly 2048. The result also divides evenly by 4 for the footprint below,
    // which counts its row length in texels.
    const uint64_t rowPitch = (rowBytes + 255) / 256 * 256;
    auto staging = device->createBuffer(RenderBufferDesc::UploadBuffer(rowPitch * uint64_t(height)));
    // Copied row by row because the padding makes the target rows longer than ImGui's; one block
    // copy would skew the glyphs.
    copyRows(static_cast<uint8_t*>(staging->map()), rowPitch, pixels, rowBytes, uint64_t(height));
    staging->unmap();
    auto queue = device->createCommandQueue(RenderCommandListType::COPY);
    auto list = queue->createCommandList(RenderCommandListType::COPY);
    auto fence = device->createCommandFence();
    list->begin();
    list->barriers(RenderBarrierStage::COPY, RenderTextureBarrier::Layout(fontTexture.get(), RenderTextureLayout::COPY_DEST));
    list->copyTextureRegion(RenderTextureCopyLocation::Subresource(fontTexture.get(), 0),
                            RenderTextureCopyLocation::PlacedFootprint(staging.get(), RenderFormat::R8G8B8A8_UNORM,
                                                                       uint32_t(width), uint32_t(height), 1,
                                                                       uint32_t(rowPitch / 4), 0));
    list->end();
    queue->executeCommandLists(list.get(), fence.get());
    // The staging buffer, list and fence are locals, so the GPU must be done with them before the
    // constructor returns.
    queue->waitForCommandFence(fence.get());

    fontSet = device->createDescriptorSet(textureBuilder.getDesc());
    fontSet->setTexture(textureSlot, fontTexture.get(), RenderTextureLayout::SHADER_READ);
    // record casts this id back to a descriptor set, so any other texture id used in the inspector
    // has to be a pointer to a set of the same layout.
    ImGui::GetIO().Fonts->SetTexID(fontSet.get());
}

InspectorDrawer::~InspectorDrawer() = default;

void InspectorDrawer::reserve(std::unique_ptr<RenderBuffer>& buffer, uint64_t& capacity, uint64_t bytes, uint32_t usage) {
    if (buffer && capacity >= bytes) return;
    // Half is added on top so that slowly growing frames don't reallocate each time: 10000 bytes
    // get 15000, 100 get 4096. The old buffer is released at once and its contents are not carried
    // over, so record fills the buffers after this call.
    capacity = std::max<uint64_t>(bytes + bytes / 2, 4096);
    buffer = device->createBuffer(RenderBufferDesc::UploadBuffer(capacity, usage));
}

void InspectorDrawer::record(RenderCommandList* list, const ImDrawData& data, uint32_t width, uint32_t height) {
    // An empty frame records nothing, and a zero size would divide by zero in projection.
    if (data.TotalVtxCount <= 0 || data.TotalIdxCount <= 0 || width == 0 || height == 0) return;
    const uint64_t vertexBytes = uint64_t(data.TotalVtxCount) * sizeof(ImDrawVert);
    const uint64_t indexBytes = uint64_t(data.TotalIdxCount) * sizeof(ImDrawIdx);
    reserve(vertices, vertexCapacity, vertexBytes, RenderBufferFlag::VERTEX);
    reserve(indices, indexCapacity, indexBytes, RenderBufferFlag::INDEX);
    auto* vertexOut = static_cast<uint8_t*>(vertices->map());
    auto* indexOut = static_cast<uint8_t*>(indices->map());
    // The draw lists are packed end to end. The drawing loop below must walk them in the same
    // order, since it finds each list by adding up the sizes of those before it.
    for (int n = 0; n < data.CmdListsCount; n++) {
        const ImDrawList& drawList = *data.CmdLists[n];
        const size_t v = size_t(drawList.VtxBuffer.Size) * sizeof(ImDrawVert);
        const size_t i = size_t(drawList.IdxBuffer.Size) * sizeof(ImDrawIdx);
        std::memcpy(vertexOut, drawList.VtxBuffer.Data, v);
        std::memcpy(indexOut, drawList.IdxBuffer.Data, i);
        vertexOut += v;
        indexOut += i;
    }
    vertices->unmap();
    indices->unmap();

    // The constructor leaves the atlas in COPY_DEST; the first list recorded moves it to the
    // layout fontSet names. The flag is set on recording, so that list has to be executed for
    // later ones to draw correctly.
    if (!fontReadable) {
        list->barriers(RenderBarrierStage::GRAPHICS,
                       RenderTextureBarrier::Layout(fontTexture.get(), RenderTextureLayout::SHADER_READ));
        fontReadable = true;
    }
    list->setPipeline(pipeline.get());
    list->setGraphicsPipelineLayout(layout.get());
    list->setGraphicsDescriptorSet(samplerSet.get(), 0);
    list->setViewports(RenderViewport{0.0f, 0.0f, float(width), float(height), 0.0f, 1.0f});
    const RenderVertexBufferView vertexView{RenderBufferReference(vertices.get(), 0), uint32_t(vertexBytes)};
    list->setVertexBuffers(0, &vertexView, 1, &InputSlot);
    const RenderIndexBufferView indexView{RenderBufferReference(indices.get(), 0), uint32_t(indexBytes), IndexFormat};
    list->setIndexBuffer(&indexView);
    const PushConstants constants = projection(data, width, height);
    list->setGraphicsPushConstants(0, &constants, 0, sizeof(constants));

    const ImVec2 origin = data.DisplayPos, scale = data.FramebufferScale;
    int32_t baseVertex = 0;
    uint32_t baseIndex = 0;
    for (int n = 0; n < data.CmdListsCount; n++) {
        const ImDrawList& drawList = *data.CmdLists[n];
        for (const ImDrawCmd& cmd : drawList.CmdBuffer) {
            // Commands that carry a user callback are skipped and the callback is not run.
            if (cmd.UserCallback != nullptr || cmd.ElemCount == 0) continue;
            // Moves clip edges from ImGui's coordinates to framebuffer pixels and keeps them
            // inside the target, as Vulkan allows no negative scissor offset. With origin 0, scale
            // 2 and width 1280, x 700 becomes 1400 and is cut to 1280; -5 becomes 0.
            auto clampX = [&](float x) { return int32_t(std::clamp((x - origin.x) * scale.x, 0.0f, float(width))); };
            auto clampY = [&](float y) { return int32_t(std::clamp((y - origin.y) * scale.y, 0.0f, float(height))); };
            const RenderRect scissor{clampX(cmd.ClipRect.x), clampY(cmd.ClipRect.y), clampX(cmd.ClipRect.z),
                                     clampY(cmd.ClipRect.w)};
            // Nothing is left of a clip rectangle that lies wholly outside the target.
            if (scissor.right <= scissor.left || scissor.bottom <= scissor.top) continue;
            list->setScissors(scissor);
            auto* set = static_cast<RenderDescriptorSet*>(cmd.GetTexID());
            list->setGraphicsDescriptorSet(set != nullptr ? set : fontSet.get(), 1);
            // Indices count from the start of their own draw list, so the vertex base is added to
            // each. After a first list of 100 vertices and 150 indices, the second draws from
            // vertex 100 and index 150, plus the command's own offsets.
            list->drawIndexedInstanced(cmd.ElemCount, 1, baseIndex + cmd.IdxOffset, baseVertex + int32_t(cmd.VtxOffset), 0);
        }
        baseVertex += drawList.VtxBuffer.Size;
        baseIndex += uint32_t(drawList.IdxBuffer.Size);
    }
}

} // namespace Prism
