// The texture-scroll registry and its per-frame step on the real heap, over
// small synthetic display lists; and the frame's scene step driving the real
// step into a registered level list.
#include <utility>
#include <vector>

#include "game/framework/scene_hooks.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/frame_neighbours.h"
#include "game/gfx/scenery.h"
#include "game/gfx/texture_wobble.h"
#include "game/lights/quad_effects.h"
#include "game/setpieces/tex_scroll.h"
#include "support/game_fixture.h"
#include "support/db_objects.h"
#include "support/game_maths.h"
#include "game/setpieces/water_wave.h"
#include "support/game_heap.h"
#include "game/setpieces/vertex_handlers.h"

namespace tex_scroll_test {

using game::vaddr;
namespace rec = game::tex_scroll_record;
namespace pat = game::tex_scroll_patch;
namespace g = game::tex_scroll_globals;

using Command = std::pair<uint32_t, uint32_t>;

// A set-tile-size command packs the upper left corner into its first word, s in bits 12 to 23 and
// t in bits 0 to 11, so (2, 2) becomes 0xF2002002. Nothing is masked: a coordinate above 0xFFF
// would spill into its neighbour.
constexpr uint32_t tile_first(uint32_t uls, uint32_t ult) { return 0xF2000000u | uls << 12 | ult; }
// The lower right corner has the same layout, with no opcode; the bits above s stay 0, which names
// tile 0.
constexpr uint32_t tile_second(uint32_t lrs, uint32_t lrt) { return 0x00000000u | lrs << 12 | lrt; }
constexpr Command settimg(vaddr image) { return {0xFD100000u, image}; }
constexpr Command tile_size(uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t lrt) {
    return {tile_first(uls, ult), tile_second(lrs, lrt)};
}
// A set-tile between two tile sizes is what makes the search count them as mip levels of one
// texture; a sync or a new image ends the run.
constexpr Command settile{0xF5100000u, 0x07000000u};
constexpr Command sync{0xE7000000u, 0};
constexpr Command enddl{0xDF000000u, 0};

// Addresses put in the asset table for the two asset ids, so that a set-image command can be
// matched to an asset by its address.
constexpr vaddr image_a = 0x80400000, image_b = 0x80401000;
constexpr uint32_t asset_a = 12, asset_b = 40;

// Shared ground for the scroll cases: display lists are planted as raw command pairs, records are
// made directly or through the registry, and the chains are read back from console memory.
// Positions and speeds are in eighths of a window unit, so a speed of 16 moves a window by 2 each
// tick.
class TextureScroll : public test::GameFixture {
protected:
    static constexpr vaddr list = 0x80500000, other_list = 0x80510000, object = 0x80520000;
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        // The heap has to stand before anything is registered, since records are allocated from it
        // and the reset gives them back.
        test::start_game_heap(rdram, &ctx, neighbours, 0x20000);
        write_u32(g::frame_ticks, 1);
        write_u32(g::asset_addresses + 4 * asset_a, image_a);
        write_u32(g::asset_addresses + 4 * asset_b, image_b);
        // Comes last, so each case starts with no records and with -2 as the next automatic key.
        call(game::tex_scroll_reset);
    }
    // Each command takes 8 bytes, first word then second, so command i lies at 8 * i from the
    // list's start.
    void plant(vaddr at, const std::vector<Command>& commands) {
        for (size_t i = 0; i < commands.size(); i++) {
            write_u32(at + 8 * static_cast<uint32_t>(i), commands[i].first);
            write_u32(at + 8 * static_cast<uint32_t>(i) + 4, commands[i].second);
        }
    }
    uint32_t first_word(vaddr at, uint32_t index) { return read_u32(at + 8 * index); }
    uint32_t second_word(vaddr at, uint32_t index) { return read_u32(at + 8 * index + 4); }

