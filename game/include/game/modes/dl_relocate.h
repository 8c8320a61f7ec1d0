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

GAME_ROUTINE(gfx_dl_relocate, 0x15168E54, void(Out list, uint32_t offset));
// Segment-0 words get the offset.
GAME_ROUTINE(gfx_dl_relocate_word, 0x15168E34, void(Out word, uint32_t offset));
// The same commands' words get a new segment base.
GAME_ROUTINE(gfx_dl_rebase, 0x15168F08, void(Out list, uint32_t base));

} // namespace game
