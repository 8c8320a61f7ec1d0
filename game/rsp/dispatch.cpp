/*
 * Runs the microcode as a chain of bodies that share one state record. When a body exits for a
 * code load, the load's IMEM address picks the slot and its text offset picks the overlay body to
 * run next. That body resumes from the registers and resume address left in the record. The loop
 * ends on another exit reason or on a load that matches no overlay.
 */
#include <cstdio>

#include "game/rsp/ucode.h"

namespace game {

// Overlay 0 is the part of the text the first load already put in the slot
// (IMEM 0x1238 - 0x1080 = text offset 0x1B8); overlay 1 is the speech
// synthesis code further on in the text.
const std::map<uint32_t, uint32_t> overlay_slot_by_imem = {{0x1238, 0}};
const std::vector<std::map<uint32_t, uint32_t>> overlay_by_text_offset = {{{0x1B8, 0}, {0xF70, 1}}};
rsp_body* const overlay_bodies[2] = {audio_ucode_overlay0_body, audio_ucode_overlay1_body};

namespace {

void report_unknown_code_load(const char* what, const rsp_ucode_state& state, uint32_t ucode_addr) {
    std::printf("Code load to 0x%04X from microcode text + 0x%08X has no overlay in microcode fennik_audio_ucode: %s\n",
                state.dma_mem_address, state.dma_dram_address - ucode_addr, what);
    std::fflush(stdout);
}

} // namespace

uint32_t run_ucode_bodies(uint8_t* rdram, uint32_t ucode_addr, rsp_body* first, std::span<rsp_body* const> overlays) {
    // Zeroed, so the first body starts with clear registers.
    rsp_ucode_state state{};
    std::vector<uint32_t> current_overlay(overlay_by_text_offset.size(), 0);

    rsp_exit_reason result = first(rdram, &state);
    while (result == exit_swap_overlay) {
        const auto slot = overlay_slot_by_imem.find(state.dma_mem_address);
        if (slot == overlay_slot_by_imem.end()) {
            report_unknown_code_load("invalid map<K, T> key", state, ucode_addr);
            // Still exit_swap_overlay, so the caller can tell that the swap was not carried out.
            return result;
        }
        if (slot->second >= overlay_by_text_offset.size()) {
            report_unknown_code_load("invalid vector subscript", state, ucode_addr);
            return result;
        }
        const auto& overlays_of_slot = overlay_by_text_offset[slot->second];
        // The base body added the task's text address to the descriptors, so ucode_addr must equal
        // it to get the offset back: 0x100F70 - 0x100000 = 0xF70 picks overlay 1.
        const auto overlay = overlays_of_slot.find(state.dma_dram_address - ucode_addr);
        if (overlay == overlays_of_slot.end()) {
            report_unknown_code_load("invalid map<K, T> key", state, ucode_addr);
            return result;
        }
        current_overlay[slot->second] = overlay->second;
        if (current_overlay[0] >= overlays.size()) {
            report_unknown_code_load("invalid vector subscript", state, ucode_addr);
            return result;
        }
        result = overlays[current_overlay[0]](rdram, &state);
    }
    return result;
}

int32_t audio_ucode_dispatch(uint8_t* rdram, uint32_t ucode_addr) {
    return run_ucode_bodies(rdram, ucode_addr, audio_ucode_base_body, overlay_bodies);
}

} // namespace game
