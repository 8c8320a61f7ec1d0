#pragma once
// Set pieces that open, close or move together: a four-entry table of
// pieces with their group numbers and a two-bit link state per piece (0 and
// 3 at rest, 1 moving toward 0, 2 moving toward 3). Also the routines that
// stand in for a draw or update step and do nothing.
#include "game/kit.h"

namespace game {

inline constexpr vaddr setpiece_link_count = 0x800DBFC0;  // s32, 0..4
inline constexpr vaddr setpiece_links = 0x800DBFC8;       // 4 × {DbObject*, s32 group}
inline constexpr uint32_t setpiece_link_capacity = 4;

GAME_ROUTINE(setpiece_links_clear, 0x1511F980, void());
// Command 0..3.
GAME_ROUTINE(setpiece_link_update, 0x1511F990, void(Out object, uint32_t command));
GAME_ROUTINE(update_pass_stub, 0x1511FC20, void(uint32_t parity));
GAME_ROUTINE(draw_stub_a, 0x1511FC2C, Ptr(Ptr list, float x, float y, float z, float value, uint32_t view));
GAME_ROUTINE(draw_stub_b, 0x1511FC44, Ptr(Ptr list, float x, float y, float z, uint32_t view));

} // namespace game
