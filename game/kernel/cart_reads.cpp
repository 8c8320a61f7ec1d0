/*
 * Reads cartridge data into console memory, either by DMA requests or by a direct word-by-word
 * copy. cart_io_setup must run first, because it creates the queues on which DMA reads report
 * completion. A blocking read waits on a reply queue chosen by thread, while unwaited reads share
 * one completion queue that rom_dma_wait_all drains. func_10002E50 is the service loop that takes
 * request records, runs transfers and posts each finished record to the queue named in it. It
 * shares the direct_active and manager_parked bytes with rom_read_direct, so that a kind 11
 * transfer does not start during a direct copy.
 */
#include "game/kernel/cart_reads.h"

#include <cstdio>

#include "game/frame.h"
#include "game/host_hooks.h"
#include "game/kit.h"
#include "game/sections/console_library.h"

namespace game {

using namespace cart_io;

namespace {

uint32_t default_kseg1_reader(uint8_t* rdram, uint32_t address) {
    // Bit 28 marks cartridge space, which this fallback cannot serve; it logs the address and
    // yields 0.
    if ((address & 0x10000000) != 0) {
        std::fprintf(stderr, "[extras] KSEG1 read past the ROM: %08X\n", address);
        return 0;
    }
    const uint32_t physical = address & 0x1FFFFFFF;
    // Only words within the first 8 MB are RAM. The address is rounded down to a word, so
    // 0xA0000102 reads the word at 0x80000100.
    if (physical + 4 <= 0x800000) return read_u32(rdram, 0x80000000 | (physical & ~3u));
    std::fprintf(stderr, "[extras] unhandled KSEG1 read: %08X\n", address);
    return 0;
}

// Never null: set_kseg1_reader swaps a null argument for the default, so kseg1_read_word can call
// it unchecked.
Kseg1Reader* kseg1_reader = default_kseg1_reader;

uint32_t thread_id(uint8_t* rdram) {
    const vaddr thread = read_u32(rdram, running_thread);
    // With no running thread the id is 0, which reply_queue maps to the first queue.
    return thread == 0 ? 0 : read_u32(rdram, thread + 0x14);
}

// Reply queue of a blocking read on the running thread. Threads 3 to 5 have
// their own; any other shares the first (there is no fourth queue).
vaddr reply_queue(uint8_t* rdram) {
    // Unsigned subtraction makes ids below 3 wrap to huge values, so one test covers both ends: id
    // 4 gives k = 1, id 0 gives 0xFFFFFFFD and falls back to 0.
    const uint32_t k = thread_id(rdram) - 3;
    return reply_queues + message_queue_size * (k < 3 ? k : 0);
}

void start_dma(uint8_t* rdram, recomp_context* ctx, vaddr record, uint32_t addr, vaddr dst, uint32_t size, vaddr queue) {
    fn::pi_start_dma_recomp(rdram, ctx, into(record), 0u, 0u, addr, into(dst), size, ptr(queue));
}

} // namespace

Kseg1Reader* set_kseg1_reader(Kseg1Reader* reader) {
    Kseg1Reader* previous = kseg1_reader;
    kseg1_reader = reader != nullptr ? reader : default_kseg1_reader;
    // Handing back the old reader lets a caller reinstate it later.
    return previous;
}

uint32_t kseg1_read_word(uint8_t* rdram, uint32_t address) {
    return kseg1_reader(rdram, address);
}

RECOMP_FUNC void cart_io_setup(uint8_t* rdram, recomp_context* ctx) {
    fn::pi_manager_create_recomp(rdram, ctx, 150u, into(command_queue), into(command_slots), 200u);
    for (uint32_t k = 0; k < 3; k++) {
        // One slot per reply queue is enough for a thread that waits for each read before starting
        // another.
        fn::message_queue_create_recomp(rdram, ctx, into(reply_queues + message_queue_size * k), into(reply_slots + 4 * k), 1u);
    }
    fn::message_queue_create_recomp(rdram, ctx, into(completion_queue), into(completion_slots), ring_size);
    write_u8(rdram, ring_next, 0);
    write_u8(rdram, pending_reads, 0);
}

RECOMP_FUNC void rom_dma_read(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t addr = U32(ctx->r4);
    const vaddr dst = U32(ctx->r5);
    const uint32_t size = U32(ctx->r6);
    const bool wait = U32(ctx->r7) != 0;
    // Small reads on thread 3 skip DMA altogether. The direct copy finishes before returning, so
    // the wait argument does not matter here and pending_reads is untouched.
    if (size < direct_limit && thread_id(rdram) == 3) {
        fn::rom_read_direct(rdram, ctx, addr, into(dst), size);
        return;
    }
    const StackFrame frame(rdram, ctx, 88);
    // The stack record serves only a waited read, since it must stay valid until the transfer
    // completes. An unwaited read outlives this frame and takes its record from the ring.
    vaddr record = frame.at(0x3C);
    vaddr queue = reply_queue(rdram);
    if (!wait) {
        const uint32_t i = read_u8(rdram, ring_next);
        record = request_ring + pi_io_message_size * i;
        // The index is kept in a byte, so it wraps at 256, before the test
        // for the ring's last record could ever hold.
        write_u8(rdram, ring_next, static_cast<uint8_t>(i >= ring_size - 1 ? 0 : i + 1));
        // Must match the number of completions still to be received, because rom_dma_wait_all
        // blocks once per count.
        write_u8(rdram, pending_reads, static_cast<uint8_t>(read_u8(rdram, pending_reads) + 1));
        queue = completion_queue;
    }
    fn::dcache_invalidate_recomp(rdram, ctx, ptr(dst), size);
    start_dma(rdram, ctx, record, addr, dst, size, queue);
    if (wait) fn::message_receive_recomp(rdram, ctx, into(queue), nullptr, 1u);
}

RECOMP_FUNC void rom_read_chunked(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t addr = U32(ctx->r4);
    const vaddr dst = U32(ctx->r5);
    const uint32_t size = U32(ctx->r6);
    const StackFrame frame(rdram, ctx, 128);
    const vaddr record = frame.at(0x58);
    const vaddr slot = frame.at(0x54);
    const vaddr queue = reply_queue(rdram);
    fn::dcache_invalidate_recomp(rdram, ctx, ptr(dst), size);
    // Each chunk is received before the next starts, so one record and one reply slot can be
    // reused. A size of chunk_size + 10 makes two transfers, the second of 10 bytes; size 0 makes
    // none.
    for (uint32_t done = 0; done < size;) {
        const uint32_t n = size - done < chunk_size ? size - done : chunk_size;
        start_dma(rdram, ctx, record, addr + done, dst + done, n, queue);
        fn::message_receive_recomp(rdram, ctx, into(queue), into(slot), 1u);
        done += n;
    }
}

RECOMP_FUNC void rom_read_direct(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t addr = U32(ctx->r4);
    const vaddr dst = U32(ctx->r5);
    // Odd sizes round up to even, so a request for 5 bytes writes 6 and the destination needs room
    // for the extra one.
    const uint32_t n = (U32(ctx->r6) + 1) & ~1u;
    write_u8(rdram, direct_active, 1);
    // The manager would clear its serving flag only on its own thread, which
    // cannot run while this one does: there is nothing to wait for here.
    const uint32_t a = addr | read_u32(rdram, cart_base);
    // Exactly n bytes, whatever the alignment: the words that cover them are
    // read one by one, as the console's loops do.
    uint32_t word_at = ~0u, word = 0;
    // A word is fetched only when x enters a new one. The initial word_at of ~0u is not
    // word-aligned, so the first pass always fetches.
    for (uint32_t i = 0; i < n; i++) {
        const uint32_t x = a + i;
        if ((x & ~3u) != word_at) {
            word_at = x & ~3u;
            word = kseg1_read_word(rdram, word_at | 0xA0000000);
        }
        // Bytes come out in big-endian order: for word 0x11223344 and x & 3 equal to 1, the shift
        // is 16 and 0x22 is stored.
        write_u8(rdram, dst + i, static_cast<uint8_t>(word >> (8 * (3 - (x & 3)))));
    }
    write_u8(rdram, direct_active, 0);
    // direct_active is cleared before this wake-up, so the manager resumes with the copy already
    // over.
    if (read_u8(rdram, manager_parked) != 0) fn::thread_start_recomp(rdram, ctx, into(manager_thread));
}

RECOMP_FUNC void rom_dma_wait_all(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = read_u8(rdram, pending_reads);
    for (uint32_t i = 0; i < n; i++) {
        fn::message_receive_recomp(rdram, ctx, into(completion_queue), nullptr, 1u);
    }
    // Reset only after every counted completion has been received; with none pending the loop does
    // not block.
    write_u8(rdram, pending_reads, 0);
}

RECOMP_FUNC void func_10002E50(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = U32(ctx->r4);
    const gpr sp = ctx->r29;
    // The loop never exits, so the lowered stack pointer is not restored.
    ctx->r29 = SUB32(sp, 96);
    const vaddr slot = U32(ctx->r29) + 0x50;
    for (;;) {
        fn::message_receive_recomp(rdram, ctx, into(read_u32(rdram, m + 0x08)), into(slot), 1u);
        const vaddr r = read_u32(rdram, slot);
        const uint32_t kind = read_u16(rdram, r);
        const vaddr reply = read_u32(rdram, r + 4);
        const uint32_t ram = read_u32(rdram, r + 8), cart = read_u32(rdram, r + 0xC), size = read_u32(rdram, r + 0x10);
        const vaddr access = read_u32(rdram, m + 0x10);
        // Stays nonzero for kinds that start no transfer, which skips the completion steps below.
        uint32_t result = 1;
        switch (kind) {
            case 10:
                fn::message_send_recomp(rdram, ctx, into(reply), r, 0u);
                break;
            case 11:
                if (read_u8(rdram, direct_active) != 0) {
                    write_u8(rdram, manager_parked, 1);
                    // The manager stops itself here and continues when rom_read_direct starts it
                    // again, then clears its parked flag.
                    fn::thread_stop_recomp(rdram, ctx, into(manager_thread));
                    write_u8(rdram, manager_parked, 0);
                }
                write_u8(rdram, manager_serving, 1);
                [[fallthrough]];
            case 12:
                // Takes the access message before touching the device; it is sent back after the
                // transfer, letting the next user in.
                fn::message_receive_recomp(rdram, ctx, into(access), nullptr, 1u);
                result = U32(call_address(rdram, ctx, read_u32(rdram, m + 0x14), kind == 11 ? 0u : 1u, cart, ram, size));
                break;
            case 15:
            case 16:
                fn::message_receive_recomp(rdram, ctx, into(access), nullptr, 1u);
                result = U32(call_address(rdram, ctx, read_u32(rdram, m + 0x18), read_u32(rdram, r + 0x14),
                                          kind == 15 ? 0u : 1u, cart, ram, size));
                break;
            default:
                break;
        }
        if (result == 0) {
            // A zero result means the transfer started, so its end is awaited before the requester
            // gets its record back.
            fn::message_receive_recomp(rdram, ctx, into(read_u32(rdram, m + 0x0C)), nullptr, 1u);
            fn::message_send_recomp(rdram, ctx, into(reply), r, 0u);
            fn::message_send_recomp(rdram, ctx, into(access), 0u, 0u);
            if (kind == 11) write_u8(rdram, manager_serving, 0);
        }
    }
}

// contract: a0 a1 -> v0; writes a1
RECOMP_FUNC void pi_read_rom_word(uint8_t* rdram, recomp_context* ctx) {
    // Without a host reader the read fails as a bad address does.
    ctx->r2 = static_cast<gpr>(-1);
    hooks::pi_read_rom_word(rdram, ctx);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_10002E50, 0x10002E50, 0),
    GAME_FUNC(cart_io_setup, 0x10004470, 0),
    GAME_FUNC(rom_dma_read, 0x10004514, 0),
    GAME_FUNC(rom_dma_wait_all, 0x10004674, 0),
    GAME_FUNC(rom_read_chunked, 0x100046E4, 0),
    GAME_FUNC(rom_read_direct, 0x1000480C, 0),
    GAME_FUNC(pi_read_rom_word, 0x151EF040, 0),
};
} // namespace

// A namespace-scope const has internal linkage by default; extern makes this table visible to
// other units.
extern const FunctionTable cart_read_functions = functions;

} // namespace game
