#pragma once
// Game RAM that several host hooks read or write, by console address. Bytes
// and halfwords are reached through the window's byte-order rule (see
// accessors.h); fields of the records are named by the hooks that use them.
#include <cstdint>

#include "recomp/memory_map.h"

namespace fennik::game_ram {

inline constexpr uint32_t current_room = 0x800BE9F0;      // word: room number, 1..65
inline constexpr uint32_t room_timer = 0x800E0A90;        // word: frames of the current room
inline constexpr uint32_t frame_step = 0x800BE9E4;        // word: game frames since the last one
inline constexpr uint32_t ticks_total = 0x800BE9AC;       // word: retrace ticks of game time so far
inline constexpr uint32_t pause_byte = 0x800BEAC0;        // byte: non-zero while paused
inline constexpr uint32_t viewports = 0x800BE628;         // word: address of the view records
inline constexpr uint32_t viewport_record_size = 384;
inline constexpr uint32_t camera_records = 0x800DBFF0;    // word: address of the current camera record
inline constexpr uint32_t camera_record_size = 2464;
inline constexpr uint32_t character_records = 0x800CC2D0; // 26 records, the player's first
inline constexpr uint32_t character_record_size = 812;
inline constexpr uint32_t screen_width = 0x800BE620;      // word: the game's frame size in pixels
inline constexpr uint32_t screen_height = 0x800BE624;
inline constexpr uint32_t drawn_frame_buffer = 0x800BE570; // word: the frame buffer being drawn
inline constexpr uint32_t last_view_index = 0x80082FA0;   // word: highest player view (0: one view)
inline constexpr uint32_t drawn_view_index = 0x80082FA4;  // word: the view being drawn
inline constexpr uint32_t cull_value_x = 0x800D35E0;      // float: culling values of the view drawn
inline constexpr uint32_t cull_value_y = 0x800D35E4;

// Display lists the host writes, outside the game's 8 MiB: the ring of the
// wide-screen rewrites, then the pause-background pool.
inline constexpr uint32_t host_display_lists = recomp::memory_map::host_display_lists;
inline constexpr uint32_t host_display_lists_size = 0x10000;
inline constexpr uint32_t pause_background_pool = host_display_lists + host_display_lists_size;
inline constexpr uint32_t pause_background_pool_size = 0x10000;

} // namespace fennik::game_ram
