// The sample-DMA window cache over a synthetic cartridge read through the PI
// fakes, and the audio thread's stop at reset.
#include <gtest/gtest.h>

#include <memory>

#include "game/audio/names.h"
#include "game/audio/sample_dma.h"
#include "game/sections/console_library.h"
#include "support/audio_fixture.h"
#include "support/cartridge.h"

namespace sample_dma_test {

using game::vaddr;
using namespace game::audio;
namespace buf = sample_dma_buffer;
namespace at = game::audio_at;

// The tests ask sample_dma_fetch for cartridge ranges and check the physical address it answers,
// the transfers the PI fakes recorded and the bytes that arrived. Each window is one of 52 records
// that move between a free list and a used list kept in address order. A miss spends a transfer
// and a free record, while a hit spends neither. sample_dma_new_frame gives the transfers back,
// steps the frame counter and frees windows that have been idle too long.
constexpr uint32_t physical(vaddr address) { return address & 0x1FFFFFFF; }

class SampleDma : public test::AudioFixture {
protected:
    void SetUp() override {
        AudioFixture::SetUp();
        enter_game_routines();
        // Varied contents let the byte comparison in holds tell one cartridge address from
        // another.
        cartridge.bytes() = test::random_bytes(0x40000, 7);
        fakes = std::make_unique<test::CartridgeFakes>(neighbours, rdram, cartridge);
        // The start-up chains the 52 records in address order, each with its
        // own buffer.
        for (uint32_t i = 0; i < buf::count; i++) {
            // The links must be in place before the set-up call below, because the free list is
            // walked through them. The last next and the first prev are 0, which ends a walk in
            // either direction.
            const vaddr r = record(i);
            write_u32(r + buf::next, i + 1 < buf::count ? record(i + 1) : 0);
            write_u32(r + buf::prev, i > 0 ? record(i - 1) : 0);
            write_u32(r + buf::buffer, reserve(buf::window));
        }
        const vaddr state_word = reserve(4);
        // A nonzero value is planted so that the set-up's clearing of the word can be seen. The
        // set-up answers with the address of the fetch routine.
        write_u32(state_word, 0xDEAD);
        EXPECT_EQ(U32(call(game::sample_dma_setup, state_word)), game::fn::sample_dma_fetch.address);
        EXPECT_EQ(read_u32(state_word), 0u);
    }
    void TearDown() override {
        // The fakes were built on the base fixture's neighbours and memory, so they go before the
        // base is torn down.
        fakes.reset();
        AudioFixture::TearDown();
    }

    static vaddr record(uint32_t i) { return at::sample_dma_buffers + buf::size * i; }
    uint32_t fetch(uint32_t rom, uint32_t length) { return U32(call(game::sample_dma_fetch, rom, length, 0u)); }
    void new_frame() { call(game::sample_dma_new_frame); }
    size_t transfers() const { return fakes->transfers().size(); }
    // Walks the used list from its head by the next links, so the result shows the order of the
    // list and not that of the records in memory.
    std::vector<uint32_t> used_starts() {
        std::vector<uint32_t> out;
        for (vaddr r = read_u32(at::sample_dma_state + sample_dma_state::used); r != 0; r = read_u32(r + buf::next)) {
            out.push_back(read_u32(r + buf::start));
        }
        return out;
    }
    size_t free_count() {
        size_t n = 0;
        for (vaddr r = read_u32(at::sample_dma_state + sample_dma_state::free_list); r != 0; r = read_u32(r + buf::next)) n++;
        return n;
    }
    // The cartridge bytes a fetch's physical answer points at.
    bool holds(uint32_t answer, uint32_t rom, uint32_t length) {
        // A fetch answers with a physical address. Setting the top bit turns it back into the
        // direct-mapped address that bytes_at reads. An answer of 0 means no data, so callers must
        // rule that out first.
        const auto got = bytes_at(0x80000000 | answer, length);
        return std::equal(got.begin(), got.end(), cartridge.bytes().begin() + rom);
    }

    test::Cartridge cartridge{0x40000};
    std::unique_ptr<test::CartridgeFakes> fakes;
};

TEST_F(SampleDma, AWindowServesEveryRequestItCoversUpToItsLastByte) {
    const uint32_t first = fetch(0x1000, 16);
    ASSERT_EQ(transfers(), 1u);
    EXPECT_EQ(first, physical(read_u32(record(0) + buf::buffer)));
    EXPECT_EQ(fakes->transfers()[0].cart, 0x1000u);
    EXPECT_EQ(fakes->transfers()[0].size, buf::window);
    EXPECT_EQ(fakes->transfers()[0].record, at::sample_dma_io);
    EXPECT_TRUE(holds(first, 0x1000, 16));

    struct Case {
        uint32_t rom, length;
        // The window runs from 0x1000 up to 0x1800. 0x1700 + 0x100 ends exactly there, while 0x101
        // bytes need one more and get a window of their own from 0x1700. That miss stays last,
        // since its window could otherwise serve the row before it.
        bool hit;
    } cases[] = {
        {0x1000, 2048, true},   // the whole window
        {0x1700, 0x100, true},  // ends exactly at the last byte
        {0x1700, 0x101, false}, // one byte more
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rom + c.length);
        const size_t before = transfers();
        const uint32_t answer = fetch(c.rom, c.length);
        EXPECT_EQ(transfers(), before + (c.hit ? 0 : 1));
        if (c.hit) {
            // A hit points into the middle of the window: a request for 0x1700 is answered 0x700
            // past the first address.
            EXPECT_EQ(answer, first + (c.rom - 0x1000));
        } else {
            EXPECT_EQ(fakes->transfers().back().cart, c.rom);
        }
        EXPECT_TRUE(holds(answer, c.rom, c.length));
    }
}

