#pragma once
// Render targets: the GPU images that stand for console framebuffers at the
// output resolution, the manager that keeps one side's targets by key, and
// the cache of framebuffer objects that bind a colour and a depth target for
// drawing. Every operation records into the command list of the worker it
// is given; nothing here submits or waits. None of these is synchronised:
// each instance belongs to one thread at a time.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "prism/fixed_rect.h"
#include "prism/framebuffers/descriptor_sets.h"
#include "prism/vectors.h"
#include "rhi/rhi.h"

namespace Prism {

struct PoolTexture;
struct QueueWorker;
struct ShaderLibrary;

// Identifies a target by the console framebuffer it stands for; hashed as
// its 16 raw bytes.
struct RenderTargetKey {
    uint32_t address = 0;
    uint32_t width = 0; // console pixels
    uint32_t siz = 0;
    uint32_t type = 0; // 1 colour, 2 depth

    bool isNull() const { return width == 0 || type == 0; }
    uint64_t hash() const;
};
static_assert(sizeof(RenderTargetKey) == 16);

// A target's size for a console width and height at a resolution scale,
// and how far the image sits off the vertical scale's pixel grid.
struct ScaledTileRegion {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t misalignment = 0;
};

// The console word the colour-to-depth copy reads as depth at a pixel of
// colour `value` as a fill leaves it in a colour target (16 bits a channel
// when `sourceHighPrecision`, else 8), with the copy's `usesHDR`. False
// when the stored channels are not certain (a value not within a small
// margin of a stored level).
bool wordOfFilledColor(const float4& value, bool sourceHighPrecision, bool usesHDR, uint16_t& word);

// Records the texture barriers into the worker's command list.
void recordBarriers(QueueWorker* worker, uint32_t stages, const std::vector<rhi::RenderTextureBarrier>& barriers);

struct RenderTarget {
    enum Type : uint32_t { Color = 1, Depth = 2 };

    std::unique_ptr<rhi::RenderTexture> texture;         // multisampled when the sample count exceeds 1
    std::unique_ptr<rhi::RenderTexture> resolvedTexture; // multisampled colour targets only
    std::unique_ptr<rhi::RenderTextureView> textureView;
    std::unique_ptr<rhi::RenderTextureView> resolvedTextureView;
    std::unique_ptr<rhi::RenderTexture> downsampledTexture;
    uint32_t downsampledTextureMultiplier = 0;
    // The colour attachment a depth target's framebuffer needs.
    std::unique_ptr<rhi::RenderTexture> dummyTexture;
    std::unique_ptr<rhi::RenderFramebuffer> framebuffer;
    std::unique_ptr<rhi::RenderFramebuffer> resolvedFramebuffer;
    rhi::RenderMultisampling multisampling;
    rhi::RenderFormat format = rhi::RenderFormat::UNKNOWN;
    std::unique_ptr<RenderTargetCopyDescriptorSet> targetCopyDescriptorSet;
    std::unique_ptr<RenderTargetTextureDescriptorSet> tileCopyDescriptorSet; // made by tile copies
    std::unique_ptr<RenderTargetTextureDescriptorSet> resolveDescriptorSet;
    std::unique_ptr<RenderTargetDownsampleDescriptorSet> downsampleDescriptorSet;
    std::unique_ptr<FramebufferStorageDescriptorSetD> ramWriteDescriptorSet; // made by downloads to console memory
    uint32_t addressForName = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t textureRevision = 0; // counts recreations of the textures
    uint32_t type = 0;
    float2 resolutionScale{1.0f, 1.0f}; // target pixels per console pixel
    uint32_t downsampleMultiplier = 1;
    uint32_t horizontalMisalignment = 0;
    uint32_t misalignmentComplement = 0;
    bool dirty = false; // changed since the last resolve
    bool highPrecision = false;
    // Every pixel of `filledRect` holds the colour one fill cleared them to
    // (`fillValue`, as given to the clear), and nothing has written the
    // texture since: set by noteFill, dropped by every other write.
    bool filled = false;
    rhi::RenderRect filledRect{0, 0, 0, 0};
    float4 fillValue;
    uint64_t depthCopiesFilled = 0; // colour-to-depth copies made a clear to one fill's depth
    // The target holds console rows [0, loadedRows) of its framebuffer, as
    // console memory held them or as drawn since; 0 whenever the textures
    // are (re)made, whose texels are then undefined.
    uint32_t loadedRows = 0;

    RenderTarget(uint32_t addressForName, uint32_t type, const rhi::RenderMultisampling& multisampling, bool highPrecision);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // Grows to at least this size; true when the textures were recreated
    // (contents, sets and framebuffers are then gone).
    bool resize(QueueWorker* worker, uint32_t width, uint32_t height);
    void setupColor(QueueWorker* worker, uint32_t width, uint32_t height);
    void setupDepth(QueueWorker* worker, uint32_t width, uint32_t height);
    void releaseResources();
    bool isEmpty() const { return texture == nullptr; }
    void markDirty() {
        dirty = true;
        filled = false;
    }
    // A fill of colour `value` over `rect` is the last write of the texture.
    void noteFill(const rhi::RenderRect& rect, const float4& value);
    void forgetFill() { filled = false; }
    // The one console word copyFromTarget reads as depth at every pixel of
    // `rect` from `source`, a single-sampled colour target, when all of
    // those pixels hold one fill's colour; false when that is not known.
    bool filledWord(const RenderTarget& source, const rhi::RenderRect& rect, uint16_t& word) const;
    rhi::RenderTexture* getResolvedTexture() const;
    rhi::RenderTextureView* getResolvedTextureView() const;

