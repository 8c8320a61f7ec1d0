// The world pass of rooms 20, 51 and 53 into the real texture routines: the
// segment commands of the oscillators and the animated set, and the tile
// sizes of the scroll, in the pass's own display list.
#include <gtest/gtest.h>

#include "game/behaviours/block2/ambient_effects.h"
#include "game/gfx/world_pass.h"
#include "support/display_list_decoder.h"
#include "tests/game/gfx/frame_fixture.h"

namespace ambient_world_pass_test {

using game::vaddr;
namespace td = game::texture_animation_data;

// Runs the world pass for one room at a time and reads back the display list it wrote. The fixture
// maps three texture routines at their addresses, so the pass calls the real code, and replaces
// asset loading with a function that turns an id into a known address. Each test plants the
// animation state in memory before it calls pass(), then filters the decoded commands by opcode
// and compares both words.
constexpr vaddr oscillators = 0x80520000, tables = 0x80521000;
// Distinct ids give distinct addresses, so a bound address tells which asset was asked for: id 22
// gives 0x80700160.
constexpr vaddr asset_address(uint32_t n) { return 0x80700000 + 16 * n; }

class AmbientWorldPass : public test::FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        enter(0x150C8600, game::block2_assets_load_b);
        enter(0x150CF5E8, game::texture_scroll_tiles);
        enter(0x150D765C, game::block2_assets_load);
        on("asset_load_inflate", [](uint8_t*, recomp_context* c) { c->r2 = game::reg_of(asset_address(U32(c->r4))); });
        write_u32(game::world_pass_state::room_geometry_lists, 0x80250000);
        write_u32(game::world_pass_state::room_geometry_lists + 4, 0x80251000);
        write_u8(game::world_pass_state::col_trees_ready, 0);
        for (uint32_t i = 0; i < 5; i++) {
            // Two tables of five ids, 0x20 bytes apart: 10 to 14, then 20 to 24. The tens digit of
            // a loaded id tells the table, the units digit the entry.
            write_u32(tables + 4 * i, 10 + i);
            write_u32(tables + 0x20 + 4 * i, 20 + i);
        }
    }
    std::vector<test::DlRecord> pass(uint32_t room) {
        write_u32(game::current_room, room);
        const vaddr end = U32(call(game::func_1510B9D0, list1, 0u));
        return test::decode_display_list(rdram, list1, end);
    }
    // Compares the top byte of the first word and keeps list order, which the tests index by.
    static std::vector<std::pair<uint32_t, uint32_t>> with_opcode(const std::vector<test::DlRecord>& cmds, uint32_t top) {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const auto& c : cmds) {
            if ((c.w0 >> 24) == top) out.emplace_back(c.w0, c.w1);
        }
        return out;
    }
};

TEST_F(AmbientWorldPass, Room20BindsTheOscillatorFrames) {
    write_u32(td::texture_oscillators, oscillators);
    write_u32(td::oscillator_frame_tables, tables);
    write_u32(td::oscillator_frame_tables + 4, tables + 0x20);
    for (uint32_t k = 0; k < 10; k++) {
        write_u8(oscillators + 10 * k, k < 5 ? 0 : 1);
        // The high byte of the phase is the frame. For k = 7 the table is 1 and the phase 0x0200,
        // so id 22 is expected in segment 8.
        write_u16(oscillators + 10 * k + 4, static_cast<uint16_t>((k % 5) << 8));
    }
    const auto segments = with_opcode(pass(20), 0xDB);
    ASSERT_EQ(segments.size(), 10u);
    for (uint32_t k = 0; k < 10; k++) {
        EXPECT_EQ(segments[k].first, 0xDB060000u | 4 * (k + 1));
        EXPECT_EQ(segments[k].second, asset_address((k < 5 ? 10 : 20) + k % 5)) << k;
    }
}

TEST_F(AmbientWorldPass, Room51BindsTheAnimatedSet) {
    write_u32(td::segment_tables, tables);
    write_u32(td::segment_tables + 4, tables + 0x20);
    write_u16(td::segment_anim_phase, 0x0100);  // step 1
    const auto segments = with_opcode(pass(51), 0xDB);
    ASSERT_EQ(segments.size(), 6u);
    // At step 1, segments 2 to 5 take entries 1, 4, 2 and 0 of the first table, segments 6 and 7
    // entries 3 and 1 of the second.
    const uint32_t ids[6] = {11, 14, 12, 10, 23, 21};
    for (uint32_t i = 0; i < 6; i++) {
        EXPECT_EQ(segments[i].first, 0xDB060000u | 4 * (2 + i));
        EXPECT_EQ(segments[i].second, asset_address(ids[i])) << "segment " << 2 + i;
    }
}

TEST_F(AmbientWorldPass, Room53SetsTheScrolledTileSizesBeforeBothLists) {
    // The offsets carry seven fraction bits: 256 >> 7 = 2 is the first tile's upper left s.
    write_u32(td::texture_scroll_offsets, 2 << 7);
    write_u32(td::texture_scroll_offsets + 4, 3 << 7);
    write_u32(td::texture_scroll_offsets + 8, 4 << 7);
    write_u32(td::texture_scroll_offsets + 12, 5 << 7);
    // With the collision trees ready the world is walked and list 1 follows.
    write_u8(game::world_pass_state::col_trees_ready, 1);
    on("world_dl_build_visible", [](uint8_t*, recomp_context* c) { c->r2 = c->r5; });
    const auto tiles = with_opcode(pass(53), 0xF2);
    ASSERT_EQ(tiles.size(), 4u) << "two before the world, two before list 1";
    for (uint32_t i = 0; i < 4; i += 2) {
        // The lower right corner stays at 0x47E in both directions whatever the scroll; the top
        // byte of the second word is the tile, 0 or 1.
        EXPECT_EQ(tiles[i], std::make_pair(0xF2002003u, 0x0047E47Eu));
        EXPECT_EQ(tiles[i + 1], std::make_pair(0xF2004005u, 0x0147E47Eu));
    }
}

} // namespace ambient_world_pass_test