TEST_F(SampleDma, AnOddAddressFetchesFromTheEvenByteBelow) {
    const uint32_t answer = fetch(0x2001, 32);
    ASSERT_EQ(transfers(), 1u);
    EXPECT_EQ(fakes->transfers()[0].cart, 0x2000u);
    // The transfer starts at the even address 0x2000, so the wanted byte is one into the buffer
    // and the answer carries that 1.
    EXPECT_EQ(answer, physical(read_u32(record(0) + buf::buffer)) + 1);
    EXPECT_TRUE(holds(answer, 0x2001, 32));
}

TEST_F(SampleDma, UsedWindowsStayInAddressOrder) {
    // The addresses lie further apart than one window of 0x800 bytes, so each is a miss and takes
    // a record of its own.
    for (uint32_t rom : {0x8000u, 0x2000u, 0x5000u, 0x1000u, 0x9000u}) fetch(rom, 8);
    EXPECT_EQ(used_starts(), (std::vector<uint32_t>{0x1000, 0x2000, 0x5000, 0x8000, 0x9000}));
    EXPECT_EQ(free_count(), buf::count - 5);
}

TEST_F(SampleDma, The33rdMissOfAFrameGetsNothingUntilTheNextFrame) {
    for (uint32_t i = 0; i < sample_dma_max_transfers; i++) {
        // Steps of 0x1000 exceed the window size, so no request is served by an earlier window and
        // each one uses a transfer.
        ASSERT_NE(fetch(0x1000 * i, 8), 0u);
    }
    EXPECT_EQ(fetch(0x30000, 8), 0u);
    EXPECT_EQ(transfers(), sample_dma_max_transfers);
    // The message records are 24 bytes each, and the 32nd transfer uses the one at index 31. After
    // new_frame the count is back at 0 and the first record is used again.
    EXPECT_EQ(fakes->transfers().back().record, at::sample_dma_io + 24 * 31);
    // A hit still works once the transfers are used up.
    EXPECT_NE(fetch(0x1000, 8), 0u);

    new_frame();
    EXPECT_EQ(read_u32(at::sample_dma_transfers), 0u);
    EXPECT_EQ(fakes->queued(at::sample_dma_queue), 0u) << "every completion is collected";
    EXPECT_NE(fetch(0x30000, 8), 0u);
    EXPECT_EQ(fakes->transfers().back().record, at::sample_dma_io);
}

TEST_F(SampleDma, NoFreeBufferGetsNothing) {
    // 32 windows in one frame, the other 20 in the next, before any is idle.
    for (uint32_t i = 0; i < buf::count; i++) {
        // Each request starts just where the window before it ends, so all 52 miss. The frame
        // change after 32 is needed because one frame has too few transfers to fill every record.
        if (i == sample_dma_max_transfers) new_frame();
        ASSERT_NE(fetch(0x800 * i, 8), 0u);
    }
    ASSERT_EQ(free_count(), 0u);
    // The windows cover only up to 0x800 * 52 = 0x1A000, so this is a miss. The second frame has
    // used 20 of its 32 transfers, so the lack of a free record is what refuses it.
    EXPECT_EQ(fetch(0x3F000, 8), 0u);
    EXPECT_EQ(transfers(), buf::count);
}

TEST_F(SampleDma, AWindowIdleForTwoFramesStaysAndForThreeIsFreed) {
    // Idle time is measured on this counter, which each new_frame raises by one, from 10 to 13
    // over the test. The window fetched a frame later outlives the first, so each window ages by
    // its own last use.
    write_u32(at::audio_frame_counter, 10);
    fetch(0x1000, 8);  // last used in frame 10
    new_frame();       // frame 10 -> 11
    fetch(0x4000, 8);  // last used in frame 11
    new_frame();       // 11 -> 12: the start of frame 12 keeps the window of frame 10
    EXPECT_EQ(used_starts(), (std::vector<uint32_t>{0x1000, 0x4000}));
    new_frame();       // start of frame 13: frame 10's window goes
    EXPECT_EQ(used_starts(), (std::vector<uint32_t>{0x4000}));
    EXPECT_EQ(free_count(), buf::count - 1);
    EXPECT_EQ(read_u32(at::audio_frame_counter), 13u);
    // A freed window is fetched again on its next request.
    const size_t before = transfers();
    fetch(0x1000, 8);
    EXPECT_EQ(transfers(), before + 1);
}

TEST_F(SampleDma, AnotherSetUpKeepsTheWindows) {
    fetch(0x1000, 8);
    // A second set-up with a new state word leaves the lists alone, so loaded windows stay usable.
    call(game::sample_dma_setup, reserve(4));
    EXPECT_EQ(used_starts(), (std::vector<uint32_t>{0x1000}));
}

TEST_F(SampleDma, TheResetStopsTheAudioThreadOnlyOnceStarted) {
    for (uint8_t started : {0, 1}) {
        SCOPED_TRACE(started);
        // Calls are cleared for each round, so the count of stops can be compared directly with
        // the flag: 0 when not started, 1 when started.
        neighbours.clear_calls();
        write_u8(at::audio_started, started);
        call(game::audio_stop);
        ASSERT_EQ(neighbours.count(game::fn::thread_stop_recomp), started);
        if (started) {
            EXPECT_EQ(neighbours.calls_to(game::fn::thread_stop_recomp).back().address("thread"), at::audio_thread);
        }
    }
}

} // namespace sample_dma_test
