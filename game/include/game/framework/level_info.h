#pragma once
// The LevelInfoHeader: the first block of a room's level information,
// downloaded at every transition and pointed to by level_info_header for the
// whole room. Byte offsets of the fields the set-up steps read, and the
// small set-up steps around the download: the level's script ids, texture
// slots, the surface table, the character-type tables and the light colours.
#include "game/kit.h"

namespace game {

namespace level_info_field {

inline constexpr uint32_t far_distance = 0x00;      // u16
inline constexpr uint32_t near_distance = 0x02;     // u16
inline constexpr uint32_t background_colour = 0x05; // 3 bytes
inline constexpr uint32_t sky_kind = 0x08;          // byte: 1 stars, 2 gradient, 4 image
inline constexpr uint32_t sky_image = 0x09;         // byte
inline constexpr uint32_t camera_preset = 0x0E;     // byte; 0 = none
inline constexpr uint32_t camera_handler = 0x0F;    // byte: room camera handler; 0 = none
inline constexpr uint32_t flag_bits_extra = 0x11;   // s8
inline constexpr uint32_t script_count = 0x12;      // byte: ids in the level's script list
inline constexpr uint32_t joint_matrices = 0x1A;    // u16 per frame
inline constexpr uint32_t display_list_size = 0x1C; // u16 commands; 0 = 8,000
inline constexpr uint32_t light_colour_set = 0x29;  // byte
inline constexpr uint32_t music = 0x2C;             // 14-byte music record
inline constexpr uint32_t preload_list = 0x4B;      // byte

} // namespace level_info_field

namespace level_info_data {
inline constexpr vaddr script_id_count = 0x800D2F3C;  // byte
inline constexpr vaddr script_ids = 0x800D2F40;       // word: s16 ids, or 0
inline constexpr uint32_t asset_kind = 21;            // asset path (21, room)
// The sky kind an image sky becomes with two or more multiplayer players.
inline constexpr uint8_t image_sky = 4;
inline constexpr uint8_t gradient_sky = 2;
inline constexpr vaddr room_flag_a = 0x800C67F0;      // bytes
inline constexpr vaddr room_flag_b = 0x800C67F1;
// Light colours, per view v: three s16 zeroed at +6v, zeroed bytes at +3v,
// and the first, second and third colour at +3v; the third once more alone.
inline constexpr vaddr light_zero_halves = 0x800D9E70;
inline constexpr vaddr light_first = 0x800D9E88;
inline constexpr vaddr light_second = 0x800D9E98;
inline constexpr vaddr light_third = 0x800D9EA8;
inline constexpr vaddr light_third_single = 0x800D9EB4;
inline constexpr vaddr light_zero_bytes = 0x800D9EB8;
// Game data: per light set three colour indices, and the three palettes.
inline constexpr vaddr light_sets = 0x800A2CD0;
inline constexpr vaddr light_palette_first = 0x800A2CE8;
inline constexpr vaddr light_palette_second = 0x800A2CEC;
inline constexpr vaddr light_palette_third = 0x800A2D04;
} // namespace level_info_data

// Stops the game with ZERO_SIZE_LEVEL_INFO_DOWNLOAD when it yields no header.
GAME_ROUTINE(level_info_download, 0x15002FB4, void(int32_t room));
// Every texture slot free, the dirty range empty.
GAME_ROUTINE(texture_slots_reset, 0x150034B4, void());
// -> the lowest slot holding the address, or -1.
GAME_ROUTINE(texture_slot_find, 0x1500390C, int32_t(int32_t address));
// static_surface_words = table + 8, or 0.
GAME_ROUTINE(col_surface_table_set, 0x150039BC, void(PtrOrNull table));
// Zeroes the nine per-type tables of the character types.
GAME_ROUTINE(char_type_tables_clear, 0x15004F30, void());
GAME_ROUTINE(room_flags_clear, 0x15005270, void());
GAME_ROUTINE(level_light_colours_setup, 0x15000940, void());
GAME_ROUTINE(level_empty_routine_a, 0x15001B08, void());
GAME_ROUTINE(level_empty_routine_b, 0x150045BC, void());

} // namespace game
