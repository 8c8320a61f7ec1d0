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

// The half of the slot's double block that belongs to the frame being
// built, into result; the fresh byte reads 1 when the block was just made.
GAME_ROUTINE(frame_scratch_get, 0x151D5D60, void(Out slots, int16_t index, uint32_t size, OutTo<vaddr> result, OutToOrNull<uint8_t> fresh));
// Every block of the four slots is freed two frames later.
GAME_ROUTINE(frame_scratch_release, 0x151D5E30, void(Ptr slots));
// One more user; the first loads the asset.
GAME_ROUTINE(effect_asset_get, 0x151D2AB0, void(uint32_t slot));
// One user fewer; the last hands the block to delayed release.
GAME_ROUTINE(block_release_tag, 0x151D2B4C, void(uint32_t slot));

} // namespace game
