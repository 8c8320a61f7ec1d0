#pragma once
// The cartridge asset tree: directories of 8-byte entries (offset from the
// directory, info word) from a fixed root, named by index paths; a
// 16-entry cache of directory entries; and the entry points that turn a
// path into an address, a size, a heap block with the (inflated) data, a
// caller's buffer filled with it, or a relocated table.
#include "game/kit.h"

namespace game {

namespace asset_tree {
inline constexpr vaddr asset_root = 0xAB1950;            // cartridge offset
inline constexpr vaddr asset_dir_cache_stamp = 0x800C3D60;
inline constexpr vaddr asset_dir_cache = 0x800C3D68;     // 16 x 16 bytes, oldest first
inline constexpr uint32_t cache_slots = 16;
inline constexpr uint32_t size_bits = 0x0FFFFFFF;
inline constexpr uint32_t kind_bits = 0x70000000;
inline constexpr uint32_t compressed = 0x10000000;
inline constexpr uint32_t last_entry = 0x80000000;
// Unpacked sizes from here on are taken for a broken header.
inline constexpr uint32_t max_unpacked = 1000000;
} // namespace asset_tree

// Graphics bank: entry sizes read from each entry's header at start-up.
namespace gfx_bank {
inline constexpr vaddr rom_base = 0x1A37E0;
inline constexpr vaddr packed_sizes = 0x80091D20;  // u16 per entry, game data
inline constexpr vaddr gfx_bank_sizes = 0x800B87A0;
inline constexpr uint32_t entries = 7762;
} // namespace gfx_bank

RECOMP_FUNC void gfx_bank_sizes_load(uint8_t* rdram, recomp_context* ctx);

RECOMP_FUNC void download_reset_stub(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void download_room_stub(uint8_t* rdram, recomp_context* ctx);
// (n 1..16, entries, stamp, cartridge address of the first entry | bit 31).
RECOMP_FUNC void asset_dir_cache_insert(uint8_t* rdram, recomp_context* ctx);
// (directory, index, info out) -> offset word.
RECOMP_FUNC void asset_dir_entry(uint8_t* rdram, recomp_context* ctx);
// (directory, buffer, first index, count) -> the entries read, offsets absolute.
RECOMP_FUNC void asset_dir_read_range(uint8_t* rdram, recomp_context* ctx);
// (size out or 0, n, path...) -> cartridge address of the node, 0 when absent.
RECOMP_FUNC void asset_find(uint8_t* rdram, recomp_context* ctx);
// (directory or 0, k, buffer, n, path... from sp+0x10).
RECOMP_FUNC void asset_read_entries(uint8_t* rdram, recomp_context* ctx);
// (address, destination, info, limit) -> bytes placed.
RECOMP_FUNC void asset_read_into(uint8_t* rdram, recomp_context* ctx);
// (address, info, size out) -> heap block with the data, or 0.
RECOMP_FUNC void asset_read_entry(uint8_t* rdram, recomp_context* ctx);
// (table, count or 0) -> entries relocated.
RECOMP_FUNC void asset_relocate_table(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void asset_load(uint8_t* rdram, recomp_context* ctx);
// (size out, count to relocate, count out, n, path... from sp+0x10).
RECOMP_FUNC void asset_download(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void asset_load_into(uint8_t* rdram, recomp_context* ctx);
// (destination, limit, n, first index, more from sp+0x10).
RECOMP_FUNC void asset_load_to(uint8_t* rdram, recomp_context* ctx);
// (n, path from a1) -> bytes the asset takes once loaded.
RECOMP_FUNC void asset_size(uint8_t* rdram, recomp_context* ctx);

} // namespace game
