// A plain sub-allocator: 32 MiB blocks per memory type (host-visible ones
// mapped for their whole life), first fit with neighbour merging on free,
// and allocations of their own for large or dedicated resources.
#include <iterator>

#include "vk_internal.h"

namespace rhi::vk {

// One VkDeviceMemory shared by many allocations. Each allocation keeps a pointer to its block, so
// a block must not move in memory while any of them is live.
struct MemoryBlock {
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkDeviceSize size = 0;
    uint32_t type = 0;
    // Part of the block's kind, beside the type: linear and non-linear resources never share a
    // block, so carve need not care about bufferImageGranularity.
    bool linear = false;
    uint8_t* mapped = nullptr;
    struct Range {
        VkDeviceSize offset, size;
    };
    std::vector<Range> freeRanges; // sorted by offset, never adjacent
    // Allocations carved out and not yet freed; reaching zero makes the block a candidate for
    // release.
    uint32_t liveCount = 0;
};

namespace {

// Division rather than bit masks, so the alignment need not be a power of two: 100 at 64 gives
// 128, and 128 stays 128. An alignment of 0 or 1 returns the value, which also avoids dividing by
// zero.
VkDeviceSize alignUp(VkDeviceSize value, VkDeviceSize alignment) {
    return alignment <= 1 ? value : (value + alignment - 1) / alignment * alignment;
}

// First fit. Taking 200 bytes at alignment 256 from the free range {100, 1000} starts at 256 and
// leaves {100, 156} and {456, 644}. The padding stays free and is not part of the allocation. If
// nothing fits, it returns false and leaves the block and offset untouched.
bool carve(MemoryBlock& block, VkDeviceSize size, VkDeviceSize alignment, VkDeviceSize& offset) {
    for (size_t i = 0; i < block.freeRanges.size(); i++) {
        MemoryBlock::Range r = block.freeRanges[i];
        VkDeviceSize start = alignUp(r.offset, alignment);
        if (start + size > r.offset + r.size) continue;
        VkDeviceSize tail = r.offset + r.size - (start + size);
        block.freeRanges.erase(block.freeRanges.begin() + i);
        // The tail goes in first, then the head at the same index, which puts the head before it
        // and keeps the list sorted.
        if (tail > 0) block.freeRanges.insert(block.freeRanges.begin() + i, {start + size, tail});
        if (start > r.offset) block.freeRanges.insert(block.freeRanges.begin() + i, {r.offset, start - r.offset});
        offset = start;
        return true;
    }
    return false;
}

// Puts a range back in order and joins it with both neighbours. With {0, 100} and {300, 100} free,
// returning {100, 200} first grows the left range to {0, 300}, then absorbs the right one to give
// {0, 400}. The offset and size must be exactly those that carve handed out.
void release(MemoryBlock& block, VkDeviceSize offset, VkDeviceSize size) {
    auto& ranges = block.freeRanges;
    auto next = ranges.begin();
    while (next != ranges.end() && next->offset < offset) ++next;
    next = ranges.insert(next, {offset, size});
    auto merged = next;
    if (merged != ranges.begin()) {
        auto prev = std::prev(merged);
        if (prev->offset + prev->size == merged->offset) {
            prev->size += merged->size;
            // erase invalidates merged, but returns the element after it; one step back is the
            // grown left neighbour.
            merged = std::prev(ranges.erase(merged));
        }
    }
    auto after = std::next(merged);
    if (after != ranges.end() && merged->offset + merged->size == after->offset) {
        merged->size += after->size;
        ranges.erase(after);
    }
}

bool hostVisible(RenderHeapType heap) { return heap == RenderHeapType::UPLOAD || heap == RenderHeapType::READBACK; }

} // namespace

MemoryAllocator::MemoryAllocator(VkPhysicalDevice physicalDevice, VkDevice device) : device_(device) {
    vkGetPhysicalDeviceMemoryProperties(physicalDevice, &properties_);
}

// Covers the shared blocks only. Dedicated allocations are not listed in blocks_, so their holders
// have to pass them to free before this runs.
MemoryAllocator::~MemoryAllocator() {
    for (MemoryBlock& block : blocks_) vkFreeMemory(device_, block.memory, nullptr);
}

// Returns the first allowed type with the required and preferred flags, else the first with the
// required ones, else -1. For READBACK, with type 1 coherent and type 2 coherent and cached, it
// picks 2, or 1 if typeBits excludes 2. Coherent memory spares callers explicit flushes and
// invalidations.
int MemoryAllocator::findType(uint32_t typeBits, RenderHeapType heap) const {
    VkMemoryPropertyFlags required = 0, preferred = 0;
    switch (heap) {
    case RenderHeapType::UPLOAD:
        required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        break;
    case RenderHeapType::READBACK:
        required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        preferred = VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
        break;
    default:
        preferred = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
        break;
    }
    int found = -1;
    for (uint32_t i = 0; i < properties_.memoryTypeCount; i++) {
        VkMemoryPropertyFlags flags = properties_.memoryTypes[i].propertyFlags;
        if (!(typeBits & (1u << i)) || (flags & required) != required) continue;
        if ((flags & preferred) == preferred) return static_cast<int>(i);
        if (found < 0) found = static_cast<int>(i);
    }
    return found;
}

// Serves large resources and also supplies the memory for new shared blocks. Host-visible memory
// is mapped once here and stays so; vkFreeMemory unmaps it implicitly.
Allocation MemoryAllocator::allocateDedicated(VkDeviceSize size, uint32_t type) {
    Allocation allocation;
    VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    info.allocationSize = size;
    info.memoryTypeIndex = type;
    VkResult result = vkAllocateMemory(device_, &info, nullptr, &allocation.memory);
    if (result != VK_SUCCESS) {
        reportError("vkAllocateMemory", result);
        return {};
    }
    allocation.size = size;
    if (properties_.memoryTypes[type].propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) {
        void* pointer = nullptr;
        vkMapMemory(device_, allocation.memory, 0, VK_WHOLE_SIZE, 0, &pointer);
        allocation.mapped = static_cast<uint8_t*>(pointer);
    }
    return allocation;
}

Allocation MemoryAllocator::allocate(const VkMemoryRequirements& requirements, RenderHeapType heap, bool linear, bool dedicated) {
    int type = findType(requirements.memoryTypeBits, heap);
    if (type < 0 && !hostVisible(heap)) type = findType(requirements.memoryTypeBits, RenderHeapType::UPLOAD);
    if (type < 0) {
        std::fprintf(stderr, "[rhi] no memory type fits the resource\n");
        return {};
    }
    // With 32 MiB blocks, anything above 16 MiB gets its own memory, while exactly 16 MiB is still
    // shared. This path runs before the lock because it does not touch blocks_.
    if (dedicated || requirements.size > BlockSize / 2) return allocateDedicated(requirements.size, static_cast<uint32_t>(type));

    // Guards the block list, the free ranges and the live counts. It stays held while a new block
    // is allocated, so two threads cannot both add one for the same need.
    std::lock_guard<std::mutex> lock(mutex_);
    VkDeviceSize offset = 0;
    for (MemoryBlock& block : blocks_) {
        if (block.type != static_cast<uint32_t>(type) || block.linear != linear) continue;
        if (carve(block, requirements.size, requirements.alignment, offset)) {
            block.liveCount++;
            return {block.memory, offset, requirements.size, block.mapped ? block.mapped + offset : nullptr, &block};
        }
    }
    Allocation whole = allocateDedicated(BlockSize, static_cast<uint32_t>(type));
    if (!whole) return {};
    MemoryBlock& block = blocks_.emplace_back();
    block.memory = whole.memory;
    block.size = BlockSize;
    block.type = static_cast<uint32_t>(type);
    block.linear = linear;
    block.mapped = whole.mapped;
    block.freeRanges.push_back({0, BlockSize});
    // Cannot fail: the fresh block is one free range at offset 0, which suits any alignment, and
    // the size is at most half the block.
    carve(block, requirements.size, requirements.alignment, offset);
    block.liveCount++;
    return {block.memory, offset, requirements.size, block.mapped ? block.mapped + offset : nullptr, &block};
}

// Does nothing for an empty allocation, and empties the caller's one at the end, so freeing the
// same variable twice is harmless. A null block pointer marks dedicated memory, which is returned
// to the driver directly without the lock.
void MemoryAllocator::free(Allocation& allocation) {
    if (!allocation) return;
    if (allocation.block == nullptr) {
        vkFreeMemory(device_, allocation.memory, nullptr);
        allocation = {};
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    MemoryBlock* block = allocation.block;
    release(*block, allocation.offset, allocation.size);
    // Keep one empty block per kind around; give the rest back.
    if (--block->liveCount == 0) {
        for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
            // Looks for another block of the same type and linearity, whether empty or in use. If
            // there is none, this one stays for the next allocation, which avoids repeated trips
            // to the driver.
            if (&*it != block && it->type == block->type && it->linear == block->linear) {
                vkFreeMemory(device_, block->memory, nullptr);
                blocks_.remove_if([&](const MemoryBlock& b) { return &b == block; });
                // block now points to a removed element, and the loop condition would read it
                // again, so the search has to stop here.
                break;
            }
        }
    }
    allocation = {};
}

} // namespace rhi::vk
