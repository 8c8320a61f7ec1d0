#pragma once
// A constant-time segregated-fit allocator with power-of-two size classes for
// an area of memory that translated code can address. Everything it keeps
// lives inside the area, linked by 32-bit offsets from the area's start, so it
// stays valid wherever the area is mapped. Blocks are 16-byte aligned.
#include <cstddef>
#include <cstdint>

namespace recomp {

// The instance header at the start of the area.
struct HeapHeader {
    uint32_t bins[32];          // first free fragment of each size class (0: none)
    uint32_t nonempty_bin_mask; // bit i set exactly when bins[i] is not 0
    uint32_t capacity;          // usable bytes from first_fragment on
    uint32_t allocated;         // bytes in used fragments, headers included
    uint32_t peak_allocated;
    uint32_t peak_request_size;
    uint64_t oom_count;         // non-zero requests that failed
};

// Every fragment starts with this; a free one continues with its bin links.
struct HeapFragment {
    uint32_t next; // the fragments in address order (0: none)
    uint32_t prev;
    uint32_t size; // header included
    uint8_t used;
    uint8_t padding[3];
    uint32_t next_free; // free fragments only
    uint32_t prev_free;
};

constexpr uint32_t heap_first_fragment = (sizeof(HeapHeader) + 15) & ~15u;
constexpr uint32_t heap_fragment_header = 16;
static_assert(heap_first_fragment == 160);

} // namespace recomp

// An empty heap over `size` bytes at `base`; null when base is null or not
// 16-byte aligned, or size cannot hold the header and one 32-byte fragment.
recomp::HeapHeader* recomp_heap_init(void* base, size_t size);
// A block of at least `amount` bytes, or null.
void* recomp_heap_alloc(recomp::HeapHeader* heap, uint32_t amount);
// Returns a block; null does nothing. Anything that is not a live block of
// this heap (freed already, or from elsewhere) is refused untouched: false.
bool recomp_heap_free(recomp::HeapHeader* heap, void* block);
