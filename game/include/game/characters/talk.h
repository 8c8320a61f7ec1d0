#pragma once
// Talking: the two trigger bytes of a player's state that level triggers and
// scripts post into, talk triggers that remember a conversation, the
// conversation box with its texts and speech lines, the music markers that
// change a talking character's face, and the mouth that follows the speech.
#include "game/kit.h"

namespace game {

namespace talk_data {
inline constexpr vaddr talk_kind = 0x800D1940;         // byte
inline constexpr vaddr box_open = 0x800D1941;          // byte
inline constexpr vaddr text_asset = 0x800D1944;        // word
inline constexpr vaddr intro_asset = 0x800D1948;       // word: 0 without an introduction
inline constexpr vaddr joined_text = 0x800D194C;       // word
inline constexpr vaddr box = 0x800D1950;               // word: the DialogueBox
inline constexpr vaddr message = 0x800D1958;           // MessageRecord
inline constexpr vaddr layout = 0x800D1988;            // three floats
inline constexpr vaddr speech_index = 0x800D1994;      // byte
inline constexpr vaddr speech_count = 0x800D1995;      // byte
inline constexpr vaddr speech_list = 0x800D1998;       // word: u16 ids
inline constexpr vaddr talk_entity = 0x800D199C;       // word
inline constexpr vaddr progress_byte = 0x800D2E68;     // bit 4: the introduction was heard
inline constexpr vaddr done_bits = 0x800D2E60;         // bit n: trigger kind n done
inline constexpr vaddr box_hold = 0x800D2E40;          // byte
inline constexpr vaddr text_kinds = 0x800BE580;        // bit n: kind n has a text
inline constexpr vaddr level_entities = 0x800D3098;    // word: 52-byte records
inline constexpr vaddr language = 0x800BEAAB;          // byte
inline constexpr vaddr marked_character = 0x800D18D0;  // byte: slot the markers drive
inline constexpr vaddr mouth_mode = 0x800D1928;        // word: 0 off, 1 open by level, 2 shapes
inline constexpr vaddr mouth_step = 0x800D192C;        // word: 0..4
inline constexpr vaddr voice_level = 0x800427F0;       // word
inline constexpr vaddr mouth_shapes = 0x8009BD10;      // five words (game data)
inline constexpr uint32_t text_path = 26;
inline constexpr uint32_t intro_id = 67;
inline constexpr uint8_t intro_heard = 0x10;
inline constexpr uint8_t marker_kind = 0x4C;
} // namespace talk_data

// Trigger bytes.
GAME_ROUTINE(player_state_byte_set, 0x15080620, void(uint8_t slot, uint32_t which, uint8_t value));
GAME_ROUTINE(player_trigger_bytes_clear, 0x150806A8, void(uint32_t slot));
GAME_ROUTINE(flag_bit_locate, 0x15080718, void(int32_t n, OutTo<uint32_t> index, OutTo<uint32_t> mask));
GAME_ROUTINE(player_trigger_set, 0x15080500, void(Ptr character, Ptr entity, uint32_t which, uint8_t kind));
// -> 1 when it has a text
GAME_ROUTINE(trigger_kind_has_text, 0x15080738, uint32_t(uint32_t kind));

// The conversation box.
// mode 0: normal, 1: without introduction.
GAME_ROUTINE(talk_dialogue_open, 0x15080828, void(uint32_t mode));
GAME_ROUTINE(talk_dialogue_watch, 0x15080C64, void());
// -> 1 when no conversation is open
GAME_ROUTINE(talk_dialogue_idle, 0x15080CF4, uint32_t());
GAME_ROUTINE(talk_dialogue_close, 0x15080BE8, void());
GAME_ROUTINE(talk_speech_next, 0x15080784, void());
GAME_ROUTINE(talk_box_callback, 0x150807F4, void(uint32_t not_read_a, uint32_t not_read_b, uint32_t event));

// Faces in time with the speech.
GAME_ROUTINE(music_sync_char_events, 0x15080228, void());
GAME_ROUTINE(lip_sync_reset, 0x15080200, void());
GAME_ROUTINE(talk_expression_command, 0x15080430, void(OutOrNull character, int32_t command, uint32_t ticks));
GAME_ROUTINE(talk_mouth_update, 0x15080348, void(OutOrNull character));

} // namespace game
