// The ambient asset slots on the real heap: loads with and without
// textures, the pair and the follower slot, the marks' ageing and the
// release in the fourth pass, the animations of slots in use and the
// texture display-list call.
#include <map>

#include "ambient_fixture.h"

namespace {

using namespace test::ambient_fixture;

TEST_F(Ambient, ASlotMarkedOnceAgesAndIsFreedInTheFourthPass) {
    call(game::ambient_asset_slot_load, 3u);
    const vaddr b = block(3);
    ASSERT_NE(b, 0u);
    // The faked asset is a table of four section addresses, 8 bytes apart. They go in order to
    // pose_a, pose_b, the display list and the model, so section k starts at b + 0x40 * (k + 1).
    EXPECT_EQ((std::vector<uint32_t>{word(3, eas::pose_a), word(3, eas::pose_b), dl(3), word(3, eas::model)}),
              (std::vector<uint32_t>{b + 0x40, b + 0x80, b + 0xC0, b + 0x100}));
    const auto t = neighbours.calls_to(game::fn::gfx_dl_load_textures).at(0);
    EXPECT_EQ((std::vector<uint32_t>{t.address("list"), t.u32("flag"), t.u32("add_ref"), t.u32("retain"), t.address("ids")}),
              (std::vector<uint32_t>{b + 0xC0, 0, 1, 62, slot(3) + 0x10}));
    const vaddr textures = word(3, eas::textures);
    EXPECT_EQ(state(3), 1);
    call(game::ambient_asset_slot_load, 3u);
    EXPECT_EQ(downloads.size(), 1u) << "a loaded slot is not loaded again";

    const size_t live = live_blocks();
    // Loading marks the slot with 1 and each unmarked pass takes one off. The asset must survive
    // 0, -1 and -2; only the next pass releases it.
    for (int8_t expected : {0, -1, -2}) {
        pass();
        EXPECT_EQ(state(3), expected);
        EXPECT_EQ(block(3), b);
    }
    pass();
    EXPECT_EQ(block(3), 0u);
    EXPECT_EQ(dl(3), 0u);
    EXPECT_EQ(word(3, eas::textures), 0u);
    EXPECT_EQ(releases_of(textures), 1u);
    // Counting the heap's live blocks shows that the asset's memory was really given back, not
    // just that the slot's pointer was cleared.
    EXPECT_EQ(live_blocks(), live - 1);

    // A mark before the release keeps the slot.
    call(game::ambient_asset_slot_load, 3u);
    // Marks come before passes 2, 5 and 8, so the state runs 0, -1, then 1 to 0, -1, -2, and so
    // on. It gets no lower than -2 and ends at -1, one mark always arriving before the releasing
    // pass.
    for (int i = 0; i < 10; i++) {
        if (i % 3 == 2) mark(3);
        pass();
    }
    EXPECT_NE(block(3), 0u);
}

TEST_F(Ambient, PairedSlotsFreeTheFirstAssetWithTheSecond) {
    call(game::ambient_asset_slot_load_next_full, 8u);
    const vaddr b8 = block(8), b9 = block(9);
    ASSERT_NE(b8, 0u);
    ASSERT_NE(b9, 0u);
    EXPECT_EQ(word(9, eas::model), word(8, eas::model)) << "the second takes the first's model";
    EXPECT_NE(dl(9), 0u);
    const vaddr textures8 = word(8, eas::textures);
    // Only slot 9 is marked, so slot 8 ages from 1 and is due for release in the fourth pass. Its
    // textures can go then, but slot 9's model points into slot 8's asset, which therefore has to
    // stay.
    for (int i = 0; i < 4; i++) {
        mark(9);
        pass();
    }
    EXPECT_EQ(releases_of(textures8), 1u) << "slot 8 went idle: its textures go";
    EXPECT_EQ(block(8), b8) << "its asset stays while slot 9 is used";
    // Slot 9 was left at 0, so it goes to -1 and -2 and is then released. By the end of these four
    // passes both assets must be gone, with slot 8's textures not released a second time.
    for (int i = 0; i < 4; i++) pass();
    EXPECT_EQ(block(8), 0u);
    EXPECT_EQ(block(9), 0u);
    EXPECT_EQ(dl(8), 0u);
    EXPECT_EQ(releases_of(textures8), 1u);
}

TEST_F(Ambient, BareSlotsHaveNoTexturesAndLiveOnlyThroughTheirFollowing) {
    call(game::ambient_asset_slot_load_next_bare, 0u);
    ASSERT_NE(block(1), 0u);
    EXPECT_EQ(word(1, eas::textures), 0u);
    EXPECT_EQ(dl(1), 0u);
    // Slot 1 takes its model from slot 0, whereas slot 10 below keeps the one in its own asset.
    EXPECT_EQ(word(1, eas::model), word(0, eas::model));
    EXPECT_EQ(neighbours.count(game::fn::gfx_dl_load_textures), 1u);
    pass();
    EXPECT_EQ(block(1), 0u) << "without a display list a slot is released at the next pass";
    EXPECT_NE(block(0), 0u);

    // Slot 10 lives as long as slot 7 is marked.
    call(game::ambient_asset_slot_load_bare, 7u, 10u);
    ASSERT_NE(block(10), 0u);
    EXPECT_EQ(word(10, eas::model), block(10) + 0x100);
    // Slot 7 is back at 0 after the loop. The single pass that follows finds it unmarked and frees
    // slot 10 at once, without the ageing that slots with a display list go through.
    for (int i = 0; i < 6; i++) {
        mark(7);
        pass();
    }
    EXPECT_NE(block(10), 0u);
    pass();
    EXPECT_EQ(block(10), 0u);
}

TEST_F(Ambient, FailedDownloadsLeaveSlotsEmpty) {
    failing = {7};
    call(game::ambient_asset_slot_load_bare, 7u, 10u);
    EXPECT_EQ(block(7), 0u);
    EXPECT_EQ(block(10), 0u);
    EXPECT_EQ(downloads.size(), 0u) << "the bare slot is not tried without its first";
    // Replaces the set, so slot 7 would download again and only slot 8 fails.
    failing = {8};
    call(game::ambient_asset_slot_load_next_full, 8u);
    EXPECT_EQ(block(8), 0u);
    EXPECT_NE(block(9), 0u) << "the pair's second is still tried";
    EXPECT_EQ(word(9, eas::model), 0u) << "and takes the empty first's model word";
    // A failed load must not mark its slot; the state stays as the fixture set it.
    EXPECT_EQ(state(8), released);
}

TEST_F(Ambient, SlotsInUseAreAnimatedFromTheirRecords) {
    for (uint32_t n = 0; n < slot_count; n++) {
        call(game::ambient_asset_slot_load, n);
        write_u32(ambient_slot_anim_lists + 4 * n, 0x80620000 + 0x10 * n);
        write_u8(ambient_slot_anim_counts + n, static_cast<uint8_t>(2 * n));
    }
    // Fourteen records are needed because slots 2-4 use a second one, nine further on: slot 4
    // swings section 1 from record 4 and section 0 from record 13. The offsets added to r make
    // each field of each record distinct.
    for (uint32_t r = 0; r < 14; r++) {
        const vaddr p = ambient_slot_anim_params + fp::size * r;
        write_u32(p + fp::swing_radius.offset, 0x100 + r);
        write_u32(p + fp::swing_upper.offset, 0x200 + r);
        write_u32(p + fp::swing_lower.offset, 0x300 + r);
    }
    // Slot 5 stays loaded, so its missing swing below comes from the missing mark and not from an
    // empty slot.
    write_u8(ambient_asset_slot_state + 5, 0);  // not marked this frame
    pass();
    // Keyed by vertex address, because one slot can swing two sections. The floats are compared by
    // their bits since plain integers were written into those fields.
    std::map<uint32_t, std::vector<uint32_t>> swings;  // vertices -> the other words
    for (const auto& c : neighbours.calls_to(game::fn::vertex_pair_swing)) {
        swings[c.address("vertices")] = {c.address("angle"),
                                     game::float_bits(c.f32("radius")),
                                     c.address("speed"),
                                     game::float_bits(c.f32("upper")),
                                     game::float_bits(c.f32("lower")),
                                     c.address("indices"),
                                     c.u32("count")};
    }
    const auto record = [](uint32_t r) { return ambient_slot_anim_params + fp::size * r; };
    const auto expect = [&](uint32_t n, uint32_t r) {
        // The angle and speed are passed as addresses inside the record, the radius and the two
        // limits by value.
        return std::vector<uint32_t>{record(r) + 0x18, 0x100 + r, record(r) + 0x24, 0x200 + r, 0x300 + r,
                                     0x80620000 + 0x10 * n, 2 * n};
    };
    // Six swings of section 1 plus three of section 0. The size is checked before the lookups
    // below, since operator[] would add an empty entry for a missing key.
    EXPECT_EQ(swings.size(), 9u) << "slots 0-4 and 6 swing section 1, slots 2-4 section 0 too";
    for (uint32_t n : {0u, 1u, 2u, 3u, 4u, 6u}) EXPECT_EQ(swings[word(n, eas::pose_b)], expect(n, n)) << n;
    for (uint32_t n : {2u, 3u, 4u}) EXPECT_EQ(swings[word(n, eas::pose_a)], expect(n, n + 9)) << n;
    EXPECT_EQ(swings.count(word(5, eas::pose_b)), 0u);
    ASSERT_EQ(neighbours.count(game::fn::flyer_wing_animate), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::flyer_wing_animate)[0].u32("slot"), 7u);
    const auto sways = neighbours.calls_to(game::fn::effect_vertex_sway);
    ASSERT_EQ(sways.size(), 2u);
    EXPECT_EQ(sways[0].u32("slot"), 8u);
    EXPECT_EQ(sways[1].u32("slot"), 9u);
}

