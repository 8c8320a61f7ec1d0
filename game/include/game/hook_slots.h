#pragma once
// Every host hook slot of host_hooks.h by name, and whether a routine is in
// it: the program reports the slots it left empty.
#include <vector>

namespace game {

struct HookSlotState {
    const char* name;
    bool installed;
};

// In the order host_hooks.h declares them.
std::vector<HookSlotState> hook_slot_states();

} // namespace game