    // The routine takes the tile's second word before its first, the reverse of their order in the
    // list.
    vaddr create(uint32_t key, uint32_t second, uint32_t first, uint32_t doubled = 0) {
        return U32(call(game::tex_scroll_create, key, second, first, doubled));
    }
    // `which` picks the n-th matching tile, counted from 0, or every one at -1; `array` picks the
    // slot array, 0 for the step's first list and 1 for its second. The argument passed as 0
    // between them is not varied here.
    vaddr add_level(vaddr dl, uint32_t asset, int32_t which, uint32_t array, int32_t s, int32_t t, uint32_t dbl = 0) {
        return U32(call(game::tex_scroll_add_level, dl, asset, dbl, which, 0u, array, s, t));
    }
    // A nonzero `fresh` forces a new record instead of joining the one already kept for the asset.
    // Doubling is fixed at 0, so a case that needs it calls the routine directly.
    vaddr add_dl(vaddr dl, uint32_t asset, int32_t which, uint32_t fresh, int32_t s, int32_t t) {
        return U32(call(game::tex_scroll_add_dl, dl, asset, 0u, which, fresh, s, t));
    }
    // With both lists 0 no level-list slot is written; positions still advance and registered
    // entries are still patched, as these hold their own list address.
    void step(vaddr a = 0, vaddr b = 0) { call(game::tex_scroll_update, a, b); }
    // Follows the chain in creation order, so later records come later in the vector. The cap of
    // 64 ends the walk even if a broken link makes the chain circular.
    std::vector<vaddr> records() {
        std::vector<vaddr> out;
        for (vaddr r = read_u32(g::records_head); r != 0 && out.size() < 64; r = read_u32(r + rec::next)) out.push_back(r);
        return out;
    }
    // Pairs each entry's list address with its command index, in the order the entries were added,
    // under the same cap of 64.
    std::vector<std::pair<vaddr, uint32_t>> entries(vaddr record) {
        std::vector<std::pair<vaddr, uint32_t>> out;
        for (vaddr e = read_u32(record + rec::patches); e != 0 && out.size() < 64; e = read_u32(e + pat::chain)) {
            out.emplace_back(read_u32(e + pat::dl), read_u16(e + pat::index));
        }
        return out;
    }
    // Keys are stored as halfwords and automatic ones are negative, so -2 is read as 0xFFFE and
    // has to be sign-extended.
    int16_t key_of(vaddr r) { return static_cast<int16_t>(read_u16(r + rec::key)); }
    // Puts the record's first level-list slot on command `index`.
    void slot(vaddr r, uint32_t array, uint32_t s, uint32_t index, uint8_t count) {
        // Indices are halfwords and window counts are bytes, hence the different strides for the
        // same slot number.
        write_u16(r + (array == 0 ? rec::slots_a : rec::slots_b) + 2 * s, static_cast<uint16_t>(index));
        write_u8(r + (array == 0 ? rec::counts_a : rec::counts_b) + s, count);
    }
};

// ---- Records and the per-frame step -----------------------------------------

TEST_F(TextureScroll, ARecordWrapsAtTheCornerPlusTwoAndStartsTwoPastTheCorner) {
    const vaddr r = create(7, tile_second(124, 124), tile_first(0, 0));
    ASSERT_NE(r, 0u);
    // The wrap comes from the lower right corner alone: 124 + 2 = 126.
    EXPECT_EQ(read_u16(r + rec::wrap_s), 126u);
    EXPECT_EQ(read_u16(r + rec::wrap_t), 126u);
    EXPECT_EQ(read_u8(r + rec::levels), 1u);
    // 0xFFFF marks a free slot; 0 could not, being a valid command index.
    for (uint32_t s = 0; s < rec::slot_count; s++) EXPECT_EQ(read_u16(r + rec::slots_a + 2 * s), 0xFFFFu);
    const vaddr doubled = create(8, tile_second(124, 30), tile_first(3, 5), 1);
    // Doubling applies after the 2 is added: (124 + 2) * 2 = 252 and (30 + 2) * 2 = 64. The upper
    // left corner (3, 5) plays no part in it, but sets the position in eighths, 3 * 8 = 24 and 5 *
    // 8 = 40.
    EXPECT_EQ(read_u16(doubled + rec::wrap_s), 252u);
    EXPECT_EQ(read_u16(doubled + rec::wrap_t), 64u);
    EXPECT_EQ(read_u16(doubled + rec::pos_s), 24u);
    EXPECT_EQ(read_u16(doubled + rec::pos_t), 40u);

    plant(list, {sync, tile_size(0, 0, 124, 124), enddl});
    // Command 1 is the tile size; the sync before it shows that the index is honoured.
    slot(r, 0, 0, 1, 1);
    step(list);
    EXPECT_EQ(first_word(list, 1), 0xF2002002u) << "the first frame shows the corner plus 2";
    EXPECT_EQ(second_word(list, 1), tile_second(124, 124)) << "the second word is never written";
    EXPECT_EQ(first_word(list, 0), sync.first);
}

