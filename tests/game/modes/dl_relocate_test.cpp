#include <gtest/gtest.h>

#include <vector>

#include "game/kernel/heap.h"
#include "game/modes/dl_relocate.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"

namespace {

using game::vaddr;

// A display list in a heap block, as a loader leaves it.
class Relocation : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        test::start_game_heap(rdram, &ctx, neighbours, 0x10000);
        list = game::heap::alloc(rdram, &ctx, {8 * 8, game::heap::Owner::level});
        ASSERT_NE(list, 0u);
    }

    void put(std::vector<std::pair<uint32_t, uint32_t>> commands) {
        for (uint32_t i = 0; i < commands.size(); i++) {
            write_u32(list + 8 * i, commands[i].first);
            write_u32(list + 8 * i + 4, commands[i].second);
        }
    }
    std::vector<uint32_t> second_words(uint32_t count) {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < count; i++) out.push_back(read_u32(list + 8 * i + 4));
        return out;
    }

    vaddr list = 0;
};

TEST_F(Relocation, OnlySegmentZeroVertexAndMatrixAddressesMove) {
    put({
        {0x01020040, 0x00000100},  // vertex load, plain offset
        {0x01020040, 0x06000100},  // vertex load, segmented
        {0xDC08000E, 0x00000200},  // matrix move-memory
        {0xDC08000A, 0x00000300},  // light move-memory
        {0xDE000000, 0x00000400},  // display-list call
        {0xDA380003, 0x00000500},  // matrix load
        {0xDF000000, 0},
        {0x01020040, 0x00000600},  // after the end
    });
    call(game::gfx_dl_relocate, list, 0x80200000u);
    EXPECT_EQ(second_words(8), (std::vector<uint32_t>{0x80200100, 0x06000100, 0x80200200, 0x300, 0x400, 0x500, 0, 0x600}));
}

TEST_F(Relocation, RebaseReplacesTheSegmentOfTheSameCommands) {
    put({{0x01020040, 0x06000100}, {0xDC08000E, 0x00000200}, {0xDC08000A, 0x06000300}, {0xDF000000, 0}});
    call(game::gfx_dl_rebase, list, 0x80300000u);
    EXPECT_EQ(second_words(3), (std::vector<uint32_t>{0x80300100, 0x80300200, 0x06000300}));
}

TEST_F(Relocation, AListWithoutAnEndStopsAtItsBlocksEnd) {
    // Eight vertex loads fill the block; the word after it is the next
    // block's header and must not change.
    for (uint32_t i = 0; i < 8; i++) {
        write_u32(list + 8 * i, 0x01020040);
        write_u32(list + 8 * i + 4, 0x10 * i);
    }
    const vaddr next = game::heap::alloc(rdram, &ctx, {16, game::heap::Owner::level});
    ASSERT_EQ(next, list + 64 + 12);
    const uint32_t header_word = read_u32(list + 64);
    call(game::gfx_dl_relocate, list, 0x80200000u);
    EXPECT_EQ(read_u32(list + 7 * 8 + 4), 0x80200070u);
    EXPECT_EQ(read_u32(list + 64), header_word);
}

} // namespace
