#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "body.h"

namespace game::ucode {

namespace {

// The code of the image as first loaded; the image with overlay 0 loaded
// again is the same program.
constexpr LabelTable base_labels = {
    {label_dispatcher, dispatcher_return},
    {label_reload_data, reload_data},
    {0x1214, load_overlay1},
    {0x122C, clear_buffer},
    {0x1240, clear_buffer},
    {0x1268, load_buffer},
    {0x129C, save_buffer},
    {0x12D0, load_codebook},
    {0x12FC, set_volume},
    {0x1340, interleave},
    {0x13B4, move_buffer},
    {0x13EC, set_loop},
    {0x13FC, set_address},
    {0x140C, adpcm_decode},
    {0x16B8, pole_filter},
    {0x1AB0, apply_gain},
    {0x1AE8, resample},
    {0x1D40, envelope_mix},
    {0x1FA4, mix},
};

// The image with the speech synthesis in the slot keeps the base code, and
// the top of the slot repeats overlay 0 (the envelope mixer and mix). The
// other command entries in the slot lead into the middle of the synthesis,
// which only its own start can enter, so they stay unhandled targets.
constexpr LabelTable overlay1_labels = {
    {label_dispatcher, dispatcher_return},
    {label_reload_data, reload_data},
    {0x1214, load_overlay1},
    {label_synthesis, mp3_synthesis},
    {0x122C, mp3_synthesis},
    {0x1D40, envelope_mix},
    {0x1FA4, mix},
};

// The source as named from the project's root. The build maps the absolute
// path away, but a compiler cache with a base folder hands the compiler a
// path relative to the build folder (and keeps objects across such maps).
const char* project_path(const char* file) {
    const char* at = std::strstr(file, "game/rsp/");
    return at != nullptr ? at : file;
}

rsp_exit_reason unhandled_jump(const Core& core, Flow target) {
    const uint32_t* r = core.r;
    std::printf("Unhandled jump target 0x%04X in microcode fennik_audio_ucode, coming from [%s:%d]\n", target,
                project_path(core.jump_file), core.jump_line);
    std::printf("Register dump: r0  = %08X r1  = %08X r2  = %08X r3  = %08X r4  = %08X r5  = %08X r6  = %08X r7  = %08X\n"
                "               r8  = %08X r9  = %08X r10 = %08X r11 = %08X r12 = %08X r13 = %08X r14 = %08X r15 = %08X\n"
                "               r16 = %08X r17 = %08X r18 = %08X r19 = %08X r20 = %08X r21 = %08X r22 = %08X r23 = %08X\n"
                "               r24 = %08X r25 = %08X r26 = %08X r27 = %08X r28 = %08X r29 = %08X r30 = %08X r31 = %08X\n",
                0u, r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[10], r[11], r[12], r[13], r[14], r[15],
                r[16], r[17], r[18], r[19], r[20], r[21], r[22], r[23], r[24], r[25], r[26], r[27], r[28], r[29],
                r[30], r[31]);
    std::fflush(stdout);
    return exit_unhandled_jump_target;
}

// Takes the command at the command pointer and jumps to its handler through
// the dispatch table in DMEM (bit 31 of the opcode byte is ignored).
Flow fetch(Core& core) {
    core.r[26] = dmem_load_u32(0, core.r[29]);
    core.r[25] = dmem_load_u32(4, core.r[29]);
    core.r[28] += 8;
    core.r[27] -= 8;
    return indirect_jump(core, dmem_load_u16(dmem_dispatch_table, (core.r[26] >> 23) & 0xFE));
}

// Reads the next chunk of at most 320 bytes of the list into the chunk buffer
// and takes its first command. The chunk buffer is DMEM, never a code load.
Flow read_chunk(Core& core) {
    const uint32_t bytes = std::min(core.r[27], chunk_bytes);
    core.r[1] = dmem_chunk;
    core.r[2] = core.r[28];
    core.r[3] = bytes - 1;
    rsp_dma_rdram_to_dmem(core.rdram, core.r[1], core.r[2], core.r[3]);
    core.r[29] = dmem_chunk;
    core.r[30] = bytes;
    return fetch(core);
}

// Continues an overlay body where the body before it stopped.
rsp_exit_reason resume(uint8_t* rdram, rsp_ucode_state* state, const LabelTable& labels) {
    static constexpr uint32_t inline_loads[] = {0x1194, 0x1490, 0x1728, 0x19B8, 0x1B18};
    const uint32_t at = state->resume_address;
    const bool delay_slot = state->resume_delay_slot != 0;
    const bool accepted = delay_slot ? at == resume_dma_read : std::ranges::find(inline_loads, at) != std::end(inline_loads);
    if (!accepted) {
        std::printf("Unhandled resume target 0x%04X (delay slot: %d) in microcode fennik_audio_ucode\n", at,
                    delay_slot ? 1 : 0);
        std::fflush(stdout);
        return exit_unhandled_resume_target;
    }
    Core core(rdram, state);
    // In the delay slot of the DMA-read subroutine's return: the return is
    // what remains to do.
    const Flow flow = delay_slot ? indirect_jump(core, state->jump_target) : (at | 0x1000);
    return run(core, labels, flow);
}

} // namespace

Core::Core(uint8_t* rdram_, rsp_ucode_state* state_) : rdram(rdram_), state(state_), vu(state_->vu) {
    std::copy(std::begin(state->gpr), std::end(state->gpr), r + 1);
}

rsp_exit_reason run(Core& core, const LabelTable& labels, Flow flow) {
    while (is_label(flow)) {
        Handler* handler = labels.find(flow);
        if (handler == nullptr) {
            return unhandled_jump(core, flow);
        }
        flow = handler(core);
    }
    return static_cast<rsp_exit_reason>(flow);
}

Flow dma_read(Core& core, uint32_t mem, uint32_t dram, uint32_t length_minus_1, Flow return_to) {
    core.r[1] = mem;
    core.r[2] = dram;
    core.r[3] = length_minus_1;
    core.r[31] = return_to;
    if ((mem & 0x1000) == 0) {
        rsp_dma_rdram_to_dmem(core.rdram, mem, dram, length_minus_1);
        return return_to;
    }
    // The loaded code is already translated as the next body: hand the
    // registers over instead of copying anything.
    rsp_ucode_state& state = *core.state;
    std::copy(core.r + 1, core.r + 32, state.gpr);
    state.dma_mem_address = mem;
    state.dma_dram_address = dram;
    state.jump_target = return_to;
    state.vu = core.vu;
    state.resume_address = resume_dma_read;
    state.resume_delay_slot = 1;
    return exit_swap_overlay;
}

Flow dispatcher_return(Core& core) {
    const int32_t chunk_left = static_cast<int32_t>(core.r[30]);
    core.r[30] -= 8;
    core.r[29] += 8;
    if (chunk_left > 8) {
        return fetch(core);
    }
    if (static_cast<int32_t>(core.r[27]) <= 0) {
        return exit_break;
    }
    return read_chunk(core);
}

} // namespace game::ucode

