#pragma once
// The game's saves in the cartridge EEPROM (2,048 bytes, blocks of 8): the
// front-end set-up record, three save games kept in four physical slots so
// that an interrupted write never destroys the previous copy, and the
// multiplayer settings record, each with a 16-bit additive checksum. Menus
// and scripts raise requests; the save service carries out one per frame;
// a paced writer puts one block out per 12 ms timer message.
#include "game/kit.h"

namespace game {

namespace save_data {
inline constexpr vaddr save_buffer = 0x800BE358;           // 128 bytes
inline constexpr vaddr mp_settings_record = 0x800BE2F0;    // 104 bytes
inline constexpr vaddr mp_settings_ptr = 0x80082BBC;
inline constexpr vaddr save_request_byte = 0x80082BB4;     // s8
inline constexpr vaddr save_request_slot = 0x800BE3EC;     // s8
inline constexpr vaddr save_scan_flag = 0x80082BC0;
inline constexpr vaddr save_slot_map = 0x800BE3D8;         // s8 per physical slot
inline constexpr vaddr save_best_tasks = 0x800BE3DC;       // s16
inline constexpr vaddr save_best_flag = 0x800BE3DE;
inline constexpr vaddr resume_room = 0x800BE3DF;           // s8
inline constexpr vaddr resume_entrance = 0x800BE3E0;
inline constexpr vaddr saved_total = 0x800BE3E4;           // s32
inline constexpr vaddr play_time = 0x800BE3E8;             // s32, seconds
inline constexpr vaddr save_width_table = 0x800BE3F0;      // asset + 8, 0 when not loaded
inline constexpr vaddr slot_summaries = 0x800BE3F8;        // 16 bytes per logical slot
inline constexpr vaddr room_flag_sets = 0x800C3A60;        // 69 × 64 bits
inline constexpr uint32_t room_flag_set_count = 69;
inline constexpr vaddr task_progress_ptr = 0x800D2E4C;     // word: the 27-byte bit set
inline constexpr uint32_t task_progress_bytes = 27;
inline constexpr vaddr trigger_bits = 0x800D2E60;          // 9 bytes
inline constexpr uint32_t trigger_bytes = 9;
inline constexpr vaddr best_flag_byte = 0x800D2E68;        // bit 0x20
inline constexpr vaddr new_game_byte = 0x800D2E45;
inline constexpr vaddr serial_io_stop = 0x8002AC5C;
inline constexpr vaddr transitions_blocked = 0x800BE616;
inline constexpr vaddr frontend_setup_bytes = 0x800E0BE0;  // 28 bytes
inline constexpr vaddr frontend_kept_byte = 0x800E0BF0;
inline constexpr vaddr frontend_options_loaded = 0x8008FE30;
inline constexpr vaddr controller_queue = 0x800BE900;

// The paced writer's job and timer.
inline constexpr vaddr eeprom_write_state = 0x800E0A20;    // queue, block byte, source, bytes left
inline constexpr vaddr pacing_timer = 0x80042A58;
inline constexpr vaddr pacing_queue = 0x80042A78;
inline constexpr vaddr pacing_message = 0x80042A90;
inline constexpr vaddr count_rate = 0x8002BD10;            // u64
inline constexpr uint64_t pacing_microseconds = 12000;

// Layout.
inline constexpr uint32_t slot_bytes = 128;
inline constexpr uint32_t physical_slots = 4;
inline constexpr uint32_t logical_slots = 3;
inline constexpr uint32_t mp_settings_block = 68;
inline constexpr uint32_t mp_settings_transfer = 112;
inline constexpr uint32_t mp_settings_checked = 104;
inline constexpr uint32_t frontend_record_bytes = 32;
inline constexpr uint32_t frontend_record_checked = 30;
inline constexpr uint32_t flags_first = 51, flags_last = 119;  // bytes of the packed room flags
inline constexpr uint32_t new_game_room = 24;

inline constexpr uint32_t first_block(uint32_t physical) { return 16 * physical + 4; }
} // namespace save_data

// SaveSlotSummary offsets.
namespace slot_summary {
inline constexpr uint32_t size = 16;
inline constexpr uint32_t play_time = 0x0;
inline constexpr uint32_t total = 0x4;
inline constexpr uint32_t counter = 0x8;   // -1: empty
inline constexpr uint32_t room = 0xC;
inline constexpr uint32_t tasks = 0xD;
inline constexpr uint32_t physical = 0xE;  // -1: none
} // namespace slot_summary

// The records' checksum over bytes 2..last of a record in console memory.
uint16_t save_record_checksum(uint8_t* rdram, vaddr record, uint32_t last);

// Paced EEPROM writer: -> 1 when a block was written and the next step armed,
// else 0.
GAME_ROUTINE(eeprom_write_save, 0x151DCFD8, uint32_t(int32_t wait));
// count in bytes.
GAME_ROUTINE(eeprom_write_start, 0x151DCEF0, void(Ptr queue, uint8_t block, Ptr source, uint32_t count));
// count in bytes. -> 0 or the first read error.
GAME_ROUTINE(eeprom_read_blocks, 0x151DD3A0, uint32_t(Ptr queue, uint8_t block, Out destination, uint32_t count));

// Physical slot 0..3.
GAME_ROUTINE(save_slot_read, 0x15006590, void(int32_t slot));
// Logical slot 0..2.
GAME_ROUTINE(save_slot_write, 0x15006BEC, void(int32_t slot));
GAME_ROUTINE(save_slot_erase, 0x1500707C, void(int8_t slot));
GAME_ROUTINE(func_15007168, 0x15007168, void());
GAME_ROUTINE(mode_settings_load, 0x1500727C, void());
GAME_ROUTINE(mode_settings_save, 0x15007360, void());
GAME_ROUTINE(frontend_options_load, 0x15007440, void());
GAME_ROUTINE(frontend_options_save, 0x15007558, void());
GAME_ROUTINE(game_state_reset, 0x150064E0, void());
GAME_ROUTINE(save_slots_reset_info, 0x15007778, void());
// Requests.
GAME_ROUTINE(load_request, 0x150076BC, void(int32_t index));
GAME_ROUTINE(save_request, 0x15007718, void(int32_t slot));
GAME_ROUTINE(save_erase_request, 0x15007750, void(int32_t slot));
GAME_ROUTINE(mp_settings_load_request, 0x15007684, void());
GAME_ROUTINE(mode_settings_save_request, 0x150076A0, void());
GAME_ROUTINE(frontend_options_load_request, 0x1500764C, void());
GAME_ROUTINE(frontend_setup_save_request, 0x15007668, void());

} // namespace game
