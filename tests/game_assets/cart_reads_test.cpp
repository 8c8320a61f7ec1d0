/*
 * Checks cartridge reads from the caller's side and from the I/O manager's side. The first fixture
 * puts random bytes on a fake cartridge, runs the read routines and compares RAM with those bytes,
 * while the fakes record which transfers, queues and ring records were used. The second builds a
 * manager block and a request record by hand in RAM, then runs the manager's loop until its
 * command queue is empty. The flags that direct reads and the manager share are set by hand where
 * a test needs the other side's state.
 */
#include <gtest/gtest.h>

#include "game/kernel/cart_reads.h"
#include "game/sections/console_library.h"
#include "support/cartridge_fixture.h"

namespace cart_reads_test {

using namespace game::cart_io;
using game::vaddr;
using test::Bytes;

// A multiple of 16, so an offset added to it alone decides a read's alignment: offset 2 or 6
// starts halfway through a word.
constexpr uint32_t rom_at = 0x123450;
constexpr vaddr ram_at = 0x80200000;

class CartReads : public test::CartridgeFixture {
protected:
    void SetUp() override {
        // The base goes first because the cartridge, the fakes and `call` are used right after it.
        CartridgeFixture::SetUp();
        data = test::random_bytes(0x30000, 11);
        cartridge.put(rom_at, data);
        call(game::cart_io_setup);
        // Drops whatever the setup call left in the fakes, so that each test counts transfers from
        // zero.
        fakes->clear();
    }
    // Takes an offset from `rom_at`, not a cartridge address. There is no bounds check: offset + n
    // must stay within the 0x30000 bytes of `data`.
    Bytes expected(uint32_t offset, size_t n) { return Bytes(data.begin() + offset, data.begin() + offset + n); }
    Bytes data;
};

TEST_F(CartReads, SmallReadsOfTheMainThreadGoDirect) {
    call(game::rom_dma_read, rom_at, ram_at, 199u, 0u);
    EXPECT_TRUE(fakes->transfers().empty());
    EXPECT_GT(fakes->word_reads(), 0u);
    EXPECT_EQ(read_bytes(ram_at, 199), expected(0, 199));
    EXPECT_EQ(read_u8(pending_reads), 0u);

    fakes->clear();
    // One byte more than the direct read above, and a last argument of 1, which makes the call
    // wait for its reply instead of leaving the read pending.
    call(game::rom_dma_read, rom_at, ram_at, 200u, 1u);
    ASSERT_EQ(fakes->transfers().size(), 1u);
    EXPECT_EQ(fakes->word_reads(), 0u);
    EXPECT_EQ(fakes->transfers()[0].queue, reply_queues);
    EXPECT_EQ(read_bytes(ram_at, 200), expected(0, 200));
    EXPECT_EQ(fakes->queued(reply_queues), 0u);  // the reply was received
}

TEST_F(CartReads, OtherThreadsUseTheirOwnReplyQueue) {
    const struct {
        uint32_t thread;
        vaddr queue;
    } cases[] = {{4, reply_queues + 24}, {5, reply_queues + 48}, {6, reply_queues}, {1, reply_queues}};
    for (const auto& c : cases) {
        fakes->clear();
        fakes->run_on_thread(c.thread);
        // 199 bytes went direct in the test above; from these threads the same size must become a
        // transfer.
        call(game::rom_dma_read, rom_at + 8, ram_at, 199u, 1u);
        ASSERT_EQ(fakes->transfers().size(), 1u) << c.thread;
        EXPECT_EQ(fakes->transfers()[0].queue, c.queue) << c.thread;
        EXPECT_EQ(read_bytes(ram_at, 199), expected(8, 199));
    }
}

TEST_F(CartReads, BackgroundReadsUseTheRingAndCompleteAtTheWait) {
    fakes->run_on_thread(4);
    // A last argument of 0 leaves each read pending. Sources step by 16 bytes, so every record has
    // its own cartridge address to check.
    for (uint32_t i = 0; i < 3; i++) call(game::rom_dma_read, rom_at + 16 * i, ram_at + 0x100 * i, 16u, 0u);
    ASSERT_EQ(fakes->transfers().size(), 3u);
    for (uint32_t i = 0; i < 3; i++) {
        // Ring records are 24 bytes long and are taken in order: the third read uses the one at
        // +48.
        EXPECT_EQ(fakes->transfers()[i].record, request_ring + 24 * i);
        EXPECT_EQ(fakes->transfers()[i].queue, completion_queue);
        EXPECT_EQ(read_u16(request_ring + 24 * i), 11u);  // a read request
        EXPECT_EQ(read_u32(request_ring + 24 * i + 0xC), rom_at + 16 * i);
    }
    EXPECT_EQ(read_u8(ring_next), 3u);
    EXPECT_EQ(read_u8(pending_reads), 3u);
    call(game::rom_dma_wait_all);
    EXPECT_EQ(read_u8(pending_reads), 0u);
    EXPECT_EQ(fakes->queued(completion_queue), 0u);
}

// The next-index word is a byte: it wraps at 256, before the ring's 300th
// record, so records 256 to 299 are never used.
TEST_F(CartReads, RingIndexWrapsWithItsByte) {
    fakes->run_on_thread(4);
    // Read 255 takes the last reachable record, read 256 takes record 0 again, and the index ends
    // at 1.
    for (uint32_t i = 0; i < 257; i++) {
        call(game::rom_dma_read, rom_at, ram_at, 4u, 0u);
        // Waiting after reads 99 and 199 keeps at most 100 pending. The waits do not reset the
        // ring index, or read 255 would not land on record 255.
        if (i % 100 == 99) call(game::rom_dma_wait_all);
    }
    const auto& t = fakes->transfers();
    EXPECT_EQ(t[255].record, request_ring + 24 * 255);
    EXPECT_EQ(t[256].record, request_ring);
    EXPECT_EQ(read_u8(ring_next), 1u);
}

TEST_F(CartReads, ChunkedReadSplitsAt0x14000) {
    // One byte over the chunk size, so the second transfer carries a single byte and both its
    // addresses must have moved on by 0x14000.
    call(game::rom_read_chunked, rom_at, ram_at, 0x14001u);
    ASSERT_EQ(fakes->transfers().size(), 2u);
    EXPECT_EQ(fakes->transfers()[0].size, 0x14000u);
    EXPECT_EQ(fakes->transfers()[1].size, 1u);
    EXPECT_EQ(fakes->transfers()[1].cart, rom_at + 0x14000);
    EXPECT_EQ(fakes->transfers()[1].ram, ram_at + 0x14000);
    EXPECT_EQ(read_bytes(ram_at, 0x14001), expected(0, 0x14001));

    fakes->clear();
    call(game::rom_read_chunked, rom_at, ram_at, 0u);
    EXPECT_TRUE(fakes->transfers().empty());
}

// The direct read copies the size made even, from either alignment, and
// nothing past it.
TEST_F(CartReads, DirectReadCopiesTheEvenedSize) {
    const struct {
        uint32_t offset, size, copied;
    } cases[] = {{0, 1, 2}, {0, 2, 2}, {0, 4, 4}, {0, 7, 8}, {2, 6, 6}, {2, 1, 2}, {2, 3, 4}, {6, 198, 198}, {0, 0, 0}};
    for (const auto& c : cases) {
        // The fill reaches past the largest copy, 198 bytes, so the byte after each copy still
        // shows 0xEE unless the read overran. With size 0 that is the very first byte.
        for (uint32_t i = 0; i < 0x110; i++) write_u8(ram_at + i, 0xEE);
        call(game::rom_read_direct, rom_at + c.offset, ram_at, c.size);
        EXPECT_EQ(read_bytes(ram_at, c.copied), expected(c.offset, c.copied)) << c.offset << " " << c.size;
        EXPECT_EQ(read_u8(ram_at + c.copied), 0xEE) << c.offset << " " << c.size;
    }
    EXPECT_EQ(read_u8(direct_active), 0u);
}

TEST_F(CartReads, DirectReadRestartsAParkedManager) {
    write_u8(manager_parked, 1);
    call(game::rom_read_direct, rom_at, ram_at, 4u);
    const auto starts = neighbours.calls_to(game::fn::thread_start_recomp);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].address("thread"), manager_thread);
}