TEST_F(TextureScroll, PausedFramesRewriteTheSameWindows) {
    const vaddr r = create(7, tile_second(60, 60), tile_first(10, 20));
    write_u8(r + rec::speed_s, 16);
    // 0xF8 is -8 as a signed byte, one unit back per tick.
    write_u8(r + rec::speed_t, 0xF8);
    plant(list, {tile_size(10, 20, 60, 60), enddl});
    slot(r, 0, 0, 0, 1);
    write_u8(g::game_paused, 1);
    step(list);
    const uint32_t held = first_word(list, 0);
    EXPECT_EQ(held, tile_first(12, 22));
    for (int i = 0; i < 3; i++) {
        // Clearing the word first proves that a paused step writes the window again rather than
        // just leaving it alone.
        write_u32(list, 0);
        step(list);
        EXPECT_EQ(first_word(list, 0), held);
    }
    write_u8(g::game_paused, 0);
    // Two steps are needed to see one move, because a step writes the window from the current
    // position and only then advances it. The first still shows (12, 22), the second (14, 21).
    step(list);
    step(list);
    EXPECT_EQ(first_word(list, 0), tile_first(14, 21)) << "16 eighths is 2 units, -8 is -1";
}

TEST_F(TextureScroll, ANegativeSpeedWrapsToEightTimesTheWidthLessTheStep) {
    const vaddr r = create(7, tile_second(30, 30), tile_first(0, 0));  // W = H = 32
    write_u8(r + rec::speed_s, static_cast<uint8_t>(-3));
    write_u32(g::frame_ticks, 2);
    step();
    // 0 - 3 * 2 = -6 is below zero, so one full turn of 8 * 32 = 256 is added, giving 250.
    EXPECT_EQ(read_u16(r + rec::pos_s), 8u * 32 - 6);
    write_u8(r + rec::speed_s, 100);
    // From 246 the step adds 100 * 2 = 200; 446 is past 256 and comes back to 190.
    write_u16(r + rec::pos_s, 8 * 32 - 10);
    step();
    EXPECT_EQ(read_u16(r + rec::pos_s), 190u) << "past 8W one subtraction";
}

// The window is two past the scroll position, taken back by one width or
// height once it reaches it: at exactly H it shows 0, one past W it shows 1.
TEST_F(TextureScroll, AWindowAtOrPastTheWrapIsTakenBackOnce) {
    const vaddr r = create(7, tile_second(30, 20), tile_first(0, 0));  // W = 32, H = 22
    // 31 + 2 = 33 is one past the width of 32 and shows 1; 20 + 2 = 22 is exactly the height and
    // shows 0.
    write_u16(r + rec::pos_s, 8 * 31);
    write_u16(r + rec::pos_t, 8 * 20);
    plant(list, {tile_size(0, 0, 30, 20), enddl});
    slot(r, 0, 0, 0, 1);
    // Pausing holds the positions, so both steps show exactly the values planted here.
    write_u8(g::game_paused, 1);
    step(list);
    EXPECT_EQ(first_word(list, 0), tile_first(1, 0));
    // 29 + 2 = 31 and 19 + 2 = 21 are the largest windows that stay below their wraps.
    write_u16(r + rec::pos_s, 8 * 29);
    write_u16(r + rec::pos_t, 8 * 19);
    step(list);
    EXPECT_EQ(first_word(list, 0), tile_first(31, 21)) << "below the wrap: as it is";
}

