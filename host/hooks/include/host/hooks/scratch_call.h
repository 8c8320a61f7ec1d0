#pragma once
// Calling a game routine from inside a hook, on a scratch stack frame below
// the interrupted routine's: the whole register context and the listed game
// RAM words come back exactly as they were, and nothing at or above the old
// sp is written, so the interrupted routine goes on as if nothing happened.
// Only routines whose other side effects the interrupted code does not mind
// (queries of the collision world) may be called this way. The call itself
// goes through the routine's declaration, game::fn::X(rdram, ctx, ...), so a
// mod's replacement of it is reached as the game's own calls reach it.
#include <cstdint>
#include <functional>
#include <span>

#include "recomp.h"

namespace fennik {

struct ScratchCall {
    uint32_t scratch_bytes = 0; // the routine's records lie between the new sp and the old one
    // Game RAM words the routine changes that the interrupted code relies on.
    std::span<const uint32_t> kept_words;
    // Puts the records the routine reads in the scratch area (cleared first,
    // clear_guest_bytes), calls it through its declaration with ctx's sp at
    // `sp`, and reads the answer while the scratch area is as it left it.
    std::function<void(uint8_t* rdram, recomp_context* ctx, uint32_t sp)> call;
};

// False, with nothing called or changed, when the scratch frame (and the
// frame the call opens below it) would not lie in console RAM: a stack
// pointer near the bottom of RAM, or not in it.
bool call_game_on_scratch_frame(uint8_t* rdram, recomp_context* ctx, const ScratchCall& call);

// The general form, for a call that needs no records of its own: `call`
// runs on a scratch frame and gives the routine's answer (0 for one that
// gives none); 0 when no scratch frame fits.
uint32_t call_game_on_scratch(uint8_t* rdram, recomp_context* ctx,
                              const std::function<uint32_t(uint8_t* rdram, recomp_context* ctx)>& call);

} // namespace fennik
