#pragma once
// Story progress: 216 progress bits in a 27-byte heap block that moves now
// and then, 204 task state bytes, the game's TaskRecord table with each
// task's prerequisites and implied tasks, and the front end's progress table.
// A task's number is also its script's id.
#include "game/record_view.h"

namespace game {

namespace task_progress {
inline constexpr vaddr progress_bits = 0x800D2E4C;   // word: the 27-byte block
inline constexpr uint32_t progress_bytes = 27;
inline constexpr uint32_t bit_count = 216;
inline constexpr vaddr task_states = 0x800D2E70;     // u8 per task
inline constexpr uint32_t task_count = 204;
inline constexpr vaddr task_records = 0x80087430;    // game data: 204 x 20 bytes
inline constexpr uint32_t record_size = 20;
inline constexpr vaddr progress_table = 0x800D2FB0;  // word: the front end's table, 0 when not loaded
inline constexpr uint16_t list_end = 0xFFFF;
inline constexpr uint8_t done = 3;
} // namespace task_progress

namespace task_record {
inline constexpr RecordField<uint32_t> name{0x00};      // 0: record not in use
inline constexpr RecordField<uint32_t> key{0x04};       // bits 0-28 key, bit 31 a list-screen flag
inline constexpr RecordField<uint16_t> room{0x08};
inline constexpr RecordField<uint16_t> entrance{0x0A};  // bits 0-11
inline constexpr RecordField<uint32_t> prerequisites{0x0C};  // u16 list ended by 0xFFFF
inline constexpr RecordField<uint32_t> implied{0x10};
} // namespace task_record

// Kit for the script passes: progress bit n, safe for n outside the set.
bool progress_bit(uint8_t* rdram, int32_t n);
void set_progress_bit(uint8_t* rdram, int32_t n);
// Task state byte n; numbers outside the table are ignored.
void set_task_state(uint8_t* rdram, int32_t n, uint8_t state);

GAME_ROUTINE(task_record_name, 0x1509CA10, uint32_t(int32_t n));
GAME_ROUTINE(task_record_id, 0x1509CA78, uint32_t(int32_t n));
GAME_ROUTINE(task_record_room, 0x1509CA30, uint16_t(int32_t n));
GAME_ROUTINE(task_record_entrance, 0x1509CA50, uint32_t(int32_t n));
GAME_ROUTINE(task_index_of, 0x1509CA98, int32_t(int32_t key));
GAME_ROUTINE(task_table_count, 0x1509CB68, int32_t());
GAME_ROUTINE(task_prereqs_done, 0x1509CBD4, int32_t(int32_t n));
GAME_ROUTINE(task_mark_prerequisites, 0x1509CC94, void(int32_t n));
GAME_ROUTINE(task_mark_prereqs_rec, 0x1509CCB4, void(int32_t n));
// list: u16 task numbers ended by 0xFFFF; callback: a routine taking a task number.
GAME_ROUTINE(task_list_mark_done, 0x1509CE64, void(Ptr list, uint32_t callback));
GAME_ROUTINE(task_mark_implied_done, 0x1509CCF4, int32_t(int32_t n));
GAME_ROUTINE(task_done_closure, 0x1509CDDC, void(int32_t n));
// -> 1 loaded, 0 nothing.
GAME_ROUTINE(progress_table_load, 0x1509CF28, int32_t(int32_t set, OutTo<uint32_t> count));
GAME_ROUTINE(progress_table_free, 0x1509D054, void());
// -> 1 when every listed task is done.
GAME_ROUTINE(progress_table_query, 0x1509D08C, int32_t(int32_t not_read_a, int32_t entry, OutToOrNull<uint32_t> first, OutToOrNull<uint32_t> value));
GAME_ROUTINE(script_progress_relocate, 0x1509C120, void());
GAME_ROUTINE(progress_variant_offset, 0x1509C414, int32_t(int32_t value));

} // namespace game