TEST_F(TextureScroll, MipLevelsGetHalvedWindowsInEveryOtherCommand) {
    const vaddr r = create(7, tile_second(200, 200), tile_first(40, 80));
    // Set by hand, as a record made directly starts with one level.
    write_u8(r + rec::levels, 3);
    plant(list, {tile_size(40, 80, 200, 200), settile, tile_size(0, 0, 100, 100), settile, tile_size(0, 0, 50, 50),
                 settile, tile_size(0, 0, 25, 25), enddl});
    // Mip windows lie two commands apart, with a set-tile between, so a count of 3 from command 0
    // reaches commands 0, 2 and 4.
    slot(r, 0, 0, 0, 3);
    // A window count above the record's level count writes only the built ones.
    slot(r, 1, 0, 0, 5);
    plant(other_list, {tile_size(1, 1, 9, 9), settile, tile_size(1, 1, 9, 9), settile, tile_size(1, 1, 9, 9), settile,
                       tile_size(1, 1, 9, 9), enddl});
    step(list, other_list);
    EXPECT_EQ(first_word(list, 0), tile_first(42, 82));
    EXPECT_EQ(first_word(list, 2), tile_first(21, 41));
    // Each level halves the one before and drops the fraction: 42, 21, 10 and 82, 41, 20.
    EXPECT_EQ(first_word(list, 4), tile_first(10, 20));
    EXPECT_EQ(first_word(list, 6), tile_first(0, 0)) << "a fourth level is not written";
    EXPECT_EQ(first_word(list, 1), settile.first);
    EXPECT_EQ(second_word(list, 2), tile_second(100, 100));
    EXPECT_EQ(first_word(other_list, 4), tile_first(10, 20));
    EXPECT_EQ(first_word(other_list, 6), tile_first(1, 1));
}

TEST_F(TextureScroll, SlotsEndAtTheFirstFreeOneAndABaseOfZeroIsSkipped) {
    const vaddr r = create(7, tile_second(60, 60), tile_first(0, 0));
    plant(list, {tile_size(0, 0, 60, 60), sync, tile_size(0, 0, 60, 60), enddl});
    slot(r, 0, 1, 2, 1);  // slot 0 free: slot 1 is never reached
    // This slot belongs to the second list, which is passed as 0 below; writing through it would
    // land at address 8 * index instead of in a list.
    slot(r, 1, 0, 0, 1);
    step(list, 0);
    // Any write would have shown the corner plus 2, so a window still at (0, 0) proves the command
    // was not reached.
    EXPECT_EQ(first_word(list, 2), tile_first(0, 0));
    EXPECT_EQ(first_word(list, 0), tile_first(0, 0));
}

// ---- The registry --------------------------------------------------------------

TEST_F(TextureScroll, TheTileSearchCountsMipLevelsAndStopsAtTheEnd) {
    // Commands 5 and 7 are two levels of one texture, so the second match for image_a is command
    // 11. The tiles after the end command must never be found.
    plant(list, {sync, settimg(image_b), tile_size(0, 0, 8, 8), settimg(image_a), sync, tile_size(0, 0, 8, 8), settile,
                 tile_size(0, 0, 4, 4), settile, sync, settimg(image_a), tile_size(0, 0, 8, 8), enddl,
                 settimg(image_a), tile_size(0, 0, 8, 8)});
    const vaddr out = 0x80560000;
    struct Case {
        uint32_t asset;
        int32_t n;
        int32_t index;
        uint32_t levels;
    } cases[] = {{asset_a, 0, 5, 2}, {asset_a, 1, 11, 1}, {asset_a, 2, -1, 0}, {asset_b, 0, 2, 1},
                 {0, 1, 5, 2},       {0, 3, -1, 0},      {99, 0, -1, 0},     {100000, 0, -1, 0}};
    for (const Case& c : cases) {
        // A value that no case expects shows that the level count is written on failure too, as 0.
        write_u32(out, 0xAAAA);
        EXPECT_EQ(S32(call(game::dl_find_texture_tile, list, c.asset, c.n, out)), c.index) << c.asset << "/" << c.n;
        EXPECT_EQ(read_u32(out), c.levels) << c.asset << "/" << c.n;
    }
    // A list that never ends is cut off rather than walked through memory.
    for (uint32_t i = 0; i < 0x5000; i++) write_u32(other_list + 8 * i, sync.first);
    // 0x5000 commands without an end are more than the search will walk, so it gives up with -1 as
    // for a missing tile.
    EXPECT_EQ(S32(call(game::dl_find_texture_tile, other_list, 0u, 0, out)), -1);
}

