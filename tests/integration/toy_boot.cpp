/*
 * Runs a three-routine program on the emulated console library and leaves its results in fixed
 * words of console memory. register_sections must come before run_entry, which looks the entry up
 * by its console address. From there control passes from toy_entry to toy_idle to toy_main, each
 * started as a console thread by the one before. The routines share nothing but the console
 * addresses below, which a test can poll while the main thread keeps counting retraces.
 */
#include "toy_boot.h"

#include <cstdio>
#include <string>

#include "game/sections/console_library.h"
#include "game/tables.h"
#include "osemu/errors.h"
#include "recomp/overlays.h"

namespace toy {

namespace {

inline constexpr game::vaddr idle_entry = 0x80000500;
inline constexpr game::vaddr main_entry = 0x80000600;

// These records share a page with the result words, so sizes matter: four 4-byte slots end at
// 0x80100030, the 32-byte DMA buffer at 0x80100120, before read_back at 0x80100140, and the
// 80-byte mode at 0x80100250.
inline constexpr game::vaddr vi_queue = 0x80100000;
inline constexpr game::vaddr vi_slots = 0x80100020;
inline constexpr game::vaddr dma_queue = 0x80100040;
inline constexpr game::vaddr dma_slots = 0x80100060;
inline constexpr game::vaddr dma_buffer = 0x80100100;
inline constexpr game::vaddr vi_mode = 0x80100200;
inline constexpr game::vaddr idle_thread = 0x80101000;
inline constexpr game::vaddr main_thread = 0x80101200;
// Stacks grow downwards from these tops, which lie 64 KiB apart.
inline constexpr game::vaddr idle_stack_top = 0x80180000;
inline constexpr game::vaddr main_stack_top = 0x80190000;
inline constexpr game::vaddr boot_stack_top = 0x801A0000;
// Above the main thread's 10, so toy_idle keeps running after it starts that thread, until it
// lowers itself to 0.
inline constexpr int32_t idle_thread_priority = 100;
inline constexpr uint32_t retrace_message = 0x29A;

// A 320x240 video mode, one word per field as the library's record holds them.
constexpr uint32_t mode_words[20] = {
    0x02000000, 0x311E,     320,        0x03E52239, 0x20D,      0xC15,      0x0C150C15, 0x006C02EC, 0x200, 0,
    0x280,      0x400,      0x002501FF, 0x000E0204, 2,          0x280,      0x400,      0x002501FF, 0x000E0204, 2,
};

} // namespace

RECOMP_FUNC void toy_main(uint8_t* rdram, recomp_context* ctx) {
    using game::into;
    using game::ptr;
    namespace fn = game::fn;
    game::write_u32(rdram, result::main_priority, static_cast<uint32_t>(fn::thread_get_priority_recomp(rdram, ctx, nullptr)));
    // The library takes the mode by console address, so the host array is first copied into
    // console memory.
    for (uint32_t i = 0; i < 20; i++) {
        game::write_u32(rdram, vi_mode + 4 * i, mode_words[i]);
    }
    fn::vi_set_mode_recomp(rdram, ctx, ptr(vi_mode));
    fn::message_queue_create_recomp(rdram, ctx, into(vi_queue), into(vi_slots), 4);
    // Has to precede the receives below: they block, and without the event nothing would fill the
    // queue.
    fn::vi_set_event_recomp(rdram, ctx, ptr(vi_queue), retrace_message, 1u);
    fn::message_queue_create_recomp(rdram, ctx, into(dma_queue), into(dma_slots), 1);
    for (int i = 0; i < 2; i++) {
        fn::message_receive_recomp(rdram, ctx, into(vi_queue), nullptr, 1);
        game::write_u32(rdram, result::retraces, game::read_u32(rdram, result::retraces) + 1);
    }

    fn::pi_start_dma_recomp(rdram, ctx, into(result::io_message), 0, 0, cartridge_offset, into(dma_buffer),
                            8 * block_count, ptr(dma_queue));
    // Waits for the transfer to finish, so the EEPROM writes do not read a half-filled buffer. It
    // also empties the one-slot queue that the EEPROM calls use next.
    fn::message_receive_recomp(rdram, ctx, into(dma_queue), into(result::dma_message), 1);

    game::write_u32(rdram, result::probe, static_cast<uint32_t>(fn::eeprom_probe_recomp(rdram, ctx, ptr(dma_queue))));
    for (uint32_t block = 0; block < block_count; block++) {
        // Block 2, the one read back below, comes from dma_buffer + 16, which is cartridge offset
        // 0x1010; make_image puts 0xE5 in its first byte.
        fn::osEepromWrite_recomp(rdram, ctx, ptr(dma_queue), static_cast<uint8_t>(block), ptr(dma_buffer + 8 * block));
    }
    fn::osEepromRead_recomp(rdram, ctx, ptr(dma_queue), 2, into(result::read_back));
    // Stays after the other result writes, as it tells a polling test that they are finished.
    game::write_u32(rdram, result::done, 1);

    // Never returns: the queue keeps being drained and the count goes on rising after `done` is
    // set.
    for (;;) {
        fn::message_receive_recomp(rdram, ctx, into(vi_queue), nullptr, 1);
        game::write_u32(rdram, result::retraces, game::read_u32(rdram, result::retraces) + 1);
    }
}

RECOMP_FUNC void toy_idle(uint8_t* rdram, recomp_context* ctx) {
    game::fn::thread_create_recomp(rdram, ctx, game::into(main_thread), main_thread_id, main_entry, 0u, main_stack_top,
                                   main_thread_priority);
    game::fn::thread_start_recomp(rdram, ctx, game::into(main_thread));
    // 0: the running thread.
    game::fn::thread_set_priority_recomp(rdram, ctx, nullptr, 0);
    pause_self(rdram);
}

RECOMP_FUNC void toy_entry(uint8_t* rdram, recomp_context* ctx) {
    game::fn::thread_create_recomp(rdram, ctx, game::into(idle_thread), 1, idle_entry, 0u, idle_stack_top,
                                   idle_thread_priority);
    game::fn::thread_start_recomp(rdram, ctx, game::into(idle_thread));
}

namespace {
const game::GameFunction table[] = {
    {"toy_entry", entry, 0x40, toy_entry},
    {"toy_idle", idle_entry, 0x40, toy_idle},
    {"toy_main", main_entry, 0x100, toy_main},
};
} // namespace

const game::FunctionTable functions = table;

void register_sections() {
    static const game::SectionLayout layouts[] = {section, game::game_sections[0], game::game_sections[1]};
    static game::SectionBuilder builder(layouts, game::game_total_sections);
    static const game::FunctionTable tables[] = {functions, game::console_library_functions};
    // A static initialiser runs once per process, so later calls register the same tables again
    // without adding the functions twice. The first problem reported ends the program.
    static const bool added = [] {
        for (const std::string& problem : builder.add(tables)) {
            std::fprintf(stderr, "[toy] function table: %s\n", problem.c_str());
            osemu::fatal_exit("tests/integration/toy_boot", __LINE__, "register_sections", 1);
        }
        return true;
    }();
    (void)added;
    recomp::overlays::register_overlays(builder.table(), builder.overlays());
    recomp::overlays::reset_code_sections();
    for (const game::SectionLayout& s : layouts) {
        // The cast turns 0x80000400 into a negative number, the sign-extended form in which a
        // 64-bit MIPS register holds such an address.
        recomp::overlays::load_overlays(s.rom, (int32_t)s.ram, s.size);
    }
}

std::vector<uint8_t> make_image() {
    std::vector<uint8_t> image(0x2000);
    for (size_t i = 0; i < image.size(); i++) {
        // The i >> 8 term makes neighbouring 256-byte pages differ, since i * 13 alone repeats
        // every 256 bytes: byte 0 is 5 and byte 256 is 6.
        image[i] = (uint8_t)(i * 13 + (i >> 8) + 5);
    }
    return image;
}

void run_entry(uint8_t* rdram) {
    recomp_context ctx{};
    // Leaves 16 bytes above the stack pointer, where the calling convention lets a callee store
    // its four register arguments.
    ctx.r29 = game::reg_of(boot_stack_top - 0x10);
    // Points at the upper half of f0, through which odd-numbered float registers are reached; the
    // zeroed context would otherwise hold a null pointer here.
    ctx.f_odd = &ctx.f0.u32h;
    get_function(entry)(rdram, &ctx);
}

} // namespace toy
