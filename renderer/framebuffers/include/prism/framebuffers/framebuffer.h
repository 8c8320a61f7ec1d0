#pragma once
// Framebuffer records: one per console framebuffer address, with its
// geometry, what last drew into it, and the storage that moves its pixels
// between console memory and the GPU. Uploads copy console rows, convert
// them into a pool texture and, against an earlier copy, count the pixels
// the CPU changed; downloads convert a render target's rows back into the
// console's pixel format for a later copy into console memory. A record is
// used by one thread at a time.
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "prism/fixed_rect.h"
#include "prism/framebuffers/console_memory.h"
#include "prism/framebuffers/descriptor_sets.h"
#include "prism/framebuffers/tile_copy_key.h"
#include "rhi/rhi.h"

namespace Prism {

struct PoolTexture;
struct QueueWorker;
struct RdramChangeSet;
struct RenderTarget;
struct ShaderLibrary;
struct TexturePool;

struct FramebufferStorage {
    // A formatted view of a slot's buffer and the pixel size it reads.
    struct SlotView {
        std::unique_ptr<rhi::RenderBufferFormattedView> view;
        uint32_t siz = 0;
    };

    // A console-format copy of the framebuffer on the GPU.
    struct RamSlot {
        std::unique_ptr<rhi::RenderBuffer> buffer;
        std::unique_ptr<rhi::RenderBuffer> uploadBuffer;
        SlotView readView;
        SlotView compareView; // when this slot is the previous one of a comparison
        SlotView writeView;   // downloads
        SlotView wordView;    // downloads two 16-bit pixels at a time
        std::unique_ptr<FramebufferStorageDescriptorSetB> descriptorSet;
        uint32_t capacity = 0;
    };

    struct ReadbackSlot {
        std::unique_ptr<rhi::RenderBuffer> buffer;
        std::unique_ptr<FramebufferStorageDescriptorSetC> descriptorSet;
        uint32_t capacity = 0;
    };

    std::unique_ptr<rhi::RenderBuffer> diffCounter;
    std::unique_ptr<rhi::RenderBuffer> diffCounterReadback;
    std::unique_ptr<FramebufferStorageDescriptorSetA> counterDescriptorSet;
    std::vector<RamSlot> ramSlots;           // oldest first
    std::vector<ReadbackSlot> readbackSlots; // this frame's downloads
    uint32_t ramSlotCount = 0;
    uint32_t readbackSlotCount = 0;
    uint32_t readbackReadIndex = 0;

    // rows x ((width << siz) / 2)
    static uint32_t imageBytes(uint32_t width, uint32_t rows, uint32_t siz) { return rows * ((width << siz) / 2); }
    static rhi::RenderFormat slotViewFormat(uint32_t siz);
    // The program a download encodes with: 16-bit RGBA without noise dither
    // and single-sampled depth have forms of their own, and for an even
    // width forms that store two pixels (one 32-bit word) an invocation, for
    // a width that divides by 8 forms that store eight (four words).
    enum class DownloadProgram {
        Color,
        ColorRGBA16,
        ColorRGBA16Pairs,
        ColorRGBA16Wide,
        Depth,
        DepthPairs,
        DepthWide,
        DepthMultisampled
    };
    // Pixels a download program encodes an invocation.
    static uint32_t pixelsPerInvocation(DownloadProgram program);
    static DownloadProgram downloadProgram(uint32_t fmt, uint32_t siz, uint32_t ditherPattern, bool multisampled,
                                           uint32_t width);

    // Decodes `bytes` (console byte order) into the entry's textures; with a
    // comparison (not noCompare, and an earlier upload this frame) returns
    // the pixels that differ from the previous slot, ending, submitting and
    // waiting for the worker's list to read the count. Otherwise returns
    // width x rowCount without touching the counter; an empty region gives 0.
    uint32_t uploadRAM(QueueWorker* worker, PoolTexture* entry, uint32_t width, uint32_t rowCount, uint32_t siz, uint32_t fmt,
                       const uint8_t* bytes, bool noCompare, const ShaderLibrary* library);
    // Records the conversion of target rows rowStart .. rowEnd - 1 into the
    // newest slot and their copy into a readback slot.
    void downloadTarget(QueueWorker* worker, RenderTarget* target, uint32_t width, uint32_t rowStart, uint32_t rowEnd,
                        uint32_t siz, uint32_t fmt, uint32_t ditherPattern, uint32_t ditherRandomSeed,
                        const ShaderLibrary* library);
    // Writes columns [left, right) of the next download's rows into console
    // memory, the first row at `address` (the row's start); the other bytes
    // of those rows keep what console memory holds.
    void readDownloadedRows(uint32_t rowStart, uint32_t rowEnd, uint32_t width, uint32_t siz, const ConsoleMemory& memory,
                            uint32_t address, uint32_t left, uint32_t right);
    // Keeps the newest slot as slot 0 and restarts the counters.
    void resetSlots();
    void resizeSlot(rhi::RenderDevice* device, RamSlot& slot, uint32_t bytes);
};

struct Framebuffer {
    enum WriteType : int32_t { WriteNone = 0, WriteColor = 1, WriteDepth = 2 };
    static constexpr uint8_t DepthFormat = 5;

