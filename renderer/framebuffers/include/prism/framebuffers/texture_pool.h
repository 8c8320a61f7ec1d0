#pragma once
// Two containers that carry console-memory contents towards the render
// targets: a pool of temporary textures into which framebuffer bytes are
// decoded, and a change set of console-memory ranges copied when they were
// seen to change. Neither is synchronised: each belongs to the thread that
// owns its workload at the time.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "prism/framebuffers/descriptor_sets.h"
#include "rhi/rhi.h"

namespace Prism {

struct QueueWorker;

struct PoolTexture {
    enum Kind : uint32_t { Color = 0, Depth = 1 };

    uint64_t id = 0;
    uint32_t kind = Color;
    uint32_t width = 0;  // a multiple of 32
    uint32_t height = 0; // a multiple of 32
    std::unique_ptr<rhi::RenderTexture> texture;
    // Marks the pixels that carry a change.
    std::unique_ptr<rhi::RenderTexture> booleanTexture;
    // Samples both textures; the decoding programs write them through
    // `textureSet`. Members are destroyed sets first, then the textures.
    std::unique_ptr<TexturePoolUploadDescriptorSet> uploadSet;
    std::unique_ptr<TexturePoolTextureDescriptorSet> textureSet;
    bool inUse = false;
};

struct TexturePool {
    uint64_t nextId = 0;
    // Entries live as long as the pool; only `inUse` changes.
    std::map<uint64_t, PoolTexture> entries;

    // The first free entry of the kind and of the size rounded up to
    // multiples of 32, else a new one; marked in use. Colour textures take
    // the colour-target format of `highPrecision`, depth ones R32_FLOAT.
    PoolTexture* acquire(QueueWorker* worker, uint32_t kind, uint32_t width, uint32_t height, bool highPrecision);
    // An id that is not in the pool changes nothing.
    void release(uint64_t id);
    void releaseAll();
};

// Rounds up to a multiple of 32; 0 stays 0.
constexpr uint32_t poolTextureSize(uint32_t size) { return ((size - 1) & ~31u) + 32; }

struct RdramChange {
    uint32_t index = 0;   // the workload's framebuffer pair when captured
    uint32_t address = 0; // console address of the first byte
    uint32_t offset = 0;  // of the copy in RdramChangeSet::bytes
    uint32_t length = 0;
};

struct RdramChangeSet {
    uint32_t usedBytes = 0;
    // Only grows; bytes past usedBytes are spare.
    std::vector<uint8_t> bytes;
    std::vector<RdramChange> changes;

    RdramChangeSet() { reset(); }
    // Empties the set and keeps its byte storage.
    void reset();
    void addChange(uint32_t index, uint32_t address, const uint8_t* source, uint32_t length);
    // The last change of `address` captured at or before pair `index`, or null.
    const RdramChange* findChange(uint32_t index, uint32_t address) const;
    const uint8_t* changeBytes(const RdramChange& change) const { return bytes.data() + change.offset; }
};

} // namespace Prism
