#pragma once
// Every texture the renderer samples: texture memory queued by the
// rasteriser state becomes GPU textures on the cache's "Prism Texture"
// thread (raw bytes, and RGBA8 decoded on the GPU where asked), enters the
// texture map under its hash and is evicted by age. Readers hold the lock
// counter while they may still sample; evicted textures are deleted only
// when it returns to 0.
//
// Replacement packs (folders or zip archives) are loaded into the map's
// replacement part; the upload thread looks every new texture up in them
// and attaches the image a pack names, read at once or streamed by the
// "Prism Stream" threads while a small version from the pack's low-mip
// cache stands in.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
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
struct StreamThread;
struct TextureCacheDescriptorSet;
struct ReplacementBatch;

// A file of a pack to read and decode on a stream thread.
struct StreamRequest {
    uint32_t databaseIndex = 0;
    std::string relativePath;
    bool preload = false; // the pack loader's, held for good once loaded
    uint64_t generation = 0; // of the replacement map when requested
};

// A decoded image handed from a stream thread to the upload thread.
struct StreamResult {
    std::unique_ptr<Texture> texture;
    uint32_t databaseIndex = 0;
    std::string relativePath;
    bool preload = false;
    uint64_t generation = 0;
};

// A texture to look up again, found in a pack while the map had this
// generation.
struct ReplacementCheck {
    ReplacementResolvedPath path;
    uint64_t generation = 0;
};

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

// What the developer inspector shows of the loaded packs.
struct ReplacementPackStatus {
    // The packs of the last load, in precedence order; after a failed load
    // the ones it was given, though none of them is open.
    std::vector<ReplacementSource> sources;
    // One folder loaded: its database can be edited and saved; the values
    // below are that database's.
    bool editable = false;
    ReplacementOperation defaultOperation = ReplacementOperation::Stream;
    ReplacementShift defaultShift = ReplacementShift::Half;
    size_t entryCount = 0;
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
    // cache. Starts the upload thread and `threadCount` stream threads.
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

    uint32_t threadCount() const { return uint32_t(streamThreads.size()); }
    TextureUploadCounts uploadCounts();

    // Pack loading. Replaces every loaded pack by `sources` (the last one
    // wins where two name one texture); images whose operation is Preload
    // are loaded before it returns. False, with a line on standard error
    // naming each source that cannot be opened, when one cannot; the packs
    // are then all unloaded. False too, with its line, while no stream thread
    // runs (the system gave none). An empty list only clears.
    bool loadReplacementDirectories(const std::vector<ReplacementSource>& sources);
    bool loadReplacementDirectory(const ReplacementSource& source);
    // Unloads every pack and replacement image and detaches them.
    void clearReplacements();

    // Streams. Returns once no request is queued and no stream thread is
    // busy; with `clearQueue` the queued requests are dropped first.
    void waitForStreams(bool clearQueue);
    // Tests read it: the requests queued and not yet taken by a stream thread.
    size_t queuedStreamRequests() {
        std::lock_guard lock(streamMutex);
        return streamRequests.size();
    }
    // Microseconds spent reading a streamed file, on average; 0 before any.
    uint64_t averageStreamTime();
    // Requests read since the last reset, found or not.
    uint64_t streamedFileCount();
    void resetStreamStatistics();
    void addStreamTime(uint64_t microseconds);

