// The texture map without a device: slots, age-based eviction, replacements
// and their memory pool, and deferred deletion.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "prism/texture_map.h"

namespace {

using Prism::Texture;
using Prism::TextureLookup;
using Prism::TextureMap;

// A plain record with no device resource behind it. The map and pool tests only need its size, its
// mip count and the bytes it is said to occupy.
std::unique_ptr<Texture> makeTexture(uint32_t width, uint32_t height, uint64_t memorySize = 0, uint32_t mipmaps = 1) {
    auto texture = std::make_unique<Texture>();
    texture->width = width;
    texture->height = height;
    texture->memorySize = memorySize;
    texture->mipmaps = mipmaps;
    return texture;
}

// Hashes evicted at `frame`, in eviction order.
std::vector<uint64_t> evictAt(TextureMap& map, uint64_t frame) {
    std::vector<uint64_t> hashes;
    // Only hashes are reported here; the textures themselves move to the map's deletionList.
    map.evict(frame, hashes);
    return hashes;
}

// Called for its side effect: the entry's last-use frame is set and it moves to the front of the
// access list. The ASSERT leaves this helper only, so after a miss the calling test goes on,
// already marked as failed.
void use(TextureMap& map, uint64_t hash, uint64_t frame) {
    TextureLookup lookup;
    ASSERT_TRUE(map.use(hash, frame, lookup)) << "hash " << hash;
}

struct AgeCase {
    const char* name;
    uint64_t created;
    uint64_t lastUse;
    uint64_t keptAt;    // still there at this frame
    uint64_t evictedAt; // gone at this frame
};

class TextureMapAge : public testing::TestWithParam<AgeCase> {};

// The lifetime is lastUse - created, held between 8 and 128 frames, and a texture goes once its
// age since the last use reaches it. Created at 10 and used at 50 gives 40: at frame 89 the age is
// 39 and it stays, at 90 it goes. For 500 and 400 the unsigned difference wraps to a huge number
// and is cut to 128, so it goes at 528.
TEST_P(TextureMapAge, StaysUntilItsLifetimeIsOverAndNoLonger) {
    const AgeCase& row = GetParam();
    TextureMap map;
    map.add(7, row.created, makeTexture(8, 8));
    use(map, 7, row.lastUse);
    // The earlier frame has to come first, since an eviction cannot be undone and would leave
    // nothing for the second check.
    EXPECT_TRUE(evictAt(map, row.keptAt).empty());
    EXPECT_EQ(evictAt(map, row.evictedAt), std::vector<uint64_t>{7});
    TextureLookup lookup;
    EXPECT_FALSE(map.use(7, row.evictedAt, lookup));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TextureMapAge,
    testing::Values(AgeCase{"UsedOnlyInItsFirstFrameLivesEightFrames", 100, 100, 107, 108},
                    AgeCase{"LongUseIsCappedAt128Frames", 0, 1000, 1127, 1128},
                    AgeCase{"LifetimeBetweenTheBoundsIsTheThreshold", 10, 50, 89, 90},
                    // Used before its own creation frame: the unsigned lifetime is huge and capped.
                    AgeCase{"UseBeforeCreationCountsAsTheLongestLifetime", 500, 400, 527, 528}),
    [](const testing::TestParamInfo<AgeCase>& info) { return std::string(info.param.name); });

TEST(TextureMap, AWalkStopsAtAgeZeroButNotAtAYoungerNode) {
    TextureMap map;
    // Oldest first in the access list's back: 1 (long-lived, young), then 2 (short-lived, old enough).
    map.add(1, 0, makeTexture(4, 4));
    // Long use earns a long stay, so this node survives at the back of the list while the walk
    // goes on towards the front.
    use(map, 1, 100); // threshold 100, age at 110 is 10
    map.add(2, 100, makeTexture(4, 4));
    use(map, 2, 100); // threshold 8, age at 110 is 10
    EXPECT_EQ(evictAt(map, 110), std::vector<uint64_t>{2});

    // A node used in this very frame ends the walk, even with an old node nearer the front.
    TextureMap stopped;
    stopped.add(3, 0, makeTexture(4, 4));
    stopped.add(4, 0, makeTexture(4, 4));
    use(stopped, 4, 50);
    use(stopped, 3, 10); // 3 is nearer the front, but last used at 10 (age 40, threshold 10)
    // Node 4 sits at the back with age 0, so the walk ends before it gets to node 3, although 3 is
    // past its threshold of 10.
    EXPECT_TRUE(evictAt(stopped, 50).empty());
    EXPECT_EQ(stopped.accessList.size(), 2u);
}

TEST(TextureMap, FreedSlotsAreReusedLastInFirstOutAndKeepTheirVersions) {
    TextureMap map;
    // The adds fill slots 0 to 2 at frame 0. Without later use each has the shortest lifetime, 8
    // frames, which is why all go at frame 8.
    for (uint64_t hash = 1; hash <= 3; hash++) map.add(hash, 0, makeTexture(4, 4));
    const std::vector<uint32_t> versionsBefore = map.slotVersions;
    const uint32_t mapVersionBefore = map.mapVersion;
    EXPECT_EQ(evictAt(map, 8).size(), 3u);
    // Emptying a slot changes neither version; the counters move when a slot gets new content.
    EXPECT_EQ(map.slotVersions, versionsBefore);
    EXPECT_EQ(map.mapVersion, mapVersionBefore);
    // Eviction hands the textures over and destroys none, so a reader still working with one keeps
    // a valid pointer.
    EXPECT_EQ(map.deletionList.size(), 3u);
    EXPECT_EQ(map.get(0), nullptr);

    // The back of freeSlots is the next slot to be handed out.
    const uint32_t lastFreed = map.freeSlots.back();
    map.add(10, 20, makeTexture(2, 2));
    TextureLookup lookup;
    ASSERT_TRUE(map.use(10, 20, lookup));
    EXPECT_EQ(lookup.textureIndex, lastFreed);
    // The version continues from the slot's former texture. If it restarted, a reader comparing
    // versions could take the new texture for the old one.
    EXPECT_EQ(map.slotVersions[lastFreed], versionsBefore[lastFreed] + 1);
    EXPECT_EQ(map.slotCount(), 3u);
}

TEST(TextureMap, IndicesPastTheSlotsGiveNone) {
    TextureMap map;
    EXPECT_EQ(map.get(0), nullptr);
    map.add(1, 0, makeTexture(4, 4));
    EXPECT_NE(map.get(0), nullptr);
    // Index 1 is the first past the single slot, and UINT32_MAX catches a bounds check that adds
    // one or converts to a signed number.
    EXPECT_EQ(map.get(1), nullptr);
    EXPECT_EQ(map.get(UINT32_MAX), nullptr);
}

TEST(TextureMap, AMissingHashGivesIndexZeroAndUnitScaleAndLeavesTheRestAlone) {
    TextureMap map;
    TextureLookup lookup;
    // Every field starts with a value a miss would not write, so the checks can tell fields that
    // were reset from fields left alone.
    lookup.textureIndex = 9;
    lookup.textureScale = {3.0f, 3.0f};
    lookup.textureDimensions = {5.0f, 6.0f, 7.0f};
    lookup.textureReplaced = true;
    lookup.hasMipmaps = lookup.halfShift = true;
    EXPECT_FALSE(map.use(42, 1, lookup));
    EXPECT_EQ(lookup.textureIndex, 0u);
    EXPECT_EQ(lookup.textureScale, (Prism::float2{1.0f, 1.0f}));
    EXPECT_FALSE(lookup.hasMipmaps);
    EXPECT_FALSE(lookup.halfShift);
    EXPECT_TRUE(lookup.textureReplaced);
    EXPECT_EQ(lookup.textureDimensions, (Prism::float3{5.0f, 6.0f, 7.0f}));
}

TEST(TextureMap, AHashQueuedTwiceStaysReachableWhenItsOlderSlotIsEvicted) {
    TextureMap map;
    map.add(5, 0, makeTexture(4, 4));
    // The second add does not overwrite the first: the hash now names slot 1, while slot 0 lives
    // on without a name until it ages out.
    map.add(5, 90, makeTexture(8, 8));
    // Refreshes slot 1 only. At frame 100 slot 0 has age 100 against a lifetime of 8 and goes, and
    // slot 1 with age 0 ends the walk.
    use(map, 5, 100);
    // The older slot goes, but the hash still names the newer one, so it is not reported.
    EXPECT_TRUE(evictAt(map, 100).empty());
    // The older texture is still deferred for deletion even though no hash was reported, so the
    // two lists can differ in length.
    EXPECT_EQ(map.deletionList.size(), 1u);
    TextureLookup lookup;
    ASSERT_TRUE(map.use(5, 101, lookup));
    EXPECT_EQ(lookup.textureIndex, 1u);
    EXPECT_EQ(lookup.textureDimensions, (Prism::float3{8.0f, 8.0f, 1.0f}));
}

class TextureMapReplacements : public testing::Test {
protected:
    TextureMap map;
    // Refers to the pool inside map, so map must stay declared first.
    Prism::ReplacementMap& pool = map.replacementMap;

