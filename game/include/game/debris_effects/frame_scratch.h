#pragma once
// Per-frame scratch memory of effect draw routines and the shared,
// reference-counted effect assets.
#include "game/kit.h"

namespace game {

namespace frame_scratch {
// Effect objects reserve one block pointer per view.
inline constexpr uint32_t slot_count = 4;
} // namespace frame_scratch

namespace effect_assets {
inline constexpr uint32_t slot_count = 20;
inline constexpr vaddr counts = 0x800E0950;  // byte per slot: current users
inline constexpr vaddr sizes = 0x800E0968;   // u16 per slot: loaded size >> 4
inline constexpr vaddr blocks = 0x800E0990;  // word per slot: loaded data, 0 after a failed load
inline constexpr vaddr ids = 0x800AB140;     // u16 per slot: asset number in directory 9 (game data)
inline constexpr uint32_t directory = 9;
} // namespace effect_assets

// (slots, slot index (low 16 bits, signed), half size, result word, sp+0x10
// fresh-flag byte or 0): the half of the slot's double block that belongs to
// the frame being built; the flag reads 1 when the block was just made.
RECOMP_FUNC void frame_scratch_get(uint8_t* rdram, recomp_context* ctx);
// (slots): every block of the four slots is freed two frames later.
RECOMP_FUNC void frame_scratch_release(uint8_t* rdram, recomp_context* ctx);
// (asset slot): one more user; the first loads the asset.
RECOMP_FUNC void effect_asset_get(uint8_t* rdram, recomp_context* ctx);
// (asset slot): one user fewer; the last hands the block to delayed release.
RECOMP_FUNC void block_release_tag(uint8_t* rdram, recomp_context* ctx);

} // namespace game
