#pragma once
// What the sample-processing commands share: whole 16-byte blocks between
// DMEM and vector registers at any address, state transfers, and the
// command fields they all read.
#include <emmintrin.h>

#include "body.h"
#include "game/rsp/vector_unit.h"

namespace game::ucode {

// The sample commands work on 184-sample buffers, 8 samples to a block.
constexpr uint32_t buffer_blocks = 23;
constexpr uint32_t buffer_bytes = 16 * buffer_blocks;

constexpr uint32_t sample_buffer(uint32_t offset) { return (dmem_buffers + offset) & dmem_mask; }
constexpr uint32_t state_address(uint32_t word) { return word & 0xFFFFFF; }

// DMEM keeps whole words in host order, so an aligned line is its four
// words in reverse order as a register; elsewhere the bytes go one by one.
inline void load_block(rsp_vector_state& vu, int vr, uint32_t address) {
    address &= dmem_mask;
    if ((address & 15) == 0) {
        vu.vpr[vr].v = _mm_shuffle_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(&rsp_dmem[address])), 0x1B);
        return;
    }
    for (int b = 0; b < 16; b++) {
        vu_byte(vu.vpr[vr], b) = dmem_byte(address + b);
    }
}

inline void store_block(const rsp_vector_state& vu, int vr, uint32_t address) {
    address &= dmem_mask;
    if ((address & 15) == 0) {
        _mm_store_si128(reinterpret_cast<__m128i*>(&rsp_dmem[address]), _mm_shuffle_epi32(vu.vpr[vr].v, 0x1B));
        return;
    }
    for (int b = 0; b < 16; b++) {
        dmem_byte(address + b) = vu_byte(vu.vpr[vr], b);
    }
}

// Four halfwords from each of two DMEM addresses into lanes 0-3 and 4-7
// (LDV at elements 0 and 8). At even addresses away from the end of DMEM
// each four come from one unaligned load of whole words, moved up a lane when
// they start in the middle of a word.
inline void load_two_fours(rsp_vector_state& vu, int vr, uint32_t first, uint32_t second) {
    const auto fast = [](uint32_t a) { return (a & 1) == 0 && (a & dmem_mask) <= 0xFF0; };
    if (!fast(first) || !fast(second)) {
        ldv<0>(vu, vr, first, 0);
        ldv<8>(vu, vr, second, 0);
        return;
    }
    // A register whose lanes 0-3 are the four halfwords at a.
    const auto four = [](uint32_t a) {
        const __m128i line = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&rsp_dmem[a & 0xFFC]));
        const __m128i lanes = _mm_shuffle_epi32(line, 0x1B);
        return (a & 2) != 0 ? _mm_slli_si128(lanes, 2) : lanes;
    };
    vu.vpr[vr].v = _mm_unpackhi_epi64(four(second), four(first));
}

inline void clear_register(rsp_vector_state& vu, int vr) { vu.vpr[vr].v = _mm_setzero_si128(); }

// A command's saved state: read from and written back to console memory.
inline void read_state(const Core& core, uint32_t at, uint32_t dram, uint32_t bytes) {
    rsp_dma_rdram_to_dmem(core.rdram, at, dram, bytes - 1);
}
inline void write_state(const Core& core, uint32_t at, uint32_t dram, uint32_t bytes) {
    rsp_dma_dmem_to_rdram(core.rdram, at, dram, bytes - 1);
}

} // namespace game::ucode
