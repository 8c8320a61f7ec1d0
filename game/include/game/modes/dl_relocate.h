#pragma once
// Loaded models and effect assets keep the addresses in their display lists
// as offsets from the asset's start; relocation turns those of vertex loads
// and matrix move-memory commands into RAM addresses. The walk ends at the
// first end command, and never runs past the end of the heap block the list
// was loaded into (or of console RAM for a list outside the heap).
#include "game/kit.h"

namespace game {

// The end of the heap block whose data holds `at`, or of console RAM when no
// block holds it: how far a walk over loaded data may go.
vaddr loaded_block_end(uint8_t* rdram, vaddr at);

// (display list, offset)
RECOMP_FUNC void gfx_dl_relocate(uint8_t* rdram, recomp_context* ctx);
// (address of an address word, offset): segment-0 words get the offset.
RECOMP_FUNC void gfx_dl_relocate_word(uint8_t* rdram, recomp_context* ctx);
// (display list, base): the same commands' words get a new segment base.
RECOMP_FUNC void gfx_dl_rebase(uint8_t* rdram, recomp_context* ctx);

} // namespace game
