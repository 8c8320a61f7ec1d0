#pragma once
// What the runtime and the host place in the console memory window above the
// game's 8 MiB of RAM. The regions must never overlap: the host writes
// display lists into its region every frame, and anything else placed there
// would be overwritten.
#include <cstdint>

namespace recomp::memory_map {

// The console address window the host reserves; console memory is committed
// from its start up to its end.
inline constexpr uint64_t window_start = 0x80000000;
inline constexpr uint64_t window_end = 0xA0000000;

inline constexpr uint32_t game_ram_end = 0x80800000;
// The program's own patch code, copied in at boot.
inline constexpr uint32_t patch_code_address = 0x80801000;
// Display lists the host writes (wide-screen rewrites, pause background).
inline constexpr uint32_t host_display_lists = 0x80F00000;
inline constexpr uint32_t host_display_lists_end = 0x81000000;
// Mod code, then the runtime heap right after it.
inline constexpr uint32_t mod_code_base = 0x81000000;

} // namespace recomp::memory_map
