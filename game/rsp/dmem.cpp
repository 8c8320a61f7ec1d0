#include "game/rsp/dmem.h"

#include <algorithm>
#include <cstring>

namespace game {

namespace {

// Both memories keep whole words in host order, so when the DMEM side starts
// on a word boundary (the console side always does) the words move as they
// are, in runs up to the end of DMEM; otherwise byte by byte.
template <bool ToDmem>
void dma_copy(uint8_t* rdram, uint32_t mem, uint32_t dram, uint32_t length_minus_1) {
    const uint32_t count = length_minus_1 + 1;
    const uint32_t base = dram & rsp_dram_mask;
    uint32_t i = 0;
    if (((mem | count) & 3) == 0 && (mem & dmem_mask) + count <= dmem_mask + 1 && count <= 0x400) {
        // The commands' small transfers of whole words, inside DMEM: in
        // 32- and 16-byte pieces, no library call.
        uint8_t* dmem = &rsp_dmem[mem & dmem_mask];
        auto* console = reinterpret_cast<uint8_t*>(&MEM_WU(0, (gpr)(int64_t)(int32_t)(0x80000000u + base)));
        uint8_t* to = ToDmem ? dmem : console;
        const uint8_t* from = ToDmem ? console : dmem;
        for (; i + 32 <= count; i += 32) std::memcpy(to + i, from + i, 32);
        for (; i + 16 <= count; i += 16) std::memcpy(to + i, from + i, 16);
        for (; i < count; i += 4) std::memcpy(to + i, from + i, 4);
        return;
    }
    if ((mem & 3) == 0) {
        const uint32_t words = count & ~3u;
        while (i < words) {
            const uint32_t at = (mem + i) & dmem_mask;
            const uint32_t run = std::min(words - i, dmem_mask + 1 - at);
            auto* console = reinterpret_cast<uint8_t*>(&MEM_WU(0, (gpr)(int64_t)(int32_t)(0x80000000u + base + i)));
            if constexpr (ToDmem) {
                std::memcpy(&rsp_dmem[at], console, run);
            } else {
                std::memcpy(console, &rsp_dmem[at], run);
            }
            i += run;
        }
    }
    for (; i < count; i++) {
        if constexpr (ToDmem) {
            dmem_byte(mem + i) = rdram_byte(rdram, base + i);
        } else {
            rdram_byte(rdram, base + i) = dmem_byte(mem + i);
        }
    }
}

} // namespace

void rsp_dma_rdram_to_dmem(uint8_t* rdram, uint32_t mem, uint32_t dram, uint32_t length_minus_1) {
    dma_copy<true>(rdram, mem, dram, length_minus_1);
}

void rsp_dma_dmem_to_rdram(uint8_t* rdram, uint32_t mem, uint32_t dram, uint32_t length_minus_1) {
    dma_copy<false>(rdram, mem, dram, length_minus_1);
}

} // namespace game
