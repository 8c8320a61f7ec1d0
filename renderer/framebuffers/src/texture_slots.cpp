/*
 * Gives each tile of a pass a texture index and keeps the descriptor arrays behind those indices
 * up to date. A pass starts with waitForTextureCache, which takes a snapshot of the cache's slots;
 * updateGPUTiles then fills the tiles and queues tile copies in spare slots, and updateTextureSet
 * turns the result into descriptor writes. While the slots fit the device's limit, array 0 mirrors
 * them and a tile's index is its slot. Otherwise the pass is mapped: the slots each draw uses are
 * packed into one of several arrays, and the index is a position in that array.
 */
#include "prism/framebuffers/texture_slots.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <utility>

#include "prism/framebuffers/framebuffer_manager.h"

namespace Prism {

// The limit is raised to at least 1, so entry 0 exists for the overflow case in entryFor. Without
// a device no placeholder is made and no barrier is queued.
TextureSlots::TextureSlots(rhi::RenderDevice* device, uint32_t arrayLimit)
    : device(device), arrayLimit(std::max(1u, arrayLimit)) {
    if (device == nullptr) return;
    placeholder = device->createTexture(rhi::RenderTextureDesc::Texture2D(1, 1, 1, rhi::RenderFormat::R8G8B8A8_UNORM));
    placeholder->setName("Texture Slot Placeholder");
    barriers.push_back({placeholder.get(), rhi::RenderTextureLayout::SHADER_READ});
}

TextureSlots::~TextureSlots() = default;

// Resets the state of one pass. The arrays keep their descriptor sets, their record of what each
// entry holds and their mappedEntries count, since updateTextureSet compares against these to find
// stale entries.
void TextureSlots::waitForTextureCache(TextureSlotSource& cache) {
    cache.snapshotSlots(snapshot);
    slotCount = uint32_t(snapshot.textures.size());
    pendingWrites.clear();
    // The placeholder's first barrier stays pending until it is recorded.
    std::erase_if(barriers, [this](const TextureBarrier& b) { return b.texture != placeholder.get(); });
    for (Array& array : arrays) array.slotEntries.clear();
    usedArrays = 1;
    tileArrays.clear();
}

// Taking a freed slot out of the snapshot stops two copies of one pass from getting the same slot.
// With none free the range grows by one: at a slotCount of 10 the new slot is 10 and the count
// becomes 11.
uint32_t TextureSlots::allocateTextureSlot() {
    if (snapshot.freeSlots.empty()) return slotCount++;
    const uint32_t slot = snapshot.freeSlots.back();
    snapshot.freeSlots.pop_back();
    return slot;
}

// Queues the texture without touching a descriptor; updateTextureSet does the write later, once it
// is known whether the pass is mapped.
uint32_t TextureSlots::addTextureSlot(rhi::RenderTexture* texture) {
    const uint32_t slot = allocateTextureSlot();
    pendingWrites.push_back({texture, slot, nullptr});
    barriers.push_back({texture, rhi::RenderTextureLayout::SHADER_READ});
    return slot;
}

TextureSlots::Array& TextureSlots::arrayAt(uint32_t index) {
    while (arrays.size() <= index) arrays.emplace_back();
    return arrays[index];
}

// Entries are numbered in order of first use, so a slot already seen in this array keeps its
// entry. Once the array is full, further slots share entry 0 but are still added to the map, which
// can therefore hold more slots than the array has entries.
uint32_t TextureSlots::entryFor(Array& array, uint32_t slot) {
    const auto found = array.slotEntries.find(slot);
    if (found != array.slotEntries.end()) return found->second;
    uint32_t entry = uint32_t(array.slotEntries.size());
    if (entry >= arrayLimit) {
        // Only a single draw sampling more textures than an array holds.
        if (!overflowLogged) {
            std::fprintf(stderr, "[prism] a draw samples more than %u textures, the most this device's texture array "
                                 "holds; the rest show another texture\n", arrayLimit);
            overflowLogged = true;
        }
        entry = 0;
    }
    array.slotEntries.emplace(slot, entry);
    return entry;
}

// Places the tiles [first, end) in one array, as a draw binds a single one. It first counts the
// distinct slots the current array lacks, then moves on to the next array if they don't fit: with
// a limit of 8, 6 entries used and 3 new slots, 9 exceeds 8. A slot already in the old array is
// then entered again in the new one. An empty array is kept whatever the count, since another
// would hold no more.
void TextureSlots::mapDraw(const uint32_t* slots, uint32_t first, uint32_t end, GPUTile* out, uint32_t firstTile) {
    constexpr uint32_t NoSlot = ~0u;
    Array* array = &arrayAt(usedArrays - 1);
    uint32_t added = 0;
    for (uint32_t i = first; i < end; i++) {
        if (slots[i] == NoSlot || array->slotEntries.contains(slots[i])) continue;
        bool repeated = false;
        for (uint32_t j = first; j < i && !repeated; j++) repeated = slots[j] == slots[i];
        added += repeated ? 0 : 1;
    }
    if (!array->slotEntries.empty() && array->slotEntries.size() + added > arrayLimit) array = &arrayAt(usedArrays++);
    const uint32_t index = usedArrays - 1;
    // tileArrays is indexed by the tile's place in the whole pass, while slots and out are
    // relative to this call, hence the firstTile offset. A tile without a slot still gets an array
    // but keeps its textureIndex.
    if (tileArrays.size() < firstTile + end) tileArrays.resize(firstTile + end, 0);
    for (uint32_t i = first; i < end; i++) {
        tileArrays[firstTile + i] = index;
        if (slots[i] != NoSlot) out[i].textureIndex = entryFor(*array, slots[i]);
    }
}

void TextureSlots::updateGPUTiles(const DrawCallTile* tiles, uint32_t tileCount, GPUTile* out,
                                  const FramebufferManager& framebuffers, TextureSlotSource& cache, uint64_t frameKey,
                                  std::span<const DrawTiles> draws, uint32_t firstTile) {
    uint32_t copies = 0;
    // Counted per tile, because every tile served by a copy takes its own slot below, even if two
    // tiles use the same copy.
    for (uint32_t i = 0; i < tileCount; i++) copies += tiles[i].valid != 0 && tiles[i].servedByTileCopy != 0 ? 1 : 0;
    const bool wasMapped = mapped;
    // The sum is an upper bound, as copies may go into freed slots without raising slotCount. With
    // a limit of 1000, 990 slots and 12 copies give 1002, so the pass is mapped.
    mapped = uint64_t(slotCount) + copies > arrayLimit;
    // Entries the mapping wrote hold other slots' textures: mirroring
    // starts again from nothing.
    if (wasMapped && !mapped) {
        appliedVersions.clear();
        appliedGlobalVersion = 0;
    }
    // Entries the other way of filling left behind hold textures nothing
    // keeps alive any more.
    if (wasMapped != mapped) sweepEveryEntry = true;

    // Each tile's slot first: mapped, a draw's slots go to one array.
    constexpr uint32_t NoSlot = ~0u;
    tileSlots.assign(tileCount, NoSlot);
    for (uint32_t i = 0; i < tileCount; i++) {
        const DrawCallTile& tile = tiles[i];
        GPUTile& t = out[i];
        t.neighbourRight = GPUTile::NoNeighbour;
        t.neighbourDown = GPUTile::NoNeighbour;
        t.neighbourPad = 0;
        // An invalid tile gets its neighbour fields reset and nothing else; its slot stays NoSlot,
        // so mapDraw leaves its index alone. A tile whose copy isn't found ends up the same way.
        if (tile.valid == 0) continue;
        const uint32_t kept = t.flags & ~uint32_t(GPUTileFlag::Written);
        if (tile.servedByTileCopy != 0) {
            const auto found = framebuffers.tileCopies.find(tile.textureHash);
            if (found == framebuffers.tileCopies.end()) continue;
            const TileCopy& copy = found->second;
            // Texels of the copy per native texel: a copy 640 wide for a tile 320 wide gives 2.0.
            // A native size of zero falls back to 1.0 rather than dividing by it.
            const auto ratio = [](uint32_t scaled, uint32_t native) { return native != 0 ? float(scaled) / float(native) : 1.0f; };
            t.tcScale = {ratio(copy.width, tile.tileCopyWidth), ratio(copy.height, tile.tileCopyHeight)};
            t.ulScale = {copy.ulScale[0] ? t.tcScale.x : 1.0f, copy.ulScale[1] ? t.tcScale.y : 1.0f};
            t.texelShift = {uint32_t(copy.texelShift[0]), uint32_t(copy.texelShift[1])};
            t.texelMask = {uint32_t(copy.texelMask[0]), uint32_t(copy.texelMask[1])};
            t.textureIndex = tileSlots[i] = addTextureSlot(copy.texture.get());
            // These are the allocated dimensions, which can be larger than the copy's own width
            // and height because the texture is sized in steps.
            t.textureDimensions = {float(copy.textureWidth), float(copy.textureHeight), 1.0f};
            t.flags = kept | GPUTileFlag::TrueColor | GPUTileFlag::TileCopy |
                      (tile.reinterpret == 0 ? uint32_t(GPUTileFlag::RawTileCopy) : 0u);
        } else {
            TextureLookup lookup;
            cache.lookupTexture(tile.textureHash, frameKey, lookup);
            t.tcScale = lookup.textureScale;
            t.ulScale = lookup.textureScale;
            t.texelShift = {0, 0};
            t.texelMask = {0xFFFFFFFFu, 0xFFFFFFFFu};
            t.textureIndex = tileSlots[i] = lookup.textureIndex;
            t.textureDimensions = lookup.textureDimensions;
            t.flags = kept | (lookup.textureReplaced ? uint32_t(GPUTileFlag::TrueColor) : 0u) |
                      (!lookup.textureReplaced && tile.exceedsTMEM != 0 ? uint32_t(GPUTileFlag::WholeImage) : 0u) |
                      (lookup.hasMipmaps ? uint32_t(GPUTileFlag::HasMipmaps) : 0u) |
                      (lookup.halfShift ? uint32_t(GPUTileFlag::HalfShift) : 0u);
        }
    }
    // Unmapped, the slot already is the entry in array 0, so the indices written above are final.
    if (!mapped) return;
    if (draws.empty()) {
        mapDraw(tileSlots.data(), 0, tileCount, out, firstTile);
        return;
    }
    // Draws whose tiles overlap are mapped as one, so that no tile of either
    // spans two arrays.
    uint32_t first = 0, end = 0;
    for (const DrawTiles& draw : draws) {
        const uint32_t drawFirst = std::min(draw.first, tileCount);
        // Clamping the count to the tiles left, before adding, keeps the sum from overflowing:
        // with 10 tiles, a draw of 5 from tile 8 ends at 10.
        const uint32_t drawEnd = drawFirst + std::min(draw.count, tileCount - drawFirst);
        if (drawFirst >= drawEnd) continue;
        if (drawFirst < end) {
            end = std::max(end, drawEnd);
            continue;
        }
        if (first < end) mapDraw(tileSlots.data(), first, end, out, firstTile);
        first = drawFirst;
        end = drawEnd;
    }
    if (first < end) mapDraw(tileSlots.data(), first, end, out, firstTile);
}

// Returns null for slots past the snapshot, which were added for this pass's tile copies. The
// replacement list may be shorter than the texture list; a slot beyond it uses the cache's own
// texture.
rhi::RenderTexture* TextureSlots::cacheTextureOf(uint32_t slot) const {
    if (slot >= snapshot.textures.size()) return nullptr;
    rhi::RenderTexture* replacement = slot < snapshot.replacements.size() ? snapshot.replacements[slot] : nullptr;
    return snapshot.replacementsEnabled && replacement != nullptr ? replacement : snapshot.textures[slot];
}

// Changes the descriptor, the entryTextures record and the writes list together. The later
// comparisons trust entryTextures, so a descriptor changed elsewhere would go unnoticed.
void TextureSlots::writeEntry(Array& array, uint32_t index, uint32_t entry, rhi::RenderTexture* texture,
                              const rhi::RenderTextureView* view) {
    if (entry >= arrayLimit) return;
    // An entry with no texture of its own holds the placeholder: what it
    // held may be destroyed, and binding the array reads every entry.
    if (texture == nullptr) texture = placeholder.get();
    writes.push_back({entry, texture, index});
    array.entryTextures[entry] = texture;
    if (array.set && array.set->set && texture != nullptr) {
        array.set->set->setTexture(array.set->gTextures + entry, texture, rhi::RenderTextureLayout::SHADER_READ, view);
    }
}

// Writes only on a difference, with null standing for the placeholder, so entries that are already
// right cost no descriptor update.
void TextureSlots::restoreEntry(Array& array, uint32_t index, uint32_t entry, rhi::RenderTexture* texture) {
    if (entry >= arrayLimit) return;
    if (array.entryTextures[entry] != (texture != nullptr ? texture : placeholder.get()))
        writeEntry(array, index, entry, texture, nullptr);
}

void TextureSlots::updateTextureSet() {
    writes.clear();
    // Grows by half beyond the need: 9 slots ask for (10 * 3) / 2 = 15, so the next few slots
    // don't restart the applied state again.
    if (requestedCapacity < slotCount + 1) {
        // The array itself keeps the layout's size; growing restarts the
        // applied state so that every slot is written again.
        requestedCapacity = ((slotCount + 1) * 3) / 2;
        appliedVersions.clear();
        appliedGlobalVersion = 0;
        appliedReplacements = snapshot.replacementsEnabled;
        arrayAt(0);
    } else if (appliedReplacements != snapshot.replacementsEnabled) {
        // Switching replacements changes which texture a slot shows without the versions having to
        // change, so the applied versions are forgotten to force the comparison below to run
        // again.
        appliedVersions.clear();
        appliedGlobalVersion = 0;
        appliedReplacements = snapshot.replacementsEnabled;
    }
    appliedVersions.resize(std::max<size_t>(appliedVersions.size(), slotCount), 0);
    // Every array the pass binds exists, its entries first the placeholder.
    for (uint32_t index = 0; index < arraysUsed(); index++) {
        Array& array = arrayAt(index);
        if (array.set) continue;
        array.set = std::make_unique<TextureArrayDescriptorSet>(device, arrayLimit);
        array.entryTextures.assign(arrayLimit, placeholder.get());
        if (array.set->set) {
            for (uint32_t i = 0; i < arrayLimit; i++)
                array.set->set->setTexture(array.set->gTextures + i, placeholder.get(), rhi::RenderTextureLayout::SHADER_READ);
        }
    }
    // Array 0 is the one whose entry numbers equal slot numbers while the pass is unmapped.
    Array& mirror = arrays[0];

    if (mapped) {
        std::unordered_map<uint32_t, SlotWrite> tileCopies;
        // Indexed by slot, because a copy may sit in a slot the cache also knows, and there the
        // copy's texture must win.
        for (const SlotWrite& write : pendingWrites) tileCopies[write.slot] = write;
        for (uint32_t index = 0; index < usedArrays; index++) {
            Array& array = arrays[index];
            for (const auto& [slot, entry] : array.slotEntries) {
                const auto copy = tileCopies.find(slot);
                rhi::RenderTexture* texture = copy != tileCopies.end() ? copy->second.texture : cacheTextureOf(slot);
                if (array.entryTextures[entry] != texture)
                    writeEntry(array, index, entry, texture, copy != tileCopies.end() ? copy->second.view : nullptr);
            }
            // Entries past this pass's go back to the placeholder.
            const uint32_t used = uint32_t(std::min<size_t>(array.slotEntries.size(), arrayLimit));
            // Cleans up what this pass no longer uses: if the last mapped pass filled 6 entries
            // and this one 4, entries 4 and 5 are reset. Array 0 may have been the mirror before,
            // with textures in any entry, so after a switch it is swept to its limit.
            const uint32_t end = index == 0 && sweepEveryEntry ? arrayLimit : array.mappedEntries;
            for (uint32_t entry = used; entry < end; entry++) restoreEntry(array, index, entry, nullptr);
            array.mappedEntries = used;
        }
        for (const SlotWrite& write : pendingWrites) appliedVersions[write.slot] = 0;
        sweepEveryEntry = false;
        copyEntries.clear();
        return;
    }
    // An unchanged global version skips the scan over all slots; otherwise just the slots whose
    // own version differs are written.
    if (snapshot.globalVersion != appliedGlobalVersion) {
        for (uint32_t slot = 0; slot < snapshot.slotVersions.size(); slot++) {
            if (snapshot.slotVersions[slot] == appliedVersions[slot]) continue;
            appliedVersions[slot] = snapshot.slotVersions[slot];
            writeEntry(mirror, 0, slot, cacheTextureOf(slot), nullptr);
        }
        appliedGlobalVersion = snapshot.globalVersion;
    }
    // Entries whose texture may be gone since they were written: the last
    // pass's tile copies and the slots the cache has freed (it destroys an
    // evicted texture once its pass ends). Each gets its slot's texture
    // back, or the placeholder.
    std::vector<uint32_t> mayBeGone = std::exchange(copyEntries, {});
    mayBeGone.insert(mayBeGone.end(), snapshot.freeSlots.begin(), snapshot.freeSlots.end());
    if (sweepEveryEntry) {
        mayBeGone.resize(arrayLimit);
        std::iota(mayBeGone.begin(), mayBeGone.end(), 0u);
        sweepEveryEntry = false;
    }
    // Runs after the mirroring so that a copy placed in a freed slot replaces whatever the cache's
    // version just wrote there. Version 0 marks the slot as no longer holding the cache's texture.
    for (const SlotWrite& write : pendingWrites) {
        writeEntry(mirror, 0, write.slot, write.texture, write.view);
        appliedVersions[write.slot] = 0;
        copyEntries.push_back(write.slot);
    }
    for (const uint32_t entry : mayBeGone) {
        // Entries taken by this pass's copies are skipped, as restoring them would overwrite the
        // textures written just above.
        if (std::find(copyEntries.begin(), copyEntries.end(), entry) == copyEntries.end()) restoreEntry(mirror, 0, entry, cacheTextureOf(entry));
    }
}

} // namespace Prism
