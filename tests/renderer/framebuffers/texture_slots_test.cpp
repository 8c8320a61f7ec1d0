#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <memory>

#include "prism/framebuffers/framebuffer_manager.h"
#include "prism/framebuffers/texture_slots.h"

namespace {

using Prism::GPUTile;
using Prism::TextureSlots;
namespace Flag = Prism::GPUTileFlag;

// Stands for a GPU texture; never reaches a device.
struct FakeTexture final : rhi::RenderTexture {
    rhi::RenderTextureDesc desc;
    std::string name;
    std::unique_ptr<rhi::RenderTextureView> createTextureView(const rhi::RenderTextureViewDesc&) override { return nullptr; }
    const rhi::RenderTextureDesc& getDesc() const override { return desc; }
    rhi::RenderTextureLayout getLayout() const override { return rhi::RenderTextureLayout::UNKNOWN; }
    void setName(const std::string& n) override { name = n; }
    const std::string& getName() const override { return name; }
};

// A texture cache of `slots.textures.size()` slots; look-ups answer from `hashes`.
struct FakeCache : Prism::TextureSlotSource {
    Prism::TextureSlotSnapshot slots;
    std::map<uint64_t, Prism::TextureLookup> hashes;

    void snapshotSlots(Prism::TextureSlotSnapshot& out) override { out = slots; }
    bool lookupTexture(uint64_t hash, uint64_t, Prism::TextureLookup& lookup) override {
        const auto found = hashes.find(hash);
        lookup = found != hashes.end() ? found->second : Prism::TextureLookup{};
        return found != hashes.end();
    }
};

class TextureSlotsTest : public ::testing::Test {
protected:
    // The cache's hash lookups find each of `slots` at its own slot.
    void lookUpSlots(std::initializer_list<uint32_t> slots) {
        for (uint32_t slot : slots) {
            Prism::TextureLookup l;
            l.textureIndex = slot;
            cache.hashes[slot] = l;
        }
    }
    // A cache of `count` slots, slot i holding texture i at version 1.
    void fillCache(uint32_t count) {
        while (textures.size() < count + 8) textures.push_back(std::make_unique<FakeTexture>());
        cache.slots.slotVersions.assign(count, 1);
        cache.slots.textures.clear();
        for (uint32_t i = 0; i < count; i++) cache.slots.textures.push_back(textures[i].get());
        cache.slots.replacements.assign(count, nullptr);
        cache.slots.globalVersion++;
    }
    // One pass: snapshot, GPU tiles, set update; the entries written.
    std::vector<TextureSlots::EntryWrite> pass(TextureSlots& slots, const std::vector<Prism::DrawCallTile>& tiles = {},
                                               const std::vector<TextureSlots::DrawTiles>& draws = {}) {
        slots.waitForTextureCache(cache);
        gpuTiles.resize(tiles.size());
        slots.updateGPUTiles(tiles.data(), uint32_t(tiles.size()), gpuTiles.data(), framebuffers, cache, 1, draws);
        slots.updateTextureSet();
        return slots.lastWrites();
    }
    static Prism::DrawCallTile cacheTile(uint64_t hash) {
        Prism::DrawCallTile tile;
        tile.textureHash = hash;
        tile.valid = 1;
        return tile;
    }
    // A tile served by tile copy `id`, whose copy is 64 x 32 target pixels
    // for a 32 x 16 tile.
    Prism::DrawCallTile copyTile(uint64_t id, rhi::RenderTexture* texture) {
        Prism::TileCopy& copy = framebuffers.tileCopies[id];
        copy.id = id;
        copy.width = 64;
        copy.height = 32;
        copy.textureWidth = 64;
        copy.textureHeight = 32;
        copy.ulScale[1] = false;
        copy.texelShift[0] = 3;
        copy.texture.reset(texture);
        Prism::DrawCallTile tile = cacheTile(id);
        tile.servedByTileCopy = 1;
        tile.tileCopyWidth = 32;
        tile.tileCopyHeight = 16;
        return tile;
    }
    static std::vector<uint32_t> entries(const std::vector<TextureSlots::EntryWrite>& writes) {
        std::vector<uint32_t> out;
        for (const auto& w : writes) out.push_back(w.entry);
        return out;
    }

