/*
 * Runs low-level kernel routines on emulated console memory and checks the words they leave there,
 * or the way they end the program. A test sets registers and memory by hand, enters one routine
 * and reads the outcome back, so the order of preparation, call and check matters. The queue tests
 * share a singly linked list of thread records, which the insert, pop, event and context routines
 * all link into.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "game/kernel/fatal.h"
#include "game/kernel/kernel_remnants.h"
#include "support/game_fixture.h"

namespace {

using game::vaddr;

using KernelRemnants = test::GameFixture;

TEST_F(KernelRemnants, BootTrapReportsItsOwnAddress) {
    // A known value goes in first, so the last check can tell that the trap leaves this word
    // alone.
    write_u32(game::run_phase, 0x0C000036);
    // The caller reported by the stop is taken from r31, the return address register, so it has to
    // be loaded by hand before a direct entry.
    ctx.r31 = game::reg_of(0x10004123);
    const auto stop = stop_of([&] { game::fatal_error_trap_boot(rdram, &ctx); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->trap, 0x10007DA0u);
    EXPECT_EQ(stop->caller, 0x10004123u);
    EXPECT_EQ(read_u32(game::run_phase), 0x0C000036u);
}

TEST_F(KernelRemnants, BootTrapEndsTheProgram) {
    // Without a syscall handler the trap exits the process, so the call runs in the child that
    // EXPECT_EXIT starts. The cleared handler stays in that child too.
    EXPECT_EXIT(
        {
            recomp::set_syscall_handler(nullptr);
            ctx.r31 = game::reg_of(0x10001234);
            game::fatal_error_trap_boot(rdram, &ctx);
        },
        ::testing::ExitedWithCode(1), "syscall at 0x10007DA0, called from 0x10001234");
}

// Thread records: +0x00 next, +0x04 priority, +0x08 queue.
class ThreadQueues : public test::GameFixture {
protected:
    static constexpr vaddr queue = 0x80200000;
    // Records lie 0x300 apart, which clears the highest offset read below (0x228 plus 8 bytes).
    // The priority is written here; the links are left to the insert routine.
    vaddr thread(int i, int32_t priority) {
        const vaddr t = 0x80201000 + 0x300 * static_cast<vaddr>(i);
        write_u32(t + 4, static_cast<uint32_t>(priority));
        return t;
    }
    std::vector<vaddr> order(vaddr q) {
        std::vector<vaddr> out;
        // The queue head and a record's next link both sit at offset 0, so one read steps through
        // either. The walk ends at a zero link and needs a list without a cycle.
        for (vaddr t = read_u32(q); t != 0; t = read_u32(t)) out.push_back(t);
        return out;
    }
};

TEST_F(ThreadQueues, InsertKeepsPriorityOrderAndArrivalAmongEquals) {
    const vaddr a = thread(0, 10), b = thread(1, 20), c = thread(2, 10), d = thread(3, 5);
    // b (20) goes ahead of a (10), c (10) lands behind its equal a, and d (5) goes last.
    for (vaddr t : {a, b, c, d}) call(game::thread_queue_insert, queue, t);
    EXPECT_EQ(order(queue), (std::vector<vaddr>{b, a, c, d}));
    EXPECT_EQ(read_u32(c + 8), queue);
    EXPECT_EQ(call(game::thread_queue_pop, queue), game::reg_of(b));
    EXPECT_EQ(order(queue), (std::vector<vaddr>{a, c, d}));
}

TEST_F(ThreadQueues, EventDeliveryQueuesTheMessageAndWakesAWaiter) {
    // Message queue: +0x00 waiting threads, +0x08 count, +0x0C first, +0x10
    // capacity, +0x14 message array.
    const vaddr entry = 0x80202000, messages = 0x80202100;
    write_u32(entry, queue);
    write_u32(entry + 4, 0xFEED);
    write_u32(queue + 0x08, 1);
    // With first at 2 and one message held, the next slot runs past the end of a three-slot array
    // and has to wrap.
    write_u32(queue + 0x0C, 2);
    write_u32(queue + 0x10, 3);
    write_u32(queue + 0x14, messages);
    const vaddr waiter = thread(0, 10), running = thread(1, 20);
    call(game::thread_queue_insert, queue, waiter);
    // The run queue already holds a thread of higher priority, so the woken waiter must be placed
    // behind it and not simply at the head.
    call(game::thread_queue_insert, game::run_queue, running);

    call(game::event_message_deliver, entry);
    EXPECT_EQ(read_u32(messages + 0), 0xFEEDu) << "slot (2 + 1) mod 3";
    EXPECT_EQ(read_u32(queue + 0x08), 2u);
    EXPECT_EQ(order(queue), std::vector<vaddr>{});
    EXPECT_EQ(order(game::run_queue), (std::vector<vaddr>{running, waiter}));

    write_u32(queue + 0x08, 3);  // full: nothing changes
    // A different message makes an overwrite of slot 0 visible.
    write_u32(entry + 4, 0xBEEF);
    call(game::event_message_deliver, entry);
    EXPECT_EQ(read_u32(queue + 0x08), 3u);
    EXPECT_EQ(read_u32(messages + 0), 0xFEEDu);

    write_u32(queue + 0x10, 0);
    // gtest matches the pattern against standard error, so the child first points standard output
    // there. A capacity of zero leaves no modulus for the slot, and the routine is expected to
    // stop at a break.
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            call(game::event_message_deliver, entry);
        },
        ::testing::ExitedWithCode(1), "Encountered break at original vram 0x100077B8");
}

TEST_F(ThreadQueues, ContextSaveFillsTheRunningThreadsRecord) {
    const vaddr t = thread(0, 10);
    write_u32(game::running_thread, t);
    write_u32(t + 0x18, 1);  // uses the FPU
    gpr* s_regs[8] = {&ctx.r16, &ctx.r17, &ctx.r18, &ctx.r19, &ctx.r20, &ctx.r21, &ctx.r22, &ctx.r23};
    // The upper halves are filled so that a save of 32 bits would fail the 64-bit reads below.
    for (int i = 0; i < 8; i++) *s_regs[i] = 0x1111111100000000ULL + static_cast<gpr>(i);
    ctx.r28 = 0x28;
    ctx.r30 = 0x30;
    ctx.r31 = game::reg_of(0x10001234);
    ctx.f20.u64 = 0x2020;
    ctx.f31.u64 = 0x3131;
    const gpr sp = ctx.r29;
    // Entered as the exception path enters it, with this sp (a call through
    // the kit may open a frame for the words it poisons).
    ctx.r4 = game::reg_of(queue);
    game::thread_context_save(rdram, &ctx);
    for (vaddr i = 0; i < 8; i++) EXPECT_EQ(read_u64(t + 0x98 + 8 * i), 0x1111111100000000ULL + i);
    EXPECT_EQ(read_u64(t + 0xE8), 0x28u);
    EXPECT_EQ(read_u64(t + 0xF0), sp);
    EXPECT_EQ(read_u64(t + 0xF8), 0x30u);
    EXPECT_EQ(read_u64(t + 0x100), game::reg_of(0x10001234));
    // r31 is kept twice: as a full register at 0x100 and as a word at 0x11C.
    EXPECT_EQ(read_u32(t + 0x11C), 0x10001234u);
    EXPECT_EQ(read_u32(t + 0x118), RECOMP_STATUS_FR | 2);
    EXPECT_EQ(read_u32(t + 0x12C), 0u);
    // Floating registers take eight bytes each from f20 on, so f31 lies at 0x1D0 + 11 x 8 = 0x228.
    EXPECT_EQ(read_u64(t + 0x1D0), 0x2020u);
    EXPECT_EQ(read_u64(t + 0x228), 0x3131u);
    EXPECT_EQ(order(queue), std::vector<vaddr>{t});
}

TEST_F(ThreadQueues, FpuExceptionMarksTheThreadAndYields) {
    const vaddr k0 = thread(0, 10);
    ctx.r26 = game::reg_of(k0);
    write_u32(game::kernel_saved_word, 0x80205000);
    ctx.r8 = 0x20000000;  // bits 29-28 = 10: not an FPU exception
    game::fpu_exception_check(rdram, &ctx);
    EXPECT_EQ(read_u32(k0 + 0x18), 0u);
    // Bits 29-28 are now 01, which names coprocessor 1, the FPU.
    ctx.r8 = 0x10000000;
    game::fpu_exception_check(rdram, &ctx);
    EXPECT_EQ(read_u32(k0 + 0x18), 1u);
    EXPECT_EQ(read_u32(k0 + 0x118), 0x20000000u);
    // The saved word becomes the record's link and the run queue starts at k0, so the thread is
    // put back at the front.
    EXPECT_EQ(read_u32(k0), 0x80205000u);
    EXPECT_EQ(read_u32(game::run_queue), k0);
}

TEST_F(KernelRemnants, DebugGlyphDrawsIntoBothFrameBuffers) {
    const vaddr fb0 = 0x80300000, fb1 = 0x80340000;
    // A glyph takes eight bytes, one per pixel row, so glyph 2 starts at offset 16.
    write_bytes(game::debug_font + 8 * 2, {0x81, 0x7E, 0, 0, 0, 0, 0, 0xFF});
    enter(0x10007D28, game::func_10007D28);
    ctx.r11 = game::reg_of(0x10007D28);
    call(game::debug_glyph_cell, 33, 2);  // glyph 2: nothing without frame buffers
    EXPECT_EQ(read_u16(fb0 + 1184 + 16 + 4672), 0u);

    write_u32(game::framebuffer_table, fb0);
    write_u32(game::framebuffer_table + 4, fb1);
    call(game::debug_glyph_cell, 33, 2);  // column 1, row 1
    for (vaddr fb : {fb0, fb1}) {
        // Cell 33 is 1 x 32 + 1. From cell 0 at 1184, one column adds 8 pixels of 2 bytes (16) and
        // one text row adds 8 lines of 584 bytes (4672).
        const vaddr at = fb + 1184 + 16 + 4672;
        EXPECT_EQ(read_u16(at), 0xFFFFu);
        // Clear bits are drawn too, as 0x0001, so a glyph covers what was behind it.
        EXPECT_EQ(read_u16(at + 2), 0x0001u);
        EXPECT_EQ(read_u16(at + 14), 0xFFFFu);
        EXPECT_EQ(read_u16(at + 584), 0x0001u);
        EXPECT_EQ(read_u16(at + 584 + 2), 0xFFFFu);
        EXPECT_EQ(read_u16(at + 7 * 584 + 8), 0xFFFFu);
        EXPECT_EQ(read_u16(at + 16), 0u) << "nothing beyond the glyph";
    }
}

TEST_F(KernelRemnants, SmallStubs) {
    const vaddr sp = U32(ctx.r29);
    // r7 has its upper half set to show that the stub stores the low 32 bits of a register.
    ctx.r4 = 1, ctx.r5 = 2, ctx.r6 = 3, ctx.r7 = 0xFFFFFFFF80000000ULL;
    game::args_spill_stub(rdram, &ctx);
    EXPECT_EQ(read_u32(sp), 1u);
    EXPECT_EQ(read_u32(sp + 12), 0x80000000u);

    game::dev_register_init(rdram, &ctx);
    EXPECT_EQ(read_u32(game::dev_register_copy), 0xBC000C02u);
    EXPECT_EQ(read_u16(game::dev_register_copy + 4), 0x4040u);

    ctx.r2 = 9;
    game::zero_result_stub(rdram, &ctx);
    EXPECT_EQ(ctx.r2, 0u);
}

} // namespace
