#pragma once
// The raster programs sample textures by index from one texture array (sets
// 1 and 2), and every texture tile of a workload is described to them by a
// GPU tile record. The texture slots keep that array in step with the
// texture cache's slots, written incrementally by version, place textures
// the cache does not hold (framebuffer tile copies) in free slots, and fill
// the workload's GPU tiles.
//
// The array's size is fixed by the raster pipeline layout: the device's
// limit (textureArrayCapacityLimit). While the slots in use fit it, array
// entry i mirrors cache slot i. When the cache holds more slots than that,
// each pass maps the slots its tiles use onto entries in order of first
// use, and GPUTile.textureIndex names the entry. A pass that samples more
// textures than one array holds is drawn in parts: its draws fill one
// array after another (a draw's tiles never span two), and each draw binds
// the array of its tiles. Entries nothing uses hold a placeholder texture,
// since without descriptor indexing every entry must be written before a
// draw reads the array.
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "prism/frame/draw_records.h"
#include "prism/frame/tile_records.h"
#include "prism/framebuffers/descriptor_sets.h"
#include "prism/vectors.h"
#include "rhi/rhi.h"

namespace Prism {

struct FramebufferManager;

// What drawing reads of the texture cache's slots once per pass.
struct TextureSlotSnapshot {
    std::vector<uint32_t> slotVersions;
    // The slot's GPU texture (its decoded image, else its raw texture
    // memory); none for a free slot.
    std::vector<rhi::RenderTexture*> textures;
    std::vector<rhi::RenderTexture*> replacements; // none where the slot has none
    std::vector<uint32_t> freeSlots;
    uint32_t globalVersion = 0;
    bool replacementsEnabled = true;
};

// The result of a look-up: the slot and how to sample what it holds.
struct TextureLookup {
    uint32_t textureIndex = 0;
    float2 textureScale{1.0f, 1.0f};
    float3 textureDimensions;
    bool textureReplaced = false;
    bool hasMipmaps = false;
    bool halfShift = false;
};

// The texture cache as the slots see it. Implementations take their own lock.
struct TextureSlotSource {
    virtual ~TextureSlotSource() = default;
    virtual void snapshotSlots(TextureSlotSnapshot& out) = 0;
    // The slot of `hash`, marked used at `frame`; false with slot 0 and the
    // default scale when the cache does not hold it.
    virtual bool lookupTexture(uint64_t hash, uint64_t frame, TextureLookup& lookup) = 0;
};

// GPUTile.flags bits the slots write.
namespace GPUTileFlag {
enum : uint32_t {
    RawTileCopy = 1u << 0,   // a tile copy sampled as the framebuffer's own colours (not reinterpreted)
    TrueColor = 1u << 1,     // a replacement or a tile copy: not decoded from texture memory
    TileCopy = GPUTile::FlagTileCopy,
    WholeImage = GPUTile::FlagWholeImage, // a tile sampled beyond texture memory: its texels decoded from the memory's image
    HasMipmaps = 1u << 4,
    HalfShift = 1u << 5,
    Written = 0x3Fu,         // the bits above; higher bits are the workload's
};
}

class TextureSlots {
public:
    struct SlotWrite {
        rhi::RenderTexture* texture = nullptr;
        uint32_t slot = 0;
        const rhi::RenderTextureView* view = nullptr;
    };
    struct TextureBarrier {
        rhi::RenderTexture* texture = nullptr;
        rhi::RenderTextureLayout layout = rhi::RenderTextureLayout::SHADER_READ;
    };
    // One texture written into an array entry by the last updateTextureSet.
    struct EntryWrite {
        uint32_t entry = 0;
        rhi::RenderTexture* texture = nullptr;
        uint32_t array = 0;
    };

    // Without a device nothing is created and only the bookkeeping runs;
    // `arrayLimit` is then the array's size.
    TextureSlots(rhi::RenderDevice* device, uint32_t arrayLimit);
    ~TextureSlots();
    TextureSlots(const TextureSlots&) = delete;
    TextureSlots& operator=(const TextureSlots&) = delete;

