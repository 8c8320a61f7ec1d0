#pragma once
// The renderer's picture of the console-memory areas the game uses as
// framebuffers: one record per address, change detection by hash, uploads
// of CPU-changed memory into render targets, and the framebuffer operations
// queued on framebuffer pairs (uploads, tile copies, reinterpretations).
// Two instances exist, one on the display-list side and one on the workload
// side; neither is locked, each is used by one thread at a time. Scratch
// lists of a call belong to the calling thread.
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "prism/framebuffers/console_memory.h"
#include "prism/framebuffers/framebuffer.h"
#include "prism/framebuffers/framebuffer_operation.h"
#include "prism/framebuffers/texture_pool.h"
#include "prism/framebuffers/tile_copy.h"
#include "prism/vectors.h"

namespace Prism {

struct QueueWorker;
struct RenderTargetManager;
struct RenderTarget;
struct ShaderLibrary;

// What reinterpretations ask of the texture cache: the texture-memory image
// a palette's content hash names. Implementations take their own lock.
struct TextureCacheLookup {
    virtual ~TextureCacheLookup() = default;
    // Finds a cached content hash, records the use stamp and writes its index.
    virtual bool lookupTextureScaled(uint64_t hash, uint64_t useStamp, uint32_t& index) = 0;
    // The GPU image of a cached entry: its primary texture, else its secondary one.
    virtual rhi::RenderTexture* textureAt(uint32_t index) = 0;
};

using RenderTargetSet = std::unordered_set<RenderTarget*>;

struct FramebufferManager {
    // Copies not handed out for this many frames are dropped by nextFrame.
    static constexpr uint64_t tileCopyRetentionFrames = 120;

    std::unordered_map<uint32_t, Framebuffer> framebuffers;
    std::unordered_map<uint64_t, TileCopy> tileCopies;
    // The copies no request of this frame has taken, by their native size
    // (width << 32 | height), filled as each frame begins; and the largest id
    // handed out since the map was last trimmed. A frame's requests cost no
    // walk over every copy, however many loads read framebuffers.
    std::unordered_map<uint64_t, std::vector<uint64_t>> freeTileCopies;
    uint64_t largestTileCopyId = 0;
    std::unordered_map<uint64_t, uint64_t> reinterpretCache; // request hash -> tile-copy id
    std::unique_ptr<rhi::RenderTexture> dummyTLUTTexture;
    std::vector<std::unique_ptr<FramebufferOperationDescriptorSet>> operationDescriptorSets;
    uint32_t operationCount = 0;
    std::vector<TMEMRange> tmemRanges;
    TexturePool texturePool;
    uint64_t frameIndex = 0;
    uint64_t writeTimestamp = 0;

    FramebufferManager();
    ~FramebufferManager();
    FramebufferManager(const FramebufferManager&) = delete;
    FramebufferManager& operator=(const FramebufferManager&) = delete;

    // Framebuffer tracking.
    Framebuffer& get(uint32_t address, uint8_t siz, uint32_t width, uint32_t height);
    Framebuffer* find(uint32_t address);
    // Of the records overlapping [start, end), the one written last.
    Framebuffer* findContaining(uint32_t start, uint32_t end);
    // A draw into `writer` covered [start, end): marks every other
    // overlapping record rdramChanged.
    void changeRAM(const Framebuffer& writer, uint32_t start, uint32_t end);
    uint64_t nextWriteTimestamp() { return ++writeTimestamp; }
    uint64_t getFrameIndex() const { return frameIndex; }
    void resetFramebufferUsage();
    void discardFramebuffers(std::span<const uint32_t> addresses);

