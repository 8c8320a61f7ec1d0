#pragma once
// Room ambient effect sets and the eleven asset slots their objects draw
// with. A level entity starts a set by kind; the set's objects keep their
// slot alive by marking it every frame, and the frame upkeep ages the marks,
// animates the slots in use and releases those nobody marked for three
// passes. The framework's flyers read the same tables.
#include "game/record_view.h"

namespace game {

// A 20-byte ambient asset slot.
namespace effect_asset_slot {
inline constexpr uint32_t size = 20;
inline constexpr RecordField<uint32_t> block{0x00};     // the downloaded asset, 0 empty
inline constexpr RecordField<uint32_t> pose_a{0x04};    // section 0: vertices
inline constexpr RecordField<uint32_t> pose_b{0x08};    // section 1: vertices
inline constexpr RecordField<uint32_t> model{0x0C};     // section 3: display list (a pair's second: the first's)
inline constexpr RecordField<uint32_t> textures{0x10};  // texture id list, 0 none
} // namespace effect_asset_slot

namespace ambient_data {
inline constexpr uint32_t slot_count = 11;
inline constexpr uint32_t set_count = 4;
inline constexpr uint32_t first_asset = 0xAD;  // slot n downloads effect asset 0xAD + n
inline constexpr vaddr effect_asset_slots = 0x800DDE80;
inline constexpr vaddr ambient_set_in_use = 0x800DDF5C;        // byte per set: 0 free, 1 in use
inline constexpr vaddr ambient_set_timers = 0x800DDF60;        // countdown byte per set
inline constexpr vaddr ambient_asset_slot_state = 0x800DDF68;  // signed byte per slot
inline constexpr vaddr ambient_asset_slot_dls = 0x800DDF78;    // word per slot: texture display list, 0 none
// Game data.
inline constexpr vaddr ambient_asset_slot_ids = 0x800A72D0;    // byte per slot
inline constexpr vaddr ambient_slot_anim_params = 0x8008D0B0;  // 56-byte records
inline constexpr vaddr ambient_slot_anim_lists = 0x8008D3C0;   // word per slot: vertex index list
inline constexpr vaddr ambient_slot_anim_counts = 0x800A72E8;  // byte per slot
inline constexpr vaddr set_size_floats = 0x800A7320;           // the recipes' size floats, 0x800A7320..40
inline constexpr vaddr first_character_position = 0x800CC2E4;  // kind 1's anchor
// Usage states.
inline constexpr int8_t used = 1, idle_once = 0, idle_twice = -1, released = -2;
} // namespace ambient_data

// -> the set index 0..3, or -1
GAME_ROUTINE(func_15183290, 0x15183290, int32_t(int32_t x, int32_t y, int32_t z, uint32_t count, uint32_t kind, uint32_t not_read_a, uint32_t camera, int32_t size1, int32_t size2, int32_t size3, uint32_t extra));
// -> 1 when its player block's flag byte is set
GAME_ROUTINE(char_player_flag_test, 0x15184118, uint32_t(Ptr character));

GAME_ROUTINE(ambient_asset_slot_load, 0x15183ACC, void(uint32_t n));
// Slot n with textures, n + 1 without.
GAME_ROUTINE(ambient_asset_slot_load_next_bare, 0x151838B0, void(uint32_t n));
// Slots n and n + 1 with textures.
GAME_ROUTINE(ambient_asset_slot_load_next_full, 0x15183974, void(uint32_t n));
// Slot n with textures, m without.
GAME_ROUTINE(ambient_asset_slot_load_bare, 0x151839F0, void(uint32_t n, uint32_t m));
// -> the display list, advanced past a call when written
GAME_ROUTINE(ambient_asset_slot_dl_call, 0x15183BA4, Ptr(Out dl, uint32_t id, uint32_t not_read_a, uint32_t not_read_b));
GAME_ROUTINE(ambient_asset_slot_release, 0x15183C28, void(uint32_t n));
GAME_ROUTINE(ambient_slots_frame_update, 0x15183D28, void());

} // namespace game
