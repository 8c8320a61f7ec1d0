/*
 * Runs the game's boot routines on a fake console and checks the emulated memory and the library
 * calls they leave behind. The boot is a chain: the entry creates the idle thread, that one
 * creates the main thread, and the main thread clears memory, lays out the heap, inflates the game
 * data and fills the code page cache's tables. Because the fixture fakes thread creation, no link
 * starts the next, so a test calls its own link directly and sets up the registers and words that
 * link reads. The cache routines are then called on their own, including their behaviour when the
 * heap is too small.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "game/frame.h"
#include "game/framework/main_loop.h"
#include "game/kernel/boot.h"
#include "game/kernel/cart_reads.h"
#include "game/kernel/fatal.h"
#include "game/kernel/heap.h"
#include "game/kernel/kernel_remnants.h"
#include "game/sections/console_library.h"
#include "kernel_fixture.h"

namespace game_boot_boot_test {

using namespace boot_test;
using namespace game::boot_data;
using test::Bytes;

class Boot : public KernelFixture {};

TEST_F(Boot, EntryClearsTheBootDataAndStartsTheIdleThread) {
    uint32_t boot_sp = 0;
    // The stack pointer has to be taken inside the first library call, while the frames of its
    // callers are still in place.
    neighbours.fake(game::fn::console_init_common_recomp, [&boot_sp](uint8_t*, recomp_context* c) { boot_sp = U32(c->r29); });
    neighbours.fake(game::fn::boot_state_hook);  // returns at once, as the real one
    // The words at bss_start - 4 and bss_end lie just outside the cleared range and must keep the
    // pattern; the three between them must become zero.
    for (vaddr a : {bss_start - 4, bss_start, 0x80038000u, bss_end - 4, bss_end}) write_u32(a, 0xA5A5A5A5);
    call(game::game_entry);

    for (vaddr a : {bss_start, 0x80038000u, bss_end - 4}) EXPECT_EQ(read_u32(a), 0u) << std::hex << a;
    EXPECT_EQ(read_u32(bss_start - 4), 0xA5A5A5A5u);
    EXPECT_EQ(read_u32(bss_end), 0xA5A5A5A5u);
    // The frames of the calls of the trampoline and of game_boot (through
    // their declarations), game_boot's own frame, then its call's.
    EXPECT_EQ(boot_sp, boot_stack - 2 * game::call_frame_bytes(0) - game::stack_frame_bytes(32) - game::call_frame_bytes(0));

    // The filtered list checks order and count together: a swapped or repeated call among these
    // four fails, while calls to other routines in between are ignored.
    EXPECT_EQ(calls_among({game::fn::console_init_common_recomp.address, game::fn::fpu_set_control_recomp.address, game::fn::thread_create_recomp.address,
                           game::fn::thread_start_recomp.address}),
              (std::vector<uint32_t>{game::fn::console_init_common_recomp.address, game::fn::fpu_set_control_recomp.address,
                                     game::fn::thread_create_recomp.address, game::fn::thread_start_recomp.address}));
    EXPECT_EQ(neighbours.calls_to(game::fn::fpu_set_control_recomp)[0].u32("control"), 0x01000000u);
    const auto created = neighbours.calls_to(game::fn::thread_create_recomp).at(0);
    EXPECT_EQ((std::vector<uint32_t>{created.address("thread"), created.u32("id"), created.u32("entry"), created.u32("argument"), created.u32("stack_top"), created.u32("priority")}),
              (std::vector<uint32_t>{idle_thread_record, 1, 0x100010F8, 0, idle_stack_top, 5}));
    EXPECT_EQ(neighbours.calls_to(game::fn::boot_state_hook).at(0).words({"state", "not_read_a"}), (std::vector<uint32_t>{1, 31}));
    EXPECT_EQ(neighbours.calls_to(game::fn::thread_start_recomp).at(0).address("thread"), idle_thread_record);
}

TEST_F(Boot, IdleThreadStartsTheMainThreadWithItsOwnArgumentAndIdles) {
    ctx.r4 = 0x1234;
    // The fixture's idle routine throws Idled, which is the only way out of the endless idling;
    // what is checked below therefore happened before the thread began to idle.
    EXPECT_THROW(game::idle_thread(rdram, &ctx), Idled);

    EXPECT_EQ(neighbours.count(game::fn::pi_manager_create_recomp), 1u);  // the cartridge I/O set-up ran
    const auto created = neighbours.calls_to(game::fn::thread_create_recomp).at(0);
    EXPECT_EQ((std::vector<uint32_t>{created.address("thread"), created.u32("id"), created.u32("entry"), created.u32("argument"), created.u32("stack_top"), created.u32("priority")}),
              (std::vector<uint32_t>{main_thread_record, 3, 0x10001194, 0x1234, main_stack_top, 10}));
    EXPECT_EQ(neighbours.calls_to(game::fn::thread_start_recomp).back().address("thread"), main_thread_record);
    // In the console's library a thread address of 0 means the calling thread. The idle thread,
    // created at priority 5, thus lowers itself to 0, beneath the main thread's 10.
    const auto priority = neighbours.calls_to(game::fn::thread_set_priority_recomp).at(0);
    EXPECT_EQ(priority.address("thread"), 0u);
    EXPECT_EQ(priority.u32("priority"), 0u);
}

// The 4 MiB layout unless the flag asks for the 8 MiB one.
TEST_F(Boot, MemoryTopsFollowTheLayoutFlag) {
    // Both tops move up by 0x400000 with the flag set, for example 0x803F5000 to 0x807F5000. The
    // pair is stored twice, hence low, high, low, high.
    for (const auto& [flag, low, high] : {std::tuple{0u, 0x803F5000u, 0x803FE000u}, std::tuple{1u, 0x807F5000u, 0x807FE000u}}) {
        write_u8(preload_flag, static_cast<uint8_t>(flag));
        call(game::mem_top_setup);
        EXPECT_EQ((std::vector<uint32_t>{read_u32(mem_top_words), read_u32(mem_top_words + 4), read_u32(mem_top_words + 8),
                                         read_u32(mem_top_words + 12)}),
                  (std::vector<uint32_t>{low, high, low, high}))
            << "flag " << flag;
    }
}

// The main thread's start on a synthetic cartridge: a header whose first word
// leads to the packed game data, and the compressed pages' start table.
class MainThreadStart : public KernelFixture, public ::testing::WithParamInterface<uint32_t> {
protected:
    static constexpr uint32_t packed_offset = 0x1000;

    void SetUp() override {
        // The base set-up comes first because it installs the fakes that this one adds to.
        KernelFixture::SetUp();
        game_data_bytes = test::text_bytes(0x20000, 5);
        cartridge.put(game_data_rom + packed_offset, test::pack(game_data_bytes));
        // Each start differs from its neighbours by 0x80, so an entry that is shifted or read from
        // the wrong place shows up as a wrong value.
        for (uint32_t i = 0; i < 512; i++) cartridge.put_u32(code_page_rom + 4 * i, 0x1000 + 0x80 * i);
        cartridge.put_u32(game_data_rom, packed_offset);  // the header's first word
        // The live blocks are counted at the moment of this call, so the figure describes the heap
        // as the main loop would find it.
        neighbours.fake(game::fn::func_15007830, [this](uint8_t*, recomp_context*) {
            live_at_main_loop = live_blocks();
        });
    }

    // Header words of a heap block's data: the next block's header, and
    // owner << 24 | size.
    uint32_t next_block(vaddr data) { return read_u32(data - 12); }
    uint32_t block_word(vaddr data) { return read_u32(data - 4); }
    // Follows the block list from its head and returns the data address, 12 bytes past the header,
    // of the first block with a nonzero owner byte; 0 means no block is live. First in the list is
    // lowest only while the list runs upward in memory.
    vaddr lowest_live_block() {
        for (vaddr b = read_u32(game::heap_globals::first_block); b != 0; b = read_u32(b)) {
            if ((read_u32(b + 8) >> 24) != 0) return b + 12;
        }
        return 0;
    }

    Bytes game_data_bytes;
    size_t live_at_main_loop = 0;
};

TEST_P(MainThreadStart, ClearsByResetTypeAndLaysOutTheHeap) {
    const uint32_t reset = GetParam();
    write_u32(reset_type, reset);
    // Kept across a reset: state between the boot data and the heap.
    const vaddr kept[] = {code_page_slots_end, 0x80060000, game::heap_globals::heap_start - 4};
    for (vaddr a : kept) write_u32(a, 0x5A5A5A5A);
    // The last word of the 4 MiB memory is cleared for both reset types, unlike the kept words.
    write_u32(0x803FFFFC, 0x5A5A5A5A);
    ctx.r4 = 0x77;

    call(game::main_thread_start);

    for (vaddr a : kept) EXPECT_EQ(read_u32(a), reset == 0 ? 0u : 0x5A5A5A5Au) << std::hex << a;
    EXPECT_EQ(read_u32(0x803FFFFC), 0u);
    // The reset thread exists before anything else happens.
    EXPECT_EQ(neighbours.calls_to(game::fn::thread_create_recomp).at(0).address("thread"), 0x8003B9F0u);
    EXPECT_EQ(neighbours.count(game::fn::func_15007830), 1u);

    // Memory tops for the 4 MiB layout.
    EXPECT_EQ(read_u8(preload_flag), 0u);
    for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(read_u32(mem_top_words + 4 * i), i % 2 == 0 ? 0x803F5000u : 0x803FE000u);

    // The game data is inflated over its header.
    EXPECT_EQ(read_bytes(game_data, game_data_bytes.size()), game_data_bytes);

    // From the heap's top down: both frame buffers, then the page cache; the
    // bitmap at the bottom; the packed block is gone.
    const vaddr fb0 = read_u32(game::framebuffer_table), fb1 = read_u32(game::framebuffer_table + 4);
    // No block follows fb0, and its data ends 8 bytes below the heap's end. Sizes are compared
    // with "at least" because a block may be larger than what was asked for.
    EXPECT_EQ(next_block(fb0), 0u);
    EXPECT_EQ(fb0 + (block_word(fb0) & 0xFFFFFF), read_u32(heap_end_word) - 8);
    EXPECT_GE(block_word(fb0) & 0xFFFFFF, frame_buffer_size);
    EXPECT_EQ(block_word(fb0) >> 24, 0xFFu);
    EXPECT_EQ(next_block(fb1), fb0 - 12);
    EXPECT_GE(block_word(fb1) & 0xFFFFFF, frame_buffer_size);
    EXPECT_EQ(block_word(fb1) >> 24, 0xFFu);
    // The word is stored with its top four bits clear, so 0x80000000 is put back before it can be
    // compared with heap addresses or used to reach the block header.
    const vaddr cache = read_u32(code_page_cache) | 0x80000000;
    EXPECT_EQ(read_u32(code_page_cache) >> 28, 0u);
    EXPECT_EQ(cache % 4096, 0u);
    EXPECT_EQ(next_block(cache), fb1 - 12);
    EXPECT_GE(block_word(cache) & 0xFFFFFF, 235u * 4096);
    EXPECT_EQ(block_word(cache) >> 24, 0xFFu);
    const vaddr bitmap = read_u32(code_page_bitmap);
    EXPECT_EQ(bitmap, lowest_live_block());
    EXPECT_LT(bitmap, game::heap_globals::heap_start + 32);
    EXPECT_EQ(block_word(bitmap) >> 24, 0xFFu);
    // This word points at the last byte itself, not one past it: 235 pages need 30 bytes, so it is
    // bitmap + 29.
    EXPECT_EQ(read_u32(code_page_bitmap_last), bitmap + 29);
    // The four are the two frame buffers, the page cache and the bitmap; a fifth would mean that
    // the packed data was not freed.
    EXPECT_EQ(live_at_main_loop, 4u);

    // Page bookkeeping: 508 start words decoded, the 509th read as it stands.
    EXPECT_EQ(read_u16(code_page_count), 235u);
    EXPECT_EQ(read_u16(code_page_entries), 508u);
    EXPECT_EQ(read_u16(code_page_limit), 1023u);
    EXPECT_EQ(read_u32(code_page_table_start_word), code_page_table);
    EXPECT_EQ(read_u32(code_page_table_end_word), code_page_table + 2048);
    // Decoding adds game_data_rom to the stored start. Entry 507 is the last to get it; entry 508
    // stays at the bare 0x10E00.
    EXPECT_EQ(read_u32(code_page_table), game_data_rom + 0x1000);
    EXPECT_EQ(read_u32(code_page_table + 4 * 507), game_data_rom + 0x1000 + 0x80 * 507);
    EXPECT_EQ(read_u32(code_page_table + 4 * 508), 0x1000u + 0x80 * 508);
    bool table_read = false;
    // Other transfers happen too, so it is enough that one of them moves the whole table, 512
    // words or 2048 bytes, at once.
    for (const auto& t : fakes->transfers()) table_read |= t.cart == code_page_rom && t.ram == code_page_table && t.size == 2048;
    EXPECT_TRUE(table_read);
}

INSTANTIATE_TEST_SUITE_P(ResetTypes, MainThreadStart, ::testing::Values(0u, 1u));

// The cartridge stores every page start XORed with the release's key; the
// boot takes the key the host gives it.
class KeyedPageTable : public MainThreadStart {
protected:
    void TearDown() override {
        // The key is set through a global call, not through the fixture's memory; left in place it
        // would garble the plain page starts that MainThreadStart puts on the cartridge.
        game::set_code_page_key(0);
        MainThreadStart::TearDown();
    }
};

// Being a TEST_F, this has no parameter, so GetParam must not be called here even though the base
// class offers it.
TEST_F(KeyedPageTable, EveryStartIsDecodedWithTheKey) {
    constexpr uint32_t key = 0x6C3E91A4;
    for (uint32_t i = 0; i < 512; i++) cartridge.put_u32(code_page_rom + 4 * i, (0x1000 + 0x80 * i) ^ key);
    game::set_code_page_key(key);
    call(game::main_thread_start);
    for (uint32_t i = 0; i < 508; i++) {
        // The XOR has to be undone before the base address is added; the other order gives
        // different addresses. ASSERT stops at the first wrong entry instead of reporting
        // hundreds.
        ASSERT_EQ(read_u32(code_page_table + 4 * i), game_data_rom + 0x1000 + 0x80 * i) << i;
    }
    EXPECT_EQ(read_u32(code_page_table + 4 * 508), (0x1000u + 0x80 * 508) ^ key) << "read, not decoded";
}

class CodePageCache : public KernelFixture {
protected:
    std::vector<uint8_t> bitmap() {
        const vaddr first = read_u32(code_page_bitmap);
        std::vector<uint8_t> out;
        // The comparison is inclusive because the end word holds the address of the last byte.
        for (vaddr a = first; a <= read_u32(code_page_bitmap_last); a++) out.push_back(read_u8(a));
        return out;
    }
};

TEST_F(CodePageCache, BitmapMarksEveryPageFree) {
    struct Case {
        uint32_t pages;
        size_t bytes;
        uint8_t last;
    };
    // A set bit is a free page, filled from the lowest bit up, and bits beyond the count stay
    // clear. With 235 pages, 29 bytes cover 232 and the last three give 0x07; with 9, the second
    // byte is 0x01.
    for (const Case c : {Case{235, 30, 0x07}, Case{240, 30, 0xFF}, Case{1, 1, 0x01}, Case{9, 2, 0x01}}) {
        call(game::code_page_cache_resize, c.pages);
        const auto bits = bitmap();
        // Stopping here on a wrong size also keeps back() from being called on an empty vector.
        ASSERT_EQ(bits.size(), c.bytes) << c.pages;
        EXPECT_EQ(bits.back(), c.last) << c.pages;
        for (size_t i = 0; i + 1 < bits.size(); i++) EXPECT_EQ(bits[i], 0xFF) << c.pages;
    }
}

TEST_F(CodePageCache, ResizeReplacesTheBlocksAndFallsBackToThePreviousCount) {
    call(game::code_page_cache_alloc, 16u);
    ASSERT_EQ(live_blocks(), 2u);
    const uint32_t first_cache = read_u32(code_page_cache);

    // Far more than the heap holds: the previous count is used instead.
    neighbours.fake(game::fn::boot_state_hook);
    // 2000 pages of 4096 bytes are 8,192,000 bytes, so the request fails and the count falls back
    // to 16.
    call(game::code_page_cache_resize, 2000u);
    EXPECT_EQ(neighbours.calls_to(game::fn::boot_state_hook).at(0).words({"state", "not_read_a"}), (std::vector<uint32_t>{2, 31}));
    EXPECT_EQ(live_blocks(), 2u);
    EXPECT_EQ(read_u16(code_page_count), 16u);
    // The same address, with still only two live blocks, shows that the old blocks were freed
    // before the new ones were taken.
    EXPECT_EQ(read_u32(code_page_cache), first_cache);
    EXPECT_EQ(bitmap(), std::vector<uint8_t>(2, 0xFF));
}

// The second entry starts at the store of the count: its fallback is the
// count in s0, not the one the halfword held, and the table sizes stay.
TEST_F(CodePageCache, SecondEntryFallsBackToTheCountInS0) {
    // The 7 is a decoy: falling back to the halfword would give 7 pages, falling back to s0, which
    // is r16, gives 12. The two patterns below reveal any write to the table sizes.
    write_u16(code_page_count, 7);
    write_u16(code_page_entries, 0xAAAA);
    write_u16(code_page_limit, 0xBBBB);
    ctx.r16 = 12;
    call(game::code_page_cache_alloc_entry2, 2000u);
    EXPECT_EQ(read_u16(code_page_count), 12u);
    EXPECT_EQ(read_u16(code_page_entries), 0xAAAAu);
    EXPECT_EQ(read_u16(code_page_limit), 0xBBBBu);
    const vaddr cache = read_u32(code_page_cache) | 0x80000000;
    EXPECT_GE(read_u32(cache - 4) & 0xFFFFFF, 12u * 4096);  // page-aligned from the top: up to the heap's end
    EXPECT_LT(read_u32(cache - 4) & 0xFFFFFF, 13u * 4096);
    EXPECT_EQ(bitmap().size(), 2u);
}

TEST_F(CodePageCache, ExhaustedHeapStopsTheGameInsteadOfRetryingForEver) {
    using namespace game::heap_globals;
    // The smaller end must be in place before heap_init builds the heap from it. Of the 0x1000
    // bytes, 12 go to the block header and 8 stay unused at the end, which leaves the 0xFEC
    // requested below.
    write_u32(heap_end, heap_start + 0x1000);
    call(game::heap_init);
    game::heap::alloc(rdram, &ctx, {0xFEC, game::heap::Owner::permanent});  // everything there is

    const auto stop = stop_of([&] { call(game::code_page_cache_alloc, 4u); });
    // The stop has to exist before its caller can be read through it.
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->caller, 0x10005B04u);
    EXPECT_EQ(read_u32(game::run_phase), game::fatal_word(game::FatalCode::HEAP_RAN_OUT_OF_MEMORY));
}

TEST_F(CodePageCache, FlushEmptiesTheSlotsAndFreesEveryPage) {
    call(game::code_page_cache_alloc, 12u);
    write_u32(code_page_slots, 7);
    write_u32(code_page_slots_end - 4, 7);
    // code_page_slots_end is exclusive, so this word lies past the slots and must survive the
    // flush.
    write_u32(code_page_slots_end, 7);
    // Marks the first eight pages as taken, so the flush has something to free; 12 pages then read
    // back as 0xFF and 0x0F.
    write_u8(read_u32(code_page_bitmap), 0);
    neighbours.fake(game::fn::boot_state_hook);
    call(game::code_page_cache_flush);
    EXPECT_EQ(neighbours.calls_to(game::fn::boot_state_hook).at(0).words({"state", "not_read_a"}), (std::vector<uint32_t>{2, 31}));
    EXPECT_EQ(read_u32(code_page_slots), 0u);
    EXPECT_EQ(read_u32(code_page_slots_end - 4), 0u);
    EXPECT_EQ(read_u32(code_page_slots_end), 7u);
    EXPECT_EQ(bitmap(), (std::vector<uint8_t>{0xFF, 0x0F}));
}

} // namespace game_boot_boot_test
