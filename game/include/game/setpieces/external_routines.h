#pragma once
// Console addresses of the game state and data other subsystems own that
// the level-object handlers read.
#include "game/camera/camera_record.h"
#include "game/characters/character_record.h"
#include "game/kit.h"

namespace game::setpiece_at {

// Game state read by the handlers.
inline constexpr vaddr current_room = 0x800BE9F0;       // s32
inline constexpr vaddr cutscene_flag = 0x800C35EA;      // u8
inline constexpr vaddr room_entry_frame = 0x800BE9B4;   // u8: 1 in a room's first frame
inline constexpr vaddr frame_ticks = 0x800BE9E4;        // s32: whole ticks of this frame
inline constexpr vaddr frame_time = 0x800BE9A4;         // float: the frame's time step
inline constexpr vaddr frame_parity = 0x800BE9C0;       // u8: which world-vertex buffer is written this frame
inline constexpr vaddr character_records = 0x800CC2D0;  // 812 bytes each
inline constexpr vaddr player_count = 0x8008FD8C;       // s8
inline constexpr vaddr camera_records = 0x800DBFF0;     // word: the first camera record
inline constexpr vaddr last_view_index = 0x80082FA0;    // s32

// Game data.
inline constexpr vaddr door_sound_table = 0x80089260;  // 12-byte rows of six s16 sound ids

} // namespace game::setpiece_at
