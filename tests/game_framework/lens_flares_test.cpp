#include <gtest/gtest.h>

#include <vector>

#include "game/framework/lens_flares.h"
#include "game/framework/state_resets.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"

namespace {

using game::vaddr;
using game::state_data::flare_list;

class LensFlares : public test::GameFixture {
protected:
    void start_heap(uint32_t bytes) { test::start_game_heap(rdram, &ctx, neighbours, bytes); }

    vaddr create(uint32_t kind, uint32_t strength) { return static_cast<vaddr>(call(game::flare_create, kind, strength)); }

    std::vector<vaddr> list() {
        std::vector<vaddr> out;
        for (vaddr r = read_u32(flare_list); r != 0 && out.size() < 8; r = read_u32(r + game::flare::next)) out.push_back(r);
        return out;
    }
};

TEST_F(LensFlares, CreatedRecordsJoinTheListInOrderWithTheirFieldsSet) {
    start_heap(0x10000);
    // A freed block full of old bytes is taken again: they must not leak into
    // the fields the overlay pass reads.
    const vaddr used = create(0, 0);
    for (uint32_t i = 0; i < game::flare::size; i++)
        if (i < game::flare::next || i >= game::flare::next + 4) write_u8(used + i, 0xA5);
    call(game::flare_destroy, used);
    const vaddr a = create(0, 255);
    const vaddr b = create(0x101, 0x1FF);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    ASSERT_TRUE(a == used || b == used);
    EXPECT_EQ(list(), (std::vector<vaddr>{a, b}));
    EXPECT_EQ(read_u32(a + game::flare::next), b);
    EXPECT_EQ(read_u8(a + game::flare::flags), 0);
    EXPECT_EQ(read_u16(a + game::flare::intensity), 0);
    EXPECT_EQ(read_u8(b + game::flare::kind), 1);
    EXPECT_EQ(read_u8(b + game::flare::strength), 0xFF);
    EXPECT_EQ(read_u8(b + game::flare::flags), 0);
    EXPECT_EQ(read_u16(b + game::flare::intensity), 0);
    EXPECT_EQ(read_u32(b + game::flare::screen_x), 0u);
    EXPECT_EQ(read_u32(b + game::flare::screen_y), 0u);
}

TEST_F(LensFlares, DestroyUnlinksHeadMiddleAndTailAndIgnoresStrangers) {
    start_heap(0x10000);
    const uint32_t free_before = test::game_heap_largest_free(rdram);
    const vaddr a = create(0, 1), b = create(0, 2), c = create(1, 3), d = create(1, 4);
    call(game::flare_destroy, b);
    EXPECT_EQ(list(), (std::vector<vaddr>{a, c, d}));
    call(game::flare_destroy, b);  // no longer listed
    call(game::flare_destroy, 0x80012340u);
    EXPECT_EQ(list(), (std::vector<vaddr>{a, c, d}));
    call(game::flare_destroy, a);
    EXPECT_EQ(list(), (std::vector<vaddr>{c, d}));
    call(game::flare_destroy, d);
    EXPECT_EQ(list(), (std::vector<vaddr>{c}));
    call(game::flare_destroy, c);
    EXPECT_EQ(read_u32(flare_list), 0u);
    call(game::flare_destroy, c);  // an empty list
    EXPECT_EQ(test::game_heap_largest_free(rdram), free_before);
}

TEST_F(LensFlares, ARefusedAllocationGivesZeroAndKeepsTheList) {
    // The heap refuses these blocks while its largest free block is under 30,720 bytes.
    start_heap(0x7000);
    write_u32(flare_list, 0);
    EXPECT_EQ(create(0, 255), 0u);
    EXPECT_EQ(read_u32(flare_list), 0u);
}

} // namespace
