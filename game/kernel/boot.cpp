/*
 * Brings the game up from its entry point and manages the cache that holds pages of its code
 * segment. Control runs from game_entry through boot_trampoline to game_boot, which starts the
 * idle thread; that one starts the main thread, drops its own priority and idles. The main thread
 * clears memory, sets up the heap, unpacks the game data and builds the page table and cache. The
 * cache, its slot table and its bitmap are shared through words in game memory, so flushing or
 * resizing runs with interrupts off. The heap must exist before anything here allocates.
 */
#include "game/kernel/boot.h"

#include "game/frame.h"
#include "game/kernel/cart_reads.h"
#include "game/kernel/fatal.h"
#include "game/kernel/heap.h"
#include "game/kernel/inflate.h"
#include "game/kernel/kernel_remnants.h"
#include "game/kernel/reset.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/framework/main_loop.h"
#include "game/sections/console_library.h"

namespace game {

using namespace boot_data;

namespace {

constexpr uint32_t code_cache_flush_from = 0x1002AAD0;

void system_idle(uint8_t* rdram) {
    pause_self(rdram);
}

// Never null: set_idle_routine turns a null request into system_idle, so idle_forever can call it
// unchecked.
IdleRoutine* idle_routine = system_idle;
uint32_t code_page_key = 0;

// Pages of the game segment, and table words read: one more than the pages
// (the end of the last page) and one spare, rounded up to 16 bytes.
constexpr uint32_t code_pages = ((code_segment_end - code_segment_start) + 0xFFF) >> 12;
// The rounding keeps the cartridge read a multiple of 16 bytes. With 100 pages, 102 words are 408
// bytes, which becomes 416.
constexpr uint32_t code_page_read_size = ((code_pages + 2) * 4 + 15) & ~15u;

void clear(uint8_t* rdram, recomp_context* ctx, vaddr from, vaddr to) {
    fn::bzero(rdram, ctx, into(from), to - from);
}

// One bit per page, rounded up to whole bytes: 8 pages need 1 byte, 9 need 2.
uint32_t bitmap_bytes(uint32_t count) {
    return (count + 7) >> 3;
}

// The allocation of code_page_cache_alloc from the store of the count on: a
// cache that does not fit is allocated with the previous count instead. When
// that fails as well the heap is exhausted, which stops the game rather than
// retrying the same request for ever.
void alloc_code_page_cache(uint8_t* rdram, recomp_context* ctx, uint32_t count, uint32_t previous) {
    // Only the low 16 bits of the count are stored, and the same mask is applied wherever the
    // count is turned into a size, so a sign-extended previous count gives the right number of
    // bytes.
    write_u16(rdram, code_page_count, static_cast<uint16_t>(count));
    vaddr cache = 0;
    for (bool fallen_back = false;; fallen_back = true) {
        // Each page takes 4096 bytes, hence the shift by 12. The may_fail policy makes a null
        // result possible, which the fallback depends on.
        cache = heap::alloc(rdram, ctx, {(count & 0xFFFF) << 12, heap::Owner::permanent, heap::Align::page,
                                         heap::Direction::highest, heap::Policy::may_fail});
        if (cache != 0) break;
        if (fallen_back) raise_fatal(rdram, ctx, FatalCode::HEAP_RAN_OUT_OF_MEMORY, fn::code_page_cache_alloc.address);
        count = previous;
        write_u16(rdram, code_page_count, static_cast<uint16_t>(count));
    }
    // The cache address is kept without its top four bits, so 0x80280000 is stored as 0x00280000.
    // Whoever frees the cache must put 0x80000000 back first, as code_page_cache_resize does.
    write_u32(rdram, code_page_cache, cache & 0x0FFFFFFF);
    const uint32_t bytes = bitmap_bytes(count & 0xFFFF);
    const vaddr bitmap = heap::alloc(rdram, ctx, {bytes, heap::Owner::permanent});
    write_u32(rdram, code_page_bitmap, bitmap);
    // The address of the last byte itself, not one past it; code_page_bitmap_reset loops up to and
    // including it.
    write_u32(rdram, code_page_bitmap_last, bitmap + bytes - 1);
}

void load_game_data(uint8_t* rdram, recomp_context* ctx) {
    fn::rom_dma_read(rdram, ctx, game_data_rom, into(game_data), 16u, 1u);
    // The header's first word is the offset of the packed block. It has to be used before inflate
    // runs, since the unpacked data is written over the header at the same address.
    const uint32_t packed_at = game_data_rom + read_u32(rdram, game_data);
    const uint32_t packed_size = game_data_rom_end - packed_at;
    const vaddr packed = heap::alloc(rdram, ctx, {packed_size, heap::Owner::level, heap::Align::mode2});
    fn::rom_dma_read(rdram, ctx, packed_at, into(packed), packed_size, 1u);
    fn::inflate(rdram, ctx, ptr(packed), into(game_data), into(read_u32(rdram, inflate_work_area)));
    heap::free(rdram, ctx, packed);
}

// The start of every compressed page as a cartridge address. The table holds
// offsets from the game data's header, stored XORed with the key; nothing
// reads it after start-up.
void load_code_page_table(uint8_t* rdram, recomp_context* ctx) {
    write_u32(rdram, code_page_table_start_word, code_page_table);
    write_u32(rdram, code_page_table_end_word, code_page_table + 2048);
    fn::rom_dma_read(rdram, ctx, code_page_rom, into(code_page_table), code_page_read_size, 1u);
    // The bound is inclusive because the entry after the last page marks where that page ends; a
    // page's packed size can then be had from two neighbouring entries.
    for (uint32_t i = 0; i <= code_pages; i++) {
        const vaddr entry = code_page_table + 4 * i;
        // The key is removed before the base is added; the other order would give wrong addresses.
        // With key 0 a stored 0x1234 becomes game_data_rom + 0x1234.
        write_u32(rdram, entry, (read_u32(rdram, entry) ^ code_page_key) + game_data_rom);
    }
}

} // namespace

// Takes effect only if called before main_thread_start builds the page table, because the entries
// are decoded once, in place.
void set_code_page_key(uint32_t key) {
    code_page_key = key;
}

// Returns the routine it replaces so that the caller can restore it later. Null selects the
// default pause.
IdleRoutine* set_idle_routine(IdleRoutine* routine) {
    IdleRoutine* previous = idle_routine;
    idle_routine = routine != nullptr ? routine : system_idle;
    return previous;
}

void idle_forever(uint8_t* rdram) {
    // The pointer is read again on every turn, so a routine set while the thread idles is used
    // from the next turn on.
    for (;;) idle_routine(rdram);
}

RECOMP_FUNC void game_entry(uint8_t* rdram, recomp_context* ctx) {
    for (vaddr a = bss_start; a < bss_end; a += 8) write_u64(rdram, a, 0);
    // The stack pointer must be set before the first call, as the functions called from here open
    // their frames below it.
    ctx->r29 = reg_of(boot_stack);
    fn::boot_trampoline(rdram, ctx);
}

RECOMP_FUNC void boot_trampoline(uint8_t* rdram, recomp_context* ctx) { fn::game_boot(rdram, ctx); }

RECOMP_FUNC void game_boot(uint8_t* rdram, recomp_context* ctx) {
    // The boot stack lies in the cleared data: the frame opens after the
    // clear, which would wipe it.
    clear(rdram, ctx, bss_start, bss_end);
    StackFrame frame(rdram, ctx, 32);
    fn::boot_state_hook(rdram, ctx, 1u, 31u);
    fn::console_init_common_recomp(rdram, ctx);
    fn::fpu_set_control_recomp(rdram, ctx, 0x01000000u);
    fn::thread_create_recomp(rdram, ctx, into(idle_thread_record), 1u, fn::idle_thread.address, 0u, idle_stack_top, 5u);
    fn::thread_start_recomp(rdram, ctx, into(idle_thread_record));
}

RECOMP_FUNC void idle_thread(uint8_t* rdram, recomp_context* ctx) {
    // Taken before any call, because the argument register does not survive one. It is passed on
    // unchanged to the main thread.
    const uint32_t argument = U32(ctx->r4);
    fn::cart_io_setup(rdram, ctx);
    fn::thread_create_recomp(rdram, ctx, into(main_thread_record), 3u, fn::main_thread_start.address, argument,
                             main_stack_top, 10u);
    fn::thread_start_recomp(rdram, ctx, into(main_thread_record));
    // Null names the calling thread. At priority 0 it runs only when no other thread is ready, and
    // it must start the main thread before it settles into idling.
    fn::thread_set_priority_recomp(rdram, ctx, nullptr, 0u);
    idle_forever(rdram);
}

RECOMP_FUNC void main_thread_start(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t argument = U32(ctx->r4);
    // The argument's home slot is the frame's own, at its top.
    StackFrame frame(rdram, ctx, 0x54);
    write_u32(rdram, frame.at(0x50), argument);
    fn::reset_thread_setup(rdram, ctx);
    // A start after a reset keeps the game segment's data and state below
    // the heap.
    clear(rdram, ctx, read_u32(rdram, reset_type) != 0 ? heap_globals::heap_start : bss_end, boot_data::ram_end);
    fn::icache_invalidate_recomp(rdram, ctx, ptr(bss_end), boot_data::ram_end - bss_end);
    fn::dcache_invalidate_recomp(rdram, ctx, ptr(bss_end), boot_data::ram_end - bss_end);
    // Must come before mem_top_setup, which picks its addresses by this flag; cleared, it selects
    // the 0x80300000 set.
    fn::mem_large_flag_clear(rdram, ctx);
    fn::mem_top_setup(rdram, ctx);
    fn::heap_init(rdram, ctx);
    fn::inflate_fixed_tables_init(rdram, ctx);
    for (uint32_t i = 0; i < 2; i++) {
        // The fatal policy means a failed allocation does not come back as null, so the address is
        // stored unchecked.
        const vaddr buffer = heap::alloc(rdram, ctx, {frame_buffer_size, heap::Owner::permanent, heap::Align::frame_buffer,
                                                      heap::Direction::highest, heap::Policy::fatal});
        write_u32(rdram, framebuffer_table + 4 * i, buffer);
    }
    fn::vi_manager_create_recomp(rdram, ctx, 254u);
    load_game_data(rdram, ctx);
    load_code_page_table(rdram, ctx);
    write_u32(rdram, code_page_cache, 0);
    // Has to precede the bitmap reset below, which reads the bitmap's address and the page count
    // that this call stores.
    fn::code_page_cache_alloc(rdram, ctx, start_cache_pages);
    fn::code_page_table_clear(rdram, ctx);
    fn::code_page_bitmap_reset(rdram, ctx);
    fn::func_15007830(rdram, ctx);
}

RECOMP_FUNC void main_thread_stop(uint8_t* rdram, recomp_context* ctx) {
    fn::thread_stop_recomp(rdram, ctx, into(main_thread_record));
}

RECOMP_FUNC void mem_large_flag_clear(uint8_t* rdram, recomp_context* ctx) {
    write_u8(rdram, preload_flag, 0);
}

RECOMP_FUNC void mem_top_setup(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t high = read_u8(rdram, preload_flag) != 0 ? 0x80700000 : 0x80300000;
    // With the flag clear the two distinct values are 0x803F5000 and 0x803FE000; with it set,
    // 0x807F5000 and 0x807FE000.
    const uint32_t words[4] = {high | 0xF5000, high | 0xFE000, high | 0xF5000, high | 0xFE000};
    for (uint32_t i = 0; i < 4; i++) write_u32(rdram, mem_top_words + 4 * i, words[i]);
}

RECOMP_FUNC void code_page_cache_alloc(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t count = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 32);
    write_u16(rdram, code_page_entries, code_pages + 1);
    write_u16(rdram, code_page_limit, 1023);
    // The old count is read here, before the helper overwrites it, and becomes the size to fall
    // back on.
    alloc_code_page_cache(rdram, ctx, count, U32(read_s16(rdram, code_page_count)));
}