TEST_F(Ambient, SetTimersCountDownToZero) {
    write_u32(game::character_frame::frame_ticks, 5);
    // With 5 ticks, 3 must stop at 0 instead of wrapping to 254, and 255 must count as unsigned
    // and become 250.
    write_bytes(ambient_set_timers, {3, 10, 0, 255});
    pass();
    EXPECT_EQ((std::vector<uint8_t>{read_u8(ambient_set_timers), read_u8(ambient_set_timers + 1),
                                    read_u8(ambient_set_timers + 2), read_u8(ambient_set_timers + 3)}),
              (std::vector<uint8_t>{0, 5, 0, 250}));
}

TEST_F(Ambient, DisplayListCallsTheFirstSlotOfAnId) {
    constexpr vaddr list = 0x80630000;
    // Id 4 is given to slots 1 and 2 with different display lists, so the address written shows
    // that the lower slot wins.
    write_bytes(ambient_asset_slot_ids, {9, 4, 4, 7, 2, 2, 2, 2, 2, 2, 2});
    write_u32(ambient_asset_slot_dls + 4 * 1, 0x06001000);
    write_u32(ambient_asset_slot_dls + 4 * 2, 0x06002000);
    write_u32(list, 0xAAAAAAAA);
    EXPECT_EQ(U32(call(game::ambient_asset_slot_dl_call, list, 4u)), list + 8);
    EXPECT_EQ(read_u32(list), 0xDE000000u);
    EXPECT_EQ(read_u32(list + 4), 0x06001000u);
    // Restores the filler so that the last check can show that neither of the next two calls wrote
    // a command. An unchanged list pointer is returned in both cases.
    write_u32(list, 0xAAAAAAAA);
    EXPECT_EQ(U32(call(game::ambient_asset_slot_dl_call, list, 7u)), list) << "slot 3 has no display list";
    // 0x104 has 4 as its low byte and would match slot 1 if only that byte were compared.
    EXPECT_EQ(U32(call(game::ambient_asset_slot_dl_call, list, 0x104u)), list) << "the whole id word is compared";
    EXPECT_EQ(read_u32(list), 0xAAAAAAAAu);
}

TEST_F(Ambient, SlotsOutsideTheTableAreRefused) {
    // The word just past the last slot, kept to show that none of the calls writes beyond the
    // table.
    const uint32_t after = read_u32(slot(slot_count));
    call(game::ambient_asset_slot_load, 11u);
    call(game::ambient_asset_slot_load, 0xFFFFFFFFu);
    // Slot 10 is valid but the one after it is not, and the whole call is refused: slot 10 is not
    // loaded either. The same holds for slot 3 when it is paired with slot 11.
    call(game::ambient_asset_slot_load_next_bare, 10u);
    call(game::ambient_asset_slot_load_next_full, 10u);
    call(game::ambient_asset_slot_load_bare, 3u, 11u);
    call(game::ambient_asset_slot_release, 11u);
    EXPECT_EQ(downloads.size(), 0u);
    EXPECT_EQ(read_u32(slot(slot_count)), after);
}

} // namespace
