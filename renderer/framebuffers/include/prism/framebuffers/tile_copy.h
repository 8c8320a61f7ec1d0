#pragma once
// Tile copies: textures cut out of a framebuffer's colour target at the
// output resolution, standing in for texture loads from framebuffer memory,
// and the records that remember which texture-memory words came from where.
#include <cstdint>
#include <memory>
#include <vector>

#include "prism/framebuffers/descriptor_sets.h"
#include "prism/framebuffers/tile_copy_key.h"
#include "rhi/rhi.h"
#include "shaders/library_constants.h"

namespace Prism {

struct RenderTarget;

// Texture-memory words [tmemStart, tmemEnd) (64-bit words; 0-255 the lower
// half, 256-511 the upper one) loaded from framebuffer memory.
struct TMEMRange {
    uint32_t tmemStart = 0;
    uint32_t tmemEnd = 0;
    TileCopyKey key;         // all zero when not computed or invalidated
    uint64_t tileCopyId = 0; // 0: none
    bool drawnThisWorkload = false;
};

struct TileCopy {
    uint64_t id = 0;
    std::unique_ptr<rhi::RenderTexture> texture;
    uint32_t textureWidth = 0, textureHeight = 0; // allocated, multiples of 32
    // The native size it was last handed out for, taken up to multiples of
    // 32: reuse compares requests against these, in the same units.
    uint32_t nativeWidth = 0, nativeHeight = 0;
    uint32_t address = 0;
    uint32_t left = 0, top = 0;       // target pixels
    uint32_t width = 0, height = 0;   // native when acquired, target pixels after setup
    uint64_t usedFrame = 0;
    bool ulScale[2] = {true, true};
    int32_t texelShift[2] = {0, 0};
    int32_t texelMask[2] = {-1, -1};
    uint32_t ditherOffset[2] = {0, 0};
    uint32_t ditherPattern = 0;
    float sampleScale = 1.0f;
    bool readColorFromStorage = false;
    bool readDepthFromStorage = false;
    bool textureIsNew = false;
    bool ignore = false;
    std::unique_ptr<rhi::RenderFramebuffer> framebuffer;
};

// Whether a texture read is served by a tile copy, and how.
struct TextureSource {
    uint64_t tileCopyId = 0; // 0: not a tile copy
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t lineWidth = 0;
    uint8_t siz = 0;
    uint8_t fmt = 0;
    bool reinterpret = false;
    bool readsWorkloadFramebuffer = false;
};

struct TileCopyDraw {
    rhi::RenderTexture* sourceTexture = nullptr; // the colour target's resolved texture
    rhi::RenderTexture* tileTexture = nullptr;
    rhi::RenderFramebuffer* framebuffer = nullptr;
    RenderTargetTextureDescriptorSet* descriptorSet = nullptr;
    float left = 0, top = 0, width = 0, height = 0; // target pixels
};

// One call's copy draws and the colour targets they read, each once, in
// the order first met.
struct TileCopyBatch {
    std::vector<TileCopyDraw> draws;
    std::vector<RenderTarget*> colorTargets;

    void clear() {
        draws.clear();
        colorTargets.clear();
    }
    void addColorTarget(RenderTarget* target);
};

struct ReinterpretDispatch {
    rhi::RenderTexture* source = nullptr;
    rhi::RenderTexture* destination = nullptr;
    FbReinterpretCB constants;
    FramebufferOperationDescriptorSet* descriptorSet = nullptr;
};

// Rounds up to a multiple of 32; 0 stays 0.
constexpr uint32_t tileCopyTextureSize(uint32_t size) { return (size + 31) & ~31u; }

} // namespace Prism
