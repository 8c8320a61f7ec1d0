#pragma once
// Depth probes: three slots for world points other code wants tested
// against the picture. A requested point is projected in view 0's pass, the
// list copies the depth and colour pixels under it into the slot's cells,
// and the pass of the next frame of the same parity compares the copied
// depth with the point's own: when nothing nearer covers the point, the
// requester's callback gets the colour drawn there.
#include "game/kit.h"

namespace game {

// A 60-byte probe slot.
namespace depth_probe {
inline constexpr uint32_t size = 60;
inline constexpr uint32_t point = 0x00;          // three floats
inline constexpr uint32_t state = 0x0C;          // byte: free, requested, or issued in parity p (p + 1)
inline constexpr uint32_t requester_data = 0x10; // 36 bytes copied in by the request
inline constexpr uint32_t requester_data_size = 36;
inline constexpr uint32_t callback = 0x34;       // s8 index into probe_callbacks, -1 none
inline constexpr uint32_t requester_word = 0x38;
inline constexpr uint8_t free = 0;
inline constexpr uint8_t requested = 3;
inline constexpr int8_t no_callback = -1;
} // namespace depth_probe

namespace depth_probe_data {
inline constexpr vaddr depth_probes = 0x800DD348;      // 3 slots
inline constexpr uint32_t slots = 3;
inline constexpr vaddr expected_depths = 0x800DD300;   // s32 per slot
inline constexpr vaddr depth_cells = 0x800DD310;       // 8 bytes per slot: four copied depth pixels
inline constexpr vaddr colour_cells = 0x800DD328;      // 8 bytes per slot: four copied colour pixels (5-5-5-1)
inline constexpr vaddr last_colour = 0x800DD340;       // word: the colour pixel of the latest visible probe
inline constexpr vaddr probe_callbacks = 0x8008A080;   // routine addresses, game data
inline constexpr uint16_t not_copied = 0xFFFF;
inline constexpr int64_t visible_within = 300;
} // namespace depth_probe_data

// Evaluates and issues the probes in view 0's pass; any other view's pass
// does nothing.
GAME_ROUTINE(depth_probes_run, 0x151742EC, Ptr(Out list, int16_t view));
// -> 0 with the point in the first free slot, 1 when all are busy.
GAME_ROUTINE(visibility_probe_add, 0x151745F0, uint32_t(FloatReg x, FloatReg y, float z, PtrOrNull block, int8_t callback, uint32_t word));

} // namespace game
