#pragma once
// Numbered assets: deflate-packed pictures and small resources stored back to
// back on the cartridge, loaded on first use into texture slots with a
// reference count and a retention state, released by count and freed by a
// once-per-frame sweep. Also the per-frame segment overrides through which a
// scenery object draws with its own texture and palette.
#include "game/kit.h"

namespace game {

namespace assets {
inline constexpr uint32_t asset_count = 7762;
inline constexpr vaddr NULL_ASSET = 0x80000000;
inline constexpr uint32_t not_loaded = 0xFFFFFFFF;
inline constexpr uint32_t asset_rom_base = 0x1A37E0;
inline constexpr vaddr asset_packed_sizes = 0x80091D20;    // u16 per asset, game data
inline constexpr vaddr asset_unpacked_sizes = 0x800B87A0;  // u16 per asset
inline constexpr vaddr texture_slot_keys = 0x800B0E58;     // u32 per asset
inline constexpr vaddr texture_slot_state = 0x800BC448;    // s8 per asset
inline constexpr vaddr texture_ref_counts = 0x800D9F68;    // u8 per asset
inline constexpr vaddr texture_dirty_low = 0x800D9F58;
inline constexpr vaddr texture_dirty_high = 0x800D9F5C;
inline constexpr vaddr texture_sweep_hold = 0x800D9F60;
inline constexpr vaddr texture_load_grace = 0x800DBDBA;
inline constexpr vaddr segment_override_count = 0x800D9ED0;
inline constexpr vaddr segment_override_table = 0x800D9ED8;  // 8 x 16 bytes
inline constexpr uint32_t segment_override_max = 8;
} // namespace assets

// -> address or NULL_ASSET.
GAME_ROUTINE(asset_load_inflate, 0x1510D0EC,
             Ptr(int32_t n, OutToOrNull<uint32_t> size, uint8_t retain, uint32_t add_ref));
GAME_ROUTINE(asset_rom_offset, 0x1510D374, uint32_t(int32_t n));
// The flag changes nothing that is loaded.
GAME_ROUTINE(gfx_dl_load_textures, 0x1510CE60, uint32_t(Out list, uint32_t flag, uint32_t add_ref, uint32_t retain, OutOrNull ids));
GAME_ROUTINE(texture_release, 0x1510D694, void(uint32_t n));
GAME_ROUTINE(char_asset_release, 0x1510D720, void(uint32_t n));
GAME_ROUTINE(texture_release_now, 0x1510D7AC, void(uint32_t n));
GAME_ROUTINE(texture_release_list, 0x1510D630, void(Ptr ids));
GAME_ROUTINE(texture_slot_countdown_set, 0x1510D608, void(uint32_t n, uint32_t countdown));
GAME_ROUTINE(texture_slots_sweep, 0x1510D404, void());
GAME_ROUTINE(segment_override_add, 0x1510D874, void(uint32_t key, Ptr address_a, PtrOrNull address_b, uint32_t segment_a, uint32_t segment_b));
GAME_ROUTINE(segment_override_emit, 0x1510D8C0, Ptr(Out list, uint32_t key));
GAME_ROUTINE(segment_override_clear, 0x1510D864, void());

} // namespace game