TEST_F(TextureScroll, AnyTextureAndAllTilesShareOneNewAutomaticKey) {
    plant(list, {settimg(image_a), tile_size(0, 0, 30, 30), settimg(image_b), tile_size(4, 4, 62, 62), settile,
                 tile_size(2, 2, 30, 30), enddl});
    // Asset 0 with -1 takes every tile of any image. The tiles share one record because the key is
    // drawn once per call, not once per tile.
    const vaddr last = add_dl(list, 0, -1, 0, 0, 8);
    const auto rs = records();
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(last, rs[0]);
    EXPECT_EQ(key_of(rs[0]), -2);
    EXPECT_EQ(read_u8(rs[0] + rec::levels), 2u) << "raised to the largest tile's levels";
    EXPECT_EQ(read_u16(rs[0] + rec::wrap_s), 32u) << "sized by the first tile";
    // Command 5 has no entry of its own, being the second level of the tile at 3.
    EXPECT_EQ((entries(rs[0])), (std::vector<std::pair<vaddr, uint32_t>>{{list, 1}, {list, 3}}));
    EXPECT_EQ(static_cast<int32_t>(read_u32(g::next_key)), -3);
    // Repeating the call on the same list does not join the first record: asset 0 draws a new key
    // each time, so no earlier record matches.
    add_dl(list, 0, -1, 0, 0, 8);
    ASSERT_EQ(records().size(), 2u);
    EXPECT_EQ(key_of(records()[1]), -3) << "the next call takes the next lower key";

    // The level form makes a record per tile, all keyed alike.
    const auto before = records().size();
    // Array 1 puts the command index into slots_b and leaves slots_a free, so the step patches
    // these only through its second list.
    add_level(list, 0, -1, 1, 0, 4);
    const auto rs2 = records();
    ASSERT_EQ(rs2.size(), before + 2);
    EXPECT_EQ(key_of(rs2[before]), -4);
    EXPECT_EQ(key_of(rs2[before + 1]), -4);
    EXPECT_EQ(read_u16(rs2[before + 1] + rec::slots_b), 3u);
    EXPECT_EQ(read_u8(rs2[before + 1] + rec::counts_b), 2u);
    EXPECT_EQ(read_u16(rs2[before + 1] + rec::slots_a), 0xFFFFu);
    EXPECT_EQ(static_cast<int8_t>(read_u8(rs2[before + 1] + rec::speed_t)), 4);
}

TEST_F(TextureScroll, TheSameAssetAndListAddNoSecondEntry) {
    plant(list, {settimg(image_a), tile_size(0, 0, 30, 30), enddl});
    plant(other_list, {settimg(image_a), tile_size(0, 0, 30, 30), sync, settimg(image_a), tile_size(0, 0, 30, 30), enddl});
    // Both tiles of the other list enter one record keyed by the asset, which the calls below then
    // join.
    const vaddr r = add_dl(other_list, asset_a, -1, 0, 2, 0);
    // Adds the third entry; its speeds of 5 are dropped because the record already exists.
    add_dl(list, asset_a, 0, 0, 5, 5);
    EXPECT_EQ(add_dl(list, asset_a, 0, 0, 5, 5), r) << "the last entry of the chain is found too";
    // Tile 1 of this list was registered by the first call, so the same record comes back without
    // a fourth entry.
    EXPECT_EQ(add_dl(other_list, asset_a, 1, 0, 9, 9), r) ;
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(entries(r).size(), 3u);
    EXPECT_EQ(static_cast<int8_t>(read_u8(r + rec::speed_s)), 2) << "a joined record keeps its speeds";
    EXPECT_EQ(static_cast<int32_t>(read_u32(g::next_key)), -2) << "a real asset spends no automatic key";

    // A new record takes the first tile; the rest of the call joins it.
    const vaddr fresh = add_dl(other_list, asset_a, -1, 1, 1, 1);
    EXPECT_NE(fresh, r);
    EXPECT_EQ(records().size(), 2u);
    EXPECT_EQ(entries(fresh).size(), 2u);

    // The level form never shares records.
    add_level(list, asset_a, 0, 0, 0, 1);
    add_level(list, asset_a, 0, 0, 0, 1);
    EXPECT_EQ(records().size(), 4u);
}