    uint32_t addressStart = 0;
    uint32_t addressEnd = 0; // exclusive
    uint8_t siz = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t workloadHeight = 0;
    uint32_t loadedHeight = 0;
    FramebufferStorage storage;
    std::vector<uint8_t> uploadBytes; // console byte order; grows, never shrinks
    FixedRect lastWriteRect;
    uint8_t fmt = 0; // 5: a depth image
    int32_t lastWriteType = WriteNone;
    uint64_t writeTimestamp = 0;
    uint32_t cpuChangedBytes = 0;
    uint32_t RAMBytes = 0;
    uint64_t RAMHash = 0;
    std::array<int32_t, 4> ditherCounters{}; // by RGB dither mode
    std::unordered_map<uint64_t, uint64_t> tileCopyMap;
    uint64_t tileCopyMapFrame = 0;     // the map is valid for this frame index
    uint64_t tileCopyMapTimestamp = 0; // and this writeTimestamp
    bool widthChanged = false;
    bool sizChanged = false;
    bool rdramChanged = false;
    bool presentFlag = false;
    bool everUsedAsDepth = false;

    uint32_t imageRowBytes(uint32_t pixels) const { return (pixels << siz) / 2; }
    bool overlapsAddressRange(uint32_t start, uint32_t end) const { return addressStart < end && start < addressEnd; }
    void accumulateCounters(int32_t magicSquare, int32_t bayer, int32_t noise, int32_t none);
    // The dither mode most draw calls used: the first largest counter, 0
    // when all are equal.
    uint32_t dominantDitherPattern() const;
    void clearModifiedFlags() { widthChanged = sizChanged = rdramChanged = false; }
    void clearLastWrite();
    bool isLastWriteDifferent(int32_t type) const { return lastWriteType != WriteNone && lastWriteType != type; }
    // XXH3 of [addressStart, addressStart + RAMBytes) as it lies in memory.
    uint64_t hashRAM(ConsoleBytes memory) const { return memory.hash(addressStart, RAMBytes); }

    // Uploads rowCount rows read from `address` of `source` (clipped to it)
    // into the entry; returns the changed-pixel count (see uploadRAM).
    uint32_t copyRAMToPoolTexture(QueueWorker* worker, PoolTexture* entry, ConsoleBytes source, uint32_t address,
                                  uint32_t rowCount, uint32_t fmt, bool noCompare, const ShaderLibrary* library);
    // A pool entry of the type's kind holding the rows, or null for an empty region.
    PoolTexture* uploadRamToPoolTexture(QueueWorker* worker, TexturePool* pool, uint32_t type, uint32_t fmt,
                                        ConsoleBytes source, uint32_t address, uint32_t rowCount,
                                        const ShaderLibrary* library);
    // The same from the rows a change record of the set captured at or
    // before `stamp`; null without one.
    PoolTexture* uploadRamChanges(QueueWorker* worker, const RdramChangeSet* changeSet, TexturePool* pool, uint32_t type,
                                  uint32_t fmt, uint32_t stamp, uint32_t rowStart, uint32_t rowCount,
                                  const ShaderLibrary* library);
    void copyRenderTargetToRAM(QueueWorker* worker, RenderTarget* target, uint32_t width, uint32_t rowStart, uint32_t rowEnd,
                               uint32_t fmt, uint32_t ditherRandomSeed, const ShaderLibrary* library);
    // Copies the next download (rows rowStart .. rowEnd - 1, of them the
    // columns [left, right), whole rows by default) into the framebuffer's
    // place in console memory.
    void readRamRows(const ConsoleMemory& memory, uint32_t width, uint32_t rowStart, uint32_t rowEnd, uint32_t left = 0,
                     uint32_t right = UINT32_MAX);
};

} // namespace Prism
