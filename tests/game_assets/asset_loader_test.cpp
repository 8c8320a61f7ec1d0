/*
 * Runs the game's asset loader and texture slot routines against a small cartridge and checks the
 * game memory they leave behind. Setup writes the size tables and marks each slot as not loaded. A
 * load then puts the asset's address in the slot's key and a retention in its state; references
 * hold the slot, and sweeps age a released one until its block is freed. The recorded cartridge
 * transfers tell a real load from one served by the slot. The later tests cover textures named in
 * display lists, ROM offsets, the host hook and segment overrides.
 */
#include <gtest/gtest.h>

#include "game/gfx/asset_loader.h"
#include "game/kernel/fatal.h"
#include "game/host_hooks.h"
#include "support/cartridge_fixture.h"
#include "support/hook_recorder.h"
#include "support/library_copies.h"

namespace asset_loader_test {

using namespace game::assets;
using game::vaddr;
using test::Bytes;

constexpr vaddr size_word = 0x80200000;

class AssetLoader : public test::CartridgeFixture {
protected:
    void SetUp() override {
        CartridgeFixture::SetUp();
        // Asset 0 has an odd packed size, so asset 1 starts at an odd offset;
        // asset 2 does not exist.
        for (uint32_t seed = 0; assets.empty() || test::pack(*assets[0], 9).size() % 2 == 0; seed++) {
            // The seed changes both the length and the text of asset 0 until it packs to an odd
            // size, so tests must take its length from assets[0] and not assume 600.
            assets = {test::text_bytes(600 + seed, seed), test::text_bytes(900, 50), std::nullopt, Bytes(2048, 3)};
        }
        const std::vector<uint16_t> packed = cartridge.put_numbered_assets(assets);
        // Covers every asset number, not just the four put on the cartridge: the others get size
        // 0, and no slot keeps a key or state.
        for (uint32_t n = 0; n < asset_count; n++) {
            write_u16(asset_packed_sizes + 2 * n, n < packed.size() ? packed[n] : 0);
            write_u16(asset_unpacked_sizes + 2 * n, n < assets.size() && assets[n] ? static_cast<uint16_t>(assets[n]->size()) : 0);
            write_u32(texture_slot_keys + 4 * n, not_loaded);
            write_u8(texture_slot_state + n, 0);
        }
        // An empty dirty range: the low end starts above and the high end below every asset
        // number, so the first asset touched sets both.
        write_u32(texture_dirty_low, 65535);
        write_u32(texture_dirty_high, U32(-1));
        fakes->run_on_thread(4);  // every read is a recorded transfer
        fakes->clear();
    }

    // Returns the asset's address or NULL_ASSET; the unpacked size goes to size_out. By default no
    // reference is taken.
    vaddr load(int32_t n, uint32_t retain = 4, uint32_t add_ref = 0, vaddr size_out = size_word) {
        return U32(call(game::asset_load_inflate, U32(n), size_out, retain, add_ref));
    }
    int8_t state(uint32_t n) { return static_cast<int8_t>(read_u8(texture_slot_state + n)); }
    void sweep() { call(game::texture_slots_sweep); }