// Enters after the entry count and limit have been stored, so it leaves both alone and expects the
// previous count in r16.
RECOMP_FUNC void code_page_cache_alloc_entry2(uint8_t* rdram, recomp_context* ctx) {
    alloc_code_page_cache(rdram, ctx, U32(ctx->r4), U32(ctx->r16));
}

RECOMP_FUNC void code_page_table_clear(uint8_t* rdram, recomp_context* ctx) {
    for (vaddr a = code_page_slots; a < code_page_slots_end; a += 4) write_u32(rdram, a, 0);
}

RECOMP_FUNC void code_page_bitmap_reset(uint8_t* rdram, recomp_context* ctx) {
    const vaddr first = read_u32(rdram, code_page_bitmap);
    const vaddr last = read_u32(rdram, code_page_bitmap_last);
    for (vaddr a = first; a <= last; a++) write_u8(rdram, a, 0xFF);
    const uint32_t tail = U32(read_s16(rdram, code_page_count)) & 7;
    // Clears the bits of the last byte that stand for no page. For 13 pages the bitmap has 2 bytes
    // and the tail is 5, so the last byte becomes 0x1F; for 16 the tail is 0 and it stays 0xFF.
    if (tail != 0) write_u8(rdram, last, static_cast<uint8_t>((1u << tail) - 1));
}

