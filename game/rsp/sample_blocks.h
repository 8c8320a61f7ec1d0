#pragma once
// What the sample-processing commands share: whole 16-byte blocks between
// DMEM and vector registers at any address, state transfers, and the
// command fields they all read.
#include <emmintrin.h>

#include <cstring>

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
inline __m128i block_at(uint32_t address) {
    address &= dmem_mask;
    if ((address & 15) == 0) {
        return _mm_shuffle_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(&rsp_dmem[address])), 0x1B);
    }
    rsp_vreg r;
    for (int b = 0; b < 16; b++) {
        vu_byte(r, b) = dmem_byte(address + b);
    }
    return r.v;
}

inline void put_block(uint32_t address, __m128i value) {
    address &= dmem_mask;
    if ((address & 15) == 0) {
        _mm_store_si128(reinterpret_cast<__m128i*>(&rsp_dmem[address]), _mm_shuffle_epi32(value, 0x1B));
        return;
    }
    rsp_vreg r;
    r.v = value;
    for (int b = 0; b < 16; b++) {
        dmem_byte(address + b) = vu_byte(r, b);
    }
}

inline void load_block(rsp_vector_state& vu, int vr, uint32_t address) { vu.vpr[vr].v = block_at(address); }
inline void store_block(const rsp_vector_state& vu, int vr, uint32_t address) { put_block(address, vu.vpr[vr].v); }

// The 64 bits that start at DMEM address a (at most 0xFF0), big-endian:
// three whole words joined and shifted to the address's byte.
inline uint64_t joined_four(uint32_t a) {
    uint32_t words[3];
    std::memcpy(words, &rsp_dmem[a & 0xFFC], sizeof words);
    const unsigned __int128 joined = (unsigned __int128)words[0] << 64 | (unsigned __int128)words[1] << 32 | words[2];
    return (uint64_t)(joined >> (32 - 8 * (a & 3)));
}

// Byte by byte, wrapping at the end of DMEM.
[[gnu::noinline]] inline __m128i two_fours_bytewise(uint32_t first, uint32_t second) {
    rsp_vreg r;
    for (int i = 0; i < 8; i++) {
        vu_byte(r, i) = dmem_byte(first + i);
        vu_byte(r, 8 + i) = dmem_byte(second + i);
    }
    return r.v;
}

// Four halfwords from each of two DMEM addresses into lanes 0-3 and 4-7
// (LDV at elements 0 and 8). Away from the end of DMEM each four comes from
// whole words: at even addresses one unaligned load, moved up a lane when
// they start in the middle of a word; at odd addresses three words joined
// into the 64 bits that start at the address, which is the register's half.
[[gnu::always_inline]] inline __m128i two_fours(uint32_t first, uint32_t second) {
    const auto inside = [](uint32_t a) { return (a & dmem_mask) <= 0xFF0; };
    if (!inside(first) || !inside(second)) [[unlikely]] {
        return two_fours_bytewise(first, second);
    }
    if (((first | second) & 1) == 0) {
        // A register whose lanes 0-3 are the four halfwords at a: the line's
        // top 64 bits, moved up a lane (the low half's top lane coming in)
        // when they start in the middle of a word.
        const auto four = [](uint32_t a) {
            const __m128i line = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&rsp_dmem[a & 0xFFC]));
            const __m128i lanes = _mm_shuffle_epi32(line, 0x1B);
            const int up = 8 * (int)(a & 2);
            return _mm_or_si128(_mm_sll_epi64(lanes, _mm_cvtsi32_si128(up)),
                                _mm_srl_epi64(_mm_slli_si128(lanes, 8), _mm_cvtsi32_si128(64 - up)));
        };
        return _mm_unpackhi_epi64(four(second), four(first));
    }
    return _mm_set_epi64x((long long)joined_four(first), (long long)joined_four(second));
}

// The four halfwords at any address as one big-endian value, lane 0 on top.
inline uint64_t four_halfwords(uint32_t a) {
    if ((a & dmem_mask) <= 0xFF0) [[likely]] {
        return joined_four(a);
    }
    uint64_t value = 0;
    for (uint32_t i = 0; i < 8; i++) {
        value = value << 8 | dmem_byte(a + i);
    }
    return value;
}

inline void load_two_fours(rsp_vector_state& vu, int vr, uint32_t first, uint32_t second) {
    vu.vpr[vr].v = two_fours(first, second);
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
