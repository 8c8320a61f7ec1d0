#pragma once
// Between the main loop and the rest of the game: the one way game code asks
// for a change of game mode (written into globals the main loop reads after
// the frame), and the end of each frame's graphics: the list guarded against
// overflow, the right graphics microcode loaded, the parity's task record
// filled and sent to the scheduler, the parity flipped.
#include "game/record_view.h"

namespace game {

namespace mode_data {
inline constexpr vaddr multiplayer_active = 0x800BE616;  // byte
inline constexpr vaddr pending_entrance = 0x800DD2C0;    // byte per player slot
inline constexpr vaddr carried_air = 0x800D2132;         // s16: player 0's carried value
inline constexpr vaddr room_entrances = 0x800D212C;      // word: the room's entrance table
inline constexpr uint32_t frontend_room = 5;
} // namespace mode_data

// The scheduler's record of one graphics task, one per frame parity; the
// console task record sits inside it from +0x18.
#define GAME_GFX_TASK_RECORD_FIELDS(X)         \
    X(link, 0x00, uint32_t, 1)                 \
    X(sched_flags, 0x0C, uint32_t, 1)          \
    X(frame_buffer, 0x10, uint32_t, 1)         \
    X(type, 0x18, uint32_t, 1)                 \
    X(flags, 0x1C, uint32_t, 1)                \
    X(ucode_boot, 0x20, uint32_t, 1)           \
    X(ucode_boot_size, 0x24, uint32_t, 1)      \
    X(ucode, 0x28, uint32_t, 1)                \
    X(ucode_size, 0x2C, uint32_t, 1)           \
    X(ucode_data, 0x30, uint32_t, 1)           \
    X(ucode_data_size, 0x34, uint32_t, 1)      \
    X(dram_stack, 0x38, uint32_t, 1)           \
    X(dram_stack_size, 0x3C, uint32_t, 1)      \
    X(output_buff, 0x40, uint32_t, 1)          \
    X(output_buff_size, 0x44, uint32_t, 1)     \
    X(data_ptr, 0x48, uint32_t, 1)             \
    X(data_size, 0x4C, uint32_t, 1)            \
    X(yield_data, 0x50, uint32_t, 1)           \
    X(yield_data_size, 0x54, uint32_t, 1)      \
    X(reply_queue, 0x58, uint32_t, 1)          \
    X(reply_message, 0x5C, uint32_t, 1)

namespace gfx_task_record {
inline constexpr uint32_t size = 0x60;
GAME_GFX_TASK_RECORD_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_GFX_TASK_RECORD_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace gfx_task_record

namespace submit_data {
inline constexpr vaddr gfx_task_current = 0x800BEAD4;
inline constexpr vaddr gfx_task_records = 0x800BEAD8;  // one per parity
inline constexpr vaddr gfx_ucode_use_a = 0x800BEBA0;   // byte
inline constexpr vaddr gfx_ucode_slot_a = 0x800C1060;
inline constexpr vaddr gfx_ucode_slot_a_data = 0x800BEB9C;  // word
inline constexpr vaddr gfx_ucode_slot_b = 0x800BEBB0;
inline constexpr vaddr gfx_ucode_slot_b_data = 0x800BEAD0;  // word
inline constexpr vaddr gfx_ucode_loaded = 0x80084070;       // s8 index, then s8 offset at +4
inline constexpr vaddr gfx_ucode_table = 0x80084078;        // 16-byte records, game data
inline constexpr vaddr gfx_ucode_raise = 0x800BEB98;        // word: 1 raises the index by 2
inline constexpr uint32_t ucode_rom_base = 0x2D4B0;
inline constexpr uint32_t level_ucode_byte = 0x2B;          // in the level information record
inline constexpr vaddr output_buffer_words = 0x80038090;    // address, size
inline constexpr uint32_t safety_commands = 400;
} // namespace submit_data

GAME_ROUTINE(func_1501C730, 0x1501C730, void(uint32_t mode, int32_t room, uint8_t entrance, int32_t fourth, int32_t fifth));
GAME_ROUTINE(gfx_frame_submit, 0x1501C880, void(uint32_t not_read_a, int32_t swap));
GAME_ROUTINE(gfx_ucode_load, 0x1501CC3C, void());
GAME_ROUTINE(frame_update_stub_a, 0x1501C860, void());
GAME_ROUTINE(frame_update_stub_b, 0x1501C870, void());

} // namespace game
