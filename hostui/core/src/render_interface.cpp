/*
 * Draws the document layer's meshes into the host's command list and keeps the textures they use.
 * A frame runs from start, which maps the shared vertex and index buffers, through draws that
 * append to them, to end, which unmaps them and, with multisampling, resolves the picture and
 * draws it onto the host's framebuffer. In between, layers nest like a stack, and popping one
 * blends it into the target below. Texture uploads go through a separate copy queue and wait for
 * it. The outer class owns the implementation and replaces it under a lock.
 */
#include "hostui/render_interface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "prism/texture.h"
#include "shaders/embedded_spirv.h"

namespace hostui {
namespace {

using namespace rhi;

constexpr RenderFormat targetFormat = RenderFormat::B8G8R8A8_UNORM;
constexpr uint32_t pushConstantBytes = 72; // the matrix and the translation
constexpr float depthRange = 10000.0f;

struct PushConstants {
    uidoc::Matrix4 matrix;
    float translation[2];
};
// 64 bytes of matrix and 8 of translation. The pipeline layout declares the same size, so a new
// field has to change the constant too.
static_assert(sizeof(PushConstants) == pushConstantBytes);

// Covers the target with texture coordinates 0..1 over its visible part.
constexpr uidoc::Vertex fullScreenTriangle[3] = {
    {-1.0f, 1.0f, {255, 255, 255, 255}, 0.0f, 0.0f},
    {-1.0f, -3.0f, {255, 255, 255, 255}, 0.0f, 2.0f},
    {3.0f, 1.0f, {255, 255, 255, 255}, 2.0f, 0.0f},
};

std::unique_ptr<RenderShader> createShader(RenderDevice* device, RenderShaderFormat format, const char* program,
                                           const char* entry) {
    const Prism::EmbeddedSpirv* spirv = format == RenderShaderFormat::SPIRV ? Prism::findEmbeddedSpirv(program) : nullptr;
    // With another shader format, or a program that isn't embedded, the device gets no code and is
    // left to deal with it.
    if (spirv == nullptr) return device->createShader(nullptr, 0, entry, format);
    return device->createShader(spirv->words.data(), spirv->words.size_bytes(), entry, format);
}

// Left 0, right width, top 0, bottom height: (0, 0) is the top-left corner
// before the shader's y flip; z is scaled into the depth range.
uidoc::Matrix4 orthographic(int width, int height) {
    uidoc::Matrix4 m{};
    // For a target of 200 by 100, x from 0 to 200 becomes -1 to 1, and y from 0 to 100 becomes 1
    // to -1. Elements 12 and 13 hold the shift, so the matrix is stored by columns.
    m[0] = 2.0f / float(width);
    m[5] = -2.0f / float(height);
    m[10] = 1.0f / depthRange;
    m[12] = -1.0f;
    m[13] = 1.0f;
    m[15] = 1.0f;
    return m;
}

} // namespace

RmlRenderInterface_Prism_impl::RmlRenderInterface_Prism_impl(rhi::RenderInterface* kit, rhi::RenderDevice* device)
    : kit_(kit), device_(device) {
    vertex_buffer_.usage = RenderBufferFlag::VERTEX;
    index_buffer_.usage = RenderBufferFlag::INDEX;
    // It is eight samples or the default count, and it must be settled before multisampling() is
    // asked further down.
    if (device_->getSampleCountsSupported(targetFormat) & RenderSampleCount::COUNT_8) {
        multisampling_.sampleCount = RenderSampleCount::COUNT_8;
    }
    resize_dynamic_buffer(vertex_buffer_, initialVertexCapacity, false);
    resize_dynamic_buffer(index_buffer_, initialIndexCapacity, false);

    RenderSamplerDesc samplerDesc;
    samplerDesc.minFilter = samplerDesc.magFilter = RenderFilter::LINEAR;
    samplerDesc.mipmapMode = RenderMipmapMode::LINEAR;
    samplerDesc.addressU = samplerDesc.addressV = samplerDesc.addressW = RenderTextureAddressMode::CLAMP;
    samplerDesc.mipLODBias = -0.5f;
    samplerDesc.minLOD = 0.0f;
    samplerDesc.maxLOD = std::numeric_limits<float>::max();
    samplerDesc.anisotropyEnabled = false;
    samplerDesc.comparisonEnabled = false;
    sampler_ = device_->createSampler(samplerDesc);

    const RenderShaderFormat shaderFormat = kit_->getCapabilities().shaderFormat;
    vertex_shader_ = createShader(device_, shaderFormat, "ui/ui.vert", "VSMain");
    pixel_shader_ = createShader(device_, shaderFormat, "ui/ui.frag", "PSMain");

    RenderDescriptorSetBuilder samplerSet;
    samplerSet.begin();
    samplerSet.addImmutableSampler(1, sampler_.get());
    samplerSet.end();
    sampler_set_ = device_->createDescriptorSet(samplerSet.getDesc());

    RenderDescriptorSetBuilder textureSet;
    textureSet.begin();
    texture_slot_ = textureSet.addTexture(2);
    textureSet.end();
    texture_set_desc_ = textureSet.getDesc();

    RenderPipelineLayoutBuilder layout;
    layout.begin(true);
    layout.addPushConstant(0, 0, pushConstantBytes, RenderShaderStageFlag::VERTEX);
    // The order sets the numbers used when binding: the sampler is set 0, bound with the pipeline,
    // and the texture is set 1, changed per draw.
    layout.addDescriptorSet(samplerSet);
    layout.addDescriptorSet(textureSet);
    layout.end();
    layout_ = device_->createPipelineLayout(layout.getDesc());

    RenderGraphicsPipelineDesc pipeline;
    pipeline.pipelineLayout = layout_.get();
    pipeline.vertexShader = vertex_shader_.get();
    pipeline.pixelShader = pixel_shader_.get();
    pipeline.inputSlots = {input_slot_};
    pipeline.inputElements = {
        {"POSITION", 0, 0, RenderFormat::R32G32_FLOAT, 0, offsetof(uidoc::Vertex, x)},
        {"COLOR", 0, 1, RenderFormat::R8G8B8A8_UNORM, 0, offsetof(uidoc::Vertex, colour)},
        {"TEXCOORD", 0, 2, RenderFormat::R32G32_FLOAT, 0, offsetof(uidoc::Vertex, u)},
    };
    pipeline.primitiveTopology = RenderPrimitiveTopology::TRIANGLE_LIST;
    pipeline.cullMode = RenderCullMode::NONE;
    pipeline.renderTargetCount = 1;
    pipeline.renderTargetFormat[0] = targetFormat;
    pipeline.renderTargetBlend[0] = RenderBlendDesc::AlphaBlend();
    // Made with multisampling too, as end draws the resolved picture with it.
    pipeline_ = device_->createGraphicsPipeline(pipeline);
    // Layers hold colours premultiplied by their alpha (what blending into
    // a transparent target leaves); the vertex colour carries the opacity.
    // They are made with the first layer.
    composite_desc_ = pipeline;
    // The source colour is added whole. A layer pixel with red 0.5 and alpha 0.5 over red 0.2
    // gives 0.5 + 0.2 * 0.5 = 0.6.
    composite_desc_.renderTargetBlend[0] = {true, RenderBlend::ONE, RenderBlend::INV_SRC_ALPHA,
                                            RenderBlendOperation::ADD, RenderBlend::ONE, RenderBlend::INV_SRC_ALPHA,
                                            RenderBlendOperation::ADD, RenderColorWriteEnable::ALL};

    if (multisampling()) {
        // Changed only now, so that pipeline_ and composite_desc_ above are left without it;
        // push_layer puts the sample count into its own copy.
        pipeline.multisampling = multisampling_;
        ms_pipeline_ = device_->createGraphicsPipeline(pipeline);
        resolve_set_ = device_->createDescriptorSet(texture_set_desc_);
        triangle_buffer_ = device_->createBuffer(RenderBufferDesc::UploadBuffer(sizeof(fullScreenTriangle), RenderBufferFlag::VERTEX));
        std::memcpy(triangle_buffer_->map(), fullScreenTriangle, sizeof(fullScreenTriangle));
        triangle_buffer_->unmap();
    }

    // Uploads have their own list, so a texture can be made while the frame's list is still being
    // recorded.
    copy_queue_ = device_->createCommandQueue(RenderCommandListType::COPY);
    copy_list_ = copy_queue_->createCommandList(RenderCommandListType::COPY);
    fence_ = device_->createCommandFence();
}

RmlRenderInterface_Prism_impl::~RmlRenderInterface_Prism_impl() = default;

void RmlRenderInterface_Prism_impl::create_targets(int width, int height) {
    // The framebuffer refers to the old target, so it goes first.
    framebuffer_.reset();
    const uint32_t w = uint32_t(std::max(width, 1)), h = uint32_t(std::max(height, 1));
    resolve_target_ = device_->createTexture(RenderTextureDesc::ColorTarget(w, h, targetFormat));
    ms_target_ = device_->createTexture(RenderTextureDesc::ColorTarget(w, h, targetFormat, multisampling_));
    RenderFramebufferDesc framebuffer;
    framebuffer.colorAttachments = {ms_target_.get()};
    framebuffer_ = device_->createFramebuffer(framebuffer);
    resolve_set_->setTexture(texture_slot_, resolve_target_.get(), RenderTextureLayout::SHADER_READ);
}

// pop_layer needs this again, because its blending binds another pipeline. Set 1 is left alone, as
// draw_geometry binds a texture there itself.
void RmlRenderInterface_Prism_impl::bind_ui_pipeline() {
    list_->setPipeline(multisampling() ? ms_pipeline_.get() : pipeline_.get());
    list_->setGraphicsPipelineLayout(layout_.get());
    list_->setGraphicsDescriptorSet(sampler_set_.get(), 0);
}

void RmlRenderInterface_Prism_impl::start(rhi::RenderCommandList* list, int width, int height,
                                          rhi::RenderFramebuffer* framebuffer) {
    list_ = list;
    frame_target_ = framebuffer;
    layer_depth_ = 0;
    // Compared with the last frame's size, so this has to come before the new size is stored
    // below. An unchanged size keeps the targets.
    if (multisampling() && (width != target_width_ || height != target_height_ || !ms_target_)) {
        create_targets(width, height);
    }
    bind_ui_pipeline();
    target_width_ = width;
    target_height_ = height;
    projection_ = orthographic(std::max(width, 1), std::max(height, 1));
    update_mvp();

    // The buffers are refilled from offset 0 and the ones outgrown last frame are let go, so the
    // host must call this only once the GPU has finished the previous frame.
    release_list_.clear();
    for (DynamicBuffer* buffer : {&vertex_buffer_, &index_buffer_}) {
        buffer->used = 0;
        buffer->mapped = static_cast<uint8_t*>(buffer->buffer->map());
    }
    if (multisampling()) {
        list_->barriers(RenderBarrierStage::GRAPHICS,
                        RenderTextureBarrier::Layout(ms_target_.get(), RenderTextureLayout::COLOR_WRITE));
        list_->setFramebuffer(framebuffer_.get());
        list_->clearColor(0, RenderColor{0.0f, 0.0f, 0.0f, 0.0f});
    }
}

void RmlRenderInterface_Prism_impl::end(rhi::RenderCommandList* list, rhi::RenderFramebuffer* framebuffer) {
    if (list_ == nullptr) return; // no frame was started
    if (multisampling()) {
        const RenderTextureBarrier toResolve[] = {
            RenderTextureBarrier::Layout(ms_target_.get(), RenderTextureLayout::RESOLVE_SOURCE),
            RenderTextureBarrier::Layout(resolve_target_.get(), RenderTextureLayout::RESOLVE_DEST)};
        list->barriers(RenderBarrierStage::COPY, nullptr, 0, toResolve, 2);
        list->resolveTexture(resolve_target_.get(), ms_target_.get());
        list->barriers(RenderBarrierStage::GRAPHICS,
                       RenderTextureBarrier::Layout(resolve_target_.get(), RenderTextureLayout::SHADER_READ));
        // The frame was drawn to a target of its own; from here on one triangle covers the host's
        // framebuffer with the resolved picture. The identity matrix fits because the triangle's
        // corners are already in clip space.
        list->setFramebuffer(framebuffer);
        list->setPipeline(pipeline_.get());
        list->setGraphicsPipelineLayout(layout_.get());
        list->setGraphicsDescriptorSet(sampler_set_.get(), 0);
        list->setGraphicsDescriptorSet(resolve_set_.get(), 1);
        list->setViewports(RenderViewport{0.0f, 0.0f, float(target_width_), float(target_height_), 0.0f, 1.0f});
        list->setScissors(RenderRect{0, 0, target_width_, target_height_});
        const RenderVertexBufferView view{RenderBufferReference(triangle_buffer_.get(), 0), sizeof(fullScreenTriangle)};
        list->setVertexBuffers(0, &view, 1, &input_slot_);
        const PushConstants constants{uidoc::identity_matrix(), {0.0f, 0.0f}};
        list->setGraphicsPushConstants(0, &constants, 0, sizeof(constants));
        list->drawInstanced(3, 1, 0, 0);
    }
    for (DynamicBuffer* buffer : {&vertex_buffer_, &index_buffer_}) {
        buffer->buffer->unmap();
        buffer->mapped = nullptr;
    }
    // Without a list, draws and layer calls do nothing until the next start.
    list_ = nullptr;
    frame_target_ = nullptr;
}

void RmlRenderInterface_Prism_impl::push_layer() {
    if (list_ == nullptr || !has_layers()) return;
    std::unique_ptr<RenderPipeline>& composite = multisampling() ? ms_composite_pipeline_ : composite_pipeline_;
    // Built on the first push that needs it and then kept, so a program that shows no layers
    // doesn't build it.
    if (!composite) {
        RenderGraphicsPipelineDesc desc = composite_desc_;
        if (multisampling()) desc.multisampling = multisampling_;
        composite = device_->createGraphicsPipeline(desc);
    }
    // Layers stay in the vector after a pop, and the next push at that depth reuses their
    // textures. With two in the vector and a depth of 1, the second is taken again; only a deeper
    // nesting than before adds one.
    if (layer_depth_ == layers_.size()) layers_.emplace_back();
    Layer& layer = layers_[layer_depth_++];
    if (!layer.framebuffer || layer.width != target_width_ || layer.height != target_height_) {
        const uint32_t w = uint32_t(std::max(target_width_, 1)), h = uint32_t(std::max(target_height_, 1));
        layer.framebuffer.reset();
        layer.target = device_->createTexture(RenderTextureDesc::ColorTarget(w, h, targetFormat, multisampling_));
        layer.resolved = multisampling() ? device_->createTexture(RenderTextureDesc::ColorTarget(w, h, targetFormat)) : nullptr;
        RenderFramebufferDesc framebuffer;
        framebuffer.colorAttachments = {layer.target.get()};
        layer.framebuffer = device_->createFramebuffer(framebuffer);
        layer.set = device_->createDescriptorSet(texture_set_desc_);
        // The set reads the texture that pop_layer will sample: the resolved copy if there is one.
        layer.set->setTexture(texture_slot_, multisampling() ? layer.resolved.get() : layer.target.get(),
                              RenderTextureLayout::SHADER_READ);
        layer.width = target_width_;
        layer.height = target_height_;
    }
    list_->barriers(RenderBarrierStage::GRAPHICS,
                    RenderTextureBarrier::Layout(layer.target.get(), RenderTextureLayout::COLOR_WRITE));
    list_->setFramebuffer(layer.framebuffer.get());
    // A reused layer still holds its last picture, so it's cleared to transparent.
    list_->clearColor(0, RenderColor{0.0f, 0.0f, 0.0f, 0.0f});
    bind_ui_pipeline();
}

void RmlRenderInterface_Prism_impl::pop_layer(float opacity, const uidoc::Mesh* mask) {
    // A pop with no layer open must not lower the depth, which counts the layers in use.
    if (list_ == nullptr || layer_depth_ == 0) return;
    Layer& layer = layers_[--layer_depth_];
    RenderTexture* sampled = layer.target.get();
    if (multisampling()) {
        const RenderTextureBarrier toResolve[] = {
            RenderTextureBarrier::Layout(layer.target.get(), RenderTextureLayout::RESOLVE_SOURCE),
            RenderTextureBarrier::Layout(layer.resolved.get(), RenderTextureLayout::RESOLVE_DEST)};
        list_->barriers(RenderBarrierStage::COPY, nullptr, 0, toResolve, 2);
        list_->resolveTexture(layer.resolved.get(), layer.target.get());
        sampled = layer.resolved.get();
    }
    list_->barriers(RenderBarrierStage::GRAPHICS, RenderTextureBarrier::Layout(sampled, RenderTextureLayout::SHADER_READ));
    // The depth has been lowered already, so depth - 1 is the layer beneath; at 0 it's the frame's
    // own target, multisampled or the host's.
    RenderFramebuffer* below = layer_depth_ > 0 ? layers_[layer_depth_ - 1].framebuffer.get()
                               : multisampling() ? framebuffer_.get()
                                                 : frame_target_;
    list_->setFramebuffer(below);

    // The layer sampled where each vertex lands on the target, its colours
    // and alpha times the opacity and the mask's alpha: over the whole
    // target, or through the mask's triangles placed by the transform.
    const float o = std::clamp(opacity, 0.0f, 1.0f);
    const float w = float(target_width_), h = float(target_height_);
    auto& vertices = composite_.vertices;
    auto& indices = composite_.indices;
    auto add = [&](float x, float y, float alpha) {
        // All four channels get the same factor, since the layer's colours are premultiplied.
        // Opacity 0.5 and alpha 255 give 127.5, which lround makes 128.
        const auto f = static_cast<uint8_t>(std::lround(o * alpha));
        // Position over target size is the texture coordinate: x = 50 on a width of 200 samples at
        // 0.25, the very spot the layer was drawn at.
        vertices.push_back({x, y, {f, f, f, f}, x / w, y / h});
    };
    vertices.clear();
    if (mask == nullptr) {
        for (auto [x, y] : {std::pair{0.0f, 0.0f}, {w, 0.0f}, {w, h}, {0.0f, h}}) add(x, y, 255);
        indices.assign({0, 1, 2, 0, 2, 3});
    } else {
        const auto& m = transform_;
        for (const uidoc::Vertex& v : mask->vertices) {
            // The transform is applied here, with the division by the fourth coordinate that
            // perspective needs; a q of 0 would divide by zero. The points are then in target
            // pixels, which is why the draw below uses projection_ and not mvp_.
            float q = m[3] * v.x + m[7] * v.y + m[15];
            if (q == 0) q = 1;
            add((m[0] * v.x + m[4] * v.y + m[12]) / q, (m[1] * v.x + m[5] * v.y + m[13]) / q, v.colour[3]);
        }
        // Still valid, because one vertex was added for each of the mask's, in the same order.
        indices = mask->indices;
    }
    const uint64_t vertexBytes = vertices.size() * sizeof(uidoc::Vertex), indexBytes = indices.size() * sizeof(uint32_t);
    uint32_t vertexOffset = 0, indexOffset = 0;
    RenderPipeline* composite = multisampling() ? ms_composite_pipeline_.get() : composite_pipeline_.get();
    // With an empty mask nothing is drawn and the layer's content is gone. The buffer views are
    // built after both appends, as append may replace a buffer.
    if (composite != nullptr && !indices.empty() && append(vertex_buffer_, vertices.data(), vertexBytes, vertexOffset) &&
        append(index_buffer_, indices.data(), indexBytes, indexOffset)) {
        list_->setPipeline(composite);
        list_->setGraphicsPipelineLayout(layout_.get());
        list_->setGraphicsDescriptorSet(sampler_set_.get(), 0);
        list_->setGraphicsDescriptorSet(layer.set.get(), 1);
        list_->setViewports(RenderViewport{0.0f, 0.0f, w, h, 0.0f, 1.0f});
        list_->setScissors(RenderRect{0, 0, target_width_, target_height_});
        const RenderIndexBufferView indexView{RenderBufferReference(index_buffer_.buffer.get(), indexOffset),
                                              uint32_t(indexBytes), RenderFormat::R32_UINT};
        list_->setIndexBuffer(&indexView);
        const RenderVertexBufferView vertexView{RenderBufferReference(vertex_buffer_.buffer.get(), vertexOffset),
                                                uint32_t(vertexBytes)};
        list_->setVertexBuffers(0, &vertexView, 1, &input_slot_);
        const PushConstants constants{projection_, {0.0f, 0.0f}};
        list_->setGraphicsPushConstants(0, &constants, 0, sizeof(constants));
        list_->drawIndexedInstanced(uint32_t(indices.size()), 1, 0, 0, 0);
    }
    // Restored even if nothing was blended. Viewport, scissor, buffers and set 1 needn't be, since
    // draw_geometry sets them for each draw.
    bind_ui_pipeline();
}

bool RmlRenderInterface_Prism_impl::append(DynamicBuffer& buffer, const void* data, uint64_t bytes, uint32_t& offset) {
    const uint64_t needed = uint64_t(buffer.used) + bytes;
    if (buffer.capacity < needed) {
        // With 900 of 1000 bytes used, 200 more need 1100, so a buffer of 1650 is made. Past what
        // 32 bits hold the data is refused, and the caller skips the draw.
        const uint64_t grown = needed + needed / 2;
        if (grown > std::numeric_limits<uint32_t>::max()) return false;
        resize_dynamic_buffer(buffer, uint32_t(grown), true);
    }
    // Read after the growth, which sets used back to 0: the data then starts at 0 in the new
    // buffer, and nothing is copied over, as earlier draws keep the old one.
    offset = buffer.used;
    buffer.used += uint32_t(bytes);
    std::memcpy(buffer.mapped + offset, data, bytes);
    return true;
}

void RmlRenderInterface_Prism_impl::draw_geometry(const uidoc::Vertex* vertices, int vertex_count,
                                                  const uint32_t* indices, int index_count,
                                                  uidoc::TextureHandle texture, float translate_x, float translate_y) {
    if (list_ == nullptr || vertex_count <= 0 || index_count <= 0) return;
    // The shared white and transparent textures are not made at setup but by the first draw that
    // names them, so the lookup has to come after this.
    if (!textures_.contains(texture)) {
        static constexpr uint8_t white[4] = {255, 255, 255, 255};
        static constexpr uint8_t clear[4] = {0, 0, 0, 0};
        if (texture == whiteHandle) create_texture_from_rgba(whiteHandle, white, 1, 1);
        if (texture == transparentHandle) create_texture_from_rgba(transparentHandle, clear, 1, 1);
    }
    auto record = textures_.find(texture);
    if (record == textures_.end()) {
        // Only handles given out and not released may be drawn with.
        std::fprintf(stderr, "[hostui] Draw with unknown texture handle %llu skipped\n",
                     static_cast<unsigned long long>(texture));
        return;
    }

    const uint64_t vertexBytes = uint64_t(vertex_count) * sizeof(uidoc::Vertex);
    const uint64_t indexBytes = uint64_t(index_count) * sizeof(uint32_t);
    uint32_t vertexOffset = 0, indexOffset = 0;
    // Growing a buffer to 1.5 times this draw's need when it does not fit.
    if (!append(vertex_buffer_, vertices, vertexBytes, vertexOffset) ||
        !append(index_buffer_, indices, indexBytes, indexOffset)) {
        return;
    }

    list_->setViewports(RenderViewport{0.0f, 0.0f, float(target_width_), float(target_height_), 0.0f, 1.0f});
    // The stored rectangle is kept inside the target: the device refuses
    // scissors that start before it.
    RenderRect scissor{0, 0, target_width_, target_height_};
    if (scissor_enabled_) {
        // In 64 bits: a rectangle's far edge may pass what 32 bits hold.
        auto inside = [](int64_t value, int64_t low, int64_t high) { return int32_t(std::max(low, std::min(value, high))); };
        scissor.left = inside(scissor_.x, 0, target_width_);
        scissor.top = inside(scissor_.y, 0, target_height_);
        // On a target 100 wide, x = -10 with width 50 gives 0 to 40, and x = 150 with width 20
        // gives 100 to 100, which is empty. Using the clamped left edge as the lower limit keeps
        // right from falling below it.
        scissor.right = inside(int64_t(scissor_.x) + scissor_.width, scissor.left, target_width_);
        scissor.bottom = inside(int64_t(scissor_.y) + scissor_.height, scissor.top, target_height_);
    }
    list_->setScissors(scissor);
    const RenderIndexBufferView indexView{RenderBufferReference(index_buffer_.buffer.get(), indexOffset),
                                          uint32_t(indexBytes), RenderFormat::R32_UINT};
    list_->setIndexBuffer(&indexView);
    const RenderVertexBufferView vertexView{RenderBufferReference(vertex_buffer_.buffer.get(), vertexOffset),
                                            uint32_t(vertexBytes)};
    list_->setVertexBuffers(0, &vertexView, 1, &input_slot_);

    TextureRecord& used = record->second;
    // An upload records false, so the layout change is made once, by the first draw with the
    // texture.
    if (!used.transitioned) {
        list_->barriers(RenderBarrierStage::GRAPHICS,
                        RenderTextureBarrier::Layout(used.texture.get(), RenderTextureLayout::SHADER_READ));
        used.transitioned = true;
    }
    list_->setGraphicsDescriptorSet(used.set.get(), 1);
    const PushConstants constants{mvp_, {translate_x, translate_y}};
    list_->setGraphicsPushConstants(0, &constants, 0, sizeof(constants));
    list_->drawIndexedInstanced(uint32_t(index_count), 1, 0, 0, 0);
}

void RmlRenderInterface_Prism_impl::enable_scissor(bool enable) { scissor_enabled_ = enable; }

void RmlRenderInterface_Prism_impl::set_scissor(int x, int y, int width, int height) {
    scissor_ = {x, y, width, height};
}

bool RmlRenderInterface_Prism_impl::generate_texture(uidoc::TextureHandle& handle, const uint8_t* pixels, int width,
                                                     int height) {
    // No upload is made for an empty picture: it shares the white texture, which release_texture
    // then keeps.
    if (width == 0 || height == 0) {
        handle = whiteHandle;
        return true;
    }
    handle = next_handle_++;
    if (width < 0 || height < 0) return false;
    return create_texture_from_rgba(handle, pixels, width, height);
}

void RmlRenderInterface_Prism_impl::release_texture(uidoc::TextureHandle handle) {
    // Both are shared by whoever was given them, so no single release may remove them.
    if (handle == whiteHandle || handle == transparentHandle) return;
    textures_.erase(handle);
}

void RmlRenderInterface_Prism_impl::set_transform(const uidoc::Matrix4* transform) {
    // Null goes back to no transform. The matrix is stored apart from mvp_ because pop_layer
    // places the mask with it.
    transform_ = transform ? *transform : uidoc::identity_matrix();
    update_mvp();
}

// Has to follow a change of either factor; start and set_transform are where they change.
void RmlRenderInterface_Prism_impl::update_mvp() { mvp_ = uidoc::multiply(projection_, transform_); }

void RmlRenderInterface_Prism_impl::resize_dynamic_buffer(DynamicBuffer& buffer, uint32_t capacity, bool map) {
    if (buffer.mapped != nullptr) buffer.buffer->unmap();
    // Draws recorded earlier in this frame still read the old buffer.
    if (buffer.buffer) release_list_.push_back(std::move(buffer.buffer));
    buffer.buffer = device_->createBuffer(RenderBufferDesc::UploadBuffer(capacity, buffer.usage));
    buffer.capacity = capacity;
    // The old contents are not carried over, so offsets handed out earlier don't apply to the new
    // buffer.
    buffer.used = 0;
    if (map) buffer.mapped = static_cast<uint8_t*>(buffer.buffer->map());
}

bool RmlRenderInterface_Prism_impl::create_texture_from_rgba(uint64_t handle, const uint8_t* pixels, int width,
                                                             int height) {
    auto texture = device_->createTexture(
        RenderTextureDesc::Texture2D(uint32_t(width), uint32_t(height), 1, RenderFormat::R8G8B8A8_UNORM));
    if (!texture) return false;
    const uint64_t rowBytes = uint64_t(width) * 4;
    // Rows are padded to a multiple of 256 bytes. A width of 100 has 400 bytes a row: 400 + 255 =
    // 655, which holds 256 twice, so the pitch is 512. The copy below wants it in texels, 512 / 4
    // = 128.
    const uint64_t rowPitch = (rowBytes + 255) / 256 * 256;
    const uint64_t size = rowPitch * uint64_t(height);
    if (staging_capacity_ < size) {
        // Half as much again is kept for later pictures. The old buffer can go at once, because
        // the wait below leaves no copy in flight.
        staging_capacity_ = size * 3 / 2;
        staging_buffer_.reset();
        staging_buffer_ = device_->createBuffer(RenderBufferDesc::UploadBuffer(staging_capacity_));
    }
    auto* staging = static_cast<uint8_t*>(staging_buffer_->map());
    Prism::copyRows(staging, rowPitch, pixels, rowBytes, uint64_t(height));
    staging_buffer_->unmap();

    copy_list_->begin();
    copy_list_->barriers(RenderBarrierStage::COPY,
                         RenderTextureBarrier::Layout(texture.get(), RenderTextureLayout::COPY_DEST));
    copy_list_->copyTextureRegion(
        RenderTextureCopyLocation::Subresource(texture.get(), 0),
        RenderTextureCopyLocation::PlacedFootprint(staging_buffer_.get(), RenderFormat::R8G8B8A8_UNORM, uint32_t(width),
                                                   uint32_t(height), 1, uint32_t(rowPitch / 4), 0));
    copy_list_->end();
    copy_queue_->executeCommandLists(copy_list_.get(), fence_.get());
    // Blocks until the copy is done, so the staging buffer may be overwritten by the next upload
    // and the texture can be drawn with at once.
    copy_queue_->waitForCommandFence(fence_.get());

    auto set = device_->createDescriptorSet(texture_set_desc_);
    set->setTexture(texture_slot_, texture.get(), RenderTextureLayout::SHADER_READ);
    textures_.insert_or_assign(handle, TextureRecord{std::move(texture), std::move(set), false});
    return true;
}

RmlRenderInterface_Prism::RmlRenderInterface_Prism() = default;
RmlRenderInterface_Prism::~RmlRenderInterface_Prism() = default;

void RmlRenderInterface_Prism::init(rhi::RenderInterface* kit, rhi::RenderDevice* device) {
    // Built before the lock is taken, so threads that queue images wait only for the swap.
    auto made = std::make_unique<RmlRenderInterface_Prism_impl>(kit, device);
    std::unique_lock lock(mutex_);
    impl_.swap(made);
    lock.unlock();
    made.reset(); // the previous interface, outside the lock
}

// The pointer is borrowed and becomes invalid with the next init or reset.
uidoc::RenderInterface* RmlRenderInterface_Prism::get_rml_interface() { return impl_.get(); }

void RmlRenderInterface_Prism::start(rhi::RenderCommandList* list, int width, int height,
                                     rhi::RenderFramebuffer* framebuffer) {
    // Runs without the lock, so it must not overlap init or reset, which replace impl_; the same
    // goes for end.
    if (impl_) impl_->start(list, width, height, framebuffer);
}

void RmlRenderInterface_Prism::end(rhi::RenderCommandList* list, rhi::RenderFramebuffer* framebuffer) {
    if (impl_) impl_->end(list, framebuffer);
}

void RmlRenderInterface_Prism::reset() {
    std::unique_lock lock(mutex_);
    // From here on queued images are reported as dropped. The teardown itself waits until the lock
    // is released, so it holds up no thread that is queueing.
    auto gone = std::move(impl_);
    lock.unlock();
    gone.reset();
}

} // namespace hostui
