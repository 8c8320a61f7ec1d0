#include "prism/framebuffers/texture_slots.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <utility>

#include "prism/framebuffers/framebuffer_manager.h"

namespace Prism {

TextureSlots::TextureSlots(rhi::RenderDevice* device, uint32_t arrayLimit)
    : device(device), arrayLimit(std::max(1u, arrayLimit)) {
    if (device == nullptr) return;
    placeholder = device->createTexture(rhi::RenderTextureDesc::Texture2D(1, 1, 1, rhi::RenderFormat::R8G8B8A8_UNORM));
    placeholder->setName("Texture Slot Placeholder");
    barriers.push_back({placeholder.get(), rhi::RenderTextureLayout::SHADER_READ});
}

TextureSlots::~TextureSlots() = default;

void TextureSlots::waitForTextureCache(TextureSlotSource& cache) {
    cache.snapshotSlots(snapshot);
    slotCount = uint32_t(snapshot.textures.size());
    pendingWrites.clear();
    // The placeholder's first barrier stays pending until it is recorded.
    std::erase_if(barriers, [this](const TextureBarrier& b) { return b.texture != placeholder.get(); });
    slotEntries.clear();
}

uint32_t TextureSlots::allocateTextureSlot() {
    if (snapshot.freeSlots.empty()) return slotCount++;
    const uint32_t slot = snapshot.freeSlots.back();
    snapshot.freeSlots.pop_back();
    return slot;
}

uint32_t TextureSlots::addTextureSlot(rhi::RenderTexture* texture) {
    const uint32_t slot = allocateTextureSlot();
    pendingWrites.push_back({texture, slot, nullptr});
    barriers.push_back({texture, rhi::RenderTextureLayout::SHADER_READ});
    return slot;
}

uint32_t TextureSlots::entryFor(uint32_t slot) {
    if (!mapped) return slot;
    const auto found = slotEntries.find(slot);
    if (found != slotEntries.end()) return found->second;
    uint32_t entry = uint32_t(slotEntries.size());
    if (entry >= arrayLimit) {
        if (!overflowLogged) {
            std::fprintf(stderr, "[prism] a pass samples more than %u textures, the most this device's texture array holds; "
                                 "the rest show another texture\n", arrayLimit);
            overflowLogged = true;
        }
        entry = 0;
    }
    slotEntries.emplace(slot, entry);
    return entry;
}

void TextureSlots::updateGPUTiles(const DrawCallTile* tiles, uint32_t tileCount, GPUTile* out,
                                  const FramebufferManager& framebuffers, TextureSlotSource& cache, uint64_t frameKey) {
    uint32_t copies = 0;
    for (uint32_t i = 0; i < tileCount; i++) copies += tiles[i].valid != 0 && tiles[i].servedByTileCopy != 0 ? 1 : 0;
    const bool wasMapped = mapped;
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

    for (uint32_t i = 0; i < tileCount; i++) {
        const DrawCallTile& tile = tiles[i];
        GPUTile& t = out[i];
        t.neighbourRight = GPUTile::NoNeighbour;
        t.neighbourDown = GPUTile::NoNeighbour;
        t.neighbourPad = 0;
        if (tile.valid == 0) continue;
        const uint32_t kept = t.flags & ~uint32_t(GPUTileFlag::Written);
        if (tile.servedByTileCopy != 0) {
            const auto found = framebuffers.tileCopies.find(tile.textureHash);
            if (found == framebuffers.tileCopies.end()) continue;
            const TileCopy& copy = found->second;
            const auto ratio = [](uint32_t scaled, uint32_t native) { return native != 0 ? float(scaled) / float(native) : 1.0f; };
            t.tcScale = {ratio(copy.width, tile.tileCopyWidth), ratio(copy.height, tile.tileCopyHeight)};
            t.ulScale = {copy.ulScale[0] ? t.tcScale.x : 1.0f, copy.ulScale[1] ? t.tcScale.y : 1.0f};
            t.texelShift = {uint32_t(copy.texelShift[0]), uint32_t(copy.texelShift[1])};
            t.texelMask = {uint32_t(copy.texelMask[0]), uint32_t(copy.texelMask[1])};
            t.textureIndex = entryFor(addTextureSlot(copy.texture.get()));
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
            t.textureIndex = entryFor(lookup.textureIndex);
            t.textureDimensions = lookup.textureDimensions;
            t.flags = kept | (lookup.textureReplaced ? uint32_t(GPUTileFlag::TrueColor) : 0u) |
                      (!lookup.textureReplaced && tile.exceedsTMEM != 0 ? uint32_t(GPUTileFlag::WholeImage) : 0u) |
                      (lookup.hasMipmaps ? uint32_t(GPUTileFlag::HasMipmaps) : 0u) |
                      (lookup.halfShift ? uint32_t(GPUTileFlag::HalfShift) : 0u);
        }
    }
}

rhi::RenderTexture* TextureSlots::cacheTextureOf(uint32_t slot) const {
    if (slot >= snapshot.textures.size()) return nullptr;
    rhi::RenderTexture* replacement = slot < snapshot.replacements.size() ? snapshot.replacements[slot] : nullptr;
    return snapshot.replacementsEnabled && replacement != nullptr ? replacement : snapshot.textures[slot];
}

void TextureSlots::writeEntry(uint32_t entry, rhi::RenderTexture* texture, const rhi::RenderTextureView* view) {
    if (entry >= arrayLimit) return;
    // An entry with no texture of its own holds the placeholder: what it
    // held may be destroyed, and binding the array reads every entry.
    if (texture == nullptr) texture = placeholder.get();
    writes.push_back({entry, texture});
    entryTextures[entry] = texture;
    if (set && set->set && texture != nullptr) {
        set->set->setTexture(set->gTextures + entry, texture, rhi::RenderTextureLayout::SHADER_READ, view);
    }
}

void TextureSlots::restoreEntry(uint32_t entry, rhi::RenderTexture* texture) {
    if (entry >= arrayLimit) return;
    if (entryTextures[entry] != (texture != nullptr ? texture : placeholder.get())) writeEntry(entry, texture, nullptr);
}

void TextureSlots::updateTextureSet() {
    writes.clear();
    if (requestedCapacity < slotCount + 1) {
        // The array itself keeps the layout's size; growing restarts the
        // applied state so that every slot is written again.
        requestedCapacity = ((slotCount + 1) * 3) / 2;
        appliedVersions.clear();
        appliedGlobalVersion = 0;
        appliedReplacements = snapshot.replacementsEnabled;
        if (!set) {
            set = std::make_unique<TextureArrayDescriptorSet>(device, arrayLimit);
            entryTextures.assign(arrayLimit, placeholder.get());
            if (set->set) {
                for (uint32_t i = 0; i < arrayLimit; i++)
                    set->set->setTexture(set->gTextures + i, placeholder.get(), rhi::RenderTextureLayout::SHADER_READ);
            }
        }
    } else if (appliedReplacements != snapshot.replacementsEnabled) {
        appliedVersions.clear();
        appliedGlobalVersion = 0;
        appliedReplacements = snapshot.replacementsEnabled;
    }
    appliedVersions.resize(std::max<size_t>(appliedVersions.size(), slotCount), 0);

    if (mapped) {
        std::unordered_map<uint32_t, SlotWrite> tileCopies;
        for (const SlotWrite& write : pendingWrites) tileCopies[write.slot] = write;
        for (const auto& [slot, entry] : slotEntries) {
            const auto copy = tileCopies.find(slot);
            rhi::RenderTexture* texture = copy != tileCopies.end() ? copy->second.texture : cacheTextureOf(slot);
            if (entryTextures[entry] != texture) writeEntry(entry, texture, copy != tileCopies.end() ? copy->second.view : nullptr);
        }
        for (const SlotWrite& write : pendingWrites) appliedVersions[write.slot] = 0;
        // Entries past this pass's go back to the placeholder.
        const uint32_t used = uint32_t(std::min<size_t>(slotEntries.size(), arrayLimit));
        for (uint32_t entry = used; entry < (sweepEveryEntry ? arrayLimit : mappedEntries); entry++) restoreEntry(entry, nullptr);
        mappedEntries = used;
        sweepEveryEntry = false;
        copyEntries.clear();
        return;
    }
    if (snapshot.globalVersion != appliedGlobalVersion) {
        for (uint32_t slot = 0; slot < snapshot.slotVersions.size(); slot++) {
            if (snapshot.slotVersions[slot] == appliedVersions[slot]) continue;
            appliedVersions[slot] = snapshot.slotVersions[slot];
            writeEntry(slot, cacheTextureOf(slot), nullptr);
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
    for (const SlotWrite& write : pendingWrites) {
        writeEntry(write.slot, write.texture, write.view);
        appliedVersions[write.slot] = 0;
        copyEntries.push_back(write.slot);
    }
    for (const uint32_t entry : mayBeGone) {
        if (std::find(copyEntries.begin(), copyEntries.end(), entry) == copyEntries.end()) restoreEntry(entry, cacheTextureOf(entry));
    }
}

} // namespace Prism