TEST_F(CartReads, SetupCreatesTheQueues) {
    // The fixture has already run the setup once; clearing the calls leaves only those of the
    // second run to count.
    neighbours.clear_calls();
    call(game::cart_io_setup);
    const auto creates = neighbours.calls_to(game::fn::message_queue_create_recomp);
    // Three reply queues come first, each with a single 4-byte message slot, then the completion
    // queue as the fourth.
    ASSERT_EQ(creates.size(), 4u);
    EXPECT_EQ(creates[1].address("queue"), reply_queues + 24);
    EXPECT_EQ(creates[1].address("messages"), reply_slots + 4);
    EXPECT_EQ(creates[3].address("queue"), completion_queue);
    EXPECT_EQ(creates[3].u32("count"), 300u);
    const auto manager = neighbours.calls_to(game::fn::pi_manager_create_recomp);
    ASSERT_EQ(manager.size(), 1u);
    EXPECT_EQ(manager[0].u32("priority"), 150u);
    EXPECT_EQ(manager[0].address("command_queue"), command_queue);
}

} // namespace cart_reads_test

namespace cart_reads_test {

// The I/O manager's loop, served one request at a time; a blocking receive
// on its empty command queue ends the test's run of it.
class IoManager : public CartReads {
protected:
    static constexpr vaddr manager = 0x80260000, commands = 0x80260100, events = 0x80260118, access = 0x80260130;
    static constexpr vaddr reply = 0x80260148, request = 0x80260200, transfer = 0x15FFFF00;

