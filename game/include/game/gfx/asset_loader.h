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

// (n, size out or 0, retention level, add-reference flag) -> address or NULL_ASSET.
RECOMP_FUNC void asset_load_inflate(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void asset_rom_offset(uint8_t* rdram, recomp_context* ctx);
// (list, flag, add-reference flag, retention level, sp+0x10 id list out or 0).
RECOMP_FUNC void gfx_dl_load_textures(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void texture_release(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_asset_release(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void texture_release_now(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void texture_release_list(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void texture_slot_countdown_set(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void texture_slots_sweep(uint8_t* rdram, recomp_context* ctx);
// (key, address a, address b, segment a, sp+0x10 segment b).
RECOMP_FUNC void segment_override_add(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void segment_override_emit(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void segment_override_clear(uint8_t* rdram, recomp_context* ctx);

} // namespace game