    void clearColorTarget(QueueWorker* worker);
    // Before a pair draws or copies into the target: whether it lacks any of
    // the first `rows` console rows its framebuffer counts as loaded (it is
    // new or recreated, or the rows were loaded into the other kind of target
    // at the same address), and the first it lacks. A target holding none is
    // cleared first. The caller loads [first, rows) and sets loadedRows.
    bool lacksRows(QueueWorker* worker, uint32_t rows, uint32_t& first);
    // Clears the whole depth target to the far plane, or `rect` of it to `depth`.
    void clearDepthTarget(QueueWorker* worker, float depth = 1.0f, const rhi::RenderRect* rect = nullptr);
    // Draws the changed pixels of a pool entry, decoded from console rows
    // rowStart .. rowStart + rowCount - 1, at the target's resolution scale.
    void copyFromRAM(QueueWorker* worker, const PoolTexture* entry, uint32_t width, uint32_t rowCount, uint32_t rowStart,
                     const ShaderLibrary* library);
    // Converts a depth source into this colour target or a colour source
    // into this depth target, over the given rectangle of target pixels;
    // a colour source filled with one colour there gives that colour's
    // depth without reading a texel.
    void copyFromTarget(QueueWorker* worker, RenderTarget* source, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                        const ShaderLibrary* library);
    // The same over a last-write rectangle (10.2 target pixels, widened to
    // whole pixels) cut to both targets; false when nothing of it lies in both.
    bool copyWrittenRect(QueueWorker* worker, RenderTarget* source, const FixedRect& rect, const ShaderLibrary* library);
    // The pixels copyWrittenRect draws; false when nothing of `rect` lies in both.
    bool writtenRect(const RenderTarget& source, const FixedRect& rect, rhi::RenderRect& out) const;
    void resolveTarget(QueueWorker* worker, const ShaderLibrary* library);
    // Resolves a multisampled source into this single-sampled target.
    void copyTargetTexture(QueueWorker* worker, RenderTarget* source, const ShaderLibrary* library);
    void shaderResolve(QueueWorker* worker, RenderTargetTextureDescriptorSet* set, uint32_t x, uint32_t y, uint32_t width,
                       uint32_t height, const ShaderLibrary* library);
    // Box-filters the resolved image by downsampleMultiplier.
    void downsampleTarget(QueueWorker* worker, const ShaderLibrary* library);
    void ensureColorFramebuffer(QueueWorker* worker);
    void ensureDepthFramebuffer(QueueWorker* worker);
    void ensureResolvedFramebuffer(QueueWorker* worker);
    void ensureDummyTexture(QueueWorker* worker);

    // Where copyFromRAM draws console rows: at the vertical scale, centred
    // horizontally when the horizontal scale is larger, and the other way
    // round; its scissor covers whole pixels.
    static rhi::RenderViewport ramRowsViewport(float2 scale, uint32_t width, uint32_t rowCount, uint32_t rowStart);
    static rhi::RenderRect ramRowsScissor(const rhi::RenderViewport& viewport);
    // Adjusts the horizontal scale so that the target width is even and
    // within 2 .. 16384; returns it and writes it back. A console width of 0
    // leaves the scale as it is.
    static float2 computeFixedResolutionScale(uint32_t consoleWidth, float2& scale);
    static ScaledTileRegion computeScaledTileRegion(uint32_t consoleWidth, uint32_t consoleHeight, float2 scale);
};

// One renderer side's targets by key, with non-owning overrides that
// lookups find first.
struct RenderTargetManager {
    std::unordered_map<uint64_t, std::unique_ptr<RenderTarget>> targets;
    std::unordered_map<uint64_t, RenderTarget*> overrides;
    rhi::RenderMultisampling multisampling; // given to new targets
    bool highPrecision = false;             // given to new targets

    // The override of the key unless ignored, else the owned target, made
    // empty (size 0) when new.
    RenderTarget& get(const RenderTargetKey& key, bool ignoreOverride = false);
    void setOverride(const RenderTargetKey& key, RenderTarget* target);
    void removeOverride(const RenderTargetKey& key);
    void setMultisampling(const rhi::RenderMultisampling& description) { multisampling = description; }
    void setHighPrecision(bool enabled) { highPrecision = enabled; }
};

// A colour and a depth target drawn together; `extra` is the caller's
// (zero unless it marks a special target). Hashed as its 36 raw bytes.
struct RenderFramebufferKey {
    RenderTargetKey color;
    RenderTargetKey depth;
    uint32_t extra = 0;

    uint64_t hash() const;
};
static_assert(sizeof(RenderFramebufferKey) == 36);

struct RenderFramebufferEntry {
    RenderFramebufferKey key;
    RenderTarget* colorTarget = nullptr;
    RenderTarget* depthTarget = nullptr;
    std::unique_ptr<rhi::RenderFramebuffer> framebuffer;         // depth writable
    std::unique_ptr<rhi::RenderFramebuffer> readOnlyDepthFramebuffer; // with a depth target only
    uint64_t colorTextureRevision = 0;
    uint64_t depthTextureRevision = 0;
};

struct RenderFramebufferCache {
    rhi::RenderDevice* device;
    std::unordered_map<uint64_t, RenderFramebufferEntry> entries;

    explicit RenderFramebufferCache(rhi::RenderDevice* device) : device(device) {}
    // The entry of the key, set up with these targets when new.
    RenderFramebufferEntry& get(const RenderFramebufferKey& key, RenderTarget* color, RenderTarget* depth);
    // Drops every entry that draws into the target; callers do so whenever
    // resize recreated it.
    void removeTarget(const RenderTarget* target);
    void clear() { entries.clear(); }
};

} // namespace Prism