// A mod's join routine decides where a joining tile enters its record; the
// tile that starts the record does not ask it.
TEST_F(TextureScroll, AJoiningTileEntersAtTheIndexTheJoinGives) {
    plant(list, {settimg(image_a), tile_size(0, 0, 30, 30), sync, settimg(image_a), tile_size(4, 8, 62, 14), enddl});
    // The fake returns the index it was given plus 3, a value the real list would not produce, so
    // the stored entry shows whose answer was used. The index arrives in r4 and is taken as a
    // signed half.
    neighbours.fake(game::fn::tex_scroll_join_record,
                    [](uint8_t*, recomp_context* cx) { cx->r2 = static_cast<int16_t>(cx->r4) + 3; });
    const vaddr r = U32(call(game::tex_scroll_add_dl, list, asset_a, 1u, -1, 0u, 2, 0));
    ASSERT_NE(r, 0u);
    // The first tile keeps its own index 1; the second, found at 4, is stored as 7.
    EXPECT_EQ(entries(r), (std::vector<std::pair<vaddr, uint32_t>>{{list, 1}, {list, 4 + 3}}));
    ASSERT_EQ(neighbours.count(game::fn::tex_scroll_join_record), 1u);
    const auto join = neighbours.calls_to(game::fn::tex_scroll_join_record).at(0);
    EXPECT_EQ(join.u32("index"), 4u);
    EXPECT_EQ(join.address("record"), r);
    // The join is handed the joining tile's lower right corner, not that of the tile that sized
    // the record.
    EXPECT_EQ(join.u32("second_word"), tile_second(62, 14));
    EXPECT_EQ(join.u32("doubling"), 1u);
}

TEST_F(TextureScroll, NothingRegistersWhilePausedOrWithoutAList) {
    plant(list, {settimg(image_a), tile_size(0, 0, 30, 30), enddl});
    write_u8(g::game_paused, 1);
    EXPECT_EQ(add_dl(list, asset_a, -1, 0, 1, 1), 0u);
    EXPECT_TRUE(records().empty());
    EXPECT_NE(add_level(list, asset_a, -1, 0, 1, 1), 0u) << "the level form does not look at the pause";
    write_u8(g::game_paused, 0);
    EXPECT_EQ(add_dl(0, asset_a, -1, 0, 1, 1), 0u);
    EXPECT_EQ(add_level(0, asset_a, -1, 0, 1, 1), 0u);
    // The list holds only image_a, so asset_b finds no tile and no record is returned.
    EXPECT_EQ(add_dl(list, asset_b, -1, 0, 1, 1), 0u);
    // The object form takes its display list from the object's own field, so that has to be
    // planted first.
    write_u32(object + game::dbobj::display_list, list);
    EXPECT_NE(U32(call(game::tex_scroll_add_dbobj, object, asset_a, 0u, -1, 0u, 1, 1)), 0u);
    EXPECT_EQ(U32(call(game::tex_scroll_add_dbobj, 0u, asset_a, 0u, -1, 0u, 1, 1)), 0u);
}