namespace game {

using namespace ucode;

rsp_exit_reason audio_ucode_base_body(uint8_t* rdram, rsp_ucode_state* state) {
    Core core(rdram, state);
    core.r[28] = dmem_load_u32(dmem_task_data_ptr, 0);
    core.r[27] = dmem_load_u32(dmem_task_data_size, 0);
    core.r[24] = dmem_scratch;
    // The overlay descriptors hold text offsets: make them console addresses.
    const uint32_t text = dmem_load_u32(dmem_task_ucode, 0);
    dmem_store_u32(dmem_overlay0_text, 0, dmem_load_u32(dmem_overlay0_text, 0) + text);
    dmem_store_u32(dmem_overlay1_text, 0, dmem_load_u32(dmem_overlay1_text, 0) + text);
    dmem_store_u32(dmem_ucode_data, 0, dmem_load_u32(dmem_task_ucode_data, 0));
    core.r[5] = label_dispatcher;
    return run(core, base_labels, read_chunk(core));
}

rsp_exit_reason audio_ucode_overlay0_body(uint8_t* rdram, rsp_ucode_state* state) {
    return resume(rdram, state, base_labels);
}

rsp_exit_reason audio_ucode_overlay1_body(uint8_t* rdram, rsp_ucode_state* state) {
    return resume(rdram, state, overlay1_labels);
}

} // namespace game
