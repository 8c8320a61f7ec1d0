#pragma once
// The game's audio microcode as native code: its state record, exit reasons,
// bodies and the entry the runtime's RSP task runner calls for an audio task.
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "game/rsp/vector_unit.h"
#include "recomp/rsp.h"

namespace game {

// What a body, and the entry, report.
enum rsp_exit_reason : uint32_t {
    exit_break = 1,                   // the command list was consumed
    exit_unhandled_jump_target = 3,   // an indirect jump to an address with no code
    exit_swap_overlay = 5,            // code was loaded into IMEM: the entry picks the next body
    exit_unhandled_resume_target = 6, // an overlay body entered where it cannot continue
};

// The RSP's registers between bodies. A new task starts from all zeros.
struct alignas(16) rsp_ucode_state {
    uint32_t gpr[31];          // r1 to r31
    uint32_t dma_mem_address;  // DMEM/IMEM side of the code load that stopped a body
    uint32_t dma_dram_address; // its console side
    uint32_t jump_target;      // the return pending when the body stopped
    rsp_vector_state vu;
    uint32_t resume_address;   // IMEM address the next body continues at
    uint8_t resume_delay_slot; // 1 when that point is a pending jump's delay slot
};

using rsp_body = rsp_exit_reason(uint8_t* rdram, rsp_ucode_state* state);

// The microcode entry's shape, as the runtime's microcode lookup hands it
// out: (console memory, the task's microcode text address) -> exit reason;
// 1 is success.
using rsp_ucode_entry = recomp::RspUcodeFunc;

// Runs one audio task. DMEM must hold the task as the runner leaves it: the
// microcode data at 0x000-0xF7F and the 64-byte task record at 0xFC0.
int32_t audio_ucode_dispatch(uint8_t* rdram, uint32_t ucode_addr);

// The three bodies: the image as first loaded, and the image after overlay 0
// or overlay 1 has been loaded into the slot.
rsp_exit_reason audio_ucode_base_body(uint8_t* rdram, rsp_ucode_state* state);
rsp_exit_reason audio_ucode_overlay0_body(uint8_t* rdram, rsp_ucode_state* state);
rsp_exit_reason audio_ucode_overlay1_body(uint8_t* rdram, rsp_ucode_state* state);

// Which body a code load selects: the IMEM address it loads to names a slot,
// and the load's source, as an offset from the microcode text, names the
// overlay for that slot. Built before main, never changed.
extern const std::map<uint32_t, uint32_t> overlay_slot_by_imem;
extern const std::vector<std::map<uint32_t, uint32_t>> overlay_by_text_offset;
extern rsp_body* const overlay_bodies[2];

// The entry's loop over bodies, with the bodies given: runs `first` on a
// zeroed state, then the body of slot 0's overlay after every code load. A
// code load the tables do not know is reported and fails the task with the
// swap's own result, 5.
uint32_t run_ucode_bodies(uint8_t* rdram, uint32_t ucode_addr, rsp_body* first, std::span<rsp_body* const> overlays);

} // namespace game
