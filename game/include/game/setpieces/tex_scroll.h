#pragma once
// Scrolling textures: a registry of texture tiles found in display lists
// (the level geometry's two lists through fixed slots, any other list through
// a chain of entries) and the per-frame step that rewrites each tile's
// upper-left corner from the record's moving offsets.
#include "game/kit.h"

namespace game {

namespace tex_scroll_record {
inline constexpr uint32_t size = 60;
inline constexpr uint32_t prev = 0x00, next = 0x04;
inline constexpr uint32_t key = 0x08;        // s16: asset id or an automatic key (-2, -3, ...)
inline constexpr uint32_t wrap_s = 0x0A;     // s16: W, tile coordinate units
inline constexpr uint32_t wrap_t = 0x0C;     // s16: H
inline constexpr uint32_t pos_s = 0x0E;      // u16: S in eighths
inline constexpr uint32_t pos_t = 0x10;      // u16: T in eighths
inline constexpr uint32_t speed_s = 0x12;    // s8: eighths per tick
inline constexpr uint32_t speed_t = 0x13;    // s8
inline constexpr uint32_t levels = 0x14;     // u8: windows built per frame (1..8 used)
inline constexpr uint32_t patches = 0x18;    // first TexScrollPatch, 0 = none
inline constexpr uint32_t slots_a = 0x1C;    // 5 x s16 command indexes in level list 0, -1 free
inline constexpr uint32_t slots_b = 0x26;    // 5 x s16 in level list 1
inline constexpr uint32_t counts_a = 0x30;   // 5 x u8 window counts
inline constexpr uint32_t counts_b = 0x35;
inline constexpr uint32_t slot_count = 5;
inline constexpr uint32_t max_levels = 8;
} // namespace tex_scroll_record

namespace tex_scroll_patch {
inline constexpr uint32_t size = 20;
inline constexpr uint32_t prev = 0x00, next = 0x04;  // allocation-order list
inline constexpr uint32_t dl = 0x08;
inline constexpr uint32_t index = 0x0C;   // u16: command index of the first G_SETTILESIZE
inline constexpr uint32_t count = 0x0E;   // u8: windows written
inline constexpr uint32_t chain = 0x10;   // next patch of the same record
} // namespace tex_scroll_patch

namespace tex_scroll_globals {
inline constexpr vaddr patches_head = 0x800E08E0;
inline constexpr vaddr patches_tail = 0x800E08E4;
inline constexpr vaddr records_head = 0x800E08E8;  // oldest record: the frame step walks from here
inline constexpr vaddr records_tail = 0x800E08EC;
inline constexpr vaddr next_key = 0x800E08F0;      // s32: next automatic key, -2 after the reset
inline constexpr vaddr asset_addresses = 0x800B0E58;  // loaded address of asset n, -1 when absent
inline constexpr uint32_t asset_count = 7762;
inline constexpr vaddr game_paused = 0x800BEAC0;
inline constexpr vaddr frame_ticks = 0x800BE9E4;
} // namespace tex_scroll_globals

// The display-list commands the registry reads.
namespace gbi_op {
inline constexpr uint8_t settimg = 0xFD, enddl = 0xDF, settilesize = 0xF2, settile = 0xF5;
} // namespace gbi_op

// Appends a node of size bytes to the list of the head and tail words.
GAME_ROUTINE(heap_node_append, 0x151957B0, PtrOrNull(uint32_t size, Out head, Out tail));
GAME_ROUTINE(tex_scroll_reset, 0x1519582C, void());
// -> the command index of the tile's first G_SETTILESIZE, or -1.
GAME_ROUTINE(dl_find_texture_tile, 0x15195868, int32_t(Ptr dl, uint32_t asset, int32_t n, OutTo<uint32_t> out_levels));
GAME_ROUTINE(tex_scroll_create, 0x15195984, PtrOrNull(int16_t id, uint32_t second_word, uint32_t first_word, uint32_t doubling));
// -> index.
GAME_ROUTINE(tex_scroll_join_record, 0x15195A84, int16_t(int16_t index, Ptr record, uint32_t second_word, uint32_t doubling));
// -> the last record used, or 0. which -1: every occurrence.
GAME_ROUTINE(tex_scroll_add_level, 0x15195AA8, PtrOrNull(PtrOrNull dl, uint32_t asset, uint32_t doubling, int32_t which, uint32_t not_read_a, uint32_t array, int8_t s_speed, int8_t t_speed));
GAME_ROUTINE(tex_scroll_add_dl_entry, 0x15195D00, void(Out record, Ptr dl, uint16_t index, uint8_t levels));
// -> the last record used, or 0. which -1: every occurrence.
GAME_ROUTINE(tex_scroll_add_dl, 0x15195DD4, PtrOrNull(PtrOrNull dl, uint32_t asset, uint32_t doubling, int32_t which, uint32_t new_record, int8_t s_speed, int8_t t_speed));
GAME_ROUTINE(tex_scroll_add_dbobj, 0x15195FB0, PtrOrNull(Ptr object, uint32_t asset, uint32_t doubling, int32_t which, uint32_t new_record, int8_t s_speed, int8_t t_speed));
GAME_ROUTINE(tex_scroll_update, 0x15195FF0, void(Out list_a, Out list_b));
GAME_ROUTINE(tex_scroll_set_speed, 0x15196318, void(OutOrNull record, int8_t s_speed, int8_t t_speed));

} // namespace game
