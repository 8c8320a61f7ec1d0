#pragma once
// Console addresses of the words other subsystems own that the audio
// routines read; their routines are called through their declarations.
#include "game/kit.h"

namespace game::audio_ext {

// Non-zero while the speech stream's service is to be called.
inline constexpr vaddr speech_stream_state = 0x800E0E04;

// s32: the highest view index of the frame (views - 1), negative for none.
inline constexpr vaddr last_view_index = 0x80082FA0;

// Word: the address of the camera records (2,464 bytes each).
inline constexpr vaddr camera_records = 0x800DBFF0;
// Words of the room: the address of the table of path addresses (a word per
// path) and of the table of path point counts (a byte per path).
inline constexpr vaddr placement_script_ptrs = 0x800D2104;
inline constexpr vaddr placement_kinds = 0x800D2108;

// Byte: non-zero while the game changes rooms.
inline constexpr vaddr game_transition = 0x800BE615;
// Word: whole ticks elapsed in this frame.
inline constexpr vaddr frame_ticks = 0x800BE9E4;
// The character records; the player's byte +0xAD silences the chirps.
inline constexpr vaddr character_records = 0x800CC2D0;
inline constexpr uint32_t character_quiet_byte = 0xAD;

// Float: the game's frame time (ticks x 0.5).
inline constexpr vaddr frame_time = 0x800BE9A4;
// Bit 0 of the current camera's word +0x5F0 asks for environment mode 1,
// unless bit 0 of byte +0x2A of the level info record (its address the
// word below) is set.
inline constexpr vaddr level_info = 0x800B0DF0;
inline constexpr uint32_t level_info_env_flags = 0x2A;
inline constexpr uint32_t camera_env_flags = 0x5F0;

// S32: the room left by the last room change.
inline constexpr vaddr previous_room = 0x800BE9F8;

// S32: the room the game is in.
inline constexpr vaddr current_room = 0x800BE9F0;
// Bytes of player 0's room-entry sequence state that pick how some music
// handlers set up.
inline constexpr vaddr cutscene_flag = 0x800C35EA;
inline constexpr vaddr entry_sequence_byte = 0x800C35E8;

} // namespace game::audio_ext
