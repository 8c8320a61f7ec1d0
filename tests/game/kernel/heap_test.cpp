#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/hud/text_queue.h"
#include "game/kernel/fatal.h"
#include "game/kernel/heap.h"
#include "game/sections/console_library.h"
#include "osemu/vi.h"
#include "support/game_fixture.h"
#include "support/heap_walk.h"

namespace heap_test {

using namespace game::heap_globals;
using game::vaddr;
using game::heap::Align;
using game::heap::Direction;
using game::heap::Owner;
using game::heap::Policy;
using game::heap::Request;

using BlockInfo = test::HeapBlock;

// A heap of the game's layout with synthetic alignment tables: modes 0-4
// align to 4, 8, 16, 64 and 4096 bytes.
class Heap : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        const int16_t addends[5] = {3, 7, 15, 63, 4095};
        const int16_t masks[5] = {-4, -8, -16, -64, -4096};
        for (int i = 0; i < 5; i++) {
            write_u16(align_addends + 2 * i, static_cast<uint16_t>(addends[i]));
            write_u16(align_masks + 2 * i, static_cast<uint16_t>(masks[i]));
        }
        neighbours.fake(game::fn::set_interrupt_mask_recomp);
        neighbours.fake(game::fn::text_init);
        init(0x10000);
    }

    // A fresh heap whose end word lies `bytes` past its start.
    void init(uint32_t bytes) {
        write_u32(heap_end, heap_start + bytes);
        call(game::heap_init);
    }

    vaddr alloc(const Request& r) { return game::heap::alloc(rdram, &ctx, r); }
    void free(vaddr p) { game::heap::free(rdram, &ctx, p); }
    uint32_t size_of(vaddr p) { return read_u32(p - 4) & 0xFFFFFF; }

    std::vector<BlockInfo> blocks() { return test::heap_blocks(rdram); }

    std::vector<vaddr> free_list() {
        std::vector<vaddr> out;
        for (vaddr b = read_u32(free_head); b != 0; b = read_u32(b + 12)) out.push_back(b);
        return out;
    }

    void expect_consistent() { EXPECT_TRUE(test::heap_consistent(rdram)); }
};

TEST_F(Heap, InitMakesOneFreeBlock) {
    EXPECT_EQ(blocks(), (std::vector<BlockInfo>{{heap_start, 0, 0x10000 - 20}}));
    EXPECT_EQ(free_list(), std::vector<vaddr>{heap_start});
    expect_consistent();
}

TEST_F(Heap, SizesAreRoundedByMode) {
    struct Row {
        uint32_t size;
        Align align;
        uint32_t expected;
    };
    const Row rows[] = {
        {0, Align::mode0, 8}, {1, Align::mode0, 8}, {8, Align::mode0, 8}, {9, Align::mode0, 12},
        {13, Align::mode1, 16}, {17, Align::mode2, 32}, {0, Align::mode2, 8}, {32, Align::mode2, 32},
    };
    for (const Row& r : rows) {
        const vaddr p = alloc({.size = r.size, .owner = Owner::permanent, .align = r.align});
        ASSERT_NE(p, 0u);
        EXPECT_EQ(size_of(p), r.expected) << "size " << r.size << " mode " << static_cast<int>(r.align);
    }
    expect_consistent();
}

TEST_F(Heap, DataIsAlignedByMode) {
    const uint32_t alignment[] = {4, 8, 16, 64, 4096};
    for (Align align : {Align::mode1, Align::mode2, Align::frame_buffer, Align::page}) {
        for (Direction direction : {Direction::lowest, Direction::highest}) {
            const vaddr p = alloc({.size = 100, .owner = Owner::level, .align = align, .direction = direction});
            EXPECT_EQ(p % alignment[static_cast<int>(align)], 0u) << std::hex << p;
        }
    }
    expect_consistent();
}

TEST_F(Heap, RequestIsRecordedAsPassed) {
    alloc({.size = 5, .owner = Owner::two_frames, .align = Align::mode2, .direction = Direction::highest, .policy = Policy::may_fail});
    EXPECT_EQ(read_u32(last_request), 5u);
    EXPECT_EQ(read_u32(last_request + 4), 3u);
    EXPECT_EQ(read_u32(last_request + 8), 2u);
    EXPECT_EQ(read_u32(last_request + 12), 1u);
    EXPECT_EQ(read_u32(last_request + 16), 2u);
}

