#pragma once
// Calling a game routine from inside a hook, on a scratch stack frame below
// the interrupted routine's: the whole register context and the listed game
// RAM words come back exactly as they were, and nothing at or above the old
// sp is written, so the interrupted routine goes on as if nothing happened.
// Only routines whose other side effects the interrupted code does not mind
// (queries of the collision world) may be called this way.
#include <cstdint>
#include <functional>
#include <span>

#include "recomp.h"

namespace fennik {

struct ScratchCall {
    uint32_t target = 0;        // console address of the routine
    uint32_t scratch_bytes = 0; // the routine's sp lies this far below the old sp
    // Game RAM words the routine changes that the interrupted code relies on.
    std::span<const uint32_t> kept_words;
    // Puts the arguments where the console's calling convention wants them:
    // registers in ctx, records and stack words (sp + 16, ...) between the
    // new sp and the old one. Records are to be cleared before they are
    // filled (clear_guest_bytes).
    std::function<void(uint8_t* rdram, recomp_context& ctx, uint32_t sp)> arguments;
    // Reads the answer while the scratch area is as the routine left it.
    std::function<void(uint8_t* rdram, const recomp_context& ctx, uint32_t sp)> results;
};

// False, with nothing called or changed, when the scratch frame would not lie
// in console RAM (a stack pointer near the bottom of RAM, or not in it).
bool call_game_on_scratch_frame(uint8_t* rdram, recomp_context* ctx, const ScratchCall& call);

// The general form: the argument words in a0..a3 and then at sp + 16, + 20,
// ... of a 64-byte scratch frame (at most 12 words); returns the routine's v0
// (0 when no scratch frame fits).
uint32_t call_game_with_words(uint8_t* rdram, recomp_context* ctx, uint32_t target, std::span<const uint32_t> words);

} // namespace fennik
