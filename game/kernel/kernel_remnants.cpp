/*
 * Handles thread queues, register saves, message delivery, FPU faults and debug text as host
 * functions, taking arguments from the context's registers and working on console memory in rdram.
 * A saved thread is linked into a queue by priority, and a delivered message moves one waiting
 * thread from the message queue to the run queue by the same insert. The thread switch is an empty
 * stub here, so a routine that ends in it returns to its caller. The glyph routines pass their
 * values to one another in registers set just before the call. The table at the end ties the host
 * functions to their console addresses.
 */
#include "game/kernel/kernel_remnants.h"

#include "game/kit.h"

namespace game {

namespace {
constexpr uint32_t frame_line_bytes = 584;  // one 292-pixel line of 16-bit pixels
} // namespace

RECOMP_FUNC void fatal_error_trap_boot(uint8_t* rdram, recomp_context* ctx) {
    recomp_syscall_handler(rdram, ctx, 0x10007DA0);
}

RECOMP_FUNC void boot_state_hook(uint8_t* rdram, recomp_context* ctx) {}
RECOMP_FUNC void thread_dispatch_stub(uint8_t* rdram, recomp_context* ctx) {}
RECOMP_FUNC void kernel_return_stub(uint8_t* rdram, recomp_context* ctx) {}

RECOMP_FUNC void kernel_return_jump(uint8_t* rdram, recomp_context* ctx) { fn::kernel_return_stub(rdram, ctx); }

// The interrupt masks the console merges into the status and mask words come
// from a hardware register that is not part of console memory here; they
// are left out.
RECOMP_FUNC void thread_context_save(uint8_t* rdram, recomp_context* ctx) {
    // A queue of 0 saves the thread without linking it anywhere.
    const vaddr queue = U32(ctx->r4);
    const vaddr t = read_u32(rdram, running_thread);
    // Bit 1 is EXL in the MIPS status register: while it is set interrupts stay off, and eret
    // clears it.
    write_u32(rdram, t + 0x118, U32(cop0_status_read(ctx)) | 2);
    // By the MIPS calling convention a call may destroy the other general registers, so s0 to s7
    // and gp, sp, fp and ra are enough.
    const gpr saved[8] = {ctx->r16, ctx->r17, ctx->r18, ctx->r19, ctx->r20, ctx->r21, ctx->r22, ctx->r23};
    for (vaddr i = 0; i < 8; i++) write_u64(rdram, t + 0x98 + 8 * i, saved[i]);
    const gpr special[4] = {ctx->r28, ctx->r29, ctx->r30, ctx->r31};
    for (vaddr i = 0; i < 4; i++) write_u64(rdram, t + 0xE8 + 8 * i, special[i]);
    write_u32(rdram, t + 0x11C, U32(ctx->r31));
    // fpu_exception_check sets this word at a thread's first FPU use; until then there are no FPU
    // registers worth saving.
    if (read_u32(rdram, t + 0x18) != 0) {
        write_u32(rdram, t + 0x12C, get_cop1_cs());
        // Walks from f20 to f31 by index, so these twelve registers must lie one after another in
        // the context.
        const fpr* fpu = &ctx->f20;
        for (vaddr i = 0; i < 12; i++) write_u64(rdram, t + 0x1D0 + 8 * i, fpu[i].u64);
    }
    if (queue != 0) fn::thread_queue_insert(rdram, ctx, into(queue), into(t));
    fn::thread_dispatch_stub(rdram, ctx);
}

// Queues end at a thread whose next word is 0 (the console's own end marker
// has the lowest priority, so the walk stops at it).
RECOMP_FUNC void thread_queue_insert(uint8_t* rdram, recomp_context* ctx) {
    const vaddr queue = U32(ctx->r4);
    const vaddr thread = U32(ctx->r5);
    const int32_t priority = read_s32(rdram, thread + 4);
    // The first word of a queue and of a thread are both the link to the next thread, so starting
    // at the queue itself covers an empty queue and a new head without a special case.
    vaddr at = queue;
    // Equal priorities are passed over, which keeps them first in, first out: into 20, 10, 10 a
    // new 10 goes last and a 15 goes right after the 20.
    for (vaddr next = read_u32(rdram, at); next != 0 && read_s32(rdram, next + 4) >= priority; next = read_u32(rdram, at)) {
        at = next;
    }
    // The old link must be read before the next store replaces it, or the thread would point to
    // itself.
    write_u32(rdram, thread, read_u32(rdram, at));
    write_u32(rdram, at, thread);
    write_u32(rdram, thread + 8, queue);
}

// Unlinks the head and returns it, or returns 0 and leaves an empty queue alone. The popped thread
// keeps its old link until thread_queue_insert overwrites it.
RECOMP_FUNC void thread_queue_pop(uint8_t* rdram, recomp_context* ctx) {
    const vaddr queue = U32(ctx->r4);
    const vaddr first = read_u32(rdram, queue);
    if (first != 0) write_u32(rdram, queue, read_u32(rdram, first));
    ctx->r2 = reg_of(first);
}

RECOMP_FUNC void thread_yield_prepare(uint8_t* rdram, recomp_context* ctx) {
    const vaddr k0 = U32(ctx->r26);
    // The thread in k0 becomes the head of the run queue without a priority walk, and its link
    // comes from kernel_saved_word rather than from the queue.
    write_u32(rdram, k0, read_u32(rdram, kernel_saved_word));
    write_u32(rdram, run_queue, k0);
    fn::thread_dispatch_stub(rdram, ctx);
}

RECOMP_FUNC void fpu_exception_check(uint8_t* rdram, recomp_context* ctx) {
    // In the MIPS cause register these two bits give the coprocessor an exception is about, and 1
    // is the FPU.
    if (((U32(ctx->r8) >> 28) & 3) != 1) {
        fn::kernel_return_stub(rdram, ctx);
        return;
    }
    const vaddr k0 = U32(ctx->r26);
    write_u32(rdram, k0 + 0x18, 1);
    // Sets CU1, the FPU enable bit, in the saved status word, so the thread has the FPU once that
    // word is loaded again.
    write_u32(rdram, k0 + 0x118, read_u32(rdram, k0 + 0x118) | 0x20000000);
    fn::thread_yield_prepare(rdram, ctx);
}

RECOMP_FUNC void event_message_deliver(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entry = U32(ctx->r4);
    const vaddr queue = read_u32(rdram, entry);
    const uint32_t message = read_u32(rdram, entry + 4);
    const int32_t count = read_s32(rdram, queue + 0x08);
    const int32_t capacity = read_s32(rdram, queue + 0x10);
    // Capacity is the divisor below. The test comes before the one for a full queue, which would
    // otherwise return quietly for a capacity of 0.
    if (capacity == 0) do_break(fn::event_message_deliver.address);
    // A full queue drops the message; nothing waits for room.
    if (count >= capacity) return;
    // The messages form a ring: with the oldest at 3, two held and a capacity of 4, the new one
    // goes to slot 1.
    const int32_t slot = (read_s32(rdram, queue + 0x0C) + count) % capacity;
    write_u32(rdram, read_u32(rdram, queue + 0x14) + 4 * U32(slot), message);
    write_u32(rdram, queue + 0x08, U32(count + 1));
    // The queue's first word heads the threads waiting on it. One message wakes one thread, which
    // enters the run queue by priority.
    if (read_u32(rdram, queue) != 0) {
        const vaddr waiting = U32(fn::thread_queue_pop(rdram, ctx, into(queue)));
        fn::thread_queue_insert(rdram, ctx, into(run_queue), into(waiting));
    }
}

RECOMP_FUNC void debug_glyph_cell(uint8_t* rdram, recomp_context* ctx) {
    const vaddr fb0 = read_u32(rdram, framebuffer_table);
    const vaddr fb1 = read_u32(rdram, framebuffer_table + 4);
    if (fb0 == 0 || fb1 == 0) return;
    const uint32_t cell = U32(ctx->r4);
    // The low five bits are the column, 16 bytes or 8 pixels wide, and the rest is the row, 8
    // lines of 584 bytes. The origin is two lines and 8 pixels in, so cell 33 lands at 1184 + 16 +
    // 4672 = 5872.
    ctx->r9 = reg_of(fb0 + 1184 + (cell & 31) * 16 + (cell >> 5) * 4672);
    ctx->r10 = reg_of(fb1 - fb0);
    ctx->r12 = reg_of(debug_font);
    // r11 holds the console address of the routine to run; func_10007D28 reads the three registers
    // set above.
    LOOKUP_FUNC(ctx->r11)(rdram, ctx);
}

RECOMP_FUNC void func_10007D28(uint8_t* rdram, recomp_context* ctx) {
    const vaddr at = U32(ctx->r9);
    const vaddr other = U32(ctx->r10);
    const vaddr glyph = U32(ctx->r12) + 8 * U32(ctx->r5);
    for (vaddr row = 0; row < 8; row++) {
        const uint8_t bits = read_u8(rdram, glyph + row);
        for (vaddr i = 0; i < 8; i++) {
            // The top bit is the leftmost pixel. Clear bits are written too, so a glyph replaces
            // what the cell showed before.
            const uint16_t pixel = (bits & (0x80 >> i)) ? 0xFFFF : 0x0001;
            const vaddr p = at + row * frame_line_bytes + 2 * i;
            write_u16(rdram, p, pixel);
            // The distance wraps modulo 2^32, so the second buffer may lie below the first.
            write_u16(rdram, p + other, pixel);
        }
    }
}

RECOMP_FUNC void args_spill_stub(uint8_t* rdram, recomp_context* ctx) {
    // Stores a0 to a3 in the four stack slots the MIPS convention reserves for them, where stack
    // arguments follow on directly.
    const gpr args[4] = {ctx->r4, ctx->r5, ctx->r6, ctx->r7};
    for (vaddr i = 0; i < 4; i++) write_u32(rdram, U32(ctx->r29) + 4 * i, U32(args[i]));
}

// The development-hardware register itself (0xBC000C02) is not part of
// console memory here; only the game's copy is written.
RECOMP_FUNC void dev_register_init(uint8_t* rdram, recomp_context* ctx) {
    write_u32(rdram, dev_register_copy, 0xBC000C02);
    write_u16(rdram, dev_register_copy + 4, 0x4040);
}

RECOMP_FUNC void zero_result_stub(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = 0;
}

// Boot-segment routines without a name and without a caller; each returns at
// once and keeps an entry of its own so that its address resolves.
RECOMP_FUNC void func_100039B0(uint8_t* rdram, recomp_context* ctx) {}
RECOMP_FUNC void func_10005298(uint8_t* rdram, recomp_context* ctx) {}
RECOMP_FUNC void func_10005C2C(uint8_t* rdram, recomp_context* ctx) {}
RECOMP_FUNC void func_10005D20(uint8_t* rdram, recomp_context* ctx) {}
RECOMP_FUNC void func_100060F0(uint8_t* rdram, recomp_context* ctx) {}
RECOMP_FUNC void func_10006138(uint8_t* rdram, recomp_context* ctx) {}
RECOMP_FUNC void func_100071D0(uint8_t* rdram, recomp_context* ctx) {}
RECOMP_FUNC void func_100071E0(uint8_t* rdram, recomp_context* ctx) {}
RECOMP_FUNC void func_10007C74(uint8_t* rdram, recomp_context* ctx) {}
RECOMP_FUNC void func_10007CC4(uint8_t* rdram, recomp_context* ctx) {}
RECOMP_FUNC void func_10007DAC(uint8_t* rdram, recomp_context* ctx) {}
RECOMP_FUNC void func_10007F70(uint8_t* rdram, recomp_context* ctx) {}

namespace {
// MIPS sizes run to the next routine where one follows directly; routines
// that return at once are 8 bytes.
const GameFunction functions[] = {
    GAME_FUNC(fatal_error_trap_boot, 0x10007DA0, 0xC),
    GAME_FUNC(boot_state_hook, 0x100061F8, 8),
    GAME_FUNC(thread_context_save, 0x100078B4, 0x124),
    GAME_FUNC(thread_queue_insert, 0x100079D8, 0x4C),
    GAME_FUNC(thread_queue_pop, 0x10007A24, 0x14),
    GAME_FUNC(thread_yield_prepare, 0x10007760, 0x1C),
    GAME_FUNC(fpu_exception_check, 0x1000787C, 0x38),
    GAME_FUNC(event_message_deliver, fn::event_message_deliver.address, 0xC4),
    GAME_FUNC(debug_glyph_cell, 0x10007C04, 0x70),
    GAME_FUNC(func_10007D28, 0x10007D28, 0x78),
    GAME_FUNC(args_spill_stub, 0x100038C0, 0x20),
    GAME_FUNC(dev_register_init, 0x100038E0, 0x2C),
    GAME_FUNC(zero_result_stub, 0x1000390C, 8),
    GAME_FUNC(thread_dispatch_stub, 0x10007A38, 8),
    GAME_FUNC(kernel_return_stub, 0x1000777C, 8),
    GAME_FUNC(kernel_return_jump, 0x100061F0, 8),
    GAME_FUNC(func_100039B0, 0x100039B0, 8),
    GAME_FUNC(func_10005298, 0x10005298, 8),
    GAME_FUNC(func_10005C2C, 0x10005C2C, 8),
    GAME_FUNC(func_10005D20, 0x10005D20, 8),
    GAME_FUNC(func_100060F0, 0x100060F0, 8),
    GAME_FUNC(func_10006138, 0x10006138, 8),
    GAME_FUNC(func_100071D0, 0x100071D0, 8),
    GAME_FUNC(func_100071E0, 0x100071E0, 8),
    GAME_FUNC(func_10007C74, 0x10007C74, 8),
    GAME_FUNC(func_10007CC4, 0x10007CC4, 8),
    GAME_FUNC(func_10007DAC, 0x10007DAC, 8),
    GAME_FUNC(func_10007F70, 0x10007F70, 8),
};
} // namespace

// Without extern a const at namespace scope would be local to its translation unit.
extern const FunctionTable kernel_remnant_functions = functions;

} // namespace game
