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
// (player slot, which 0 or 1, value)
RECOMP_FUNC void player_state_byte_set(uint8_t* rdram, recomp_context* ctx);
// (player slot)
RECOMP_FUNC void player_trigger_bytes_clear(uint8_t* rdram, recomp_context* ctx);
// (bit, byte index out*, mask out*)
RECOMP_FUNC void flag_bit_locate(uint8_t* rdram, recomp_context* ctx);
// (player character, entity, which, kind)
RECOMP_FUNC void player_trigger_set(uint8_t* rdram, recomp_context* ctx);
// (kind) -> 1 when it has a text
RECOMP_FUNC void trigger_kind_has_text(uint8_t* rdram, recomp_context* ctx);

// The conversation box.
// (mode: 0 normal, 1 without introduction)
RECOMP_FUNC void talk_dialogue_open(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void talk_dialogue_watch(uint8_t* rdram, recomp_context* ctx);
// () -> 1 when no conversation is open
RECOMP_FUNC void talk_dialogue_idle(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void talk_dialogue_close(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void talk_speech_next(uint8_t* rdram, recomp_context* ctx);
// (not read, not read, event)
RECOMP_FUNC void talk_box_callback(uint8_t* rdram, recomp_context* ctx);

// Faces in time with the speech.
RECOMP_FUNC void music_sync_char_events(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void lip_sync_reset(uint8_t* rdram, recomp_context* ctx);
// (character or 0, command, hold ticks)
RECOMP_FUNC void talk_expression_command(uint8_t* rdram, recomp_context* ctx);
// (character or 0)
RECOMP_FUNC void talk_mouth_update(uint8_t* rdram, recomp_context* ctx);

} // namespace game