    FakeCache cache;
    Prism::FramebufferManager framebuffers;
    std::vector<std::unique_ptr<FakeTexture>> textures;
    std::vector<GPUTile> gpuTiles;
};

TEST_F(TextureSlotsTest, CapacityGrowsByHalfAgainTheSlotsInUse) {
    TextureSlots slots(nullptr, 8192);
    fillCache(100);
    pass(slots);
    EXPECT_EQ(slots.capacity(), 151u);
    fillCache(140);
    pass(slots);
    EXPECT_EQ(slots.capacity(), 151u) << "still fits";
    fillCache(151);
    pass(slots);
    EXPECT_EQ(slots.capacity(), 228u);
}

TEST_F(TextureSlotsTest, OnlyChangedSlotsAndTileCopiesAreWritten) {
    TextureSlots slots(nullptr, 64);
    fillCache(4);
    EXPECT_EQ(entries(pass(slots)), (std::vector<uint32_t>{0, 1, 2, 3})) << "first pass writes every slot";

    cache.slots.freeSlots = {2};
    cache.slots.textures[2] = nullptr;
    auto* copyTexture = new FakeTexture;
    const auto writes = pass(slots, {copyTile(77, copyTexture)});
    ASSERT_EQ(writes.size(), 1u) << "unchanged global version: only the tile copy";
    EXPECT_EQ(writes[0].entry, 2u);
    EXPECT_EQ(writes[0].texture, copyTexture);
    EXPECT_EQ(gpuTiles[0].textureIndex, 2u);

    // The cache gives slot 2 a texture again, at the version it had before:
    // the copy's write made the slot's applied version 0, so it is written.
    cache.slots.freeSlots.clear();
    cache.slots.textures[2] = textures[5].get();
    cache.slots.globalVersion++;
    const auto again = pass(slots);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].entry, 2u);
    EXPECT_EQ(again[0].texture, textures[5].get());
    EXPECT_TRUE(pass(slots).empty()) << "a steady cache writes nothing";
}

TEST_F(TextureSlotsTest, SwitchingReplacementsRewritesEverySlot) {
    TextureSlots slots(nullptr, 64);
    fillCache(3);
    FakeTexture replacement;
    cache.slots.replacements[1] = &replacement;
    pass(slots);
    cache.slots.replacementsEnabled = false;
    const auto off = pass(slots);
    ASSERT_EQ(off.size(), 3u);
    EXPECT_EQ(off[1].texture, textures[1].get());
    cache.slots.replacementsEnabled = true;
    const auto on = pass(slots);
    ASSERT_EQ(on.size(), 3u);
    EXPECT_EQ(on[1].texture, &replacement);
}

TEST_F(TextureSlotsTest, GpuTilesFromTheCacheAndFromTileCopies) {
    TextureSlots slots(nullptr, 64);
    fillCache(4);
    Prism::TextureLookup found;
    found.textureIndex = 3;
    found.textureScale = {2.0f, 4.0f};
    found.textureDimensions = {8, 8, 1};
    found.hasMipmaps = true;
    cache.hashes[0xAB] = found;
    found.textureReplaced = true;
    cache.hashes[0xCD] = found;

    Prism::DrawCallTile exceeds = cacheTile(0xAB);
    exceeds.exceedsTMEM = 1;
    Prism::DrawCallTile replacedExceeds = cacheTile(0xCD);
    replacedExceeds.exceedsTMEM = 1;
    Prism::DrawCallTile reinterpreted = copyTile(9, new FakeTexture);
    reinterpreted.reinterpret = 1;
    gpuTiles.assign(6, GPUTile{});
    const std::vector<Prism::DrawCallTile> tiles = {exceeds, replacedExceeds, cacheTile(0xEE), copyTile(8, new FakeTexture),
                                                    reinterpreted};
    for (GPUTile& t : gpuTiles) t.flags = 0xF00u | Flag::Written;
    slots.waitForTextureCache(cache);
    slots.updateGPUTiles(tiles.data(), uint32_t(tiles.size()), gpuTiles.data(), framebuffers, cache, 1);

    EXPECT_EQ(gpuTiles[0].textureIndex, 3u);
    EXPECT_EQ(gpuTiles[0].tcScale, (Prism::float2{2.0f, 4.0f}));
    EXPECT_EQ(gpuTiles[0].ulScale, (Prism::float2{2.0f, 4.0f}));
    EXPECT_EQ(gpuTiles[0].texelMask.x, 0xFFFFFFFFu);
    EXPECT_EQ(gpuTiles[0].flags, 0xF00u | Flag::WholeImage | Flag::HasMipmaps);
    EXPECT_EQ(gpuTiles[1].flags, 0xF00u | Flag::TrueColor | Flag::HasMipmaps) << "a replacement is never read as TMEM";
    EXPECT_EQ(gpuTiles[2].textureIndex, 0u) << "an unknown hash samples slot 0";
    EXPECT_EQ(gpuTiles[2].tcScale, (Prism::float2{1.0f, 1.0f}));

    const GPUTile& copy = gpuTiles[3];
    EXPECT_EQ(copy.textureIndex, 4u) << "the first slot past the cache's";
    EXPECT_EQ(copy.tcScale, (Prism::float2{2.0f, 2.0f}));
    EXPECT_EQ(copy.ulScale, (Prism::float2{2.0f, 1.0f})) << "only S asks for scaled upper-left coordinates";
    EXPECT_EQ(copy.texelShift.x, 3u);
    EXPECT_EQ(copy.textureDimensions, (Prism::float3{64, 32, 1}));
    EXPECT_EQ(copy.flags, 0xF00u | Flag::TrueColor | Flag::TileCopy | Flag::RawTileCopy);
    EXPECT_EQ(gpuTiles[4].flags, 0xF00u | Flag::TrueColor | Flag::TileCopy);
    EXPECT_EQ(gpuTiles[4].textureIndex, 5u);
    for (size_t i = 0; i < tiles.size(); i++) EXPECT_EQ(gpuTiles[i].neighbourRight, GPUTile::NoNeighbour);
}