    void waitForTextureCache(TextureSlotSource& cache);
    uint32_t allocateTextureSlot();
    uint32_t addTextureSlot(rhi::RenderTexture* texture);
    // The tiles one draw samples, relative to the tiles updateGPUTiles is handed.
    struct DrawTiles {
        uint32_t first = 0;
        uint32_t count = 0;
    };
    // `tiles` are the workload's tiles from `firstTile` on; `draws`, by
    // ascending first tile, the tiles each draw of the pass samples. Mapped,
    // only those take entries (a tile no draw samples is never read); with
    // no draws given every tile counts as one draw's.
    void updateGPUTiles(const DrawCallTile* tiles, uint32_t tileCount, GPUTile* out, const FramebufferManager& framebuffers,
                        TextureSlotSource& cache, uint64_t frameKey, std::span<const DrawTiles> draws = {},
                        uint32_t firstTile = 0);
    void updateTextureSet();

    TextureArrayDescriptorSet* textureSet(uint32_t array = 0) const {
        return array < arrays.size() ? arrays[array].set.get() : nullptr;
    }
    // The array the draw whose first tile is `tile` samples in this pass.
    uint32_t arrayOfTile(uint32_t tile) const { return tile < tileArrays.size() ? tileArrays[tile] : 0; }
    // The arrays this pass fills: more than one when its draws sample more
    // textures than one holds.
    uint32_t arraysUsed() const { return mapped ? usedArrays : 1; }
    // The capacity the slots asked for last: half again the slots in use.
    uint32_t capacity() const { return requestedCapacity; }
    uint32_t arraySize() const { return arrayLimit; }
    bool entriesMapped() const { return mapped; }
    const std::vector<EntryWrite>& lastWrites() const { return writes; }
    // Barriers the next uploadBuffers records (tile copies, the placeholder),
    // taken by the caller.
    std::vector<TextureBarrier>& pendingBarriers() { return barriers; }

private:
    // One texture array and what its entries hold.
    struct Array {
        std::unique_ptr<TextureArrayDescriptorSet> set;
        std::vector<rhi::RenderTexture*> entryTextures; // what each entry holds now
        std::unordered_map<uint32_t, uint32_t> slotEntries; // this pass's, when mapped
        uint32_t mappedEntries = 0; // entries the last mapped pass used
    };
    uint32_t entryFor(Array& array, uint32_t slot);
    // Maps the slots of tiles [first, end) onto the pass's current array,
    // moving on to a new array first when they do not all fit.
    void mapDraw(const uint32_t* tileSlots, uint32_t first, uint32_t end, GPUTile* out, uint32_t firstTile);
    Array& arrayAt(uint32_t index);
    void writeEntry(Array& array, uint32_t index, uint32_t entry, rhi::RenderTexture* texture,
                    const rhi::RenderTextureView* view);
    // Writes `texture` (the placeholder for none) unless the entry holds it.
    void restoreEntry(Array& array, uint32_t index, uint32_t entry, rhi::RenderTexture* texture);
    rhi::RenderTexture* cacheTextureOf(uint32_t slot) const;

    rhi::RenderDevice* device;
    uint32_t arrayLimit;
    std::unique_ptr<rhi::RenderTexture> placeholder;
    std::vector<Array> arrays; // the first is the one the slots mirror
    uint32_t requestedCapacity = 0;

    TextureSlotSnapshot snapshot;
    uint32_t slotCount = 0;
    std::vector<SlotWrite> pendingWrites;
    std::vector<TextureBarrier> barriers;

    std::vector<uint32_t> appliedVersions;
    uint32_t appliedGlobalVersion = 0;
    bool appliedReplacements = true;

    // Entry mapping, when the slots outgrow the array.
    bool mapped = false;
    uint32_t usedArrays = 1;
    std::vector<uint32_t> tileArrays; // per workload tile, this pass
    std::vector<uint32_t> tileSlots;
    // Entries a texture may still occupy that the next pass must look at:
    // the last pass's tile copies, the entries the last mapped pass used, or
    // every entry of the first array once the way of filling changes.
    std::vector<uint32_t> copyEntries;
    uint32_t mappedEntries = 0;
    bool sweepEveryEntry = false;
    bool overflowLogged = false;

    std::vector<EntryWrite> writes;
};

} // namespace Prism