TEST_F(TextureScroll, TheLevelFormGivesEveryTileARecordAndSlotOfItsOwn) {
    std::vector<Command> cmds;
    for (int i = 0; i < 7; i++) {
        cmds.push_back(settimg(image_a));
        cmds.push_back(tile_size(0, 0, 30, 30));
    }
    cmds.push_back(enddl);
    plant(list, cmds);
    add_level(list, asset_a, -1, 0, 0, 1);
    const auto rs = records();
    ASSERT_EQ(rs.size(), 7u);
    // Tiles sit at the odd commands, so record i holds 2 * i + 1, up to 13 for the seventh. Each
    // uses its own first slot, so seven tiles do not compete for the slots of one record.
    for (size_t i = 0; i < rs.size(); i++) EXPECT_EQ(read_u16(rs[i] + rec::slots_a), 2 * i + 1);
}

TEST_F(TextureScroll, SpeedsChangeOnLiveRecordsOnlyAndTheResetFreesThem) {
    plant(list, {settimg(image_a), tile_size(0, 0, 30, 30), enddl});
    const vaddr r = add_dl(list, asset_a, -1, 0, 1, 2);
    // Both speeds are replaced together: passing 0 for s clears the 1 it was registered with.
    call(game::tex_scroll_set_speed, r, 0u, static_cast<uint32_t>(-5));
    EXPECT_EQ(read_u8(r + rec::speed_s), 0u);
    EXPECT_EQ(static_cast<int8_t>(read_u8(r + rec::speed_t)), -5);
    call(game::tex_scroll_set_speed, 0u, 3u, 3u);  // ignored

    // Measured while the record is still allocated, so that the growth after the reset can only
    // come from freed memory.
    const uint32_t free_before = test::game_heap_largest_free(rdram);
    call(game::tex_scroll_reset);
    EXPECT_EQ(read_u32(g::records_head), 0u);
    EXPECT_EQ(read_u32(g::patches_tail), 0u);
    // Automatic keys start over from -2 as well.
    EXPECT_EQ(static_cast<int32_t>(read_u32(g::next_key)), -2);
    EXPECT_GT(test::game_heap_largest_free(rdram), free_before) << "records go back to the heap";

    // A caller still holding the old address changes nothing it no longer owns.
    write_u16(r + rec::speed_s, 0x1122);
    call(game::tex_scroll_set_speed, r, 7u, 7u);
    EXPECT_EQ(read_u16(r + rec::speed_s), 0x1122u);
}

TEST_F(TextureScroll, RegisteredEntriesScrollEveryFrame) {
    plant(list, {settimg(image_a), tile_size(0, 0, 30, 30), settile, tile_size(0, 0, 14, 14), enddl});
    const vaddr r = add_dl(list, asset_a, -1, 0, 16, 0);
    write_u32(object + game::dbobj::display_list, list);
    step();
    // The entries are patched through their own list address, without a level list being passed.
    // The second level shows half of the first.
    EXPECT_EQ(first_word(list, 1), tile_first(2, 2));
    EXPECT_EQ(first_word(list, 3), tile_first(1, 1));
    step();
    EXPECT_EQ(first_word(list, 1), tile_first(4, 2));
    // Two steps of 16 have been added although the window shows only the first, as the last
    // advance comes after the write.
    EXPECT_EQ(read_u16(r + rec::pos_s), 32u);
}

// ---- The frame's scene step into the real registry -----------------------------

class SceneryRun : public TextureScroll {};

TEST_F(SceneryRun, TheSceneStepMovesARegisteredLevelScroll) {
    namespace ss = game::scene_state;
    const vaddr header = 0x80540000;
    // A cleared header keeps stale words from being read as level settings by the scene step.
    for (uint32_t i = 0; i < 0x60; i += 4) write_u32(header + i, 0);
    write_u32(ss::level_info_header, header);
    write_u8(ss::mp_room_flag, 1);
    // These two are faked so that the scroll step is what remains to be seen in the lists.
    neighbours.fake(game::fn::scene_frame_stub);
    neighbours.fake(game::fn::texture_wobble_update);
    plant(list, {settimg(image_a), tile_size(0, 0, 62, 62), enddl});
    plant(other_list, {sync, settimg(image_a), tile_size(0, 0, 62, 62), enddl});
    // The scene step hands this pair to the scroll step: the first word serves the records of
    // array 0, the second those of array 1.
    write_u32(ss::tile_offset_args, list);
    write_u32(ss::tile_offset_args + 4, other_list);
    // Registered through the address the level set-ups use.
    game::call_address(rdram, &ctx, game::fn::tex_scroll_add_level.address, list, asset_a, 0u, -1, 0u, 0u, 0, 8);
    // The array number has to match the list's place in the pair above; with 0 here its command
    // index would be applied to the first list.
    game::call_address(rdram, &ctx, game::fn::tex_scroll_add_level.address, other_list, asset_a, 0u, -1, 0u, 1u, 0, 8);
    for (int i = 0; i < 3; i++) call(game::scene_frame_hooks, 0u, 0u);
    // Speed 8 is one unit a tick. The third frame shows the position after two advances, so t is 2
    // + 2 = 4 while s stays at 2.
    EXPECT_EQ(first_word(list, 1), tile_first(2, 4));
    EXPECT_EQ(first_word(other_list, 2), tile_first(2, 4));
}

