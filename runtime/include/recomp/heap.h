#pragma once
// The runtime heap: blocks in console memory for mods and the functions
// exported to them, placed after the mods' code up to the end of the
// committed console memory window.
#include <cstdint>

namespace recomp {

// Places the heap at the first 16-byte boundary at or above console address
// `address`, up to console address 0xA0000000.
void init_heap(uint8_t* rdram, uint32_t address);
// A host pointer into console memory, or null when the heap cannot serve it.
void* alloc(uint8_t* rdram, uint32_t size);
// Returns a block. A pointer that is not a live block is refused and logged.
void free(uint8_t* rdram, void* block);
// "recomp_alloc" and "recomp_free" for mods.
void register_heap_exports();

} // namespace recomp