TEST_F(Heap, ShortHandFormPassesDirectionZero) {
    write_u32(last_request + 12, 7);
    const vaddr p = static_cast<vaddr>(call(game::heap_alloc, 16, 1, 0, 2));
    EXPECT_EQ(p, heap_start + 12);
    EXPECT_EQ(read_u32(last_request + 12), 0u);
    EXPECT_EQ(read_u32(last_request + 16), 2u);
}

// A request is asked of the routine its caller names: heap_alloc for the
// lowest fit, heap_alloc_block for the highest, or for either through
// alloc_block; a replacement of either routine is reached.
TEST_F(Heap, RequestsAskTheRoutineTheirCallerNames) {
    namespace fn = game::fn;
    neighbours.fake(fn::heap_alloc, 0x80400010u);
    neighbours.fake(fn::heap_alloc_block, 0x80400020u);
    const Request lowest{.size = 40, .owner = Owner::two_frames, .align = Align::mode2, .policy = Policy::may_fail};
    const Request highest{.size = 48, .owner = Owner::level, .align = Align::mode1, .direction = Direction::highest,
                          .policy = Policy::refuse_when_low};
    EXPECT_EQ(alloc(lowest), 0x80400010u);
    EXPECT_EQ(alloc(highest), 0x80400020u);
    EXPECT_EQ(game::heap::alloc_block(rdram, &ctx, lowest), 0x80400020u);
    const auto short_form = neighbours.calls_to(fn::heap_alloc);
    ASSERT_EQ(short_form.size(), 1u);
    EXPECT_EQ(short_form[0].words({"size", "owner", "mode", "policy"}), (std::vector<uint32_t>{40, 3, 2, 2}));
    const auto full = neighbours.calls_to(fn::heap_alloc_block);
    ASSERT_EQ(full.size(), 2u);
    EXPECT_EQ(full[0].words({"size", "owner", "mode", "direction", "policy"}), (std::vector<uint32_t>{48, 1, 1, 1, 1}));
    EXPECT_EQ(full[1].words({"size", "owner", "mode", "direction", "policy"}), (std::vector<uint32_t>{40, 3, 2, 0, 2}));
}

TEST_F(Heap, RefusingPolicyLooksOnlyAtTheLargestBlock) {
    // The largest-size word is set by the first allocation, not by init.
    init(20000);
    EXPECT_EQ(alloc({.size = 8, .owner = Owner::level, .policy = Policy::refuse_when_low}), 0u);
    ASSERT_NE(alloc({.size = 8, .owner = Owner::level, .policy = Policy::may_fail}), 0u);
    const auto before = blocks();
    EXPECT_LT(read_u32(largest_size), 30720u);
    EXPECT_EQ(alloc({.size = 8, .owner = Owner::level, .policy = Policy::refuse_when_low}), 0u);
    EXPECT_EQ(blocks(), before);
    EXPECT_EQ(read_u32(last_request + 16), 1u);

    init(40000);
    ASSERT_NE(alloc({.size = 8, .owner = Owner::level, .policy = Policy::may_fail}), 0u);
    EXPECT_NE(alloc({.size = 8, .owner = Owner::level, .policy = Policy::refuse_when_low}), 0u);

    // The threshold itself is not refused; one byte below it is, though the
    // request would fit.
    for (const auto& [largest, served] : {std::pair{30720u, true}, std::pair{30719u, false}}) {
        write_u32(largest_size, largest);
        EXPECT_EQ(alloc({.size = 8, .owner = Owner::level, .policy = Policy::refuse_when_low}) != 0, served) << largest;
    }
}

// The first block's data holds end - start - 20 bytes; an end word that is
// not a multiple of 4 gives spares that are not either.
TEST_F(Heap, SmallRemaindersAreNotSplitOff) {
    struct Row {
        uint32_t spare;
        bool split;
    };
    for (const Row& r : {Row{16, false}, Row{19, false}, Row{20, true}, Row{23, true}}) {
        init(20 + 64 + r.spare);
        const vaddr p = alloc({.size = 64, .owner = Owner::level});
        ASSERT_EQ(p, heap_start + 12);
        if (r.split) {
            EXPECT_EQ(size_of(p), 64u);
            EXPECT_EQ(blocks().back(), (BlockInfo{p + 64, 0, r.spare - 12})) << r.spare;
        } else {
            EXPECT_EQ(size_of(p), 64 + r.spare);
            EXPECT_TRUE(free_list().empty());
            EXPECT_EQ(read_u32(free_tail), 0u);
        }
        expect_consistent();
    }
}