    void SetUp() override {
        CartReads::SetUp();
        // The loop finds its queues and its transfer routine through this block: commands at 0x08,
        // events at 0x0C, access at 0x10, the routine at 0x14.
        write_u32(manager + 0x08, commands);
        write_u32(manager + 0x0C, events);
        write_u32(manager + 0x10, access);
        write_u32(manager + 0x14, transfer);
        // A result of 0 means that the transfer started, so the loop goes on to wait for its
        // event.
        neighbours.fake(transfer, gpr{0});
        // The one access token: the loop takes it for a transfer and puts it back afterwards, so
        // it must be there before the first request.
        send(access, 0);
    }
    void send(vaddr queue, uint32_t message) {
        game::call_address(rdram, &ctx, game::fn::message_send_recomp.address, queue, message, 0u);
    }
    void serve(uint16_t kind) {
        // Same layout as the ring's records: kind at 0, reply queue at 4, RAM address at 8,
        // cartridge address at 0xC, size at 0x10.
        write_u16(request, kind);
        write_u32(request + 4, reply);
        write_u32(request + 8, ram_at);
        write_u32(request + 0xC, rom_at);
        write_u32(request + 0x10, 0x40);
        send(commands, request);
        // The completion event is posted before the loop runs, since nothing else would post it
        // during the run; without it the wait after a transfer would find an empty queue and end
        // the run before the reply.
        send(events, 0);
        EXPECT_THROW(call(game::func_10002E50, manager), std::runtime_error);
    }
};

TEST_F(IoManager, ServesAReadAndReplies) {
    serve(11);
    const auto calls = neighbours.calls_to(transfer);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(test::declared_words(calls[0], 4), (std::vector<uint32_t>{0, rom_at, ram_at, 0x40}))
        << "a read of 0x40 bytes from the cartridge into RAM";
    EXPECT_EQ(fakes->queued(reply), 1u);
    EXPECT_EQ(fakes->queued(access), 1u);  // the token is back
    EXPECT_EQ(read_u8(manager_serving), 0u);
    EXPECT_TRUE(neighbours.calls_to(game::fn::thread_stop_recomp).empty());
}

TEST_F(IoManager, ParksItselfDuringADirectRead) {
    // Stands for a direct read in progress, which the manager must not overlap with a transfer.
    write_u8(direct_active, 1);
    serve(11);
    const auto stops = neighbours.calls_to(game::fn::thread_stop_recomp);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].address("thread"), manager_thread);
    EXPECT_EQ(read_u8(manager_parked), 0u);
}

// Writes go the other way; device requests go to the device routine with
// their handle; a kind the manager does not know is left unanswered.
TEST_F(IoManager, EachKindGoesToItsTransferInItsDirection) {
    constexpr vaddr device = 0x15FFFE00;
    write_u32(manager + 0x18, device);
    neighbours.fake(device, gpr{0});
    // `serve` does not write this word, so the handle stays in place for every case below.
    write_u32(request + 0x14, 0x80270000);  // the device handle
    struct Case {
        uint16_t kind;
        vaddr routine;
        std::vector<uint32_t> words;
    };
    // The direction word is 0 for a read and 1 for a write; device routines get the handle ahead
    // of it.
    const Case cases[] = {
        {12, transfer, {1, rom_at, ram_at, 0x40}},
        {15, device, {0x80270000, 0, rom_at, ram_at, 0x40}},
        {16, device, {0x80270000, 1, rom_at, ram_at, 0x40}},
        {13, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        neighbours.clear_calls();
        // Replies are not taken off the queue between cases, so each case is measured against the
        // count before it.
        const size_t replies = fakes->queued(reply);
        serve(c.kind);
        const size_t transfers = neighbours.calls_to(transfer).size() + neighbours.calls_to(device).size();
        EXPECT_EQ(transfers, c.routine != 0 ? 1u : 0u);
        if (c.routine != 0) {
            const auto calls = neighbours.calls_to(c.routine);
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(test::declared_words(calls[0], c.words.size()), c.words);
        }
        EXPECT_EQ(fakes->queued(reply), replies + (c.routine != 0 ? 1 : 0));
        EXPECT_EQ(fakes->queued(access), 1u);
    }
}

// A transfer that does not start is not waited for: no reply, the token
// stays taken and a read leaves the serving flag set.
TEST_F(IoManager, ATransferThatFailsIsNotAnswered) {
    neighbours.fake(transfer, gpr{1});
    serve(11);
    EXPECT_EQ(neighbours.calls_to(transfer).size(), 1u);
    EXPECT_EQ(fakes->queued(reply), 0u);
    EXPECT_EQ(fakes->queued(access), 0u);
    // The event that `serve` posted is still queued, which shows that the loop never waited for
    // it.
    EXPECT_EQ(fakes->queued(events), 1u);
    EXPECT_EQ(read_u8(manager_serving), 1u);
}

TEST_F(IoManager, LoopbackRepliesWithoutATransfer) {
    serve(10);
    EXPECT_TRUE(neighbours.calls_to(transfer).empty());
    EXPECT_EQ(fakes->queued(reply), 1u);
    EXPECT_EQ(fakes->queued(events), 1u);  // not waited for
}

} // namespace cart_reads_test