    // Editing the pack of one loaded folder (else false or nothing). Every
    // edit changes the database held in memory and is seen by the next
    // look-ups; only saving writes "prism.json".
    // `relativePath` names an image of the pack (either slash); false when
    // it cannot be read or decoded, leaving the database as it was.
    bool replaceTexture(uint64_t hash, const std::string& relativePath, ReplacementShift shift);
    // Writes "prism.json", keeping the previous one as "prism.json.old";
    // false with one line when it cannot, the file then as it was.
    bool saveReplacementDatabase();
    // Drops entries with neither a path nor a resolved image.
    void removeUnusedEntries();
    void setDefaultOperation(ReplacementOperation operation);
    void setDefaultShift(ReplacementShift shift);
    // Nothing for a hash without an entry.
    void setReplacementOperation(uint64_t hash, ReplacementOperation operation);
    void setReplacementShift(uint64_t hash, ReplacementShift shift);
    ReplacementPackStatus replacementPackStatus();
    // Entries first to first + count - 1 of the editable database, fewer
    // past its end; none without one.
    std::vector<ReplacementTexture> replacementEntries(size_t first, size_t count);

    // "The texture mutex" guards the map (and the lock counter); pack code
    // and the framebuffer renderer take it to read the map directly.
    std::mutex textureMapMutex;
    TextureMap textureMap;

private:
    friend struct StreamThread;

    void uploadThreadLoop();
    // One batch of `uploads` and replacement work, recorded, run and published.
    void uploadBatch(std::vector<TextureUpload>& uploads, ReplacementBatch& replacements);
    void growUploadResources(size_t count);

    // Replacement look-up; every one runs with the texture mutex held.
    // Appends the check of the newest pack that names the texture, if any;
    // with `onlyHash` only a pack whose hash of it is that value matches.
    void findReplacement(uint64_t hash, uint32_t width, uint32_t height, uint32_t tlut, const TileDescriptor& loadTile,
                         const std::vector<uint8_t>& bytes, bool decodeTMEM, std::vector<ReplacementCheck>& checks,
                         uint64_t onlyHash);
    // Enters the batch's stream results and releases the checks waiting
    // for their files.
    void takeStreamResults(ReplacementBatch& batch);
    // Turns the batch's checks into assignments; decodes images read now
    // on the copy list.
    void resolveChecks(ReplacementBatch& batch);
    void applyAssignments(ReplacementBatch& batch);
    // Looks every cached texture up again; the caller holds the texture mutex.
    void recheckReplacements(bool dropPendingChecks, uint64_t onlyHash);
    // Decodes a file of pack `databaseIndex` on the loader list, waiting
    // for it; none when it is empty, unreadable or no image. Texture mutex held.
    std::unique_ptr<Texture> loadPackImage(uint32_t databaseIndex, const std::string& relativePath);
    // Edits of the one folder pack's database, each checking that it is
    // editable and looking the affected textures up again.
    void changeDefault(const std::function<void(ReplacementDatabase&, ReplacementResolvedPathMap&)>& change);
    // The entry of `hash` changed and re-resolved; nothing without an entry.
    void changeEntry(uint64_t hash, const std::function<void(ReplacementTexture&)>& change);
    bool openSources(const std::vector<ReplacementSource>& sources);
    void readPacks();

    const ShaderLibrary* shaderLibrary;
    QueueWorker* directWorker;
    QueueWorker* copyWorker;

    std::unique_ptr<rhi::RenderCommandList> loaderCommandList; // on the copy queue; pack loading and editing
    std::unique_ptr<rhi::RenderCommandFence> loaderCommandFence;

    std::deque<StreamRequest> streamRequests; // a stack: newest at the back
    std::mutex streamMutex;
    std::condition_variable streamRequestsChanged;
    int32_t activeStreamThreads = 0; // guarded by streamMutex
    std::mutex streamStatisticsMutex;
    uint64_t streamTimeTotal = 0;
    uint64_t streamedCount = 0;
    std::vector<std::unique_ptr<StreamThread>> streamThreads;

    std::vector<StreamResult> streamResults;        // guarded by uploadMutex
    std::vector<StreamResult> preloadResults;       // guarded by uploadMutex; the pack loader's
    std::vector<ReplacementCheck> pendingReplacementChecks; // guarded by uploadMutex
    std::vector<std::unique_ptr<rhi::RenderBuffer>> replacementUploadBuffers; // upload thread only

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
