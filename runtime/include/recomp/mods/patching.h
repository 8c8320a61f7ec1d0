#pragma once
// Rewriting the start of a native routine: a mod's replacement, or the
// redirection of a game routine to its copy rebuilt with hook calls. The
// routine's first 16 bytes are saved and written back to undo it; targets
// start on a 16-byte boundary (RECOMP_FUNC aligns routines) so those bytes
// never reach the next routine.
#include <array>
#include <cstdint>

#include "recomp.h"
#include "recomp/mods/code_handle.h"

namespace recomp::mods {

using SavedCode = std::array<uint8_t, 16>;

// The routine starts on a 16-byte boundary.
bool is_patchable(recomp_func_t* target);
// The routine's first 16 bytes as they are now.
SavedCode read_function_start(recomp_func_t* target);

// Writes "mov rax, <replacement>; jmp rax" over the routine's first 12
// bytes. An empty replacement throws std::bad_variant_access before anything
// is written. False, with nothing written, for a target that is not
// patchable or whose pages cannot be made writable.
bool patch_function(recomp_func_t* target, const GenericFunction& replacement);
// Writes the saved bytes back; false when the pages cannot be made writable.
bool unpatch_function(recomp_func_t* target, const SavedCode& saved);

} // namespace recomp::mods
