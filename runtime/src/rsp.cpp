#include "recomp/rsp.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace recomp {

alignas(16) uint8_t rsp_dmem[dmem_size];

namespace {

std::atomic<RspMicrocodeLookup> microcode_lookup{nullptr};

constexpr uint32_t task_dmem_address = 0xFC0;
constexpr uint32_t ucode_data_bytes = 0xF80;
constexpr uint32_t dram_mask = 0xFFFFF8;

} // namespace

void set_rsp_microcode_lookup(RspMicrocodeLookup lookup) {
    microcode_lookup.store(lookup);
}

bool run_rsp_task(uint8_t* rdram, OSTask* task) {
    const RspMicrocodeLookup lookup = microcode_lookup.load();
    RspUcodeFunc* ucode = lookup != nullptr ? lookup(task) : nullptr;
    if (ucode == nullptr) {
        std::fprintf(stderr, "No registered RSP ucode for %u (returned `nullptr`)\n", task->type);
        return false;
    }
    // The record's words and the data's bytes keep the host word order they
    // have in console memory; the data starts on a multiple of 8.
    std::memcpy(rsp_dmem + task_dmem_address, task, sizeof(OSTask));
    std::memcpy(rsp_dmem, rdram + (task->ucode_data & dram_mask), ucode_data_bytes);
    const int32_t exit_reason = ucode(rdram, task->ucode);
    if (exit_reason != 1) {
        std::fprintf(stderr, "RSP ucode %u exited unexpectedly. exit_reason: %i\n", task->type, exit_reason);
        return false;
    }
    return true;
}

osemu::RspCallbacks get_rsp_callbacks() {
    // The vector unit's reciprocal tables are read by no microcode of this
    // game, so there is nothing to prepare.
    return {nullptr, run_rsp_task};
}

void dma_rdram_to_dmem(uint8_t* rdram, uint32_t dmem_address, uint32_t dram_address, uint32_t length_minus_one) {
    const uint32_t source = dram_address & dram_mask;
    const uint32_t count = length_minus_one + 1;
    for (uint32_t i = 0; i < count; i++) {
        rsp_dmem[((dmem_address + i) & 0xFFF) ^ 3] = rdram[(source + i) ^ 3];
    }
}

} // namespace recomp
