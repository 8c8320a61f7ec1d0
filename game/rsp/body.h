#pragma once
// What the microcode bodies and their command handlers share: the body's
// working copy of the RSP registers, the flow between IMEM labels, and the
// DMA read that notices code loads.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "game/rsp/ucode.h"

namespace game::ucode {

// Where a step goes next: an IMEM label (bit 12 set) or an exit reason.
using Flow = uint32_t;
constexpr bool is_label(Flow flow) { return (flow & 0x1000) != 0; }

// IMEM labels of the base code.
constexpr Flow label_dispatcher = 0x10DC;  // handlers return here: next command
constexpr Flow label_reload_data = 0x11F0; // overlay 0 resumes here after speech synthesis
constexpr Flow label_synthesis = 0x1224;   // load_overlay1's return: the overlay 1 code
constexpr uint32_t resume_dma_read = 0x1194;

// DMEM areas the dispatcher and the buffer commands use.
constexpr uint32_t dmem_overlay0_text = 0x000;
constexpr uint32_t dmem_overlay0_length = 0x004;
constexpr uint32_t dmem_overlay0_imem = 0x006;
constexpr uint32_t dmem_overlay1_text = 0x008;
constexpr uint32_t dmem_overlay1_length = 0x00C;
constexpr uint32_t dmem_overlay1_imem = 0x00E;
constexpr uint32_t dmem_dispatch_table = 0x010;
// The constant vectors the sample commands load (C40-CA0); C60 holds their
// weights.
constexpr uint32_t dmem_c40 = 0x040, dmem_c50 = 0x050, dmem_c60 = 0x060, dmem_c70 = 0x070, dmem_c80 = 0x080,
                   dmem_c90 = 0x090, dmem_ca0 = 0x0A0;
constexpr uint32_t dmem_weights = dmem_c60;
constexpr uint32_t dmem_chunk = 0x2C0;
constexpr uint32_t chunk_bytes = 320;
constexpr uint32_t dmem_codebook = 0x400;
constexpr uint32_t dmem_buffers = 0x500;
constexpr uint32_t dmem_scratch = 0xFA0;
constexpr uint32_t dmem_task_ucode = 0xFD0;
constexpr uint32_t dmem_task_ucode_data = 0xFD8;
constexpr uint32_t dmem_task_data_ptr = 0xFF0;
constexpr uint32_t dmem_task_data_size = 0xFF4;
constexpr uint32_t dmem_ucode_data = 0xFF8;

// A body's registers, loaded from the state record when it starts and
// written back only when it stops for a code load.
struct Core {
    Core(uint8_t* rdram, rsp_ucode_state* state);

    uint32_t w0() const { return r[26]; }
    uint32_t w1() const { return r[25]; }

    uint8_t* rdram;
    rsp_ucode_state* state;
    uint32_t r[32] = {}; // r[0] stays 0
    rsp_vector_state vu;
    // The last indirect jump's source, for the report.
    const char* jump_file = "";
    int jump_line = 0;
};

using Handler = Flow(Core&);

// The code a body has, by IMEM label.
class LabelTable {
public:
    constexpr LabelTable(std::initializer_list<std::pair<uint32_t, Handler*>> labels) {
        for (const auto& [label, handler] : labels) {
            handlers_[slot(label)] = handler;
        }
    }
    Handler* find(Flow label) const { return (label & 3) == 0 ? handlers_[slot(label)] : nullptr; }

private:
    static constexpr size_t slot(uint32_t label) { return (label & 0xFFF) >> 2; }
    std::array<Handler*, 1024> handlers_{};
};

// An indirect jump: the target is reduced to an IMEM address and its source
// kept for the report when no code is there. (The builtins rather than
// std::source_location: the clang that builds the fuzz targets lacks it.)
inline Flow indirect_jump(Core& core, uint32_t target, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    core.jump_file = file;
    core.jump_line = line;
    return (target & 0xFFF) | 0x1000;
}

// Runs from a label until a step ends the body.
rsp_exit_reason run(Core& core, const LabelTable& labels, Flow flow);

// The microcode's DMA-read subroutine: a read into DMEM happens at once and
// flow continues at `return_to`; a read into IMEM (bit 12 of the memory
// address) is a code load that stops the body for the entry to swap bodies.
Flow dma_read(Core& core, uint32_t mem, uint32_t dram, uint32_t length_minus_1, Flow return_to);

// The dispatcher's return point: next command, next chunk or the end.
Flow dispatcher_return(Core& core);

// Command handlers.
Flow clear_buffer(Core& core);
Flow load_buffer(Core& core);
Flow save_buffer(Core& core);
Flow load_codebook(Core& core);
Flow set_volume(Core& core);
Flow interleave(Core& core);
Flow move_buffer(Core& core);
Flow set_loop(Core& core);
Flow set_address(Core& core);
Flow reload_data(Core& core);
Flow load_overlay1(Core& core);
Flow adpcm_decode(Core& core);
Flow resample(Core& core);
Flow envelope_mix(Core& core);
Flow mix(Core& core);
Flow apply_gain(Core& core);
Flow pole_filter(Core& core);

// The speech synthesis of overlay 1.
Flow mp3_synthesis(Core& core);

} // namespace game::ucode
