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

GAME_ROUTINE(gfx_bank_sizes_load, 0x15003570, void());

GAME_ROUTINE(download_reset_stub, 0x1502AAF0, void());
GAME_ROUTINE(download_room_stub, 0x1502AAF8, void(uint32_t room));
// n 1..16; address: cartridge address of the first entry, bit 31 set.
GAME_ROUTINE(asset_dir_cache_insert, 0x1502AB04, void(uint32_t n, Ptr source, uint32_t stamp, uint32_t address));
// -> the entry's offset word.
GAME_ROUTINE(asset_dir_entry, 0x1502AC88, uint32_t(uint32_t directory, uint32_t index, Out info));
// -> the entries read, offsets made absolute.
GAME_ROUTINE(asset_dir_read_range, 0x1502AF04, Ptr(uint32_t directory, OutTo<uint32_t[]> buffer, uint32_t first, uint32_t count));
// Then the n path indices. -> cartridge address of the node, 0 when absent.
GAME_ROUTINE(asset_find, 0x1502B020, uint32_t(OutToOrNull<uint32_t> size, uint32_t n, Words path));
// Directory 0: the root; then the n path indices from sp+0x10.
GAME_ROUTINE(asset_read_entries, 0x1502B110,
             PtrOrNull(uint32_t directory, uint32_t count, OutTo<uint32_t[]> buffer, uint32_t n, Words path));
// -> bytes placed.
GAME_ROUTINE(asset_read_into, 0x1502B224, int32_t(uint32_t address, Out destination, uint32_t info, uint32_t limit));
// -> heap block with the data, or 0.
GAME_ROUTINE(asset_read_entry, 0x1502B350, PtrOrNull(uint32_t address, uint32_t info, OutToOrNull<uint32_t> size));
// Count 0: up to the marked last entry. -> entries relocated.
GAME_ROUTINE(asset_relocate_table, 0x1502B4A8, uint32_t(Out table, uint32_t count));
GAME_ROUTINE(asset_load, 0x1502B5C8, PtrOrNull(OutToOrNull<uint32_t> size, uint32_t n, Words path));
// Then the n path indices from sp+0x10.
GAME_ROUTINE(asset_download, 0x1502B6BC,
             PtrOrNull(OutToOrNull<uint32_t> size, uint32_t relocate, OutToOrNull<uint32_t> count, uint32_t n, Words path));
GAME_ROUTINE(asset_load_into, 0x1502B7F0, uint32_t(OutTo<uint32_t> block, uint32_t n, Words path));
// Limit 0: none; the n path indices from a3 on.
GAME_ROUTINE(asset_load_to, 0x1502B8E0, uint32_t(Out destination, uint32_t limit, uint32_t n, Words path));
// The path from a1 on. -> bytes the asset takes once loaded.
GAME_ROUTINE(asset_size, 0x1502B9B4, uint32_t(uint32_t n, Words path));

} // namespace game
