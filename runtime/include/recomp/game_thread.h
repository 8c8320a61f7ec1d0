#pragma once
// How a console thread enters translated code.
#include <cstdint>

namespace recomp {

// The body of every console thread: a fresh register context with the stack
// pointer and argument set, recorded as the thread's context, then the
// routine entered for `vram`.
void run_game_thread_entry(uint8_t* rdram, uint32_t vram, uint64_t stack_pointer, uint64_t argument);

} // namespace recomp
