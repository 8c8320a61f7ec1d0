#pragma once
// What every character behaviour routine shares: the character acted on (set
// by the caller), the 32-bit parameter of the routine being run, the result
// and continue flag of an animation-event pass, and the move-script state.
// Animation events and move instructions reach their handlers through two
// game-data tables of routine addresses.
#include "game/record_view.h"

namespace game {

namespace behaviour_frame {
inline constexpr vaddr current_character = 0x800D154C;
inline constexpr vaddr current_character_slot = 0x800C3E78;
inline constexpr vaddr current_command_word = 0x800D1580;
inline constexpr vaddr current_command_float = 0x800D1874;
inline constexpr vaddr anim_event_result = 0x800D1878;      // float
inline constexpr vaddr anim_event_continue = 0x800D1880;
inline constexpr vaddr anim_event_handlers = 0x800863FC;    // game data: handler by event kind
inline constexpr uint32_t anim_event_kinds = (0x80086730 - 0x800863FC) / 4;  // the move table follows
inline constexpr vaddr anim_event_kind_filter = 0x80099A30; // game data: kinds ended by 0
inline constexpr vaddr cutscene_flag = 0x800C35EA;
inline constexpr vaddr cutscene_events_on = 0x800C365E;
inline constexpr vaddr move_operand = 0x800D1890;           // 4 bytes
inline constexpr vaddr move_op_handlers = 0x80086730;       // game data: handler by opcode
inline constexpr uint32_t move_opcodes = 214;               // the default move list follows
inline constexpr vaddr move_keys_default = 0x80086A88;      // game data: MoveKeyEntry list
inline constexpr vaddr move_fallback = 0x8009A120;          // game data: a MoveScript
inline constexpr vaddr char_frame_step = 0x800CC264;        // s16: hundredths of a time unit
inline constexpr vaddr multiplayer_flag = 0x800BE616;
inline constexpr vaddr mp_step_speed_factor = 0x8009A13C;   // float, game data
inline constexpr vaddr char_type_anim_tables = 0x800D1588;  // per type
inline constexpr uint32_t type_count = 187;
inline constexpr float never_runs = 900.0f;                 // events from this time on never run
inline constexpr uint16_t hold_timer = 0x639C;
inline constexpr uint16_t anim_end_timer = 0x4E20;
inline constexpr uint16_t expired = 50000;
inline constexpr uint8_t first_marker = 0xF7;
inline constexpr uint32_t instruction_size = 5;

} // namespace behaviour_frame

// A 12-byte AnimEvent of an event list.
namespace anim_event {
inline constexpr uint32_t size = 12;
inline constexpr RecordField<float> time{0};
inline constexpr RecordField<uint8_t> kind{7};
inline constexpr RecordField<uint32_t> param{8};
} // namespace anim_event

// An 8-byte MoveKeyEntry of a move key list.
namespace move_key_entry {
inline constexpr uint32_t size = 8;
inline constexpr RecordField<uint32_t> script{0};  // 0 ends the list
inline constexpr RecordField<uint8_t> key{4};
} // namespace move_key_entry

// f0 = the time an event asked for, or 0.
GAME_ROUTINE(char_anim_events_run, 0x1506AD30, float(Out character, float time, uint8_t filter));
// One move step of the current character.
GAME_ROUTINE(char_move_advance, 0x1507BC14, void(Out character));
// v0 = the current character's move for the key.
GAME_ROUTINE(char_type_find_move, 0x1507BB28, Ptr(uint32_t not_read_a, uint8_t key));
GAME_ROUTINE(move_operand_word, 0x1507A3E8, uint32_t());
GAME_ROUTINE(func_1507BB20, 0x1507BB20, void());

} // namespace game

// Lists of move operations as rows (name, address, anything else): their
// declarations and function-table rows.
#define GAME_MOVE_OP_DECLARE(name, address, ...) GAME_ROUTINE(name, address, void());
#define GAME_MOVE_FORWARDER_DECLARE(name, address, ...) GAME_ROUTINE(name, address, void());
#define GAME_MOVE_OP_ROW(name, address, ...) GAME_FUNC(name, address, 0),
