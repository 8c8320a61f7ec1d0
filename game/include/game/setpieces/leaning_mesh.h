#pragma once
// A mesh of separate pieces standing round its vertical axis that lean
// outward when player 0 comes near and sway slightly otherwise. The first
// frame finds the pieces by a flood over the display list's triangles and
// turns each onto one reference bearing; every frame tilts and turns them back.
#include "game/kit.h"

namespace game {

namespace leaning_mesh_data {
inline constexpr vaddr bearing_factor = 0x800A315C;  // float, game data: radians to byte angle
inline constexpr vaddr yaw_factor = 0x800A3160;      // float, game data: degrees to byte angle
inline constexpr vaddr ease_rate = 0x800A3164;       // float, game data
inline constexpr vaddr sway_rate = 0x800A3168;       // float, game data
inline constexpr vaddr class_offset = 0x800A316C;    // float, game data
inline constexpr uint32_t counter = 0x7C;            // DbObject: s32
inline constexpr uint32_t phase = 0x80;              // DbObject: float
inline constexpr uint32_t prepared = 0x84;           // DbObject: s32, 1 once prepared
inline constexpr int32_t lean_base = 1024, lean_release = 1055, lean_held = 1056;
inline constexpr float reach_squared = 3072.0f;
// Longest display list walked, and the most pieces a mesh can number.
inline constexpr uint32_t command_cap = 0x10000;
inline constexpr uint32_t piece_cap = 1023;
} // namespace leaning_mesh_data

GAME_ROUTINE(mesh_piece_flood, 0x151194D4, void(Ptr object, Ptr reference, int32_t radius_squared, uint16_t mark));
GAME_ROUTINE(mesh_pieces_prepare, 0x151196D4, void(Out object));
GAME_ROUTINE(folding_pieces_update, 0x15119938, void(Out object));

} // namespace game
