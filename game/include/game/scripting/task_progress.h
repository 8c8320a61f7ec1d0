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

RECOMP_FUNC void task_record_name(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void task_record_id(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void task_record_room(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void task_record_entrance(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void task_index_of(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void task_table_count(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void task_prereqs_done(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void task_mark_prerequisites(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void task_mark_prereqs_rec(uint8_t* rdram, recomp_context* ctx);
// (u16 list ended by 0xFFFF, routine taking a task number).
RECOMP_FUNC void task_list_mark_done(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void task_mark_implied_done(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void task_done_closure(uint8_t* rdram, recomp_context* ctx);
// (set, count out) -> 1 loaded, 0 nothing.
RECOMP_FUNC void progress_table_load(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void progress_table_free(uint8_t* rdram, recomp_context* ctx);
// (ignored, entry, first out or 0, value out or 0) -> 1 when every listed task is done.
RECOMP_FUNC void progress_table_query(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_progress_relocate(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void progress_variant_offset(uint8_t* rdram, recomp_context* ctx);

} // namespace game
