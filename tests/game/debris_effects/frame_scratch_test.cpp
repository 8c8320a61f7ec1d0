// Frame scratch on the real heap: which half a frame gets, when a block is
// made, and how release hands blocks to the heap's ageing; the shared effect
// assets' user counts around a recording asset loader.
#include "game/debris_effects/frame_scratch.h"
#include "game/kernel/heap.h"
#include "game/screen_globals.h"
#include "support/cartridge_fixture.h"
#include "support/game_heap.h"
#include "support/guarded_scratch.h"
#include "game/framework/asset_tree.h"

namespace {

using game::vaddr;
namespace assets = game::effect_assets;

// Fixture for the per-frame scratch. The four slot words, the result and the flag live at fixed
// addresses outside the heap, while the blocks themselves come from the real heap. get() plays one
// frame's request, and the tests judge it by the returned address, the flag, the slot word and the
// heap's block count.
class FrameScratchTest : public test::CartridgeFixture {
protected:
    static constexpr vaddr slots = 0x80710000;   // four slot words, then a guard word
    static constexpr vaddr result = 0x80710020;
    static constexpr vaddr flag = 0x80710024;

    // heap_find_largest must run before a request, because the allocator consults the recorded
    // largest free size and refuses when it is small. The result and flag start with odd markers,
    // so that a value left unwritten cannot pass for a null result or a flag of 0 or 1.
    void SetUp() override {
        CartridgeFixture::SetUp();
        call(game::heap_find_largest);
        for (uint32_t i = 0; i < 5; i++) write_u32(slots + 4 * i, 0);
        write_u32(result, 0xDEADBEEF);
        write_u8(flag, 0xAA);
    }

    // The parity is written before the call because it decides which half comes back. Passing 0
    // for the flag address asks for scratch without a flag; the result address is always given.
    vaddr get(uint32_t index, uint32_t size, uint8_t parity, vaddr flag_at = flag) {
        write_u8(game::frame_parity, parity);
        call(game::frame_scratch_get, slots, index, size, result, flag_at);
        return read_u32(result);
    }

