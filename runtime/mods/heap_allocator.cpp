// Power-of-two size classes, a bit mask of non-empty bins and immediate
// merging of free neighbours: every operation touches a constant number of
// fragments. The cost is internal waste, each block rounded up to a power of
// two with its header.
#include "recomp/heap_allocator.h"

#include <bit>
#include <cstring>

namespace recomp {

namespace {

// Fragment sizes are multiples of this, which makes bin 0 the bin for 32 to 63 bytes.
constexpr uint32_t min_fragment = 32;
// The largest power of two a uint32_t holds, so rounding a request up to a power of two cannot
// overflow.
constexpr uint32_t max_capacity = 0x80000000;

// Links are byte offsets from the heap's start. Offset 0 is the heap header itself, never a
// fragment, and so serves as the null link.
HeapFragment& at(HeapHeader* heap, uint32_t offset) {
    return *reinterpret_cast<HeapFragment*>(reinterpret_cast<uint8_t*>(heap) + offset);
}

// Rounds down: 32 gives bin 0, 64 and 96 both give bin 1, 128 gives bin 2. Sizes below 32 must not
// be passed.
uint32_t bin_of(uint32_t size) {
    return (uint32_t)std::bit_width(size / min_fragment) - 1;
}

void insert_free(HeapHeader* heap, uint32_t offset) {
    HeapFragment& f = at(heap, offset);
    const uint32_t bin = bin_of(f.size);
    f.next_free = heap->bins[bin];
    f.prev_free = 0;
    if (f.next_free != 0) {
        at(heap, f.next_free).prev_free = offset;
    }
    heap->bins[bin] = offset;
    heap->nonempty_bin_mask |= 1u << bin;
}

// The bin is worked out from the current size, so a fragment must be removed before its size
// changes.
void remove_free(HeapHeader* heap, uint32_t offset) {
    HeapFragment& f = at(heap, offset);
    const uint32_t bin = bin_of(f.size);
    if (f.prev_free != 0) {
        at(heap, f.prev_free).next_free = f.next_free;
    }
    if (f.next_free != 0) {
        at(heap, f.next_free).prev_free = f.prev_free;
    }
    if (heap->bins[bin] == offset) {
        heap->bins[bin] = f.next_free;
        if (f.next_free == 0) {
            heap->nonempty_bin_mask &= ~(1u << bin);
        }
    }
}

// Makes `next` follow `offset` in address order.
void link_after(HeapHeader* heap, uint32_t offset, uint32_t next) {
    at(heap, offset).next = next;
    if (next != 0) {
        at(heap, next).prev = offset;
    }
}

// A used fragment whose neighbours name it: what a live block looks like.
bool is_live_fragment(HeapHeader* heap, uint64_t offset) {
    const uint64_t end = (uint64_t)heap_first_fragment + heap->capacity;
    if (offset < heap_first_fragment || offset + min_fragment > end || offset % 16 != 0) {
        return false;
    }
    const HeapFragment& f = at(heap, (uint32_t)offset);
    if (f.used != 1 || f.size < min_fragment || !std::has_single_bit(f.size) || offset + f.size > end) {
        return false;
    }
    const bool next_ok = f.next == 0 ? offset + f.size == end
                                     : f.next == offset + f.size && f.next < end && at(heap, f.next).prev == offset;
    const bool prev_ok = f.prev == 0 ? offset == heap_first_fragment
                                     : f.prev >= heap_first_fragment && f.prev < offset && at(heap, f.prev).next == offset;
    return next_ok && prev_ok;
}

} // namespace

} // namespace recomp

using namespace recomp;

