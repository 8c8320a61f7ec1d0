#pragma once
// The RSP data memory and the microcode's transfers between it and console
// memory. DMEM bytes sit in host word order like console memory: the byte at
// DMEM address a is rsp_dmem[(a & 0xFFF) ^ 3], so an aligned DMEM word reads
// back as a host integer. Every address wraps inside the 4 KiB.
#include <cstdint>
#include <cstring>

#include "recomp.h"
#include "recomp/rsp.h"

// Process-wide, owned by the runtime's task runner, which fills it before
// every task. Only the task thread touches it, one task at a time.
using recomp::rsp_dmem;

namespace game {

constexpr uint32_t dmem_mask = 0xFFF;
// A microcode DMA reaches console memory at a multiple of 8 inside 16 MiB.
constexpr uint32_t rsp_dram_mask = 0xFFFFF8;

inline uint8_t& dmem_byte(uint32_t address) { return rsp_dmem[(address & dmem_mask) ^ 3]; }

// The byte of console memory at physical address p (recomp.h's byte form).
inline uint8_t& rdram_byte(uint8_t* rdram, uint32_t p) {
    return MEM_BU(0, (gpr)(int64_t)(int32_t)(0x80000000u + p));
}

// Big-endian values at DMEM (offset + base): an aligned word is a host
// integer; elsewhere assembled byte by byte so that unaligned addresses work
// and wrap.
inline uint32_t dmem_load_u32(uint32_t offset, uint32_t base) {
    const uint32_t a = offset + base;
    if ((a & 3) == 0) {
        uint32_t word;
        std::memcpy(&word, &rsp_dmem[a & dmem_mask], sizeof word);
        return word;
    }
    return (uint32_t)dmem_byte(a) << 24 | (uint32_t)dmem_byte(a + 1) << 16 | (uint32_t)dmem_byte(a + 2) << 8 |
           dmem_byte(a + 3);
}

inline void dmem_store_u32(uint32_t offset, uint32_t base, uint32_t value) {
    const uint32_t a = offset + base;
    if ((a & 3) == 0) {
        std::memcpy(&rsp_dmem[a & dmem_mask], &value, sizeof value);
        return;
    }
    dmem_byte(a) = (uint8_t)(value >> 24);
    dmem_byte(a + 1) = (uint8_t)(value >> 16);
    dmem_byte(a + 2) = (uint8_t)(value >> 8);
    dmem_byte(a + 3) = (uint8_t)value;
}

// A halfword at an even address lies inside one word, as a host halfword at
// (address ^ 2).
inline int32_t dmem_load_s16(uint32_t offset, uint32_t base) {
    const uint32_t a = offset + base;
    if ((a & 1) == 0) {
        int16_t half;
        std::memcpy(&half, &rsp_dmem[(a & dmem_mask) ^ 2], sizeof half);
        return half;
    }
    return (int16_t)(uint16_t)(dmem_byte(a) << 8 | dmem_byte(a + 1));
}

inline uint32_t dmem_load_u16(uint32_t offset, uint32_t base) { return (uint16_t)dmem_load_s16(offset, base); }

inline void dmem_store_u16(uint32_t offset, uint32_t base, uint32_t value) {
    const uint32_t a = offset + base;
    if ((a & 1) == 0) {
        const uint16_t half = (uint16_t)value;
        std::memcpy(&rsp_dmem[(a & dmem_mask) ^ 2], &half, sizeof half);
        return;
    }
    dmem_byte(a) = (uint8_t)(value >> 8);
    dmem_byte(a + 1) = (uint8_t)value;
}

// Copies length_minus_1 + 1 bytes (none for 0xFFFFFFFF): byte i moves between
// console physical address (dram & 0xFFFFF8) + i and DMEM (mem + i) & 0xFFF.
void rsp_dma_rdram_to_dmem(uint8_t* rdram, uint32_t mem, uint32_t dram, uint32_t length_minus_1);
void rsp_dma_dmem_to_rdram(uint8_t* rdram, uint32_t mem, uint32_t dram, uint32_t length_minus_1);

} // namespace game