// From the top the spare room lies below the block: a gap of 20 bytes or more
// stays free in front (8 bytes of data), a smaller one is taken with it.
TEST_F(Heap, SmallGapsBelowATopBlockAreNotLeftFree) {
    struct Row {
        uint32_t spare;
        bool split;
    };
    for (const Row& r : {Row{16, false}, Row{19, false}, Row{20, true}, Row{23, true}}) {
        init(20 + 64 + r.spare);
        const vaddr p = alloc({.size = 64, .owner = Owner::level, .direction = Direction::highest});
        if (r.split) {
            EXPECT_EQ(p, heap_start + 32) << r.spare;
            EXPECT_EQ(blocks().front(), (BlockInfo{heap_start, 0, 8})) << r.spare;
            EXPECT_EQ(size_of(p), 64 + r.spare - 20) << r.spare;
            EXPECT_EQ(free_list(), std::vector<vaddr>{heap_start});
        } else {
            EXPECT_EQ(p, heap_start + 12) << r.spare;
            EXPECT_EQ(size_of(p), 64 + r.spare) << r.spare;
            EXPECT_TRUE(free_list().empty());
        }
        expect_consistent();
    }
}

// Blocks a..f fill the heap; b and d are freed, leaving free blocks of 64 and
// 128 bytes below an 8-byte tail.
class HeapWithHoles : public Heap {
protected:
    void SetUp() override {
        Heap::SetUp();
        init(1024);
        for (uint32_t size : {64u, 64u, 64u, 128u, 64u}) {
            used.push_back(alloc({.size = size, .owner = Owner::permanent}));
        }
        const uint32_t tail = size_of(free_list().back() + 12);
        used.push_back(alloc({.size = tail - 20, .owner = Owner::permanent}));
        free(used[1]);
        free(used[3]);
        ASSERT_EQ(free_list(), (std::vector<vaddr>{used[1] - 12, used[3] - 12, used[5] + tail - 20}));
    }
    std::vector<vaddr> used;
};

TEST_F(HeapWithHoles, LowestFitGoesToTheBottomOfTheFirstBlock) {
    const vaddr p = alloc({.size = 32, .owner = Owner::level});
    EXPECT_EQ(p, used[1]);
    EXPECT_EQ(blocks()[2], (BlockInfo{used[1] + 32, 0, 64 - 32 - 12}));
    expect_consistent();
    // Too big for b: the lowest block that fits is d.
    EXPECT_EQ(alloc({.size = 100, .owner = Owner::level}), used[3]);
    expect_consistent();
}

TEST_F(HeapWithHoles, HighestFitGoesToTheTopOfTheLastBlockThatFits) {
    const vaddr p = alloc({.size = 32, .owner = Owner::level, .direction = Direction::highest});
    EXPECT_EQ(p + 32, used[3] + 128);
    // d stays free in front of the new block.
    EXPECT_EQ(size_of(used[3]), 128u - 32 - 12);
    EXPECT_EQ(read_u32(p - 12 + 4), used[3] - 12);
    expect_consistent();
    // Any direction but 0 searches from the top.
    const vaddr q = alloc({.size = 32, .owner = Owner::level, .direction = Direction{2}});
    EXPECT_EQ(q + 32, p - 12);
    expect_consistent();
}

TEST_F(HeapWithHoles, HighestFitAlignsDownwards) {
    const vaddr p = alloc({.size = 40, .owner = Owner::level, .align = Align::mode2, .direction = Direction::highest});
    EXPECT_EQ(p % 16, 0u);
    EXPECT_LE(p + 48, used[3] + 128);
    EXPECT_GT(p + 48 + 16, used[3] + 128);
    expect_consistent();
}

TEST_F(HeapWithHoles, NarrowGapAtTheTopTakesTheWholeBlock) {
    // The first request leaves 64 bytes of d free in front; for the second
    // they leave no room for a free block, so d is used whole.
    const vaddr p = alloc({.size = 52, .owner = Owner::level, .direction = Direction::highest});
    EXPECT_EQ(p, used[3] + 128 - 52);
    ASSERT_EQ(size_of(used[3]), 64u);
    const vaddr q = alloc({.size = 52, .owner = Owner::level, .direction = Direction::highest});
    EXPECT_EQ(q, used[3]);
    EXPECT_EQ(size_of(q), 64u);
    EXPECT_EQ(free_list().front(), used[1] - 12);
    expect_consistent();
}

