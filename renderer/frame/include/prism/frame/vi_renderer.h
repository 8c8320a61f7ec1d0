#pragma once
// Draws the shown framebuffer's image into a swap-chain framebuffer the way
// the video interface scans it out: fitted into the window with its aspect
// kept, filtered by the user's choice, gamma-corrected, and with the host's
// photo-mode filter, vignette and tilt.
#include <array>
#include <cstdint>
#include <memory>

#include "prism/frame/vi.h"
#include "rhi/rhi.h"
#include "shaders/library_constants.h"

namespace Prism {

struct ShaderLibrary;
struct VIRendererDescriptorSet;

struct VIRenderer {
    struct RenderParams {
        rhi::RenderDevice* device = nullptr;
        rhi::RenderCommandList* commandList = nullptr;
        const rhi::RenderTexture* texture = nullptr; // already in the shader-read layout
        const rhi::RenderSwapChain* swapChain = nullptr;
        const ShaderLibrary* shaderLibrary = nullptr;
        std::array<float, 2> resolutionScale{1.0f, 1.0f};
        uint32_t downsample = 1;
        uint32_t width = 0, height = 0; // the texture region, in texture pixels
        uint32_t filtering = 0;         // 0 "Nearest", 1 "Linear", 2 "AntiAliasedPixelScaling"
        VI vi;
        bool removeBlackBorders = false;
    };

    VIRenderer();
    ~VIRenderer();

    // The viewport and scissor of the image in a window: the VI's view (or
    // the whole 320 x 240 screen, black borders included, without
    // cropToView) scaled to fit, centred.
    static void computeOutputRect(const rhi::RenderSwapChain* swapChain, const VI& vi,
                                  std::array<float, 2> resolutionScale, uint32_t downsample, bool cropToView,
                                  rhi::RenderViewport& viewport, rhi::RenderRect& scissor);
    static void computeOutputRect(uint32_t windowWidth, uint32_t windowHeight, const VI& vi,
                                  std::array<float, 2> resolutionScale, uint32_t downsample, bool cropToView,
                                  rhi::RenderViewport& viewport, rhi::RenderRect& scissor);
    // The part of the texture region the pass shows: the VI's view at the
    // target's scale, where the target holds it all (a target drawn wider or
    // taller than the view keeps columns and rows nobody sees).
    static std::array<uint32_t, 2> shownTexels(const RenderParams& params);
    // The size the texture region of `params` fills in a window of that
    // size: what the player sees of the game image, in window pixels.
    static std::array<uint32_t, 2> shownImageSize(uint32_t windowWidth, uint32_t windowHeight,
                                                  const RenderParams& params);
    // The pixel shader's constants, photo-mode values included.
    static VideoInterfaceCB shaderConstants(const RenderParams& params);

    // Records the drawing into the framebuffer the caller has bound.
    void render(const RenderParams& params);

    // The set the last render bound, and the sampler fixed in it.
    const VIRendererDescriptorSet* descriptors() const { return descriptorSet.get(); }
    const rhi::RenderSampler* sampler() const { return descriptorSampler; }

private:
    std::unique_ptr<VIRendererDescriptorSet> descriptorSet;
    const rhi::RenderSampler* descriptorSampler = nullptr;
};

} // namespace Prism
