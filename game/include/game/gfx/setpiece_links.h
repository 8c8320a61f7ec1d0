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

RECOMP_FUNC void setpiece_links_clear(uint8_t* rdram, recomp_context* ctx);
// (DbObject*, command 0..3)
RECOMP_FUNC void setpiece_link_update(uint8_t* rdram, recomp_context* ctx);
// (word)
RECOMP_FUNC void update_pass_stub(uint8_t* rdram, recomp_context* ctx);
// (list, x, y, z, sp: value, view) -> list
RECOMP_FUNC void draw_stub_a(uint8_t* rdram, recomp_context* ctx);
// (list, x, y, z, sp: view) -> list
RECOMP_FUNC void draw_stub_b(uint8_t* rdram, recomp_context* ctx);

} // namespace game