// Forgets every cached page but keeps the allocations and the page count. The instruction cache is
// invalidated too, or the processor could go on running code from pages that have since been
// replaced.
RECOMP_FUNC void code_page_cache_flush(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 32);
    const uint32_t mask = U32(fn::disable_interrupts_recomp(rdram, ctx));
    fn::boot_state_hook(rdram, ctx, 2u, 31u);
    fn::code_page_table_clear(rdram, ctx);
    fn::code_page_bitmap_reset(rdram, ctx);
    fn::icache_invalidate_recomp(rdram, ctx, ptr(code_cache_flush_from), boot_data::ram_end - code_cache_flush_from);
    fn::restore_interrupts_recomp(rdram, ctx, mask);
}

RECOMP_FUNC void code_page_cache_resize(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t count = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 32);
    const uint32_t mask = U32(fn::disable_interrupts_recomp(rdram, ctx));
    fn::boot_state_hook(rdram, ctx, 2u, 31u);
    // Both old blocks are freed before the new request so that their memory can serve it. The
    // count word still holds the old size, so a request that does not fit falls back to that size.
    if (const uint32_t cache = read_u32(rdram, code_page_cache); cache != 0) heap::free(rdram, ctx, cache | 0x80000000);
    if (const vaddr bitmap = read_u32(rdram, code_page_bitmap); bitmap != 0) heap::free(rdram, ctx, bitmap | 0x80000000);
    fn::code_page_cache_alloc(rdram, ctx, count);
    fn::code_page_table_clear(rdram, ctx);
    fn::code_page_bitmap_reset(rdram, ctx);
    fn::restore_interrupts_recomp(rdram, ctx, mask);
}

