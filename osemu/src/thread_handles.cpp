/*
 * Hands out 64-bit handles for host thread contexts from a fixed table of slots: the low half is
 * the slot index, the high half the slot's generation. Closing a handle advances the generation,
 * so a copy left in a console record stops resolving even after the slot has a new owner. One
 * mutex guards the free list and the counters; lookups take no lock and rely on the order of the
 * slot's atomics.
 */
#include <mutex>
#include <system_error>
#include <vector>

#include "thread_context.h"

namespace osemu {

namespace {

// Far more console threads than the game ever has alive at once.
constexpr uint32_t slot_count = 4096;

struct Slot {
    std::atomic<UltraThreadContext*> context{nullptr};
    std::atomic<uint32_t> generation{1};
};

Slot slots[slot_count];
std::mutex free_mutex;
auto& free_slots = *new std::vector<uint32_t>(); // never destroyed, as the slots
uint32_t next_unused = 0;
size_t open_count = 0;

} // namespace

uint64_t open_thread_handle(UltraThreadContext* context) {
    uint32_t index;
    {
        std::lock_guard lock(free_mutex);
        if (!free_slots.empty()) {
            index = free_slots.back();
            free_slots.pop_back();
        } else if (next_unused < slot_count) {
            index = next_unused++;
        } else {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        open_count++;
    }
    slots[index].context.store(context, std::memory_order_release);
    // Slot 5 in generation 1 gives 0x0000000100000005; after one close the same slot gives
    // 0x0000000200000005.
    return ((uint64_t)slots[index].generation.load(std::memory_order_acquire) << 32) | index;
}

void close_thread_handle(uint64_t handle) {
    Slot& slot = slots[(uint32_t)handle];
    // Generation 0 is never handed out, so a handle is never 0.
    uint32_t generation = slot.generation.load(std::memory_order_relaxed) + 1;
    slot.generation.store(generation == 0 ? 1 : generation, std::memory_order_release);
    slot.context.store(nullptr, std::memory_order_release);
    std::lock_guard lock(free_mutex);
    free_slots.push_back((uint32_t)handle);
    open_count--;
}

UltraThreadContext* resolve_thread_handle(uint64_t handle) {
    const uint32_t index = (uint32_t)handle;
    if (index >= slot_count) {
        return nullptr;
    }
    const Slot& slot = slots[index];
    // The context is read before the generation: if this load sees a later owner's pointer, the
    // next one sees the advanced generation too, and the old handle is refused.
    UltraThreadContext* context = slot.context.load(std::memory_order_acquire);
    if (slot.generation.load(std::memory_order_acquire) != (uint32_t)(handle >> 32)) {
        return nullptr;
    }
    return context;
}

size_t open_thread_handles() {
    std::lock_guard lock(free_mutex);
    return open_count;
}

} // namespace osemu
