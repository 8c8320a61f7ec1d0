/*
 * Runs a heap in console memory, from a given address up to the end of the window. Native code
 * uses it through host pointers, while recompiled code goes through two exports that translate
 * registers to and from console addresses. Both depend on init_heap having placed the heap: before
 * that, alloc returns null and free refuses every block.
 */
#include "recomp/heap.h"

#include <cstdio>

#include "recomp.h"
#include "recomp/heap_allocator.h"
#include "recomp/memory_map.h"
#include "recomp/overlays.h"

namespace recomp {

namespace {

using memory_map::window_end;
// Offset 0 is a possible heap start, so it cannot mean "none". Real offsets are multiples of 16
// and never equal this value.
constexpr uint32_t unplaced = 0xFFFFFFFF;

uint32_t heap_offset = unplaced;

HeapHeader* heap(uint8_t* rdram) {
    return heap_offset == unplaced ? nullptr : reinterpret_cast<HeapHeader*>(rdram + heap_offset);
}

uint32_t console_address(uint8_t* rdram, void* pointer) {
    // In 32 bits, subtracting 0x80000000 is the same as adding it: a block at rdram + 0x1000 gives
    // 0x80001000.
    return (uint32_t)((uintptr_t)pointer - (uintptr_t)rdram - 0x80000000u);
}

RECOMP_FUNC void recomp_alloc(uint8_t* rdram, recomp_context* ctx) {
    void* block = alloc(rdram, (uint32_t)ctx->r4);
    ctx->r2 = block == nullptr ? 0 : (gpr)(int64_t)(int32_t)console_address(rdram, block);
}

RECOMP_FUNC void recomp_free(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t address = (uint32_t)ctx->r4;
    // Null has to be caught here: once rdram is added, free() would no longer see a null pointer.
    if (address != 0) {
        free(rdram, rdram + RECOMP_ADDR((gpr)(int64_t)(int32_t)address));
    }
}

} // namespace

void init_heap(uint8_t* rdram, uint32_t address) {
    // Rounds up to 16 bytes, so 0x80400004 becomes 0x80400010. The sum is 64 bits wide so that an
    // address near 0xFFFFFFFF fails the range check below instead of wrapping to 0.
    const uint64_t start = ((uint64_t)address + 15) & ~(uint64_t)15;
    // Mods' code never fills the window; a start outside it leaves no heap
    // rather than a header written outside console memory.
    if (start < 0x80000000 || start + heap_first_fragment + 32 > window_end) {
        std::fprintf(stderr, "[ERROR] No room for the recomp heap at 0x%08X\n", address);
        heap_offset = unplaced;
        return;
    }
    const uint32_t offset = (uint32_t)(start - 0x80000000);
    const uint32_t size = (uint32_t)(window_end - start);
    std::printf("[heap] Initializing recomp heap at offset 0x%08X with size 0x%08X\n", offset, size);
    recomp_heap_init(rdram + offset, size);
    heap_offset = offset;
}

void* alloc(uint8_t* rdram, uint32_t size) {
    HeapHeader* instance = heap(rdram);
    return instance == nullptr ? nullptr : recomp_heap_alloc(instance, size);
}

void free(uint8_t* rdram, void* block) {
    HeapHeader* instance = heap(rdram);
    if (block != nullptr && (instance == nullptr || !recomp_heap_free(instance, block))) {
        std::fprintf(stderr, "[heap] Refused to free 0x%08X: not a live block of the recomp heap\n",
                     console_address(rdram, block));
    }
}

void register_heap_exports() {
    overlays::register_base_export("recomp_alloc", recomp_alloc);
    overlays::register_base_export("recomp_free", recomp_free);
}

} // namespace recomp
