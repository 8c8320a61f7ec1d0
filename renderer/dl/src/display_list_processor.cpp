// Graphics tasks and screen updates on the graphics thread.
#include "prism/dl/display_list_processor.h"

#include <algorithm>

#include "prism/rdp/state.h"

namespace Prism {

// Turns graphics tasks and screen updates into calls on the interpreter and the state, and raises
// the interrupts the game waits for. A task resets the RSP, loads its microcode and then runs its
// list, in that order, so that what the load sets up holds for the list. Raw RDP ranges enter at
// processDisplayLists directly.
void DisplayListProcessor::sendDisplayList(const OSTask& task) {
    State& state = *setup.state;
    state.rsp->reset();
    setup.interpreter->loadMicrocode(task.ucode & 0x3FFFFFF, task.ucode_data & 0x3FFFFFF, true);
    processDisplayLists(state.rdram, task.data_ptr & 0x3FFFFFF, 0, true);
}

void DisplayListProcessor::processDisplayLists(uint8_t* memory, uint32_t start, uint32_t end, bool isHLE) {
    State& state = *setup.state;
    if (setup.renderingPaused && setup.renderingPaused()) {
        // The list is not run: the game sees the task complete at once.
        state.raiseDpInterrupt();
        // A list that runs raises the DP interrupt from its full sync command; here none runs, so
        // a task needs both raised by hand.
        if (isHLE) state.raiseSpInterrupt();
    } else if (isHLE) {
        state.checkRDRAM();
        if (setup.displayListTimer != nullptr) setup.displayListTimer->log();
        // Clamping keeps the pointer within the memory block or at its end. The list is still
        // recorded under the unclamped start.
        const uint32_t physical = std::min(start, state.rdramSize);
        setup.interpreter->runHLE(start, reinterpret_cast<const DisplayList*>(memory + physical));
        // Also when no microcode was identified: the game never waits for ever.
        state.raiseSpInterrupt();
    } else {
        state.checkRDRAM();
        const uint32_t first = std::min(start, state.rdramSize);
        // An end of 0 gives an empty range, and so does an end below the start: the max in the
        // call below lifts it to first.
        const uint32_t last = end != 0 ? std::min(end, state.rdramSize) : first;
        setup.interpreter->runRDP(start, memory + first, memory + std::max(first, last));
    }
    // Reached after paused lists too. Without a configurationApplied callback the configuration
    // counts as applied.
    if (setup.configurationFile != nullptr && setup.configuration != nullptr && state.configurationSaveRequested) {
        const bool applied = setup.configurationApplied ? setup.configurationApplied() : true;
        setup.configurationFile->serviceSaveRequest(state.configurationSaveRequested, applied, *setup.configuration);
    }
}

VI DisplayListProcessor::readVI(const osemu::ViRegisters& r) {
    VI vi;
    vi.status = r.status;
    vi.origin = r.origin & 0xFFFFFF;
    vi.width = r.width & 0xFFF;
    vi.interruptLine = r.v_intr & 0x3FF;
    vi.currentLine = r.v_current & 0x3FF;
    vi.burst = r.burst;
    vi.verticalSync = r.v_sync & 0x3FF;
    vi.horizontalSync = r.h_sync;
    vi.leap = r.leap;
    vi.horizontalStart = r.h_start;
    vi.verticalStart = r.v_start;
    vi.verticalBurst = r.v_burst;
    vi.xScale = r.x_scale;
    vi.yScale = r.y_scale;
    return vi;
}

void DisplayListProcessor::updateScreen() {
    if (setup.beforeScreenUpdate) setup.beforeScreenUpdate();
    if (setup.screenTimer != nullptr) setup.screenTimer->log();
    // Read after the callback, so register changes it makes are seen. Without registers a default
    // VI is shown.
    const VI vi = setup.viRegisters != nullptr ? readVI(*setup.viRegisters) : VI{};
    setup.state->updateScreen(vi, false);
}

} // namespace Prism