TEST_F(HeapWithHoles, AlignmentGapGoesToThePreviousBlock) {
    // b's data starts 4 bytes past a 64-byte boundary or more: the bytes up to
    // the aligned header are added to block a.
    const uint32_t a_size = size_of(used[0]);
    const vaddr p = alloc({.size = 8, .owner = Owner::level, .align = Align::frame_buffer});
    ASSERT_EQ(p % 64, 0u);
    ASSERT_LT(p, used[1] + 64);
    EXPECT_EQ(size_of(used[0]), a_size + (p - used[1]));
    EXPECT_EQ(read_u32(used[0] - 12), p - 12);
    expect_consistent();
}

TEST_F(HeapWithHoles, FreeingBetweenTwoFreeBlocksMergesAllThree) {
    free(used[2]);
    const auto all = blocks();
    EXPECT_EQ(all[1], (BlockInfo{used[1] - 12, 0, 64 + 64 + 128 + 24}));
    EXPECT_EQ(free_list().front(), used[1] - 12);
    expect_consistent();
}

TEST_F(HeapWithHoles, FreeingMergesWithOneSideOrInsertsInOrder) {
    free(used[0]);  // merges with b above it; becomes the head
    EXPECT_EQ(free_list().front(), heap_start);
    EXPECT_EQ(size_of(used[0]), 64u + 64 + 12);
    free(used[4]);  // merges with d below it
    EXPECT_EQ(size_of(used[3]), 128u + 64 + 12);
    expect_consistent();
    free(used[5]);  // between d+e and the tail: all three merge
    expect_consistent();
    EXPECT_EQ(free_list().size(), 2u);
}

TEST_F(HeapWithHoles, LargestFreeBlockIsTracked) {
    EXPECT_EQ(read_u32(largest_size), 128u);
    EXPECT_EQ(read_u32(largest_block), used[3] - 12);
    alloc({.size = 100, .owner = Owner::level});  // d was the largest: recomputed
    EXPECT_EQ(read_u32(largest_size), 64u);
    EXPECT_EQ(read_u32(largest_block), used[1] - 12);
    call(game::heap_find_largest);
    EXPECT_EQ(read_u32(largest_size), 64u);
}

// Of free blocks of one size the record keeps the one found first: the lowest
// after a search, the one it held when a free makes another as large.
TEST_F(HeapWithHoles, EqualFreeBlocksKeepTheRecordWhereItWas) {
    alloc({.size = 52, .owner = Owner::level, .direction = Direction::highest});  // d keeps 64 bytes
    ASSERT_EQ(size_of(used[3]), 64u);
    EXPECT_EQ(read_u32(largest_block), used[1] - 12);
    ASSERT_EQ(alloc({.size = 64, .owner = Owner::level}), used[1]);  // b taken whole
    EXPECT_EQ(read_u32(largest_block), used[3] - 12);
    free(used[1]);
    EXPECT_EQ(read_u32(largest_block), used[3] - 12);
    EXPECT_EQ(read_u32(largest_size), 64u);
    expect_consistent();
}