    // Of another aspect than the 8 x 4 textures below, so the two scale
    // factors differ.
    Texture* load(const char* path, uint64_t memorySize, uint32_t mipmaps = 1) {
        // The pool owns the image and the pointer returned is a plain reference to it. It may be
        // an image loaded earlier under the same path, whose memory size is then the one that
        // counts.
        return pool.addLoadedTexture(makeTexture(32, 24, memorySize, mipmaps), 0, path, true, map.deletionList);
    }
    // The list holds tracked images with no use at the moment; one attached to a slot is absent
    // from it but keeps its entry in evictableEntries.
    bool isEvictable(const Texture* texture) const {
        return std::find(pool.evictableTextures.begin(), pool.evictableTextures.end(), texture) !=
               pool.evictableTextures.end();
    }
};

TEST_F(TextureMapReplacements, LookupsHandOutTheReplacementOnlyWhileEnabled) {
    map.add(1, 0, makeTexture(8, 4));
    Texture* big = load("big.dds", 100, 3);
    // The third argument is the half-shift bit, and the last says whether the pool counts this
    // use. It must be true for images in evictableEntries, or they could be evicted while a slot
    // points to them.
    map.replace(1, big, true, true);
    TextureLookup lookup;
    ASSERT_TRUE(map.use(1, 1, lookup));
    EXPECT_TRUE(lookup.textureReplaced);
    // Replacement size over original size: 32 / 8 = 4 and 24 / 4 = 6. The third dimension in the
    // next check is the mip count.
    EXPECT_EQ(lookup.textureScale, (Prism::float2{4.0f, 6.0f}));
    EXPECT_EQ(lookup.textureDimensions, (Prism::float3{32.0f, 24.0f, 3.0f}));
    EXPECT_TRUE(lookup.hasMipmaps);
    EXPECT_TRUE(lookup.halfShift);

    // The flag acts at lookup time. The replacement stays attached, and the original's own size,
    // scale and mip state are handed out instead.
    map.replacementsEnabled = false;
    ASSERT_TRUE(map.use(1, 2, lookup));
    EXPECT_FALSE(lookup.textureReplaced);
    EXPECT_EQ(lookup.textureScale, (Prism::float2{1.0f, 1.0f}));
    EXPECT_EQ(lookup.textureDimensions, (Prism::float3{8.0f, 4.0f, 1.0f}));
    EXPECT_FALSE(lookup.hasMipmaps);
    EXPECT_FALSE(lookup.halfShift);
}

TEST_F(TextureMapReplacements, ReattachingTheSameReplacementOnlyChangesTheHalfShiftBit) {
    map.add(1, 0, makeTexture(8, 4));
    Texture* big = load("big.dds", 100);
    map.replace(1, big, false, true);
    const uint32_t slotVersion = map.slotVersions[0];
    const uint32_t mapVersion = map.mapVersion;
    // The same image again with another half-shift value: the bit is stored, but the slot's
    // content is unchanged, so neither version moves.
    map.replace(1, big, true, true);
    EXPECT_TRUE(map.halfShiftBits[0]);
    EXPECT_EQ(map.slotVersions[0], slotVersion);
    EXPECT_EQ(map.mapVersion, mapVersion);
    // A second count here would never be released, because the slot gives back one use when it is
    // evicted, and the image would stay in memory for good.
    EXPECT_EQ(pool.evictableEntries.at(big)->useCount, 1);
    EXPECT_EQ(pool.usedMemory, 100u);
}

TEST_F(TextureMapReplacements, SwappingTrackedReplacementsMovesTheCountedUse) {
    map.add(1, 0, makeTexture(8, 4));
    Texture* first = load("a.png", 100);
    Texture* second = load("b.png", 40);
    map.replace(1, first, false, true);
    EXPECT_FALSE(isEvictable(first));
    map.replace(1, second, false, true);
    // The swap released the first image's only use, which puts it back among the evictable ones.
    EXPECT_EQ(pool.evictableTextures.front(), first);
    EXPECT_FALSE(isEvictable(second));
    // Used memory covers attached images only, here 40, while cached memory covers both loaded
    // ones, 100 + 40.
    EXPECT_EQ(pool.usedMemory, 40u);
    EXPECT_EQ(pool.cachedMemory, 140u);
    // Replacement dropped with the slot's eviction: its use is released too.
    evictAt(map, 8);
    // The slot was made at frame 0 and not used since, so it went at frame 8 and gave up its use
    // of the second image.
    EXPECT_TRUE(isEvictable(second));
    EXPECT_EQ(pool.usedMemory, 0u);
}

TEST_F(TextureMapReplacements, LimitZeroDropsEveryUnusedEvictableImageOldestFirst) {
    pool.requestedPaths.resize(1);
    pool.requestedPaths[0] = {"a.png", "b.png", "c.png"};
    map.add(1, 0, makeTexture(8, 4));
    Texture* held = load("a.png", 10);
    load("b.png", 20);
    load("c.png", 30);
    // The counted use keeps this image out of the evictable list, so even a limit of 0 leaves it
    // loaded.
    map.replace(1, held, false, true);
    auto preload = makeTexture(4, 4, 5);
    Texture* forGood = pool.addLoadedTexture(std::move(preload), 0, "p.png", false, map.deletionList);
    // For an image that is not evictable the pool adds nothing to its counters, so whoever loads
    // it adds its size to both. Adding it to one only would break the rule that used never exceeds
    // cached.
    pool.usedMemory += 5;
    pool.cachedMemory += 5;

    pool.memoryLimit = 0;
    Prism::TextureList dropped;
    pool.evict(dropped);
    // Cached memory starts at 10 + 20 + 30 + 5 = 65. Dropping b and c leaves 15, which is still
    // over the limit, but nothing else may go.
    ASSERT_EQ(dropped.size(), 2u);
    EXPECT_EQ(dropped[0]->memorySize, 20u); // b entered before c, so it is older
    EXPECT_EQ(dropped[1]->memorySize, 30u);
    EXPECT_EQ(pool.cachedMemory, 15u);
    EXPECT_EQ(pool.usedMemory, 15u);
    // The dropped paths leave the set of requested ones, so a later need for them can ask for a
    // load again.
    EXPECT_EQ(pool.requestedPaths[0], (std::unordered_set<std::string>{"a.png"}));
    EXPECT_EQ(pool.getFromRelativePath(0, "b.png"), nullptr);
    EXPECT_EQ(pool.getFromRelativePath(0, "a.png"), held);
    EXPECT_EQ(pool.getFromRelativePath(0, "p.png"), forGood);
}

TEST_F(TextureMapReplacements, ASecondImageForALoadedPathKeepsTheFirst) {
    Texture* first = load("a.png", 10);
    Texture* second = load("a.png", 99);
    // Callers must go on with the returned pointer, since the image they passed in was not kept.
    EXPECT_EQ(second, first);
    EXPECT_EQ(pool.cachedMemory, 10u);
    ASSERT_EQ(map.deletionList.size(), 1u);
    // The surplus image is deferred, not destroyed on the spot, and its 99 bytes never enter the
    // counters.
    EXPECT_EQ(map.deletionList[0]->memorySize, 99u);
}

TEST_F(TextureMapReplacements, ClearingDetachesEverySlotAndEmptiesThePool) {
    map.add(1, 0, makeTexture(8, 4));
    map.add(2, 0, makeTexture(8, 4));
    map.replace(1, load("a.png", 10), false, true);
    // An image held outside loadedTextures, to show that clearing hands this cache over as well.
    pool.lowMipCacheTextures["a.png"].texture = makeTexture(2, 2, 3);
    pool.memoryLimit = 77;
    const uint32_t mapVersion = map.mapVersion;
    // Slots hold plain pointers into the pool, so they are detached before the pool gives its
    // images away for deletion. In the other order they would point to textures that may already
    // be gone.
    map.clearReplacements();
    pool.clear(map.deletionList);
    EXPECT_EQ(map.replacements, (std::vector<Texture*>{nullptr, nullptr}));
    // Slot 0 counts 1 for the add, 2 for the replacement and 3 for the detaching. Slot 1 had
    // nothing to detach and stays at 1.
    EXPECT_EQ(map.slotVersions, (std::vector<uint32_t>{3, 1}));
    // One step for the whole clearing, however many slots it touches.
    EXPECT_EQ(map.mapVersion, mapVersion + 1);
    EXPECT_EQ(map.deletionList.size(), 2u);
    EXPECT_TRUE(pool.loadedTextures.empty() && pool.evictableTextures.empty() && pool.lowMipCacheTextures.empty());
    EXPECT_EQ(pool.usedMemory + pool.cachedMemory, 0u);
    // The limit is a setting and not content, so it outlives the clearing.
    EXPECT_EQ(pool.memoryLimit, 77u);
}

TEST(TextureMap, TheSnapshotCopiesWhatDrawingReads) {
    TextureMap map;
    map.add(1, 0, makeTexture(4, 4));
    map.add(2, 0, makeTexture(4, 4));
    evictAt(map, 8);
    // Takes one of the two freed slots, which leaves the other as an empty place in the snapshot.
    map.add(3, 9, makeTexture(4, 4));
    Prism::TextureMapSnapshot snapshot;
    map.snapshot(snapshot);
    EXPECT_EQ(snapshot.slotVersions, map.slotVersions);
    EXPECT_EQ(snapshot.textures.size(), 2u);
    EXPECT_EQ(std::count(snapshot.textures.begin(), snapshot.textures.end(), nullptr), 1);
    EXPECT_EQ(snapshot.freeSlots, map.freeSlots);
    // One step for each of the three adds and none for the two evictions.
    EXPECT_EQ(snapshot.mapVersion, 3u);
    EXPECT_TRUE(snapshot.replacementsEnabled);
}

// Random add, use, replace, evict, pool-evict and clear sequences, with a
// lock counter held over stretches: the pool's counters and lists stay
// consistent, and no texture is destroyed while a reader holds the counter.
TEST(TextureMapProperties, RandomSequencesKeepThePoolConsistent) {
    std::mt19937_64 random(20261217);
    for (int run = 0; run < 40; run++) {
        TextureMap map;
        Prism::ReplacementMap& pool = map.replacementMap;
        pool.requestedPaths.resize(2);
        // Stands for readers that still use textures: deferred ones may be destroyed only when it
        // falls back to 0.
        int lockCounter = 0;
        size_t created = 0;
        size_t destroyed = 0;
        uint64_t frame = 1;
        // Counts each texture through its owner: a slot, the pool or the deletion list. The
        // pointers in replacements are left out because they own nothing and would count an image
        // twice.
        auto live = [&] {
            size_t count = map.deletionList.size() + pool.loadedTextures.size();
            for (const auto& texture : map.textures) count += texture != nullptr;
            return count;
        };
        for (int step = 0; step < 400; step++) {
            // Only 24 hashes, so steps often meet an entry that exists, is already queued, or has
            // just been evicted.
            const uint64_t hash = 1 + random() % 24;
            switch (random() % 8) {
            case 0:
                map.add(hash, frame, makeTexture(1 + random() % 16, 1 + random() % 16));
                created++;
                break;
            case 1: {
                TextureLookup lookup;
                map.use(hash, frame, lookup);
                break;
            }
            case 2: {
                const uint32_t source = random() % 2;
                const std::string path = std::to_string(random() % 12);
                const bool evictable = random() % 4 != 0;
                // A list that grows during the call is the sign that the path was already loaded
                // and the new image was turned away.
                const size_t deferredBefore = map.deletionList.size();
                Texture* image = pool.addLoadedTexture(makeTexture(64, 64, 1 + random() % 1000), source, path,
                                                       evictable, map.deletionList);
                // Counted even when the image was turned away, since it then sits in the deletion
                // list and live finds it there.
                created++;
                pool.requestedPaths[source].insert(path);
                // Sizes are added only for an image that was really kept. For a duplicate, the
                // pointer names an older image whose memory is already counted.
                if (!evictable && map.deletionList.size() == deferredBefore) {
                    pool.usedMemory += image->memorySize; // held for good
                    pool.cachedMemory += image->memorySize;
                }
                // Tracking is read from the pool and not from the evictable flag drawn above,
                // because a repeated path can return an image first loaded with the other setting.
                map.replace(hash, image, random() % 2 == 0, pool.evictableEntries.count(image) != 0);
                break;
            }
            case 3: {
                std::vector<uint64_t> hashes;
                map.evict(frame, hashes);
                break;
            }
            case 4:
                // Limits from 0 to 2,999 against images of 1 to 1,000 bytes, so some calls drop
                // everything unused and others little or nothing.
                pool.memoryLimit = random() % 3000;
                pool.evict(map.deletionList);
                break;
            case 5:
                // Made rare on purpose within this branch, because frequent clearing would keep
                // the pool nearly empty and leave the other steps little to work on.
                if (random() % 10 == 0) {
                    map.clearReplacements();
                    pool.clear(map.deletionList);
                    pool.requestedPaths.resize(2); // as the next load makes them
                }
                break;
            case 6:
                // At 0 the step always takes the lock; above 0 it takes or releases one with equal
                // chance, so the counter often stays up over many steps.
                if (lockCounter > 0 && random() % 2 == 0) {
                    if (--lockCounter == 0) {
                        // Must be read before deleteDeferred empties the list, or the destroyed
                        // textures would be missing from the sum checked below.
                        destroyed += map.deletionList.size();
                        map.deleteDeferred();
                    }
                } else {
                    lockCounter++;
                }
                break;
            default:
                // Steps of 0 to 11 frames fall on both sides of the shortest lifetime of 8, and
                // the frame never goes back.
                frame += random() % 12;
                break;
            }
            ASSERT_LE(pool.usedMemory, pool.cachedMemory) << "run " << run << " step " << step;
            for (const auto& [texture, entry] : pool.evictableEntries) {
                const bool listed = std::find(pool.evictableTextures.begin(), pool.evictableTextures.end(),
                                              texture) != pool.evictableTextures.end();
                // Checked both ways: an image in use must not be listed, and an unused one must
                // be, or its memory could never be reclaimed.
                ASSERT_EQ(listed, entry->useCount == 0) << "run " << run << " step " << step;
            }
            // Together with the loop above, equal counts show that the list has no image twice and
            // none without an entry.
            ASSERT_EQ(pool.evictableTextures.size(),
                      size_t(std::count_if(pool.evictableEntries.begin(), pool.evictableEntries.end(),
                                           [](const auto& e) { return e.second->useCount == 0; })));
            // Every texture made is still owned somewhere until the counter frees the deferred ones.
            ASSERT_EQ(live() + destroyed, created) << "run " << run << " step " << step;
            // A set drops repeats, so equal sizes mean no slot was freed twice; a repeated one
            // would later be given to two textures.
            std::set<uint32_t> free(map.freeSlots.begin(), map.freeSlots.end());
            ASSERT_EQ(free.size(), map.freeSlots.size());
            // Each slot is either free or has one node in the access list. A slot in neither could
            // not be reused or evicted.
            ASSERT_EQ(map.accessList.size() + free.size(), map.slotCount());
        }
    }
}

} // namespace
