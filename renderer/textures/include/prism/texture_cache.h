#pragma once
// Every texture the renderer samples: texture memory queued by the
// rasteriser state becomes GPU textures on the cache's "Prism Texture"
// thread (raw bytes, and RGBA8 decoded on the GPU where asked), enters the
// texture map under its hash and is evicted by age. Readers hold the lock
// counter while they may still sample; evicted textures are deleted only
// when it returns to 0.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "prism/framebuffers/framebuffer_manager.h"
#include "prism/framebuffers/render_texture_cache.h"
#include "prism/texture.h"
#include "prism/texture_cache_interface.h"
#include "prism/texture_map.h"

namespace Prism {

struct QueueWorker;
struct ShaderLibrary;
struct TextureCacheDescriptorSet;

struct TextureUpload {
    uint64_t hash = 0;
    uint64_t creationFrame = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t tlut = 0;
    TileDescriptor loadTile;
    std::vector<uint8_t> bytesTMEM; // empty for a texture known by its hash alone
    bool decodeTMEM = false;
};

// What the upload thread has done so far, for tests and benchmarks.
struct TextureUploadCounts {
    uint64_t uploadsTaken = 0; // uploads taken into batches, finished or not
    uint64_t batches = 0;      // batches finished
    uint64_t submissions = 0; // copy and direct queue submissions together
    uint64_t stagingBuffers = 0;
    uint64_t descriptorSets = 0;
};

class TextureCache final : public TextureCacheQuery, public RenderTextureCache {
public:
    static constexpr int32_t tmemSize = 4096;

    // The identity of a texture read from texture memory: XXH3-64 (seed 0)
    // of the TMEM bytes the tile reads in hash version `version` (0 to 5;
    // packs name the version their hashes were made with), its palette
    // entries and its parameters. Pack databases store these values, so the
    // byte string fed here must never change. Pure; allocates nothing.
    static uint64_t hashTMEM(const uint8_t* tmem, const TileDescriptor& tile, uint16_t width, uint16_t height,
                             uint32_t tlut, uint32_t version);
    // The key of a replacement image loaded from pack `sourceIndex`: the same
    // file in two packs gives two keys.
    static uint64_t hashReplacementPath(uint32_t sourceIndex, std::string_view relativePath);

    // A texture from a whole DDS or PNG file; none for any other bytes or
    // bytes that fail to decode. Touches no cache state.
    static std::unique_ptr<Texture> loadTextureFromBytes(rhi::RenderDevice* device,
                                                         rhi::RenderCommandList* commandList,
                                                         const std::vector<uint8_t>& bytes,
                                                         std::unique_ptr<rhi::RenderBuffer>& uploadBuffer,
                                                         rhi::RenderPool* uploadPool = nullptr,
                                                         std::mutex* uploadPoolMutex = nullptr);

    // Pack streaming threads for a machine with this many hardware threads
    // (0 when unknown): one below 4, else a quarter.
    static uint32_t streamThreadCount(uint32_t hardwareThreads);
    // The replacement pool's limit on this device: two thirds of its
    // memory, at least 512 MiB.
    static uint64_t memoryLimitFor(const rhi::RenderDeviceDescription& device);

    // The workers are the application's "Texture Direct" (direct queue) and
    // "Texture Copy" (copy queue); they and the shader library outlive the
    // cache. Starts the upload thread.
    TextureCache(QueueWorker* directWorker, QueueWorker* copyWorker, uint32_t threadCount,
                 const ShaderLibrary* shaderLibrary);
    // Finishes what is queued, joins the thread and frees every texture;
    // does not wait for the lock counter.
    ~TextureCache() override;
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    bool hasTexture(uint64_t hash) override;
    // Refuses (one line on standard error) a negative count or more bytes
    // than texture memory holds.
    void queueGPUUploadTMEM(uint64_t hash, uint64_t creationFrame, const uint8_t* bytes, int32_t bytesCount,
                            uint32_t width, uint32_t height, uint32_t tlut, const TileDescriptor& loadTile,
                            bool decodeTMEM) override;
    bool evict(uint64_t frame, std::vector<uint64_t>& evictedHashes) override;

    // Returns once everything queued before the call is in the map.
    void waitForUploads() override;

    // The slot of `hash`, marked used at `frame`; see TextureMap::use.
    bool lookupTexture(uint64_t hash, uint64_t frame, uint32_t& textureIndex, float2& textureScale,
                       float3& textureDimensions, bool& textureReplaced, bool& hasMipmaps, bool& halfShift);
    bool lookupTextureScaled(uint64_t hash, uint64_t frame, uint32_t& textureIndex) override;
    // None for a free slot or an index past the slots.
    Texture* getTexture(uint32_t textureIndex);
    // The slot's decoded image, else its raw texture memory; none for a
    // free slot or an index past the slots.
    rhi::RenderTexture* textureAt(uint32_t textureIndex) override;
    // What drawing reads of the map once per workload.
    void snapshot(TextureMapSnapshot& out);
    // The same as the framebuffer renderer's texture slots read it.
    void snapshotSlots(TextureSlotSnapshot& out) override;
    bool lookupTexture(uint64_t hash, uint64_t frame, TextureLookup& lookup) override;

    void incrementLockCounter() override;
    void decrementLockCounter() override;

    void getMemoryStats(uint64_t& used, uint64_t& cached, uint64_t& limit);
    void setMemoryLimit(uint64_t limit);

    uint32_t threadCount() const { return streamThreads; }
    TextureUploadCounts uploadCounts();

    // "The texture mutex" guards the map (and the lock counter); pack code
    // and the framebuffer renderer take it to read the map directly.
    std::mutex textureMapMutex;
    TextureMap textureMap;

private:
    void uploadThreadLoop();
    // One batch of `uploads`, recorded, run and published.
    void uploadBatch(std::vector<TextureUpload>& uploads);
    void growUploadResources(size_t count);

    const ShaderLibrary* shaderLibrary;
    QueueWorker* directWorker;
    QueueWorker* copyWorker;
    uint32_t streamThreads;

    std::vector<TextureUpload> uploadQueue;
    std::mutex uploadMutex;
    std::condition_variable uploadQueueChanged;
    std::condition_variable uploadQueueFinished;
    bool uploadThreadRunning = true; // guarded by uploadMutex

    std::unique_ptr<rhi::RenderCommandSemaphore> copyToDirectSemaphore;
    std::unique_ptr<rhi::RenderPool> uploadBufferPool;
    std::vector<std::unique_ptr<rhi::RenderBuffer>> tmemUploadBuffers;
    std::vector<std::unique_ptr<TextureCacheDescriptorSet>> uploadDescriptorSets;
    TextureUploadCounts counts; // guarded by uploadMutex
    TextureMapSnapshot slotSnapshotScratch; // guarded by textureMapMutex
    int32_t lockCounter = 0;    // guarded by textureMapMutex

    std::thread uploadThread; // last: started once everything above exists
};

} // namespace Prism
