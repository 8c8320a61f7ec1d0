#pragma once
// Console addresses of routines other subsystems own that the audio
// routines call through the function registry, and the words of theirs the
// audio routines read.
#include "game/kit.h"

namespace game::audio_ext {

// (y f12, x f14) -> f0 = the angle of (x, y) in radians, 0 up to 2pi.
inline constexpr vaddr atan2f_positive = 0x150484A0;

// The speech stream: (samples a0, address of the command pointer a1) -> v0
// non-zero when it has written the chunk's first commands itself (and moved
// the pointer); called while its state word is non-zero.
inline constexpr vaddr voice_stream_service = 0x151F2E88;
inline constexpr vaddr speech_stream_state = 0x800E0E04;

// () -> v0 = the next pseudo-random word.
inline constexpr vaddr rand_u32 = 0x150ADA20;
// (surface) -> v0 = its kind, 0-31.
inline constexpr vaddr col_surface_kind = 0x1510F8CC;
// s32: the highest view index of the frame (views - 1), negative for none.
inline constexpr vaddr last_view_index = 0x80082FA0;

// (x f12) -> f0 = the arcsine of x from the game's table.
inline constexpr vaddr asinf_table = 0x150487E0;
// Word: the address of the camera records (2,464 bytes each).
inline constexpr vaddr camera_records = 0x800DBFF0;
// Words of the room: the address of the table of path addresses (a word per
// path) and of the table of path point counts (a byte per path).
inline constexpr vaddr placement_script_ptrs = 0x800D2104;
inline constexpr vaddr placement_kinds = 0x800D2108;

// (placement id byte) -> v0 = the index of the room's placement with that
// id, or -1.
inline constexpr vaddr room_placement_index = 0x15083E0C;
// Byte: non-zero while the game changes rooms.
inline constexpr vaddr game_transition = 0x800BE615;
// Word: whole ticks elapsed in this frame.
inline constexpr vaddr frame_ticks = 0x800BE9E4;
// The character records; the player's byte +0xAD silences the chirps.
inline constexpr vaddr character_records = 0x800CC2D0;
inline constexpr uint32_t character_quiet_byte = 0xAD;
// Console-library routines the audio frames call.
inline constexpr vaddr ai_set_next_buffer_recomp = 0x10002DB0;
// (rate) -> v0 = the rate the audio interface accepted.
inline constexpr vaddr ai_set_frequency_recomp = 0x100263D0;

// The speech side of the start: (audio heap) the voice stream's state and
// buffers; (ring, storage, size) an empty byte ring; (routine) the speech
// decoder's message routine.
inline constexpr vaddr voice_stream_setup = 0x15016170;
inline constexpr vaddr list_head_init = 0x15043A00;
inline constexpr vaddr speech_decoder_set_print_hook = 0x151F3C1C;

// (x f12) -> f0 = the sine of x.
inline constexpr vaddr sinf = 0x15047D60;
// Float: the game's frame time (ticks x 0.5).
inline constexpr vaddr frame_time = 0x800BE9A4;
// Bit 0 of the current camera's word +0x5F0 asks for environment mode 1,
// unless bit 0 of byte +0x2A of the level info record (its address the
// word below) is set.
inline constexpr vaddr level_info = 0x800B0DF0;
inline constexpr uint32_t level_info_env_flags = 0x2A;
inline constexpr uint32_t camera_env_flags = 0x5F0;

// (size out, n, path...) -> the cartridge address of an asset, 0 when absent:
// as many path words as n says, so it is called by the checked run-time path.
inline constexpr vaddr asset_find = 0x1502B020;
// S32: the room left by the last room change.
inline constexpr vaddr previous_room = 0x800BE9F8;

// S32: the room the game is in.
inline constexpr vaddr current_room = 0x800BE9F0;
// Bytes of player 0's room-entry sequence state that pick how some music
// handlers set up.
inline constexpr vaddr cutscene_flag = 0x800C35EA;
inline constexpr vaddr entry_sequence_byte = 0x800C35E8;
// (level 0..255): the room's ambient light level.
inline constexpr vaddr ambient_level_set = 0x150C851C;
// (request): 2 stops the weather particles.
inline constexpr vaddr weather_request = 0x15178EFC;
// (character, expression, a, b, c): a facial expression pulse.
inline constexpr vaddr char_set_expression = 0x1507E7E4;
// (player, entity code) -> v0 = 0 while the player is inside the entity.
inline constexpr vaddr entity_test_for_player = 0x150A29C8;

} // namespace game::audio_ext
