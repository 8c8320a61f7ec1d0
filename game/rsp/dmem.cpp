#include "game/rsp/dmem.h"

namespace game {

namespace {

// Both memories keep whole words in host order, so when the DMEM side starts
// on a word boundary (the console side always does) the words move as they
// are; otherwise byte by byte.
template <bool ToDmem>
void dma_copy(uint8_t* rdram, uint32_t mem, uint32_t dram, uint32_t length_minus_1) {
    const uint32_t count = length_minus_1 + 1;
    const uint32_t base = dram & rsp_dram_mask;
    uint32_t i = 0;
    if ((mem & 3) == 0) {
        for (; i + 4 <= count; i += 4) {
            auto* dmem_word = reinterpret_cast<recomp_u32*>(&rsp_dmem[(mem + i) & dmem_mask]);
            recomp_u32* dram_word = &MEM_WU(0, (gpr)(int64_t)(int32_t)(0x80000000u + base + i));
            if constexpr (ToDmem) {
                *dmem_word = *dram_word;
            } else {
                *dram_word = *dmem_word;
            }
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
