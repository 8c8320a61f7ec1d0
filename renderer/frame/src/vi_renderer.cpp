#include "prism/frame/vi_renderer.h"

#include <algorithm>
#include <cmath>

#include "prism/framebuffers/descriptor_sets.h"
#include "prism/host_values.h"
#include "shaders/shader_library.h"

namespace Prism {
namespace {

struct Float2 {
    float x, y;
};

// The pipeline and sampler of a filtering mode; unknown values draw linear.
struct FilterChoice {
    const LibraryPipeline* pipeline;
    const rhi::RenderSampler* sampler;
};

FilterChoice chooseFilter(const ShaderLibrary& library, uint32_t filtering) {
    switch (filtering) {
    case 0:
        return {&library.viNearest, library.nearestSamplers.borderBorder.get()};
    case 2:
        return {&library.viPixelScaling, library.linearSamplers.borderBorder.get()};
    default:
        return {&library.viLinear, library.linearSamplers.borderBorder.get()};
    }
}

std::array<float, 2> viewRectFloats(const VI& vi) {
    const auto view = vi.viewRect();
    return {static_cast<float>(view[0]), static_cast<float>(view[1])};
}

} // namespace

VIRenderer::VIRenderer() = default;
VIRenderer::~VIRenderer() = default;

void VIRenderer::computeOutputRect(const rhi::RenderSwapChain* swapChain, const VI& vi,
                                   std::array<float, 2> resolutionScale, uint32_t downsample, bool cropToView,
                                   rhi::RenderViewport& viewport, rhi::RenderRect& scissor) {
    computeOutputRect(swapChain->getWidth(), swapChain->getHeight(), vi, resolutionScale, downsample, cropToView,
                      viewport, scissor);
}

void VIRenderer::computeOutputRect(uint32_t windowWidth, uint32_t windowHeight, const VI& vi,
                                   std::array<float, 2> resolutionScale, uint32_t downsample, bool cropToView,
                                   rhi::RenderViewport& viewport, rhi::RenderRect& scissor) {
    const auto view = cropToView ? viewRectFloats(vi) : std::array<float, 2>{320.0f, 240.0f};
    const Float2 s{view[0], view[1]};
    const float down = static_cast<float>(downsample);
    const Float2 t{s.x * resolutionScale[0] / down, s.y * resolutionScale[1] / down};
    const Float2 q{t.x / s.x, t.y / s.y};
    const Float2 w{static_cast<float>(windowWidth), static_cast<float>(windowHeight)};
    const Float2 m{w.x / 2.0f, w.y / 2.0f};
    // Narrower than the window: fit the height (bars left and right).
    const float k = t.x / t.y < w.x / w.y ? w.y / t.y : w.x / t.x;
    const auto map = [&](float corner) {
        return Float2{m.x + k * (corner * s.x * q.x - t.x / 2.0f), m.y + k * (corner * s.y * q.y - t.y / 2.0f)};
    };
    const Float2 nearCorner = map(0.0f);
    const Float2 farCorner = map(1.0f);
    viewport = {nearCorner.x, nearCorner.y, farCorner.x - nearCorner.x, farCorner.y - nearCorner.y, 0.0f, 1.0f};
    scissor = {static_cast<int32_t>(std::lroundf(nearCorner.x)), static_cast<int32_t>(std::lroundf(nearCorner.y)),
               static_cast<int32_t>(std::lroundf(farCorner.x)), static_cast<int32_t>(std::lroundf(farCorner.y))};
}

std::array<uint32_t, 2> VIRenderer::shownImageSize(uint32_t windowWidth, uint32_t windowHeight,
                                                   const RenderParams& p) {
    rhi::RenderViewport viewport;
    rhi::RenderRect scissor;
    computeOutputRect(windowWidth, windowHeight, p.vi, p.resolutionScale, p.downsample, p.removeBlackBorders, viewport,
                      scissor);
    // The viewport spans the view; one texture pixel covers the viewport's
    // share of the view as the shader samples it. The window draws whole
    // pixels from the scissor's edge, so the region fills the pixels from
    // there to its own rounded far edge: a view whose edges fall between
    // pixels is as many pixels wide as the window draws, not one more.
    const VideoInterfaceCB cb = shaderConstants(p);
    const auto shown = [](uint32_t texels, float viewportStart, float viewportSize, float videoSize,
                          int32_t firstPixel) {
        if (videoSize <= 0.0f) return texels;
        const float farEdge = viewportStart + static_cast<float>(texels) * viewportSize / videoSize;
        return uint32_t(std::max(0L, std::lroundf(farEdge) - long(firstPixel)));
    };
    return {shown(p.width, viewport.x, viewport.width, cb.videoResolution[0], scissor.left),
            shown(p.height, viewport.y, viewport.height, cb.videoResolution[1], scissor.top)};
}

std::array<uint32_t, 2> VIRenderer::shownTexels(const RenderParams& p) {
    const VideoInterfaceCB cb = shaderConstants(p);
    const auto shown = [](uint32_t texels, float videoSize) {
        const long view = std::lround(videoSize);
        return view > 0 ? std::min(texels, uint32_t(view)) : texels;
    };
    return {shown(p.width, cb.videoResolution[0]), shown(p.height, cb.videoResolution[1])};
}

VideoInterfaceCB VIRenderer::shaderConstants(const RenderParams& p) {
    // The video resolution is always the VI's view, whatever the crop.
    const auto view = viewRectFloats(p.vi);
    const float down = static_cast<float>(p.downsample);
    VideoInterfaceCB cb;
    cb.videoResolution[0] = view[0] * p.resolutionScale[0] / down;
    cb.videoResolution[1] = view[1] * p.resolutionScale[1] / down;
    cb.textureResolution[0] = static_cast<float>(p.width);
    cb.textureResolution[1] = static_cast<float>(p.height);
    cb.gamma = p.vi.gamma();
    cb.fennikFilter = static_cast<float>(host_values::photo_filter.load(std::memory_order_relaxed));
    cb.fennikVignette = static_cast<float>(host_values::photo_vignette.load(std::memory_order_relaxed));
    cb.fennikTilt =
        static_cast<float>(host_values::photo_tilt_degrees.load(std::memory_order_relaxed)) * 3.1415927f / 180.0f;
    return cb;
}

void VIRenderer::render(const RenderParams& p) {
    const FilterChoice choice = chooseFilter(*p.shaderLibrary, p.filtering);
    // The sampler is fixed in the set: a switch between nearest and linear
    // sampling needs a new set, one between the two linear modes does not.
    if (descriptorSet == nullptr || descriptorSampler != choice.sampler) {
        descriptorSet = std::make_unique<VIRendererDescriptorSet>(choice.sampler, p.device);
        descriptorSampler = choice.sampler;
    }
    descriptorSet->get()->setTexture(descriptorSet->gInput, p.texture, rhi::RenderTextureLayout::SHADER_READ);

    rhi::RenderViewport viewport;
    rhi::RenderRect scissor;
    computeOutputRect(p.swapChain, p.vi, p.resolutionScale, p.downsample, p.removeBlackBorders, viewport, scissor);
    p.commandList->setViewports(&viewport, 1);
    p.commandList->setScissors(&scissor, 1);

    const VideoInterfaceCB constants = shaderConstants(p);
    p.commandList->setPipeline(choice.pipeline->pipeline.get());
    p.commandList->setGraphicsPipelineLayout(choice.pipeline->pipelineLayout.get());
    p.commandList->setGraphicsDescriptorSet(descriptorSet->get(), 0);
    p.commandList->setGraphicsPushConstants(0, &constants, 0, sizeof(constants));
    p.commandList->setVertexBuffers(0, nullptr, 0, nullptr);
    p.commandList->drawInstanced(3, 1, 0, 0);
}

} // namespace Prism