TEST_F(SceneryRun, TheObjectPassStartsAnObjectsScrollOnce) {
    // The object table sits where the other tests keep their lists.
    test::DbObjects objects(rdram, 1);
    const vaddr object_list = 0x80580000;
    plant(object_list, {sync, settimg(image_b), tile_size(0, 0, 30, 30), enddl});
    objects[0].u32(game::dbobj::display_list, object_list).u32(game::dbobj::routine, game::fn::event_start_update.address);
    objects[0].u32(game::dbobj::routine_params, 0x08000000u | asset_b);  // s speed 8
    // The pass runs twice on purpose: the handler must notice that its scroll is already started,
    // or a second record would appear.
    call(game::dbobj_update_all);
    call(game::dbobj_update_all);
    const auto rs = records();
    ASSERT_EQ(rs.size(), 1u);
    // The object keeps the record's address in its own state, which ties the scroll to this
    // object.
    EXPECT_EQ(objects[0].u32(0x7C), rs[0]);
    EXPECT_EQ((entries(rs[0])), (std::vector<std::pair<vaddr, uint32_t>>{{object_list, 2}}));
    step();
    step();
    // Speed 8 moves s by one unit between the two steps, from 2 to 3.
    EXPECT_EQ(first_word(object_list, 2), tile_first(3, 2));
}

TEST_F(SceneryRun, TheObjectPassRunsARoomFourWave) {
    test::plant_game_maths(rdram);
    test::DbObjects objects(rdram, 1);
    const vaddr model = 0x80580000, out = 0x80581000;
    // Two vertices of 16 bytes each, cleared in the model and in the output, so any height found
    // later was written by the wave.
    for (uint32_t i = 0; i < 32; i += 4) write_u32(model + i, 0);
    for (uint32_t i = 0; i < 32; i += 4) write_u32(out + i, 0);
    objects[0].u16(game::dbobj::vertex_count, 2).u32(game::dbobj::source_vertices, model);
    objects[0].u32(game::dbobj::vertex_buffers, out).u32(game::dbobj::routine, game::fn::water_wave_update.address).u8(game::dbobj::id, 0xF1);
    write_f32(game::water_wave_data::origin_z, 64.0f);
    write_f32(game::water_wave_data::room4_phase_scale, 1.0f);
    write_f32(game::water_wave_data::shore_line, -1000.0f);
    write_u32(0x800BE9F0, 4);
    call(game::dbobj_update_all);
    EXPECT_NE(objects[0].u32(game::water_wave_data::state), 0u);
    // The height is the second halfword of a vertex, hence the offset of 2.
    EXPECT_EQ(static_cast<int16_t>(read_u16(out + 2)), 0) << "phase 64: cos 0";
    // Read after the first pass rather than before it, so the comparison below sees the pulse and
    // not the handler's first set-up.
    const uint8_t alpha = objects[0].u8(game::dbobj::opacity);
    for (int i = 0; i < 20; i++) call(game::dbobj_update_all);
    EXPECT_NE(static_cast<int16_t>(read_u16(out + 2)), 0) << "the wave moved on";
    EXPECT_NE(objects[0].u8(game::dbobj::opacity), alpha) << "id 0xF1 pulses its alpha";
}

} // namespace tex_scroll_test