    // The owner tag is the top byte of the word just before a block's data, so it can be read from
    // the data pointer alone. After a release it serves as the ageing mark.
    uint8_t tag_of(vaddr data) { return read_u32(data - 4) >> 24; }
};

// The slot's block is twice the requested size, one half per parity, and a flag of 1 reports that
// this call made it. Twice 0x5C is 0xB8, which rounds up to 0xC0 at 16-byte alignment.
TEST_F(FrameScratchTest, FirstCallMakesOneLevelBlockOfBothHalves) {
    // Halves of 0x5C bytes: twice that is no multiple of 16, so the request's
    // alignment mode 2 shows in the block's size.
    const vaddr first = get(0, 0x5C, 0);
    const vaddr block = read_u32(slots);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(first, block + 0x5C) << "parity 0 gives the upper half";
    EXPECT_EQ(read_u8(flag), 1);
    EXPECT_EQ(tag_of(block), static_cast<uint8_t>(game::heap::Owner::level));
    // Size, owner 1, alignment mode 2, the lowest fit, refused when the heap runs low.
    EXPECT_EQ(test::last_heap_request(rdram), (std::array<uint32_t, 5>{0xB8, 1, 2, 0, 1}));
    EXPECT_GE(game::heap::data_size(rdram, block), 0xC0u);

    // The second call finds the slot filled and returns the block's start without allocating, so
    // the flag drops back to 0.
    EXPECT_EQ(get(0, 0x5C, 1), block) << "parity 1 gives the lower half";
    EXPECT_EQ(read_u8(flag), 0);
}

// Neighbouring frames get different halves, so the one being built does not overwrite the one
// before it. With 32-byte halves the address moves between first and first - 32, and the block
// count rises by one in all.
TEST_F(FrameScratchTest, TenFramesAllocateOnceAndAlternateHalves) {
    const size_t before = live_blocks();
    const vaddr first = get(2, 32, 0);
    for (uint8_t frame = 1; frame < 10; frame++) {
        EXPECT_EQ(get(2, 32, frame & 1), (frame & 1) ? first - 32 : first) << "frame " << int{frame};
        EXPECT_EQ(read_u8(flag), 0);
    }
    EXPECT_EQ(live_blocks(), before + 1);
}

TEST_F(FrameScratchTest, SlotIndexIsTheSignedLowHalfword) {
    get(0x10001, 16, 0);
    EXPECT_EQ(read_u32(slots), 0u);
    EXPECT_NE(read_u32(slots + 4), 0u);

    // Out of the four slots: nothing past them is written, no block is made.
    const size_t before = live_blocks();
    // 4 is the first index past the table, 0xFFFF is -1 as a signed halfword, and 0x7FFF is the
    // largest positive one. The result must become 0 in each case, not keep the address from the
    // earlier call.
    for (uint32_t index : {4u, 0xFFFFu, 0x7FFFu}) {
        EXPECT_EQ(get(index, 16, 0), 0u) << index;
        EXPECT_EQ(read_u8(flag), 0) << index;
    }
    // This is the guard word behind the four slots, where index 4 would have landed.
    EXPECT_EQ(read_u32(slots + 16), 0u);
    EXPECT_EQ(live_blocks(), before);
}

// A refusal must not be remembered: the slot stays 0, and that is what makes the next call try
// again. Lowering the recorded largest size brings the refusal about without filling the heap, and
// heap_find_largest restores the true figure.
TEST_F(FrameScratchTest, RefusedAllocationLeavesTheSlotEmptyAndIsRetried) {
    // The heap refuses these requests while its largest free block is small.
    write_u32(game::heap_globals::largest_size, 1024);
    EXPECT_EQ(get(1, 64, 0), 0u);
    EXPECT_EQ(read_u32(slots + 4), 0u);
    EXPECT_EQ(read_u8(flag), 0);

    call(game::heap_find_largest);
    const vaddr retried = get(1, 64, 1);
    EXPECT_NE(retried, 0u);
    EXPECT_EQ(retried, read_u32(slots + 4));
    EXPECT_EQ(read_u8(flag), 1);
}

// A flag address of 0 is a valid request. The marker 0xAA shows that the flag used by the other
// tests was not written instead.
TEST_F(FrameScratchTest, WorksWithoutAFlag) {
    const vaddr half = get(3, 48, 0, 0);
    EXPECT_EQ(half, read_u32(slots + 12) + 48);
    EXPECT_EQ(read_u8(flag), 0xAA);
}

// Release retags the blocks instead of freeing them, and the heap frees them on its second ageing
// pass. The slot words are not cleared, so after a release a nonzero slot no longer proves that
// its block is alive.
TEST_F(FrameScratchTest, ReleaseFreesBlocksTwoAgeingsLater) {
    get(0, 32, 0);
    get(3, 32, 0);
    const vaddr a = read_u32(slots), b = read_u32(slots + 12);
    const size_t with_blocks = live_blocks();
    call(game::frame_scratch_release, slots);
    EXPECT_EQ(tag_of(a), 3);
    EXPECT_EQ(tag_of(b), 3);
    EXPECT_EQ(read_u32(slots), a) << "the slots keep their pointers";

    call(game::heap_age_blocks);
    EXPECT_EQ(live_blocks(), with_blocks) << "still readable by the frame in flight";
    call(game::heap_age_blocks);
    EXPECT_EQ(live_blocks(), with_blocks - 2);
}

// Checks the helper that the strip tests rely on. A planted block has to look like an existing
// allocation to frame_scratch_get, so it is handed out without a heap request, and filling the
// whole half must not disturb its guards.
TEST_F(FrameScratchTest, PlantedGuardedBlockIsHandedOutAndGuarded) {
    for (uint8_t parity : {0, 1}) {
        SCOPED_TRACE(int{parity});
        const test::GuardedScratch scratch(rdram, slots, 2, 0x80720000, 64, parity);
        const size_t before = live_blocks();
        EXPECT_EQ(get(2, 64, parity), scratch.current());
        EXPECT_EQ(live_blocks(), before);
        for (uint32_t i = 0; i < 64; i++) write_u8(scratch.current() + i, 0);
        EXPECT_TRUE(scratch.intact());
        // With parity 0 the upper half is in use and the write lands on the first byte after the
        // block. With parity 1 the lower half is in use and the write hits the last byte of the
        // other half, so the guard has to cover that half to its end.
        write_u8(scratch.current() + 64 + (parity == 0 ? 0 : 63), 0);
        EXPECT_FALSE(scratch.intact()) << "a write just past the half is seen";
    }
}

class EffectAssetTest : public FrameScratchTest {
protected:
    static constexpr uint32_t slot = 5;

