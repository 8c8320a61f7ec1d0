// The handlers that steer the walk, shared by every family: calls, jumps,
// returns, depth branches, microcode reloads, the RDP half words and the
// extended-mode command.
#include "control_flow.h"

#include <cstring>

#include "handler_support.h"
#include "prism/extended_gbi.h"

namespace Prism {
namespace {

// Pushes a return address unless the stack is at its limit, which ends the
// list instead.
bool pushReturn(State& state, const DisplayList*& cursor) {
    if (state.displayListStack.size() >= DisplayListInterpreter::MaxReturnDepth) {
        stopList(cursor, ListStop::ReturnDepth);
        return false;
    }
    state.pushReturnAddress(reinterpret_cast<const uint8_t*>(cursor));
    return true;
}

} // namespace

void GBIHandlerDL(State& state, const DisplayList*& cursor) {
    const bool jump = bits(cursor->w0, 16, 1) != 0;
    const uint32_t target = state.rsp->segmentedToPhysical(cursor->w1);
    if (!jump && !pushReturn(state, cursor)) return;
    jumpTo(state, cursor, target);
}

void GBIHandlerEndDL(State& state, const DisplayList*& cursor) {
    cursor = reinterpret_cast<const DisplayList*>(state.popReturnAddress());
}

void GBIHandlerBranchZ(State& state, const DisplayList*& cursor) {
    state.rsp->branchZ(state.rdpHalf1, bits(cursor->w0, 1, 11), cursor->w1, cursor);
}

void GBIHandlerCullDL(State&, const DisplayList*&) {}

void GBIHandlerLoadUCode(State& state, const DisplayList*& cursor) {
    state.ext.interpreter->loadMicrocode(cursor->w1, state.rdpHalf1, false);
}

void GBIHandlerRDPHalf1(State& state, const DisplayList*& cursor) { state.rdpHalf1 = cursor->w1; }

void GBIHandlerRDPHalf2(State& state, const DisplayList*& cursor) { state.rdpHalf2 = cursor->w1; }

void GBIHandlerExtended(State& state, const DisplayList*& cursor) {
    if (bits(cursor->w0, 0, 24) != extended_gbi::tag) return;
    const uint32_t argument = bits(cursor->w1, 0, 28);
    switch (cursor->w1 >> 28) {
    case 0: {
        // Tells game code that the renderer understands the extended set.
        const uint32_t address = state.rsp->segmentedToPhysical(argument);
        if (state.rdramRangeValid(address, 4)) {
            const uint32_t one = 1;
            std::memcpy(state.rdram + address, &one, sizeof one);
        }
        break;
    }
    case 1: state.setExtendedGBIMode(uint8_t(argument)); break;
    case 2: state.clearExtendedGBIMode(); break;
    case 3:
        if (!pushReturn(state, cursor)) return;
        jumpTo(state, cursor, state.rsp->segmentedToPhysical(argument));
        break;
    case 4: jumpTo(state, cursor, state.rsp->segmentedToPhysical(argument)); break;
    default: break;
    }
}

void GBIHandlerFullSync(State& state, const DisplayList*&) {
    state.submitWorkload();
    state.raiseDpInterrupt();
}

} // namespace Prism
