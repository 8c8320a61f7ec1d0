#pragma once
// The drawable data of the character types, loaded from the cartridge on
// demand and shared by every character of a type: the model (vertices and
// seven sections: vertex groups, display lists, skeleton, texture records,
// one kept for other code, a second display-list table and a joint byte
// table), the info record, the animation table (shared by the types of an
// animation group) and the triangle tables. Loading relocates once, in
// place; a failed load frees what it made.
#include "game/gfx/display_list.h"
#include "game/kit.h"

namespace game {

// Per-type tables, one entry per type 0..186; words are addresses, 0 not
// loaded.
namespace type_assets {
inline constexpr uint32_t type_count = 187;
inline constexpr uint8_t no_type = 255;
inline constexpr vaddr char_type_models = 0x800D19A0;            // the first vertex (block + 0x38)
inline constexpr vaddr char_type_vertex_groups = 0x800C4020;     // section 0
inline constexpr vaddr char_type_vertex_group_counts = 0x800C4310;  // u16
inline constexpr vaddr char_type_display_lists = 0x800C4488;     // section 1
inline constexpr vaddr char_type_display_list_counts = 0x800C4778;  // u16
inline constexpr vaddr char_type_display_lists_alt = 0x800C48F0; // section 5
inline constexpr vaddr char_type_skeletons = 0x800C4BE0;         // section 2, 16 bytes per joint
inline constexpr vaddr char_type_joint_counts = 0x800C4ED0;      // u16
inline constexpr vaddr char_type_model_section4 = 0x800C5048;    // section 4, kept for other code
inline constexpr vaddr char_type_textures = 0x800C5338;          // section 3: 12-byte TextureRecords
inline constexpr vaddr char_type_texture_counts = 0x800C5628;    // u16
inline constexpr vaddr char_type_vertex_counts = 0x800C57A0;     // u16
inline constexpr vaddr char_type_triangle_counts = 0x800C5918;   // u16: of the first display list
inline constexpr vaddr char_type_anim_counts = 0x800C5A90;       // u16
inline constexpr vaddr char_type_tri_tables = 0x800C5C08;        // non-zero: never collected
inline constexpr vaddr char_type_tri_table_counts = 0x800C5EF8;  // u16: vertex ranges {first, count, joint}
inline constexpr vaddr char_type_tri_records = 0x800C6070;
inline constexpr vaddr char_type_uv_backups = 0x800C6360;        // type 36 only
inline constexpr vaddr char_type_anim_tables = 0x800D1588;       // 16 bytes into the asset block
inline constexpr vaddr char_type_infos = 0x800D1C90;             // CharTypeInfo
inline constexpr vaddr type_keep_alive = 0x800D2040;             // byte: frames kept after last use; 255 always

// Animation groups (game data): the members of a group play the first
// member's animations.
inline constexpr vaddr anim_group_sizes = 0x80098888;    // byte per group
inline constexpr vaddr anim_group_members = 0x80084410;  // word per group: a byte list of types
inline constexpr uint32_t anim_groups = 5;

// The model asset block: seven (address, size) pairs, then the vertices.
inline constexpr uint32_t model_header = 0x38;
inline constexpr uint32_t model_sections = 7;
inline constexpr uint32_t skeleton_joint_size = 16;
// TextureRecord: +0 the texture's address once loaded (as stored, its number;
// 0x80000000 after a failed load), +4 its number, +8 kept.
inline constexpr uint32_t texture_record_size = 12;
inline constexpr uint32_t failed_texture = 0x80000000;
inline constexpr uint32_t loaded_texture = 0x10000000;
// Animation asset: four header words, then 8-byte entries up to id 999.
inline constexpr uint32_t anim_header = 0x10;
inline constexpr uint16_t anim_table_end = 999;
} // namespace type_assets

// Failure bits of a type's model load.
namespace type_load {
inline constexpr uint32_t model_failed = 0x01;   // the model asset, or type 36's coordinate copy
inline constexpr uint32_t info_failed = 0x02;
inline constexpr uint32_t anims_failed = 0x04;
inline constexpr uint32_t tables_failed = 0x08;  // the triangle tables
inline constexpr uint32_t texture_failed = 0x10;
} // namespace type_load

// The per-type word or halfword of a table.
inline vaddr type_word(uint8_t* rdram, vaddr table, uint32_t type) { return read_u32(rdram, table + 4 * type); }
inline uint16_t type_half(uint8_t* rdram, vaddr table, uint32_t type) { return read_u16(rdram, table + 2 * type); }

// -> 0 or failure bits.
GAME_ROUTINE(char_type_load_model, 0x1503CF20, uint32_t(uint8_t type, uint32_t not_read_a, PtrOrNull placement, uint32_t load_textures, uint8_t flags));
// -> 0 or failure bits.
GAME_ROUTINE(char_type_ensure_loaded, 0x1503DA9C, uint32_t(Out character, uint8_t type, uint32_t index, uint32_t load_textures));
// -> 0, or 2.
GAME_ROUTINE(char_type_load_info, 0x1503D774, uint32_t(uint8_t type, uint32_t not_read_a));
// -> 0, or 0x10 when a texture failed.
GAME_ROUTINE(char_type_load_textures, 0x1503DC3C, uint32_t(uint8_t type));
GAME_ROUTINE(char_type_release_textures, 0x1503DD1C, void(uint8_t type));
// -> byte n of section 6, or 255.
GAME_ROUTINE(char_type_joint_byte, 0x1503DA3C, uint32_t(uint8_t type, uint32_t n));
// -> 0, or 1 when its buffer cannot be had.
GAME_ROUTINE(char_type_uv_backup, 0x1503D804, uint32_t(uint8_t type));
GAME_ROUTINE(char_type_count_triangles, 0x1503D984, void(uint8_t type));
GAME_ROUTINE(model_dl_relocate, 0x1503D368, void(Ptr list, uint32_t base));

// -> 0, or 4.
GAME_ROUTINE(char_type_load_anims, 0x1503D660, uint32_t(uint8_t type, uint32_t not_read_a));
// -> the group's first member, or the type.
GAME_ROUTINE(anim_group_owner, 0x1503D5F0, uint32_t(uint8_t type));
GAME_ROUTINE(anim_group_share, 0x1503D510, void(uint8_t type));
// A non-zero word without segment bits gets the base.
GAME_ROUTINE(model_word_relocate, 0x1503D438, void(Out word, uint32_t base));
GAME_ROUTINE(model_list_relocate, 0x1503D45C, void(Out list, uint32_t base));
GAME_ROUTINE(anim_table_relocate, 0x1503D484, void(Out table, uint8_t type));

} // namespace game