    void SetUp() override {
        FrameScratchTest::SetUp();
        write_u16(assets::ids + 2 * slot, 77);
        for (uint32_t i = 0; i < assets::slot_count; i++) write_u8(assets::counts + i, 0);
        neighbours.fake(game::fn::asset_load, [this](uint8_t*, recomp_context* c) {
            const vaddr size_out = neighbours.last(game::fn::asset_load).address("size");
            // A failed load returns 0 and leaves the size unwritten; a good one gives 0x130 bytes
            // tagged as a level block.
            const vaddr data = load_fails ? 0 : game::heap::alloc(rdram, c, {0x130, game::heap::Owner::level});
            if (data != 0) write_u32(size_out, 0x130);
            c->r2 = data;
        });
    }

    uint8_t users() { return read_u8(assets::counts + slot); }

    bool load_fails = false;
};

TEST_F(EffectAssetTest, UsersShareOneLoadAndTheLastReleaseRetags) {
    call(game::effect_asset_get, slot);
    call(game::effect_asset_get, slot);
    EXPECT_EQ(users(), 2);
    ASSERT_EQ(neighbours.count(game::fn::asset_load), 1u);
    const auto load = neighbours.calls_to(game::fn::asset_load)[0];
    EXPECT_EQ(load.u32("n"), 2u);
    // The n path words follow the declared ones.
    EXPECT_EQ(load.raw().args[2], 9u);
    EXPECT_EQ(load.raw().args[3], 77u);
    const vaddr block = read_u32(assets::blocks + 4 * slot);
    // Sizes are kept in units of 16 bytes: 0x130 / 16 = 0x13.
    EXPECT_EQ(read_u16(assets::sizes + 2 * slot), 0x13);

    call(game::block_release_tag, slot);
    EXPECT_EQ(users(), 1);
    EXPECT_EQ(tag_of(block), static_cast<uint8_t>(game::heap::Owner::level));
    call(game::block_release_tag, slot);
    EXPECT_EQ(users(), 0);
    EXPECT_EQ(tag_of(block), static_cast<uint8_t>(game::heap::Owner::three_frames));
    // The count is an unsigned byte, so a decrement at zero would give 255 users and the asset
    // would look in use from then on.
    call(game::block_release_tag, slot);
    EXPECT_EQ(users(), 0) << "a release without users is ignored";

    call(game::effect_asset_get, slot);
    EXPECT_EQ(neighbours.count(game::fn::asset_load), 2u) << "a released asset loads again";
}

// A failed load still counts its user, so gets and releases stay paired. The release then finds a
// null block and must lower the count without stopping on it.
TEST_F(EffectAssetTest, FailedLoadKeepsTheCountAndReleasesNothing) {
    load_fails = true;
    call(game::effect_asset_get, slot);
    EXPECT_EQ(users(), 1);
    EXPECT_EQ(read_u32(assets::blocks + 4 * slot), 0u);
    EXPECT_FALSE(stop_of([&] { call(game::block_release_tag, slot); }));
    EXPECT_EQ(users(), 0);
}

// slot_count is the first index outside the table, and 0xFFFFFFFF would pass a signed upper-limit
// test as -1. The byte after the counts is compared because an unchecked index would change it
// first.
TEST_F(EffectAssetTest, SlotsPastTheTableAreRefused) {
    const uint8_t after_counts = read_u8(assets::counts + assets::slot_count);
    for (uint32_t bad : {assets::slot_count, 0xFFFFFFFFu}) {
        call(game::effect_asset_get, bad);
        call(game::block_release_tag, bad);
    }
    EXPECT_EQ(neighbours.count(game::fn::asset_load), 0u);
    EXPECT_EQ(read_u8(assets::counts + assets::slot_count), after_counts);
}

} // namespace
