/*
 * Exercises the recomp heap at two levels: directly on an ordinary byte buffer, then inside the
 * console memory window through the exports. In both, a 160-byte header opens the area and
 * fragments follow it, linked by byte offsets from the heap's start. The direct tests check sizes,
 * counters and refusals, and walk the whole structure to show that free neighbours were merged.
 * The window tests make the memory under the heap writable before init, then check that results
 * come back as console addresses.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "platform/memory.h"
#include "recomp/heap.h"
#include "recomp/heap_allocator.h"
#include "recomp/overlays.h"
#include "support/console_fixture.h"

namespace runtime_heap_test {

using recomp::HeapFragment;
using recomp::HeapHeader;

class HeapAllocator : public ::testing::Test {
protected:
    HeapHeader* make(size_t size) {
        // The 16 spare bytes pay for alignment: base() can move up to 15 bytes into the buffer,
        // and size bytes must still fit after it.
        area.assign(size + 16, 0);
        return recomp_heap_init(base(), size);
    }
    uint8_t* base() { return reinterpret_cast<uint8_t*>(((uintptr_t)area.data() + 15) & ~(uintptr_t)15); }
    static const HeapFragment& fragment(const void* block) {
        return *reinterpret_cast<const HeapFragment*>(static_cast<const uint8_t*>(block) - 16);
    }

    // Everything the structure promises, checked by walking it whole.
    static void check_invariants(HeapHeader* heap) {
        auto* bytes = reinterpret_cast<uint8_t*>(heap);
        for (uint32_t i = 0; i < 32; i++) {
            ASSERT_EQ((heap->nonempty_bin_mask >> i) & 1, heap->bins[i] != 0 ? 1u : 0u) << i;
            // Links are offsets, and 0 can end the list because the heap's own header sits there,
            // not a fragment.
            for (uint32_t f = heap->bins[i], prev = 0; f != 0; prev = f, f = reinterpret_cast<HeapFragment*>(bytes + f)->next_free) {
                const auto& free_fragment = *reinterpret_cast<HeapFragment*>(bytes + f);
                ASSERT_EQ(free_fragment.used, 0);
                ASSERT_EQ(free_fragment.prev_free, prev);
                // Bin i takes sizes from 32 << i up to just below twice that: 32 gives bin 0, 64
                // gives bin 1, and 832 (26 units) gives bin 4.
                ASSERT_EQ((uint32_t)std::bit_width(free_fragment.size / 32) - 1, i);
            }
        }
        ASSERT_GE(heap->capacity, 32u);
        ASSERT_LE(heap->capacity, 0x80000000u);
        ASSERT_EQ(heap->capacity % 32, 0u);
        ASSERT_EQ(heap->allocated % 32, 0u);
        ASSERT_EQ(heap->peak_allocated % 32, 0u);
        ASSERT_LE(heap->allocated, heap->peak_allocated);
        ASSERT_LE(heap->peak_allocated, heap->capacity);
        if (heap->oom_count == 0) {
            ASSERT_LT(heap->peak_request_size, heap->capacity);
            // With no failed request, the largest one was served, so the peak must cover its bytes
            // plus the 16-byte fragment header.
            if (heap->peak_request_size > 0) {
                ASSERT_GE(heap->peak_allocated, heap->peak_request_size + 16);
            }
        }
        if (heap->peak_request_size == 0) {
            ASSERT_EQ(heap->allocated + heap->peak_allocated + heap->oom_count, 0u);
        }
        // The fragments tile the area, free ones never side by side.
        uint64_t total = 0;
        uint32_t used_bytes = 0;
        bool previous_free = false;
        for (uint32_t f = 160, prev = 0; f != 0; prev = f, f = reinterpret_cast<HeapFragment*>(bytes + f)->next) {
            const auto& fragment = *reinterpret_cast<HeapFragment*>(bytes + f);
            ASSERT_EQ(fragment.prev, prev);
            ASSERT_EQ(f, 160 + total);
            ASSERT_FALSE(previous_free && fragment.used == 0);
            previous_free = fragment.used == 0;
            total += fragment.size;
            used_bytes += fragment.used ? fragment.size : 0;
        }
        ASSERT_EQ(total, heap->capacity);
        ASSERT_EQ(used_bytes, heap->allocated);
    }

    std::vector<uint8_t> area;
};

TEST_F(HeapAllocator, InitChecksItsArgumentsAndRoundsTheCapacity) {
    // 192 - 160 leaves 32, the smallest capacity accepted; 1000 - 160 = 840 rounds down to 832, a
    // multiple of 32; 191 leaves 31 and is refused.
    EXPECT_EQ(make(192)->capacity, 32u);
    EXPECT_EQ(make(1000)->capacity, 832u);
    EXPECT_EQ(make(191), nullptr);
    make(1000);
    EXPECT_EQ(recomp_heap_init(base() + 8, 512), nullptr);
    EXPECT_EQ(recomp_heap_init(nullptr, 512), nullptr);
}

TEST_F(HeapAllocator, BlocksTakePowerOfTwoFragmentsWithTheirHeader) {
    const struct {
        // The amount plus 16 header bytes rounds up to a power of two: 16 + 16 = 32 fits exactly,
        // 17 + 16 = 33 needs 64, and 49 + 16 = 65 needs 128.
        uint32_t amount, fragment;
    } cases[] = {{1, 32}, {16, 32}, {17, 64}, {48, 64}, {49, 128}, {1000, 1024}};
    for (const auto& c : cases) {
        HeapHeader* heap = make(4096);
        void* block = recomp_heap_alloc(heap, c.amount);
        ASSERT_NE(block, nullptr) << c.amount;
        EXPECT_EQ((uintptr_t)block % 16, 0u);
        EXPECT_EQ(fragment(block).size, c.fragment) << c.amount;
        EXPECT_EQ(heap->allocated, c.fragment);
    }
}

TEST_F(HeapAllocator, RequestsItCannotHoldFailAndAreCounted) {
    HeapHeader* heap = make(192);
    EXPECT_NE(recomp_heap_alloc(heap, 16), nullptr);
    EXPECT_EQ(recomp_heap_alloc(heap, 16), nullptr);
    EXPECT_EQ(heap->oom_count, 1u);

    heap = make(4096);
    // capacity - 15 plus the 16-byte header is one byte over the capacity. It counts as out of
    // memory; the request for 0 bytes returns null as well but leaves the count at 1.
    EXPECT_EQ(recomp_heap_alloc(heap, heap->capacity - 15), nullptr);
    EXPECT_EQ(recomp_heap_alloc(heap, 0), nullptr);
    EXPECT_EQ(heap->oom_count, 1u);
    EXPECT_EQ(heap->allocated, 0u);
}

TEST_F(HeapAllocator, FreeingMergesBackIntoOneFragment) {
    HeapHeader* heap = make(4096 + 160);
    void* a = recomp_heap_alloc(heap, 100);
    void* b = recomp_heap_alloc(heap, 100);
    void* c = recomp_heap_alloc(heap, 100);
    // If the blocks lie in the order they were taken, b is freed between two used neighbours, a
    // then joins the free one after it, and c joins free space on both sides.
    for (void* block : {b, a, c}) {
        EXPECT_TRUE(recomp_heap_free(heap, block));
        check_invariants(heap);
    }
    const uint32_t bin = (uint32_t)std::bit_width(heap->capacity / 32) - 1;
    EXPECT_EQ(heap->nonempty_bin_mask, 1u << bin);
    EXPECT_EQ(heap->bins[bin], 160u);
    EXPECT_EQ(reinterpret_cast<HeapFragment*>(base() + 160)->size, heap->capacity);
}

TEST_F(HeapAllocator, AnythingButALiveBlockIsRefusedUntouched) {
    HeapHeader* heap = make(4096);
    auto* a = static_cast<uint8_t*>(recomp_heap_alloc(heap, 100));
    auto* b = static_cast<uint8_t*>(recomp_heap_alloc(heap, 40));
    ASSERT_TRUE(recomp_heap_free(heap, b));
    const std::vector<uint8_t> before(base(), base() + 4096);
    uint8_t outside[32];
    for (void* wrong : {(void*)b, (void*)(a + 16), (void*)(a + 1), (void*)base(), (void*)(base() + 4096), (void*)outside}) {
        EXPECT_FALSE(recomp_heap_free(heap, wrong));
    }
    EXPECT_EQ(std::vector<uint8_t>(base(), base() + 4096), before);
    EXPECT_TRUE(recomp_heap_free(heap, nullptr));
    EXPECT_TRUE(recomp_heap_free(heap, a));
}

// Random allocations and releases against a model: blocks never overlap,
// keep their contents, and the structure holds together after every step.
TEST_F(HeapAllocator, RandomUseKeepsEveryInvariant) {
    HeapHeader* heap = make(64 * 1024);
    std::mt19937 random(1234);
    std::map<uint8_t*, std::pair<uint32_t, uint8_t>> live;
    for (int step = 0; step < 4000; step++) {
        if (live.empty() || random() % 3 != 0) {
            // One request in eight can reach 69999 bytes, more than the 64 KiB heap, so failures
            // happen along with successes.
            const uint32_t amount = random() % 8 == 0 ? random() % 70000 : random() % 600;
            auto* block = static_cast<uint8_t*>(recomp_heap_alloc(heap, amount));
            if (block != nullptr) {
                ASSERT_GE(fragment(block).size, amount + 16);
                const uint8_t fill = (uint8_t)step;
                std::memset(block, fill, amount);
                live[block] = {amount, fill};
            }
        } else {
            auto it = std::next(live.begin(), random() % live.size());
            const auto [amount, fill] = it->second;
            for (uint32_t i = 0; i < amount; i++) {
                ASSERT_EQ(it->first[i], fill);
            }
            ASSERT_TRUE(recomp_heap_free(heap, it->first));
            live.erase(it);
        }
        check_invariants(heap);
        // A fatal assertion returns only from the helper it is in, so the loop has to look for it
        // and stop.
        if (HasFatalFailure()) {
            FAIL() << "step " << step;
        }
    }
    EXPECT_GT(heap->oom_count, 0u);
}

// The runtime heap inside the console memory window.
class RuntimeHeap : public test::ConsoleFixture {
protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        // Console address 0x81000000 is rdram + 0x01000000, where these tests put the heap; its
        // header and first blocks must be writable.
        ASSERT_TRUE(platform::protect_memory(rdram + 0x01000000, 1u << 20, platform::Protection::read_write));
    }

    std::string init(uint32_t address) {
        testing::internal::CaptureStdout();
        recomp::init_heap(rdram, address);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(RuntimeHeap, StartsOnTheFirstBoundaryAfterTheModsCode) {
    EXPECT_EQ(init(0x81000000), "[heap] Initializing recomp heap at offset 0x01000000 with size 0x1F000000\n");
    // One byte past a boundary moves the start up to the next multiple of 16. The size runs to
    // offset 0x20000000, so it shrinks by the same 16 bytes.
    EXPECT_EQ(init(0x81000001), "[heap] Initializing recomp heap at offset 0x01000010 with size 0x1EFFFFF0\n");
    void* block = recomp::alloc(rdram, 64);
    EXPECT_EQ((uint8_t*)block, rdram + 0x01000010 + 160 + 16);
}

TEST_F(RuntimeHeap, ExportsAnswerInConsoleAddresses) {
    init(0x81000000);
    recomp::register_heap_exports();
    recomp_func_t* alloc = recomp::overlays::get_base_export("recomp_alloc");
    recomp_func_t* free = recomp::overlays::get_base_export("recomp_free");
    ASSERT_NE(alloc, nullptr);
    ASSERT_NE(free, nullptr);

    EXPECT_EQ(call(alloc, 0x1F000000), 0u);
    const gpr block = call(alloc, 100);
    EXPECT_EQ(block >> 32, 0xFFFFFFFFu);
    EXPECT_GE((uint32_t)block, 0x81000000u);
    EXPECT_LT((uint32_t)block, 0xA0000000u);
    write_u32((uint32_t)block + 96, 0xABCD1234);

    // A marker in r2 shows that releasing address 0 leaves the result register as it was.
    ctx.r2 = 99;
    call(free, 0);
    EXPECT_EQ(ctx.r2, 99u);

    // Freed twice, or an address inside it: refused and logged, not freed.
    call(free, (uint32_t)block);
    const gpr again = call(alloc, 100);
    EXPECT_EQ(again, block);
    for (uint32_t wrong : {(uint32_t)block + 16, 0x80001000u, 0x12345678u}) {
        testing::internal::CaptureStderr();
        call(free, wrong);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("[heap] Refused to free"), std::string::npos) << wrong;
    }
    // The block is still in use after the three refusals, so an equal request has to land
    // elsewhere.
    EXPECT_NE(call(alloc, 100), again);
}

TEST_F(RuntimeHeap, NoHeapWithoutRoomForOne) {
    testing::internal::CaptureStderr();
    // This address leaves 16 bytes before the window ends at 0xA0000000, fewer than the 192 a heap
    // needs at the least.
    recomp::init_heap(rdram, 0x9FFFFFF0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("No room for the recomp heap"), std::string::npos);
    EXPECT_EQ(recomp::alloc(rdram, 16), nullptr);
}

} // namespace runtime_heap_test
