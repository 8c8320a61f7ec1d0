#pragma once
// How many files the process may hold open at once.
#include <cstdint>

namespace platform {

// Raises the process's open-file limit to the most the system allows it (its
// hard limit), so that the graphics driver, the game's own files and the
// packs and mods being read have room. Once, at start; the limit it now has
// (unchanged when it cannot be raised).
uint64_t raise_open_file_limit();

// In a child about to become another program: puts back the limit this
// process was started with, so that the programs it starts do not inherit
// its raised one. Nothing when it was never raised. One system call: safe
// between vfork and exec.
void restore_start_open_file_limit();

} // namespace platform
