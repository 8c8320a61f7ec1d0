#pragma once
// The console library's RSP task record: sixteen 32-bit words in console
// memory, each a host integer like every aligned console word.
#include <cstdint>

struct OSTask {
    uint32_t type; // 1 graphics, 2 audio
    uint32_t flags;
    uint32_t ucode_boot;
    uint32_t ucode_boot_size;
    uint32_t ucode;      // console address of the microcode text
    uint32_t ucode_size;
    uint32_t ucode_data; // console address of the microcode data
    uint32_t ucode_data_size;
    uint32_t dram_stack;
    uint32_t dram_stack_size;
    uint32_t output_buff;
    uint32_t output_buff_size;
    uint32_t data_ptr; // the display list or command list
    uint32_t data_size;
    uint32_t yield_data_ptr;
    uint32_t yield_data_size;
};
static_assert(sizeof(OSTask) == 64);

namespace osemu {
constexpr uint32_t graphics_task_type = 1;
}