    // Change detection and uploads of console memory.
    void findDifferingFramebuffers(ConsoleBytes rdram, std::vector<Framebuffer*>& differing, bool update);
    void resetTracking(ConsoleBytes rdram);
    void collectChanges(RdramChangeSet& changeSet, ConsoleBytes rdram, uint32_t changeIndex);
    // Uploads each framebuffer's rows into a pool texture and queues a
    // "WriteChanges" for it; with discardChanged, one whose CPU-changed
    // bytes reach a quarter of its size is listed in `discarded` instead.
    void uploadRAM(QueueWorker* worker, Framebuffer* const* records, size_t count, TexturePool* pool, ConsoleBytes rdram,
                   bool discardChanged, std::vector<FramebufferOperation>& operations, std::vector<uint32_t>& discarded,
                   const ShaderLibrary* library);
    void writeChanges(QueueWorker* worker, TexturePool* pool, const FramebufferOperation& operation,
                      RenderTargetManager& targets, const ShaderLibrary* library);

    // Operations.
    void resetOperationCount() { operationCount = 0; }
    // `resizedTargets` must be given when the list holds tile copies.
    void setupOperations(QueueWorker* worker, std::span<const FramebufferOperation> operations, float2 resolutionScale,
                         RenderTargetManager& targets, RenderTargetSet* resizedTargets);
    // Lists of only "WriteChanges" need neither a change set nor a cache.
    void performOperations(QueueWorker* worker, TexturePool* pool, const RdramChangeSet* changeSet,
                           const ShaderLibrary* library, TextureCacheLookup* textureCache,
                           std::span<const FramebufferOperation> operations, RenderTargetManager& targets,
                           uint32_t changeIndex, uint64_t textureUseStamp);
    void uploadAndPerformOperations(QueueWorker* worker, TexturePool* pool, const RdramChangeSet* changeSet,
                                    const ShaderLibrary* library, TextureCacheLookup* textureCache,
                                    std::span<const FramebufferOperation> operations, RenderTargetManager& targets,
                                    float2 resolutionScale, uint32_t changeIndex, uint64_t textureUseStamp,
                                    RenderTargetSet* resizedTargets);

    // Per frame.
    void nextFrame();
    void clearTileCopies();

    // Texture-memory ranges loaded from framebuffer memory.
    // Forgets words [start, start + length), wrapped at mask + 1.
    void discardTMEMRange(uint32_t start, uint32_t length, uint32_t mask);
    // Appends the ranges of one load; `added` (emptied first) receives
    // their indices in tmemRanges.
    void addTMEMRanges(uint32_t address, uint32_t tmemAddress, uint32_t count, uint32_t mask, bool bothHalves,
                       bool drawnThisWorkload, std::vector<uint32_t>* added = nullptr);
    void clearTMEMDrawnFlags();
    TextureSource checkTextureSource(uint32_t tmemStart, uint32_t tmemEnd, uint32_t lineWidth, uint8_t siz, uint8_t fmt,
                                     bool tlutEnabled, uint32_t palette) const;
    // The rectangle a load of [start, end) read; false when it reads no
    // whole pixels of the framebuffer. texelWidth and rowCount are 0 when
    // the load does not give them.
    static bool tileCopyKey(const Framebuffer& framebuffer, uint32_t start, uint32_t end, uint32_t texelWidth,
                            uint32_t rowCount, TileCopyKey& key);
    uint64_t acquireTileCopy(uint32_t width, uint32_t height);

    // Tile copies and reinterpretations, through setupOperations and
    // performOperations.
    void setupTileCopy(QueueWorker* worker, const FramebufferOperation& operation, float2 resolutionScale,
                       RenderTargetManager& targets, RenderTargetSet* resizedTargets);
    void recordTileCopy(QueueWorker* worker, const FramebufferOperation& operation, const RdramChangeSet* changeSet,
                        RenderTargetManager& targets, uint32_t changeIndex, TileCopyBatch& batch,
                        std::vector<rhi::RenderTexture*>& newTextures, const ShaderLibrary* library);
    void setupReinterpretTile(QueueWorker* worker, const FramebufferOperation& operation, bool highPrecision);
    void recordReinterpretTile(QueueWorker* worker, const FramebufferOperation& operation,
                               TextureCacheLookup* textureCache, uint64_t textureUseStamp, bool usesHDR,
                               std::vector<ReinterpretDispatch>& dispatches,
                               std::vector<rhi::RenderTexture*>& newTextures);
};

} // namespace Prism
