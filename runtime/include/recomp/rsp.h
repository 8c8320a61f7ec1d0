#pragma once
// The RSP task runner: non-graphics RSP tasks run on the host by a translated
// microcode the host names for each task.
#include <cstdint>

#include "osemu/callbacks.h"
#include "osemu/rsp_task.h"

namespace recomp {

// The RSP data memory. The byte at DMEM address a lives at index
// (a AND 0xFFF) XOR 3, so aligned words are host integers, as in console memory.
constexpr uint32_t dmem_size = 0x1000;
alignas(16) extern uint8_t rsp_dmem[dmem_size];

// A translated microcode: runs from `ucode_address` on the prepared DMEM and
// returns its exit reason, 1 for a normal end.
using RspUcodeFunc = int32_t(uint8_t* rdram, uint32_t ucode_address);
// The host's choice of microcode for a task, or null for none.
using RspMicrocodeLookup = RspUcodeFunc* (*)(const OSTask* task);

void set_rsp_microcode_lookup(RspMicrocodeLookup lookup);
// Runs one task given by its live record in console memory; false when it has
// no microcode or the microcode did not end normally.
bool run_rsp_task(uint8_t* rdram, OSTask* task);
// The runtime's RSP callback set for the console OS emulation.
osemu::RspCallbacks get_rsp_callbacks();

// The RSP's read DMA: length_minus_one + 1 bytes from console physical address
// (dram_address AND 0xFFFFF8) to DMEM (dmem_address + i) AND 0xFFF.
void dma_rdram_to_dmem(uint8_t* rdram, uint32_t dmem_address, uint32_t dram_address, uint32_t length_minus_one);

} // namespace recomp