TEST_F(TextureSlotsTest, UnusedTilesAndVanishedCopiesKeepTheirRecord) {
    TextureSlots slots(nullptr, 64);
    fillCache(1);
    Prism::DrawCallTile unused = cacheTile(1);
    unused.valid = 0;
    Prism::DrawCallTile vanished = cacheTile(404);
    vanished.servedByTileCopy = 1;
    GPUTile before;
    before.textureIndex = 9;
    before.flags = 0x3F;
    before.neighbourRight = 5;
    before.neighbourDown = 6;
    before.neighbourPad = 7;
    gpuTiles.assign(2, before);
    const std::vector<Prism::DrawCallTile> tiles = {unused, vanished};
    slots.waitForTextureCache(cache);
    slots.updateGPUTiles(tiles.data(), 2, gpuTiles.data(), framebuffers, cache, 1);
    for (const GPUTile& t : gpuTiles) {
        EXPECT_EQ(t.textureIndex, 9u);
        EXPECT_EQ(t.flags, 0x3Fu);
        EXPECT_EQ(t.neighbourRight, GPUTile::NoNeighbour);
        EXPECT_EQ(t.neighbourDown, GPUTile::NoNeighbour);
        EXPECT_EQ(t.neighbourPad, 0u);
    }
}

TEST_F(TextureSlotsTest, MoreSlotsThanTheArrayMapTheSlotsAPassUsesOntoEntries) {
    TextureSlots slots(nullptr, 4);
    fillCache(10);
    lookUpSlots({7, 2, 9});
    const auto writes = pass(slots, {cacheTile(7), cacheTile(2), cacheTile(7), cacheTile(9)});
    EXPECT_TRUE(slots.entriesMapped());
    EXPECT_EQ(gpuTiles[0].textureIndex, 0u);
    EXPECT_EQ(gpuTiles[1].textureIndex, 1u);
    EXPECT_EQ(gpuTiles[2].textureIndex, 0u);
    EXPECT_EQ(gpuTiles[3].textureIndex, 2u);
    std::map<uint32_t, rhi::RenderTexture*> written;
    for (const auto& w : writes) written[w.entry] = w.texture;
    EXPECT_EQ(written, (std::map<uint32_t, rhi::RenderTexture*>{
                           {0, textures[7].get()}, {1, textures[2].get()}, {2, textures[9].get()}}));
    EXPECT_TRUE(pass(slots, {cacheTile(7), cacheTile(2), cacheTile(9)}).empty()) << "entries holding the same textures stay";

    // Back within the array's size, the entries mirror the slots again.
    fillCache(3);
    EXPECT_EQ(entries(pass(slots)), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_FALSE(slots.entriesMapped());
}

// A pass whose draws sample more textures than the array holds fills one
// array after another, a draw's tiles all in one, so that every draw finds
// its own textures; the next pass that needs fewer uses the first alone.
TEST_F(TextureSlotsTest, APassSamplingMoreTexturesThanTheArrayHoldsIsDrawnInParts) {
    TextureSlots slots(nullptr, 4);
    fillCache(12);
    lookUpSlots({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    // Four draws of two, two, two and one tiles over six textures; the
    // third draw reuses texture 7 but brings 5, which no longer fits.
    const std::vector<uint32_t> slotOfTile = {7, 2, 9, 3, 5, 7, 8};
    const std::vector<TextureSlots::DrawTiles> draws = {{0, 2}, {2, 2}, {4, 2}, {6, 1}};
    std::vector<Prism::DrawCallTile> tiles;
    for (uint32_t slot : slotOfTile) tiles.push_back(cacheTile(slot));
    std::map<std::pair<uint32_t, uint32_t>, rhi::RenderTexture*> held; // (array, entry)
    for (const auto& w : pass(slots, tiles, draws)) held[{w.array, w.entry}] = w.texture;
    EXPECT_EQ(slots.arraysUsed(), 2u);
    const std::vector<uint32_t> arrayOfDraw = {0, 0, 1, 1};
    for (uint32_t d = 0; d < draws.size(); d++) {
        for (uint32_t i = draws[d].first; i < draws[d].first + draws[d].count; i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(slots.arrayOfTile(i), arrayOfDraw[d]) << "a draw's tiles share its array";
            EXPECT_LT(gpuTiles[i].textureIndex, 4u);
            const std::pair<uint32_t, uint32_t> place{arrayOfDraw[d], gpuTiles[i].textureIndex};
            EXPECT_EQ(held[place], textures[slotOfTile[i]].get());
        }
    }

    // Fewer textures again: one array, the second's entries left as they are
    // (it is bound by no draw).
    const auto writes = pass(slots, {cacheTile(9), cacheTile(8)}, {{0, 1}, {1, 1}});
    EXPECT_EQ(slots.arraysUsed(), 1u);
    EXPECT_EQ(slots.arrayOfTile(1), 0u);
    for (const auto& w : writes) EXPECT_EQ(w.array, 0u);
}

// Tiles no draw samples (a pair left undrawn, draws past the limit) take
// no entry, so they neither push a draw into another array nor count as a
// draw sampling more textures than an array holds; draws whose tiles overlap
// share an array.
TEST_F(TextureSlotsTest, OnlyTheTilesOfTheDrawsTakeArrayEntries) {
    TextureSlots slots(nullptr, 4);
    fillCache(12);
    lookUpSlots({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    // Tiles 2 to 6 belong to no draw; the last two draws overlap.
    const std::vector<uint32_t> slotOfTile = {7, 2, 9, 3, 5, 10, 11, 4, 6, 7};
    std::vector<Prism::DrawCallTile> tiles;
    for (uint32_t slot : slotOfTile) tiles.push_back(cacheTile(slot));
    std::map<uint32_t, rhi::RenderTexture*> held;
    for (const auto& w : pass(slots, tiles, {{0, 2}, {7, 2}, {8, 2}})) held[w.entry] = w.texture;
    EXPECT_EQ(slots.arraysUsed(), 1u);
    for (uint32_t i : {0u, 1u, 7u, 8u, 9u}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(slots.arrayOfTile(i), 0u);
        ASSERT_LT(gpuTiles[i].textureIndex, 4u);
        EXPECT_EQ(held[gpuTiles[i].textureIndex], textures[slotOfTile[i]].get());
    }
}

// Binding the array reads every entry, so none may keep a texture that is
// gone: the cache destroys what it evicts once the pass ends, and a tile
// copy lives only as long as its copy. Without a device the placeholder is
// no texture (nullptr in the writes).
TEST_F(TextureSlotsTest, EntriesOfEvictedSlotsAndOldTileCopiesGoBackToThePlaceholder) {
    TextureSlots slots(nullptr, 64);
    fillCache(4);
    pass(slots);
    // Slot 1 evicted: the cache frees it without a new version.
    cache.slots.textures[1] = nullptr;
    cache.slots.freeSlots = {1};
    auto written = pass(slots);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].entry, 1u);
    EXPECT_EQ(written[0].texture, nullptr);
    EXPECT_TRUE(pass(slots).empty()) << "the placeholder stays written";

    // A tile copy past the cache's slots, then a pass without it, then one
    // with a copy in the freed slot, then one without.
    cache.slots.freeSlots.clear();
    cache.slots.textures[1] = textures[1].get();
    cache.slots.globalVersion++;
    cache.slots.slotVersions[1]++;
    pass(slots);
    pass(slots, {copyTile(5, new FakeTexture)});
    written = pass(slots);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].entry, 4u);
    EXPECT_EQ(written[0].texture, nullptr);

    cache.slots.textures[2] = nullptr;
    cache.slots.freeSlots = {2};
    pass(slots, {copyTile(6, new FakeTexture)});
    written = pass(slots);
    ASSERT_EQ(written.size(), 1u) << "the copy's entry, once: the freed slot is the same one";
    EXPECT_EQ(written[0].entry, 2u);
    EXPECT_EQ(written[0].texture, nullptr);
}

TEST_F(TextureSlotsTest, MappedEntriesAPassNoLongerUsesGoBackToThePlaceholder) {
    TextureSlots slots(nullptr, 4);
    fillCache(10);
    lookUpSlots({7, 2, 9});
    pass(slots, {cacheTile(7), cacheTile(2), cacheTile(9)});
    const auto written = pass(slots, {cacheTile(9)});
    std::map<uint32_t, rhi::RenderTexture*> entries;
    for (const auto& w : written) entries[w.entry] = w.texture;
    EXPECT_EQ(entries, (std::map<uint32_t, rhi::RenderTexture*>{{0, textures[9].get()}, {1, nullptr}, {2, nullptr}}));
    EXPECT_TRUE(pass(slots, {cacheTile(9)}).empty());
}

} // namespace