HeapHeader* recomp_heap_init(void* base, size_t size) {
    if (base == nullptr || reinterpret_cast<uintptr_t>(base) % 16 != 0 || size < heap_first_fragment + min_fragment) {
        return nullptr;
    }
    auto* heap = static_cast<HeapHeader*>(base);
    std::memset(heap->bins, 0, sizeof(heap->bins));
    heap->nonempty_bin_mask = 0;
    const size_t usable = size - heap_first_fragment;
    // Rounds down to a multiple of 32: 100 usable bytes give a capacity of 96.
    heap->capacity = usable > max_capacity ? max_capacity : (uint32_t)(usable & ~(size_t)(min_fragment - 1));
    heap->allocated = 0;
    heap->peak_allocated = 0;
    heap->peak_request_size = 0;
    heap->oom_count = 0;
    HeapFragment& first = at(heap, heap_first_fragment);
    first.next = 0;
    first.prev = 0;
    first.size = heap->capacity;
    first.used = 0;
    insert_free(heap, heap_first_fragment);
    return heap;
}

void* recomp_heap_alloc(HeapHeader* heap, uint32_t amount) {
    void* block = nullptr;
    if (amount != 0 && amount <= heap->capacity - heap_fragment_header) {
        const uint32_t wanted = std::bit_ceil(amount + heap_fragment_header);
        const uint32_t fit = wanted < min_fragment ? min_fragment : wanted;
        // Masks out the bins that may hold too small a fragment. If amount and header make 100,
        // fit is 128 in bin 2, and bits 0 and 1 are cleared. A fragment in the bins left is large
        // enough, so the head of the lowest one is taken without a search.
        const uint32_t candidates = heap->nonempty_bin_mask & ~((1u << bin_of(fit)) - 1);
        if (candidates != 0) {
            const uint32_t offset = heap->bins[std::countr_zero(candidates)];
            remove_free(heap, offset);
            HeapFragment& f = at(heap, offset);
            // Sizes are multiples of 32, so a smaller remainder is 0 and the block is exactly fit.
            // Live blocks thus have power-of-two sizes, which is_live_fragment relies on.
            if (f.size - fit >= min_fragment) {
                const uint32_t rest = offset + fit;
                HeapFragment& n = at(heap, rest);
                n.size = f.size - fit;
                n.used = 0;
                f.size = fit;
                // Must come first: the next call overwrites f.next.
                link_after(heap, rest, f.next);
                link_after(heap, offset, rest);
                insert_free(heap, rest);
            }
            heap->allocated += f.size;
            if (heap->allocated > heap->peak_allocated) {
                heap->peak_allocated = heap->allocated;
            }
            f.used = 1;
            block = reinterpret_cast<uint8_t*>(&f) + heap_fragment_header;
        }
    }
    if (amount > heap->peak_request_size) {
        heap->peak_request_size = amount;
    }
    // A request for 0 bytes returns null without counting as out of memory.
    if (block == nullptr && amount != 0) {
        heap->oom_count++;
    }
    return block;
}

// Returns false and changes nothing when the pointer is not the start of a live block, which
// includes one already freed; null is accepted.
bool recomp_heap_free(HeapHeader* heap, void* block) {
    if (block == nullptr) {
        return true;
    }
    const uint64_t offset =
        (uint64_t)(reinterpret_cast<uintptr_t>(block) - reinterpret_cast<uintptr_t>(heap)) - heap_fragment_header;
    if (reinterpret_cast<uintptr_t>(block) < reinterpret_cast<uintptr_t>(heap) + heap_fragment_header ||
        !is_live_fragment(heap, offset)) {
        return false;
    }
    uint32_t merged = (uint32_t)offset;
    HeapFragment& f = at(heap, merged);
    f.used = 0;
    heap->allocated -= f.size;
    const uint32_t p = f.prev;
    const uint32_t n = f.next;
    if (n != 0 && at(heap, n).used == 0) {
        remove_free(heap, n);
        f.size += at(heap, n).size;
        // An absorbed header keeps size 0, so a stale pointer to it fails the live check.
        at(heap, n).size = 0;
        link_after(heap, merged, at(heap, n).next);
    }
    if (p != 0 && at(heap, p).used == 0) {
        remove_free(heap, p);
        at(heap, p).size += f.size;
        f.size = 0;
        // By now f.next already skips an absorbed right neighbour, so all three fragments become
        // one.
        link_after(heap, p, f.next);
        merged = p;
    }
    insert_free(heap, merged);
    return true;
}