namespace {
// The two thread entries are started by address, so their rows use the same constants that are
// given to thread creation.
const GameFunction functions[] = {
    GAME_FUNC(game_entry, 0x10001000, 0),
    GAME_FUNC(game_boot, 0x10001050, 0),
    GAME_FUNC(idle_thread, fn::idle_thread.address, 0),
    GAME_FUNC(main_thread_start, fn::main_thread_start.address, 0),
    GAME_FUNC(code_page_table_clear, 0x10001420, 0),
    GAME_FUNC(code_page_cache_flush, 0x10001444, 0),
    GAME_FUNC(main_thread_stop, 0x100014A0, 0),
    GAME_FUNC(code_page_cache_resize, 0x100014C4, 0),
    GAME_FUNC(mem_large_flag_clear, 0x10003920, 0),
    GAME_FUNC(mem_top_setup, 0x10003930, 0),
    GAME_FUNC(boot_trampoline, 0x10005AB0, 0),
    GAME_FUNC(code_page_cache_alloc, fn::code_page_cache_alloc.address, 0),
    GAME_FUNC(code_page_cache_alloc_entry2, 0x10005B3C, 0),
    GAME_FUNC(code_page_bitmap_reset, 0x10005BE0, 0),
};
} // namespace

// A const object at namespace scope is local to its source file by default; extern makes this one
// visible to the others.
extern const FunctionTable boot_functions = functions;

} // namespace game
