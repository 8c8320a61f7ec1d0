#pragma once
// The program's start, from the command line to the end of the run; returns
// the exit status.
#include "recomp.h"

namespace fennik {

// The code a run starts. Null members stand for the game's own; tests hand
// in a small stand-in game.
struct GameCode {
    recomp_func_t* entry_function = nullptr;
    // Registers the code sections with the runtime before it starts.
    void (*register_sections)() = nullptr;
    // An unattended run (--seconds) draws with the real renderer in a window
    // instead of one that draws nothing: for tests that look at the frames.
    bool draw_unattended = false;
};

int program_main(int argc, char** argv, const GameCode& code = {});

} // namespace fennik