TEST_F(Heap, ExhaustedFatalRequestStopsTheGame) {
    const auto before = blocks();
    const auto stop = stop_of([&] { alloc({.size = 0x20000, .owner = Owner::level}); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->trap, 0x150AD770u);
    EXPECT_EQ(stop->caller, 0x10003C6Cu);
    EXPECT_EQ(read_u32(game::run_phase), 0x0C000042u);
    EXPECT_EQ(blocks(), before);
    // The interrupt mask was restored before the trap.
    EXPECT_EQ(neighbours.count(game::fn::set_interrupt_mask_recomp), 2u);
}

TEST_F(Heap, ExhaustedRequestsThatMayFailReturnZero) {
    const auto before = blocks();
    EXPECT_EQ(alloc({.size = 0x20000, .owner = Owner::level, .policy = Policy::may_fail}), 0u);
    EXPECT_EQ(alloc({.size = 0x20000, .owner = Owner::level, .policy = Policy{7}}), 0u);
    EXPECT_EQ(blocks(), before);
    EXPECT_EQ(read_u32(game::run_phase), 0u);
}

TEST_F(Heap, ExhaustionEndsTheProgramWithTheTrapLine) {
    EXPECT_EXIT(
        {
            recomp::set_syscall_handler(nullptr);
            ctx.r31 = 0;
            alloc({.size = 0x20000, .owner = Owner::level});
        },
        ::testing::ExitedWithCode(1),
        "\\[extras\\] The game stopped with an error \\(syscall at 0x150AD770, called from 0x10003C6C\\)\\.");
}

TEST_F(Heap, FreeingWhatIsNotALiveBlockIsAHeapBlockError) {
    const vaddr a = alloc({.size = 64, .owner = Owner::level});
    const vaddr b = alloc({.size = 64, .owner = Owner::level});
    alloc({.size = 64, .owner = Owner::level});
    free(b);
    write_u32(a + 16, 0x12345678);  // data that looks nothing like a header
    const auto before = blocks();
    const auto free_before = free_list();

    struct Row {
        const char* what;
        vaddr pointer;
    };
    const Row rows[] = {
        {"double free", b},
        {"interior pointer", a + 28},
        {"misaligned", a + 2},
        {"below the heap", heap_start - 64},
        {"beyond the heap", read_u32(heap_end) + 64},
        {"outside RAM", 0x12345678},
    };
    for (const Row& r : rows) {
        write_u32(game::run_phase, 0);
        const auto stop = stop_of([&] { free(r.pointer); });
        ASSERT_TRUE(stop) << r.what;
        EXPECT_EQ(stop->trap, 0x150AD770u) << r.what;
        EXPECT_EQ(stop->caller, 0x10004074u) << r.what;
        EXPECT_EQ(read_u32(game::run_phase), 0x0C000043u) << r.what;
        EXPECT_EQ(blocks(), before) << r.what;
        EXPECT_EQ(free_list(), free_before) << r.what;
    }
}

TEST_F(Heap, DoubleFreeAfterAMergeIsCaught) {
    const vaddr a = alloc({.size = 64, .owner = Owner::level});
    const vaddr b = alloc({.size = 64, .owner = Owner::level});
    alloc({.size = 64, .owner = Owner::level});
    free(a);
    free(b);  // merges into a; b's old header is left inside a's free data
    const vaddr c = alloc({.size = 140, .owner = Owner::level});  // reuses a+b whole
    ASSERT_EQ(c, a);
    EXPECT_TRUE(stop_of([&] { free(b); }));
    EXPECT_FALSE(stop_of([&] { free(c); }));
    free(0);  // nothing
    expect_consistent();
}

TEST_F(Heap, AgeingReleasesByTag) {
    const vaddr t2 = alloc({.size = 16, .owner = Owner::one_frame});
    const vaddr t3 = alloc({.size = 16, .owner = Owner::two_frames});
    const vaddr t4 = alloc({.size = 16, .owner = Owner::three_frames});
    const vaddr t1 = alloc({.size = 16, .owner = Owner::level});
    const vaddr keep = alloc({.size = 16, .owner = Owner::permanent});
    const auto live = [&](vaddr p) {
        for (const BlockInfo& b : blocks()) {
            if (b.at == p - 12) return b.owner != 0;
        }
        return false;
    };
    call(game::heap_age_blocks);
    EXPECT_FALSE(live(t2));
    EXPECT_EQ(read_u32(t3 - 4) >> 24, 2u);
    EXPECT_EQ(read_u32(t4 - 4) >> 24, 3u);
    call(game::heap_age_blocks);
    EXPECT_FALSE(live(t3));
    EXPECT_TRUE(live(t4));
    call(game::heap_age_blocks);
    EXPECT_FALSE(live(t4));
    EXPECT_TRUE(live(t1));
    EXPECT_TRUE(live(keep));
    EXPECT_EQ(size_of(keep), 16u);
    expect_consistent();
}

TEST_F(Heap, LevelReleaseKeepsOnlyPermanentBlocks) {
    std::vector<vaddr> kept;
    for (Owner owner : {Owner::level, Owner::permanent, Owner::one_frame, Owner::two_frames, Owner::permanent,
                        Owner::three_frames, Owner::level}) {
        const vaddr p = alloc({.size = 24, .owner = owner});
        if (owner == Owner::permanent) kept.push_back(p);
    }
    game::heap::set_tag(rdram, &ctx, kept[1], Owner::permanent);
    call(game::heap_free_level_blocks);
    std::vector<vaddr> live;
    for (const BlockInfo& b : blocks()) {
        EXPECT_TRUE(b.owner == 0 || b.owner == 255) << std::hex << b.at;
        if (b.owner == 255) live.push_back(b.at + 12);
    }
    EXPECT_EQ(live, kept);
    EXPECT_EQ(neighbours.count(game::fn::text_init), 1u);
    expect_consistent();
}

TEST_F(Heap, SetTagKeepsTheSize) {
    const vaddr p = alloc({.size = 40, .owner = Owner::permanent});
    game::heap::set_tag(rdram, &ctx, p, Owner::one_frame);
    EXPECT_EQ(read_u32(p - 4), (2u << 24) | 40u);
    call(game::heap_age_blocks);
    EXPECT_EQ(read_u32(p - 4) >> 24, 0u);
}

// A routine that asks the heap for `asked` bytes through its declaration
// and writes `written` bytes of data into the block.
uint32_t asked, written;
RECOMP_FUNC void asks_for_a_block(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(game::fn::heap_alloc(rdram, ctx, asked, 1u, 0u, 0u));
    for (uint32_t k = 0; k < written; k++) game::write_u8(rdram, p + k, static_cast<uint8_t>(0x30 + k));
    ctx->r2 = game::reg_of(p);
}

// The debug and sanitizer builds guard the bytes of a block past the data
// asked for (its size's rounding, a remainder too small to split off) and
// the header after it: a write past the data stops the program when the
// block is freed or at the next ageing, naming the routine that asked for
// the block. Data written up to its last byte passes both.
TEST_F(Heap, AWritePastABlocksDataStopsTheProgramNamingWhoAskedForIt) {
#ifdef NDEBUG
    GTEST_SKIP() << "release blocks have no guard";
#else
    enum class Check { free, age };
    struct Row {
        uint32_t asked, written, heap;  // heap: the heap's bytes, 0 for the fixture's
        Check check;
        const char* stop;  // nullptr: the block ends as it should
    } rows[] = {
        {13, 13, 0, Check::free, nullptr},
        {13, 13, 0, Check::age, nullptr},
        {13, 14, 0, Check::free, "heap block 0x[0-9A-F]+ of 13 bytes asked for by [a-z/]*heap_test.cpp:[0-9]+ "
                                 "\\(asks_for_a_block\\): a write past its data: the guard byte at 0x[0-9A-F]+ \\(data "
                                 "\\+ 13\\) holds 0x3D"},
        {13, 15, 0, Check::age, "of 13 bytes .* the guard byte .*\\(data \\+ 13\\)"},
        // No spare bytes: the header after the block guards it.
        {16, 16, 0, Check::age, nullptr},
        {16, 17, 0, Check::age, "of 16 bytes .* the next block's header at 0x[0-9A-F]+ \\(data \\+ 16\\)"},
        {16, 20, 0, Check::free, "the next block's header"},
        // A remainder too small to split off is the block's: guarded too.
        {64, 64, 20 + 64 + 16, Check::free, nullptr},
        {64, 70, 20 + 64 + 16, Check::free, "of 64 bytes .*the guard byte .*\\(data \\+ 64\\)"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.asked << " bytes, " << r.written << " written");
        init(r.heap != 0 ? r.heap : 0x10000);
        asked = r.asked, written = r.written;
        const auto run = [&] {
            const vaddr p = U32(call(asks_for_a_block));
            if (r.check == Check::free) free(p);
            else call(game::heap_age_blocks);
        };
        if (r.stop == nullptr) {
            run();
            expect_consistent();
        } else {
            EXPECT_DEATH(run(), r.stop);
        }
    }
#endif
}

// A state's memory loaded over the heap holds blocks asked for elsewhere:
// their guards are not this run's to check.
TEST_F(Heap, BlocksOfALoadedMemoryAreNotChecked) {
    asked = 13, written = 16;
    const vaddr p = U32(call(asks_for_a_block));
    std::vector<uint8_t> ram(rdram, rdram + ram_size);
    osemu::load_console_memory(rdram, ram.data(), ram.size());
    free(p);
    expect_consistent();
}

// Many mixed requests keep the lists sound.
TEST_F(Heap, MixedTrafficKeepsTheListsConsistent) {
    init(0x8000);
    std::vector<vaddr> live;
    uint32_t seed = 12345;
    const auto next = [&] { return seed = seed * 1103515245 + 12345, seed >> 16; };
    for (int i = 0; i < 600; i++) {
        if (live.empty() || next() % 3 != 0) {
            const vaddr p = alloc({.size = next() % 300, .owner = Owner::level, .align = Align{next() % 4},
                                   .direction = Direction{next() % 2}, .policy = Policy::may_fail});
            if (p != 0) live.push_back(p);
        } else {
            const size_t k = next() % live.size();
            free(live[k]);
            live.erase(live.begin() + static_cast<long>(k));
        }
    }
    expect_consistent();
    for (vaddr p : live) free(p);
    expect_consistent();
    EXPECT_EQ(free_list().size(), 1u);
}

} // namespace heap_test
