#pragma once
// The game's start: the entry on the first console thread, the idle and main
// threads, console memory cleared by reset type, the heap with the frame
// buffers (table framebuffer_table), the game segment's data inflated from the
// cartridge, and the bookkeeping of the game segment's compressed code pages.
#include "game/kit.h"

namespace game {

namespace boot_data {
inline constexpr vaddr tv_type = 0x80000300;
inline constexpr vaddr reset_type = 0x8000030C;       // 0: power-on start
inline constexpr vaddr bss_start = 0x8002D4B0;        // the boot segment's zeroed data
inline constexpr vaddr bss_end = 0x80043B40;
inline constexpr vaddr ram_end = 0x80400000;
inline constexpr vaddr boot_stack = 0x800314B0;
inline constexpr vaddr idle_stack_top = 0x8002D8B0;
inline constexpr vaddr main_stack_top = 0x800318B0;
inline constexpr vaddr idle_thread_record = 0x800318B0;
inline constexpr vaddr main_thread_record = 0x80031AE0;
inline constexpr uint32_t frame_buffer_size = 0x1ECC0;   // 292 x 216 pixels of 2 bytes
inline constexpr vaddr preload_flag = 0x80038080;
inline constexpr vaddr mem_top_words = 0x80038090;    // four words
inline constexpr vaddr heap_end_word = 0x80038098;
inline constexpr vaddr game_data = 0x80082B20;        // the game segment's data, inflated
inline constexpr uint32_t game_data_rom = 0x42450;    // its header on the cartridge
inline constexpr uint32_t game_data_rom_end = 0x19EA88;
inline constexpr uint32_t code_page_rom = 0x42454;    // the compressed pages' start table
inline constexpr vaddr code_page_table = 0x80032B30;  // 508 decoded words
inline constexpr vaddr code_page_table_end_word = 0x800354F8;
inline constexpr vaddr code_page_table_start_word = 0x800354FC;
inline constexpr vaddr code_page_bitmap = 0x8003BE70;        // word: the free-page bitmap
inline constexpr vaddr code_page_cache = 0x8003BE74;         // word: physical address of the cache
inline constexpr vaddr code_page_count = 0x8003BE78;         // s16: cache pages
inline constexpr vaddr code_page_bitmap_last = 0x8003BE7C;   // word: the bitmap's last byte
inline constexpr vaddr code_page_entries = 0x8003BE80;       // u16: 508
inline constexpr vaddr code_page_limit = 0x8003BE82;         // u16: 1023
inline constexpr vaddr code_page_slots = 0x80043B40;         // 1,016 words up to 0x80044B20
inline constexpr vaddr code_page_slots_end = 0x80044B20;
inline constexpr uint32_t code_segment_start = 0x15000000;
inline constexpr uint32_t code_segment_end = 0x151FA130;
inline constexpr uint32_t start_cache_pages = 235;
} // namespace boot_data

GAME_ROUTINE(game_entry, 0x10001000, void());
GAME_ROUTINE(boot_trampoline, 0x10005AB0, void());
GAME_ROUTINE(game_boot, 0x10001050, void());
// Thread bodies; neither returns.
GAME_ROUTINE(idle_thread, 0x100010F8, void(uint32_t argument));
GAME_ROUTINE(main_thread_start, 0x10001194, void(uint32_t argument));
GAME_ROUTINE(main_thread_stop, 0x100014A0, void());
GAME_ROUTINE(mem_large_flag_clear, 0x10003920, void());
GAME_ROUTINE(mem_top_setup, 0x10003930, void());
// The page cache from the heap's top and its bitmap.
GAME_ROUTINE(code_page_cache_alloc, 0x10005B04, void(uint16_t count));
// With s0 the previous count: the same from the store of the count on.
GAME_ROUTINE(code_page_cache_alloc_entry2, 0x10005B3C, void(uint16_t count));
GAME_ROUTINE(code_page_table_clear, 0x10001420, void());
GAME_ROUTINE(code_page_bitmap_reset, 0x10005BE0, void());
GAME_ROUTINE(code_page_cache_flush, 0x10001444, void());
// Frees the cache and bitmap and allocates them again.
GAME_ROUTINE(code_page_cache_resize, 0x100014C4, void(uint32_t count));

// The value every word of the cartridge's compressed-page table is stored
// XORed with; the host sets the release's before the game starts.
void set_code_page_key(uint32_t key);

// What a thread with nothing left to do runs for the rest of the game: the
// system's idle wait. Tests install a routine that leaves by throwing.
using IdleRoutine = void(uint8_t* rdram);
IdleRoutine* set_idle_routine(IdleRoutine* routine);
[[noreturn]] void idle_forever(uint8_t* rdram);

} // namespace game