    std::vector<std::optional<Bytes>> assets;
};

TEST_F(AssetLoader, LoadsOnceAndRaisesTheRetention) {
    const vaddr a = load(0, 3);
    ASSERT_NE(a, NULL_ASSET);
    EXPECT_EQ(read_bytes(a, assets[0]->size()), *assets[0]);
    EXPECT_EQ(read_u32(size_word), assets[0]->size());
    EXPECT_EQ(fakes->transfers().size(), 1u);
    EXPECT_EQ(read_u8(texture_load_grace), 5u);
    // The repeated load is served from the slot. Its lower retention of 2 does not replace the 3
    // already there, while 0x3F further down does.
    EXPECT_EQ(load(0, 2), a);
    EXPECT_EQ(state(0), 3);
    EXPECT_EQ(load(0, 0x3F), a);
    EXPECT_EQ(state(0), 0x3F);  // only a first load lowers 0x3F to 0x3E
    EXPECT_EQ(fakes->transfers().size(), 1u);
}

TEST_F(AssetLoader, AnAssetAtAnOddOffsetIsReadFromTheByteBefore) {
    const vaddr a = load(1);
    ASSERT_NE(a, NULL_ASSET);
    EXPECT_EQ(read_bytes(a, assets[1]->size()), *assets[1]);
    const uint32_t rom = static_cast<uint32_t>(test::Cartridge::asset_rom_base + read_u16(asset_packed_sizes));
    ASSERT_EQ(rom % 2, 1u);
    ASSERT_EQ(fakes->transfers().size(), 1u);
    // Cartridge transfers need an even address, so the read starts one byte early. Its size must
    // cover that extra byte as well as the packed data, and is a multiple of 16.
    EXPECT_EQ(fakes->transfers()[0].cart, rom - 1);
    EXPECT_EQ(fakes->transfers()[0].size % 16, 0u);
    EXPECT_GE(fakes->transfers()[0].size, read_u16(asset_packed_sizes + 2) + 1u);
}

TEST_F(AssetLoader, MissingAndInvalidAssets) {
    EXPECT_EQ(load(2), NULL_ASSET);
    EXPECT_TRUE(fakes->transfers().empty());
    // A missing asset is remembered in its slot as NULL_ASSET, which differs from not_loaded.
    EXPECT_EQ(read_u32(texture_slot_keys + 8), NULL_ASSET);
    // The valid numbers end at 7761. The load refuses 7762 but still raises the high end of the
    // dirty range to it, and the sweep then stops the game there.
    EXPECT_EQ(load(7762), NULL_ASSET);
    EXPECT_EQ(read_u32(texture_dirty_high), 7762u);
    const auto stop = stop_of([&] { sweep(); });
    ASSERT_TRUE(stop.has_value());
    EXPECT_EQ(read_u32(game::run_phase), 0x0C000046u);
}

// A negative number lowers only the low end of the range; once any asset is
// touched as well, the sweep sees it.
TEST_F(AssetLoader, NegativeNumbersStopTheGameAtTheSweep) {
    EXPECT_EQ(load(-5), NULL_ASSET);
    EXPECT_NE(load(0), NULL_ASSET);
    EXPECT_TRUE(stop_of([&] { sweep(); }).has_value());
}

TEST_F(AssetLoader, AReleasedAssetIsFreedOnTheThirdSweep) {
    const vaddr a = load(3, 4, 1);
    ASSERT_NE(a, NULL_ASSET);
    // Counted with the asset already loaded, so freeing it shows as one block less.
    const size_t blocks = live_blocks();
    sweep();  // the load's own dirty mark: a held slot stays
    EXPECT_EQ(state(3), 4);
    // Dropping the only reference lowers the state from 4 to 3; the slot then outlasts two sweeps
    // and goes on the third.
    call(game::texture_release, 3u);
    EXPECT_EQ(state(3), 3);
    sweep();
    sweep();
    EXPECT_EQ(read_u32(texture_slot_keys + 12), a);
    sweep();
    EXPECT_EQ(read_u32(texture_slot_keys + 12), not_loaded);
    EXPECT_EQ(state(3), 0);
    EXPECT_EQ(live_blocks(), blocks - 1);
    // Loading it again reads the cartridge again.
    fakes->clear();
    EXPECT_NE(load(3), NULL_ASSET);
    EXPECT_EQ(fakes->transfers().size(), 1u);
}

TEST_F(AssetLoader, SweepWaitsForLoadsInHeldRooms) {
    write_u8(texture_sweep_hold, 1);
    ASSERT_NE(load(0, 3), NULL_ASSET);
    // Has to follow the load, which sets the grace itself. With the hold on and no grace left, the
    // sweep ages nothing; with a grace of 1 it ages the slot and uses the grace up.
    write_u8(texture_load_grace, 0);
    sweep();
    EXPECT_EQ(state(0), 3);
    write_u8(texture_load_grace, 1);
    sweep();
    EXPECT_EQ(state(0), 2);
    EXPECT_EQ(read_u8(texture_load_grace), 0u);
}

TEST_F(AssetLoader, ReferenceCounting) {
    ASSERT_NE(load(0, 4, 1), NULL_ASSET);
    // The count stays at 255 instead of wrapping to 0, which would make a held asset look
    // unreferenced.
    write_u8(texture_ref_counts, 255);
    load(0, 4, 1);
    EXPECT_EQ(read_u8(texture_ref_counts), 255u);
    write_u8(texture_ref_counts, 0);
    call(game::texture_release, 0u);
    EXPECT_EQ(state(0), 4);  // a count already at 0 changes nothing

    // Of two references the first release leaves the state alone; the last one lowers it to 2,
    // where texture_release goes to 3.
    write_u8(texture_ref_counts, 2);
    call(game::char_asset_release, 0u);
    EXPECT_EQ(state(0), 4);
    call(game::char_asset_release, 0u);
    EXPECT_EQ(state(0), 2);

    const size_t blocks = live_blocks();
    ASSERT_NE(load(3, 4, 1), NULL_ASSET);
    // Frees the block at once, without a sweep, so the block count returns to its value before the
    // load.
    call(game::texture_release_now, 3u);
    EXPECT_EQ(read_u32(texture_slot_keys + 12), not_loaded);
    EXPECT_EQ(state(3), 0);
    EXPECT_EQ(live_blocks(), blocks);
}

TEST_F(AssetLoader, HeapExhaustionLeavesTheSlotUnloaded) {
    // The new end takes effect through heap_init. The 0x200 bytes that remain cannot hold asset
    // 3's 2048.
    write_u32(game::heap_globals::heap_end, game::heap_globals::heap_start + 0x200);
    call(game::heap_init);
    EXPECT_EQ(load(3), NULL_ASSET);
    // The key is not NULL_ASSET, the mark of a missing asset, and no working block is left on the
    // heap.
    EXPECT_EQ(read_u32(texture_slot_keys + 12), not_loaded);
    EXPECT_EQ(live_blocks(), 0u);
}

TEST_F(AssetLoader, DisplayListTexturesAreResolved) {
    const vaddr list = 0x80240000, ids_out = 0x80200010;
    const uint32_t words[] = {
        0xFD100000, 0x00000003,               // asset 3
        0xFD100000, 0x00400000 | 3,           // asset 3's 256-entry palette
        0xFD100000, 0x00800000 | 0,           // asset 0's 16-entry palette
        0xFD100000, 0x06001000,               // a segmented address: left alone
        0xE7000000, 0x00000003,               // not a texture image
        0xFD100000, 0x00000002,               // a missing asset
        0xFD100000, 0x00C00000 | 3,           // both palette flags: the 256-entry palette
        0xDF000000, 0,
        0xFD100000, 0x00000001,               // past the end: not loaded
    };
    for (uint32_t i = 0; i < std::size(words); i++) write_u32(list + 4 * i, words[i]);
    test::watch_library_copies(neighbours);
    const vaddr sp = U32(ctx.r29);
    EXPECT_EQ(call(game::gfx_dl_load_textures, list, 0u, 1u, 0x3Eu, ids_out), 0u);
    const vaddr a3 = read_u32(texture_slot_keys + 12), a0 = read_u32(texture_slot_keys);
    EXPECT_EQ(read_u32(list + 4), a3);
    // A palette is the tail of its asset at 2 bytes an entry: 256 entries are the last 512 bytes,
    // 16 entries the last 32.
    EXPECT_EQ(read_u32(list + 12), a3 + 2048 - 512);
    EXPECT_EQ(read_u32(list + 20), a0 + assets[0]->size() - 32);
    EXPECT_EQ(read_u32(list + 28), 0x06001000u);
    EXPECT_EQ(read_u32(list + 44), NULL_ASSET);
    EXPECT_EQ(read_u32(list + 52), a3 + 2048 - 512);
    EXPECT_EQ(read_u32(texture_slot_keys + 4), not_loaded);
    // Three commands name asset 3, and each adds a reference.
    EXPECT_EQ(read_u8(texture_ref_counts + 3), 3u);
    // The bit set of the numbers seen lies in the routine's frame, cleared by
    // bzero: one bit for each of the 7,762 numbers.
    const auto clears = neighbours.calls_to(game::fn::bzero);
    ASSERT_EQ(clears.size(), 1u);
    // 7762 / 8 is 970.25, rounded up to 971 bytes.
    EXPECT_EQ(clears[0].u32("length"), 971u);
    EXPECT_LT(clears[0].address("address"), sp);
    EXPECT_GE(clears[0].address("address") + 971, sp - 0x1000);
    const vaddr ids = read_u32(ids_out);
    ASSERT_NE(ids, 0u);
    // The list is a count followed by the numbers in ascending order, not in the order of the
    // commands. Each stands there once, and the missing asset 2 is included.
    EXPECT_EQ(read_u16(ids), 3u);
    EXPECT_EQ(read_u16(ids + 2), 0u);
    EXPECT_EQ(read_u16(ids + 4), 2u);
    EXPECT_EQ(read_u16(ids + 6), 3u);

    // Releasing the list drops one reference each and frees the list.
    const size_t blocks = live_blocks();
    call(game::texture_release_list, ids);
    EXPECT_EQ(read_u8(texture_ref_counts + 3), 2u);
    EXPECT_EQ(live_blocks(), blocks - 1);
}

TEST_F(AssetLoader, DisplayListWithOnlyAddressesLoadsNothing) {
    const vaddr list = 0x80240000, ids_out = 0x80200010;
    // The image word is a full address, so it is left out of the count, yet a list with count 0 is
    // still handed back.
    const uint32_t words[] = {0xFD100000, 0x80123400, 0xDF000000, 0};
    for (uint32_t i = 0; i < std::size(words); i++) write_u32(list + 4 * i, words[i]);
    EXPECT_EQ(call(game::gfx_dl_load_textures, list, 0u, 0u, 3u, ids_out), 1u);
    EXPECT_TRUE(fakes->transfers().empty());
    ASSERT_NE(read_u32(ids_out), 0u);
    EXPECT_EQ(read_u16(read_u32(ids_out)), 0u);
    // Without a word for the list nothing is counted, so nothing is cleared.
    test::watch_library_copies(neighbours);
    EXPECT_EQ(call(game::gfx_dl_load_textures, list, 0u, 0u, 3u, 0u), 1u);
    EXPECT_EQ(neighbours.count(game::fn::bzero), 0u);
}

TEST_F(AssetLoader, RomOffsetsFollowThePackedSizes) {
    // A negative number has no sizes before it to add up, which leaves the base.
    EXPECT_EQ(call(game::asset_rom_offset, U32(-5)), test::Cartridge::asset_rom_base);
    EXPECT_EQ(call(game::asset_rom_offset, 2u),
              test::Cartridge::asset_rom_base + read_u16(asset_packed_sizes) + read_u16(asset_packed_sizes + 2));
}

TEST_F(AssetLoader, HostHookSeesTheResultAndNumber) {
    // The hook runs with the result in r2 and the asset number in r16. It overwrites r2 here to
    // show that the caller still gets the address.
    test::HookRecorder fix(game::hooks::prompt_asset_fix, [](uint8_t*, recomp_context* c) { c->r2 = 0; });
    ctx.r16 = 0x1234;
    const vaddr a = load(3);
    ASSERT_EQ(fix.count(), 1u);
    EXPECT_EQ(U32(fix.calls()[0].r2), a);
    EXPECT_EQ(fix.calls()[0].r16, 3u);
    EXPECT_EQ(ctx.r16, 0x1234u);
    EXPECT_NE(a, 0u);  // the hook cannot change the result
}

TEST_F(AssetLoader, SegmentOverrides) {
    const vaddr list = 0x80250000;
    // Keys alternate between 0x100 and 0x101. The table holds 8 entries, so the ninth, which also
    // has key 0x100, is dropped.
    for (uint32_t i = 0; i < 9; i++) call(game::segment_override_add, 0x100u + (i % 2), 0x80300000u + i, i == 0 ? 0x80310000u : 0u, 4u, 5u);
    EXPECT_EQ(read_u8(segment_override_count), 8u);
    const vaddr end = U32(call(game::segment_override_emit, list, 0x100u));
    // Entries 0, 2, 4 and 6 carry key 0x100; only entry 0 has a palette.
    EXPECT_EQ(end, list + 8 * 5);
    // The low half of the command is the segment number times 4: segment 4 gives 0x10 and the
    // palette's segment 5 gives 0x14.
    EXPECT_EQ(read_u32(list), 0xDB060010u);
    EXPECT_EQ(read_u32(list + 4), 0x80300000u);
    EXPECT_EQ(read_u32(list + 8), 0xDB060014u);
    EXPECT_EQ(read_u32(list + 12), 0x80310000u);
    // The third command already belongs to entry 2, as entry 0 took two.
    EXPECT_EQ(read_u32(list + 20), 0x80300002u);
    call(game::segment_override_clear);
    EXPECT_EQ(U32(call(game::segment_override_emit, list, 0x100u)), list);
}

} // namespace asset_loader_test
