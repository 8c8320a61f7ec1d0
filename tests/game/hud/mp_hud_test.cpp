// The multiplayer HUD's panels, race texts and overview map: what each view
// shows for the elements the game kind asks for.
#include <algorithm>

#include "game/hud/text_queue.h"
#include "game/hud/time_displays.h"
#include "hud/mp_hud_fixture.h"

namespace {

namespace mh = game::mp_hud;
namespace hr = game::hud_radar;
using test::MultiplayerHud;
using test::Rect;
using test::Words;

// Address where the tests plant the record of a path mover. Once mh::path_movers points here, the
// race texts have a track to report on.
constexpr game::vaddr movers = 0x805C0000;

namespace vr = game::viewport_record;

TEST_F(MultiplayerHud, NoElementsWriteOnlyTheSetUpCall) {
    draw_flags(0);
    // A track is planted so that the missing race texts come from the zero flag word and not from
    // the absence of a track.
    write_u32(mh::path_movers, movers);
    // The whole list must be this one display list call, so the set-up is written even when no
    // element is asked for.
    EXPECT_EQ(words(draw()), (std::vector<Words>{{0xDE000000, mh::setup_dl}}));
    EXPECT_EQ(neighbours.count(game::fn::print_text), 0u);
}

// Five elements are asked for in both views, and slot 1 is marked as empty. Both players still
// have health planted, so the bare second view must come from the slot byte and not from empty
// stats.
TEST_F(MultiplayerHud, AViewWithoutAPlayerKeepsOnlyItsTimerBar) {
    draw_flags(0x0002 | 0x0400 | 0x0800 | 0x0004 | 0x0010);
    write_u8(mh::slot_setup + 1, mh::no_player);
    // View 1 has no player state to take a time from, so this byte becomes the length of its bar
    // in pixels, 40 here.
    write_u8(mh::timer_bar_start + 1, 40);
    stats[{0, 4}] = 4;
    stats[{1, 4}] = 4;
    write_u16(record + mh::view_scores, 12);
    write_u8(mh::view_places, 2);
    // With view 0's place byte at 2, the second printed text must show this 300.
    write_u32(places + 0x20 + 8, 300);
    // View 0's player shows a status icon (kind 9) and a state bar.
    write_u8(state(0) + 0x75, 9);
    // Mode 30 makes the state's flag byte count. Bit 0, set below, turns the time 0x100 into a bar
    // of 0x100 >> 4 = 16 pixels.
    write_u32(character(0), 30);
    write_u8(state(0) + 0x128, 0x01);
    write_u16(state(0) + 0x12C, 0x100);
    const game::vaddr end = draw();
    // Rectangle corners are in quarter pixels, so 4 * 160 is the line between the two views.
    for (const Rect& r : rects(end)) EXPECT_LT(r.x1, 4 * 160) << "nothing in view 1";
    const auto texts = neighbours.calls_to(game::fn::print_text);
    ASSERT_EQ(texts.size(), 2u);
    // View 0 spans 0 to 160, so its middle is 80. The score goes at 80 - 8 = 72 and the points at
    // 80 + 16 = 96.
    EXPECT_EQ(texts[0].u32("x"), 72u) << "score: the middle of view 0, 8 to the left";
    EXPECT_EQ(texts[0].raw().stack[0], 12u);
    EXPECT_EQ(texts[1].u32("x"), 96u);
    EXPECT_EQ(texts[1].raw().stack[0], 300u) << "points of place 2";
    // Timer bars: view 0's from its state (0x100 >> 4), view 1's from the
    // start byte, both ending 30 pixels inside the view.
    EXPECT_EQ(fills(end), (std::vector<Words>{{0xF6000000 | 130 << 14 | 14 << 2, (130 - 16) << 14 | 10 << 2},
                                              {0xF6000000 | 290 << 14 | 14 << 2, (290 - 40) << 14 | 10 << 2}}));
}

// The lives digit: the image loaded once for the first view, its cell
// picked by lives AND 3 across and lives >> 2 down, at S[5] right of the
// view's left and S[6] down; without the image the render state is still
// written and no digit drawn.
TEST_F(MultiplayerHud, TheLivesDigitTakesItsCellFromTheLivesCount) {
    draw_flags(0x0002);
    // Uneven, distinct texel origins, so that a swapped or wrong index gives a different cell.
    const uint8_t across[4] = {2, 9, 17, 24}, down[4] = {1, 12, 23, 30};
    for (uint32_t i = 0; i < 4; i++) {
        write_u8(mh::lives_s + i, across[i]);
        write_u8(mh::lives_t + i, down[i]);
    }
    // 6 AND 3 is 2 and 6 >> 2 is 1, which gives texel (across[2], down[1]) = (17, 12). For 9 the
    // indices are 1 and 2, which gives (9, 23).
    stats[{0, 3}] = 6;  // cell (2, 1)
    stats[{1, 3}] = 9;  // cell (1, 2)
    // Render modes, a pipe sync and the environment colour, white at half alpha. They are kept
    // apart from the image load because the case without an image expects them too.
    const std::vector<Words> state = {{0xEF002C3F, 0x00504244}, {0xE7000000, 0}, {0xFB000000, 0xFFFFFF80}};
    // After the set-up call comes the image load: image address, load tile, load sync, block load,
    // pipe sync, then the drawing tile and its size. The size 0x7C is 31 in quarter texels, so the
    // tile covers 32 by 32 texels.
    std::vector<Words> want = {{0xDE000000, mh::setup_dl},  {0xFD180000, digits},           {0xF5180000, 0x07094250},
                               {0xE6000000, 0},             {0xF3000000, 0x073FF000},       {0xE7000000, 0},
                               {0xF5181000, 0x00094250},    {0xF2000000, 0x0007C07C}};
    want.insert(want.end(), state.begin(), state.end());
    const game::vaddr end = draw();
    const std::vector<Words> all = words(end);
    // Without this stop, the range built below could run past the end of a list that is too short.
    ASSERT_GE(all.size(), want.size());
    EXPECT_EQ(std::vector<Words>(all.begin(), all.begin() + static_cast<long>(want.size())), want);
    const std::vector<Rect> r = rects(end);
    ASSERT_EQ(r.size(), 2u);
    // Each digit is 5 pixels wide and 7 high. View 1's has the same place within its view, 160
    // pixels further right.
    EXPECT_EQ((std::vector<int32_t>{r[0].x0, r[0].y0, r[0].x1, r[0].y1, r[0].s, r[0].t}),
              (std::vector<int32_t>{4 * 5, 4 * 6, 4 * 10, 4 * 13, 17, 12}));
    EXPECT_EQ((std::vector<int32_t>{r[1].x0, r[1].y0, r[1].x1, r[1].y1, r[1].s, r[1].t}),
              (std::vector<int32_t>{4 * 165, 4 * 6, 4 * 170, 4 * 13, 9, 23}));

    // Flags and lives stay as they were, so the shorter list is due to the missing image alone.
    test::plant_loaded_asset(rdram, game::score_assets::digits, game::assets::NULL_ASSET, 0);
    std::vector<Words> without = {{0xDE000000, mh::setup_dl}};
    without.insert(without.end(), state.begin(), state.end());
    EXPECT_EQ(words(draw()), without);
}

TEST_F(MultiplayerHud, HealthBarsSplitTheUnits) {
    draw_flags(0x0010);
    views(1);
    // Moving the left edge away from 0 shows that the bars are placed from the view and not from
    // the screen.
    write_f32(records + vr::left, 100.0f);
    // A unit is 5 pixels wide and the odd one goes to the upper bar: health 7 splits into 4 and 3,
    // so 20 and 15. A bar of no units is not drawn, as with health 1, and 13 stops at six units in
    // each bar. Zero and negative health draw nothing.
    struct Row {
        int32_t health;
        std::vector<int32_t> widths;  // upper bar, then lower bar
    } const rows[] = {{7, {20, 15}}, {1, {5}}, {0, {}}, {2, {5, 5}}, {13, {30, 30}}, {-2, {}}};
    for (const Row& r : rows) {
        stats[{0, 4}] = r.health;
        std::vector<int32_t> widths;
        for (const Rect& each : rects(draw())) {
            widths.push_back((each.x1 - each.x0) / 4);
            // Both bars end at pixel 100 + 5 + 22 = 127 whatever their length, so losing health
            // moves the left end.
            EXPECT_EQ(each.x1, 4 * (100 + 5 + 22)) << "right-aligned";
            EXPECT_EQ(each.s, 49);
        }
        EXPECT_EQ(widths, r.widths) << r.health;
    }
}

TEST_F(MultiplayerHud, StatusIconsFollowWhatThePlayerDoes) {
    draw_flags(0x0004);
    views(1);
    // The kind is the player state's byte 0x75, the mode word the first word of the character
    // record, the repeat count the state's byte 0x1AE and the hidden flag the character's byte
    // 0x13C. Each row writes all four, so nothing carries over from the row before.
    struct Row {
        const char* what;
        uint8_t kind;
        int32_t mode_word;
        int8_t repeats;
        uint8_t hidden;
        // The sheet has three icons to a row, 25 texels apart, and rows 10 texels apart. Icon n
        // starts at (25 * (n % 3), 10 * (n / 3)), so icon 7 is at (25, 20) and the repeated icon
        // at (50, 30) is number 11.
        std::vector<std::pair<int32_t, int32_t>> origins;  // texels of each icon drawn
    } const rows[] = {
        {"kind 9: icon 0", 9, 0, 0, 0, {{0, 0}}},
        {"kind 20: icon 3", 20, 0, 0, 0, {{0, 10}}},
        {"kind 63: icon 3", 63, 0, 0, 0, {{0, 10}}},
        {"kind 21: icon 7", 21, 0, 0, 0, {{25, 20}}},
        {"kind 22: icon 1", 22, 0, 0, 0, {{25, 0}}},
        {"kind 24: icon 6", 24, 0, 0, 0, {{0, 20}}},
        {"kind 65: icon 6", 65, 0, 0, 0, {{0, 20}}},
        {"kind 32: icon 5", 32, 0, 0, 0, {{50, 10}}},
        {"kind 33: icon 12", 33, 0, 0, 0, {{0, 40}}},
        {"kind 34: icon 9", 34, 0, 0, 0, {{0, 30}}},
        {"kind 35: icon 10", 35, 0, 0, 0, {{25, 30}}},
        {"kind 36: icon 13", 36, 0, 0, 0, {{25, 40}}},
        {"kind 37: icon 14", 37, 0, 0, 0, {{50, 40}}},
        {"kind 38 holds items, no icon", 38, 0, 0, 0, {}},
        {"kind 50 repeats", 50, 0, 3, 0, {{50, 30}, {50, 30}, {50, 30}}},
        {"a repeat count of 0 still draws once", 51, 0, 0, 0, {{50, 30}}},
        {"kind 64: icon 4 three texels up", 64, 0, 0, 0, {{25, 7}}},
        {"mode 31 clears the kind", 9, 31, 0, 0, {}},
        {"a held character hides the icon", 9, 0, 0, 1, {}},
        {"an unknown kind outside room 26", 99, 0, 0, 0, {}},
    };
    for (const Row& r : rows) {
        write_u8(state(0) + 0x75, r.kind);
        write_u32(character(0), static_cast<uint32_t>(r.mode_word));
        write_u8(state(0) + 0x1AE, static_cast<uint8_t>(r.repeats));
        write_u8(character(0) + 0x13C, r.hidden);
        std::vector<std::pair<int32_t, int32_t>> origins;
        std::vector<int32_t> xs;
        for (const Rect& each : rects(draw())) {
            origins.emplace_back(each.s, each.t);
            xs.push_back(each.x0 / 4);
        }
        EXPECT_EQ(origins, r.origins) << r.what;
        // Repeated icons are laid from right to left, each copy 18 pixels left of the one before.
        if (xs.size() > 1) {
            EXPECT_EQ(xs[0] - xs[1], 18) << r.what;
        }
    }
    // Icon 4 sits a pixel lower and two shorter than its row; icon 1 is a
    // pixel shorter than its row.
    write_u32(character(0), 0);
    write_u8(state(0) + 0x75, 64);
    const std::vector<Rect> r = rects(draw());
    ASSERT_EQ(r.size(), 1u);
    // Icon 4 is in row 1, planted 8 + 1 = 9 high. It is drawn 7 pixels high and starts at y 6
    // where other icons start at 5.
    EXPECT_EQ(r[0].y0, 4 * (5 + 1));
    EXPECT_EQ(r[0].y1 - r[0].y0, 4 * (9 - 2));
    write_u8(state(0) + 0x75, 22);
    const std::vector<Rect> one = rects(draw());
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].y0, 4 * 5);
    // Icon 1 is in row 0, planted 8 high, so 7 pixels remain.
    EXPECT_EQ(one[0].y1 - one[0].y0, 4 * (8 - 1));
    // Another kind in room 26: icon 4 four texels lower in the sheet.
    write_u32(game::hud_draw_state::current_room, 26);
    // The same kind 99 drew nothing in the table above, so the icon now comes from the room number
    // alone.
    write_u8(state(0) + 0x75, 99);
    const std::vector<Rect> in_room = rects(draw());
    ASSERT_EQ(in_room.size(), 1u);
    // Icon 4's row starts at t 10, and four texels lower is 14.
    EXPECT_EQ(std::make_pair(in_room[0].s, in_room[0].t), std::make_pair(25, 14));
    // Kind 56 has no status icon there either: only its state icon shows.
    write_u8(state(0) + 0x75, 56);
    const std::vector<Rect> kind56 = rects(draw());
    ASSERT_EQ(kind56.size(), 1u);
    // This is icon 4 moved three texels down by the second pass, 10 + 3 = 13. A first-pass icon
    // would have been a second rectangle at t 14.
    EXPECT_EQ(std::make_pair(kind56[0].s, kind56[0].t), std::make_pair(25, 13));
}

// The second icon pass, from sheet 1: a state's flags in mode 30, else the
// trigger kind; the timer bars it feeds.
TEST_F(MultiplayerHud, StateIconsAndTheirTimerBars) {
    // The same flag as for the status icons: one element bit drives both icon passes and the timer
    // bars.
    draw_flags(0x0004);
    views(1);
    struct Row {
        const char* what;
        int32_t mode_word;
        uint8_t flags, kind;
        // How the time becomes a bar depends on what is shown: 0x1C0 >> 6 is 7 for bit 7 and 0x1C0
        // >> 4 is 0x1C for bit 0. For bit 4, 0x25 << 3 is 0x128, of which the low byte 0x28 is
        // kept.
        uint16_t time;
        int8_t repeats;
        // Icons picked by a flag bit start at their row's own t, those picked by a kind three
        // texels lower. Icon 7 is therefore at 20 + 3 = 23.
        std::vector<std::pair<int32_t, int32_t>> origins;
        int32_t bar, inset;  // bar 0: none
    } const rows[] = {
        {"mode 30, bit 1: icon 3, no bar", 30, 0x02, 0, 0x1C0, 0, {{0, 10}}, 0, 0},
        {"mode 30, bit 7: icon 0, time >> 6", 30, 0x80, 0, 0x1C0, 0, {{0, 0}}, 7, 30},
        {"mode 30, bit 4: icon 9, the low byte of time << 3", 30, 0x10, 0, 0x25, 0, {{0, 30}}, 0x28, 30},
        {"mode 30, bit 0 first", 30, 0x91, 0, 0x1C0, 0, {{0, 20}}, 0x1C, 30},
        {"mode 30, no bit: nothing", 30, 0x20, 0, 0x1C0, 0, {}, 0, 0},
        {"kind 48: icon 6 repeated, three texels lower", 0, 0, 48, 0, 2, {{0, 23}, {0, 23}}, 0, 0},
        {"kind 49 repeats at least once", 0, 0, 49, 0, -1, {{0, 23}}, 0, 0},
        {"kind 55: icon 7", 0, 0, 55, 0, 0, {{25, 23}}, 0, 0},
        {"kind 56: icon 4, none in the first pass", 0, 0, 56, 0, 0, {{25, 13}}, 0, 0},
        {"kind 57: icon 10", 0, 0, 57, 0, 0, {{25, 33}}, 0, 0},
        {"kind 62: a bar 15 inside the edge", 0, 0, 62, 0x1C0, 0, {}, 0x1C, 15},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        write_u32(character(0), static_cast<uint32_t>(r.mode_word));
        write_u8(state(0) + 0x128, r.flags);
        write_u8(state(0) + 0x75, r.kind);
        write_u16(state(0) + 0x12C, r.time);
        write_u8(state(0) + 0x1AE, static_cast<uint8_t>(r.repeats));
        neighbours.clear_calls();
        const game::vaddr end = draw();
        std::vector<std::pair<int32_t, int32_t>> origins;
        for (const Rect& each : rects(end)) origins.emplace_back(each.s, each.t);
        EXPECT_EQ(origins, r.origins);
        std::vector<Words> bars;
        if (r.bar != 0) {
            // The bar ends at the inset from the view's right edge and grows to the left. For kind
            // 62 that is 160 - 15 = 145, and a length of 0x1C makes it start at 117.
            const uint32_t x1 = 160 - static_cast<uint32_t>(r.inset);
            bars.push_back({0xF6000000 | x1 << 14 | 14 << 2, (x1 - static_cast<uint32_t>(r.bar)) << 14 | 10 << 2});
        }
        EXPECT_EQ(fills(end), bars);
    }
}

// Held items: set by a kind 38 or 58 with health, then drawn for every
// view with such a kind, by its own count, in the cell its room or
// character type picks.
TEST_F(MultiplayerHud, HeldItemsByRoomAndCharacterType) {
    draw_flags(0x0004);
    views(2);
    // Plants all that the held items depend on for one player: kind and count in the player state,
    // health and character type in the character record.
    const auto plant = [&](uint32_t v, uint8_t kind, uint8_t health, uint8_t count, uint8_t type) {
        write_u8(state(v) + 0x75, kind);
        write_u8(character(v) + 0x1CA, health);
        write_u8(state(v) + 0x19A, count);
        write_u8(character(v) + 0x04, type);
    };
    struct Cell {
        int32_t x0, y0, x1, y1, s, t;  // pixels, texels
        // Lets the vectors of cells below be compared element by element.
        bool operator==(const Cell&) const = default;
    };
    struct Row {
        const char* what;
        int32_t room;
        uint8_t health0, type0, type1;
        // Cells in drawing order: view 0's two copies, then view 1's single one. The copies step
        // 11 pixels to the left whether the item is 5 or 11 wide, and view 1's starts at 145 + 160
        // = 305.
        std::vector<Cell> cells;
    } const rows[] = {
        {"small, then wide by type", 1, 1, 117, 59,
         {{145, 5, 150, 25, 6, 8}, {134, 5, 139, 25, 6, 8}, {305, 5, 316, 19, 16, 15}}},
        {"another type", 1, 1, 177, 3, {{145, 5, 150, 25, 6, 8}, {134, 5, 139, 25, 6, 8}, {305, 5, 313, 14, 18, 3}}},
        {"wide in room 63", 63, 1, 117, 3,
         {{145, 5, 156, 19, 16, 15}, {134, 5, 145, 19, 16, 15}, {305, 5, 316, 19, 16, 15}}},
        {"nobody with health: none", 1, 0, 117, 59, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        write_u32(game::hud_draw_state::current_room, r.room);
        plant(0, 38, r.health0, 2, r.type0);
        // Player 1 has no health in any row, yet its view shows an item as long as player 0 has
        // some. One healthy holder is enough to switch the items on for both views.
        plant(1, 58, 0, 1, r.type1);
        neighbours.clear_calls();
        const game::vaddr end = draw();
        std::vector<Cell> cells;
        for (const Rect& each : rects(end)) cells.push_back({each.x0 / 4, each.y0 / 4, each.x1 / 4, each.y1 / 4, each.s, each.t});
        EXPECT_EQ(cells, r.cells);
        const std::vector<Words> loads = only(words(end), 0xFD);
        // The image is loaded once for both views and all copies, and not at all when no item is
        // drawn.
        EXPECT_EQ(std::count(loads.begin(), loads.end(), Words{0xFD100000, held_icons}), r.cells.empty() ? 0 : 1);
    }
}

TEST_F(MultiplayerHud, AWideLayoutGrowsTheMapAndItsDots) {
    draw_flags(0x1000);
    views(1);
    write_u8(hr::human_player_count, 1);
    write_u8(hr::participant_count, 2);
    write_f32(mh::map_scale, 1.5f);
    write_f32(mh::map_scale_wide, 2.0f);
    // Character 0 stays at x 0, so the distance between the two dots is this 10 at the scale in
    // use.
    write_f32(character(1) + 0x14, 10.0f);
    struct Row {
        float layout_x;
        // At layout scale 1 the distance is 10 * 1.5 = 15. At 1.25 it is 30, which matches both
        // scales multiplied, 10 * 1.5 * 2.0. The map grows from 64 to 99 pixels and a dot from 2
        // to 3.
        int32_t map, dot, apart;  // in 10.2 units
    } const rows[] = {{1.0f, 4 * 64, 8, 15}, {1.25f, 4 * 99, 12, 30}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.layout_x);
        write_f32(game::layout_scale_x, row.layout_x);
        const std::vector<Rect> r = rects(draw());
        // The map comes first, then a dot for each of the two participants in character order.
        ASSERT_EQ(r.size(), 3u);
        EXPECT_EQ(r[0].x1 - r[0].x0, row.map);
        EXPECT_EQ(r[1].x1 - r[1].x0, row.dot);
        EXPECT_EQ(r[2].x0 - r[1].x0, row.apart) << "x 10 at the map's scale";
    }
    const game::vaddr second_map = 0x805B2000;
    test::plant_loaded_asset(rdram, mh::second_map_asset, second_map, 0x1000);
    for (const auto& [bits, image] : {std::pair{uint16_t{0}, map_image}, {uint16_t{0x40}, second_map}}) {
        write_u16(mh::option_bits, bits);
        const std::vector<Words> loads = only(words(draw()), 0xFD);
        // The list holds a single image load, so the second map replaces the first and is not
        // drawn over it.
        EXPECT_EQ(loads, (std::vector<Words>{{0xFD700000, image}})) << "option bit 0x40 picks the second map";
    }
}

// A dot's corners: the map's centre moved by the two game-data offsets
// (x by 0x8009DE78, y by 0x8009DE74), then by the truncated world x and z
// at the map's scale, truncated last.
TEST_F(MultiplayerHud, AMapDotSitsAtItsWorldPlaceFromTheMapsOffsetCentre) {
    draw_flags(0x1000);
    views(1);
    write_u8(hr::human_player_count, 1);
    write_u8(hr::participant_count, 1);
    write_f32(mh::map_scale, 1.5f);
    // The offsets are added in quarter pixels, so 2.75 moves the dot by less than one pixel.
    write_f32(mh::map_offset_x, 2.75f);
    write_f32(mh::map_offset_y, -3.5f);
    // World places lose their fraction before scaling, so 10.6 counts as 10 and gives 15. The left
    // edge is 512 + 2.75 + 15 less half the 8-unit dot, 525.75, cut to 525. With the fraction
    // kept, 15.9 would put it at 526.
    write_f32(character(0) + 0x14, 10.6f);
    write_f32(character(0) + 0x1C, -7.3f);
    const std::vector<Rect> r = rects(draw());
    ASSERT_EQ(r.size(), 2u);
    // Centre (512, 180) in 10.2 units: x 512 + 2.75 + 15, y 180 - 3.5 - 10.
    EXPECT_EQ((std::vector<int32_t>{r[1].x0, r[1].y0, r[1].x1, r[1].y1}), (std::vector<int32_t>{525, 162, 533, 170}));
}

TEST_F(MultiplayerHud, TheRadarTakesTheCursorWhileTheMapIsShown) {
    draw_flags(0x0020);
    // An address the HUD would not reach by itself here, so getting it back shows that the radar's
    // return value is passed on as the end of the list.
    const game::vaddr after = list + 0x400;
    neighbours.fake(game::fn::hud_radar_draw, after);
    EXPECT_EQ(draw(), after);
    const test::DeclaredCall radar = neighbours.last(game::fn::hud_radar_draw);
    EXPECT_EQ(radar.address("dl"), list + 8) << "after the set-up call";
    EXPECT_EQ(radar.words({"mode_bits", "form"}), (std::vector<uint32_t>{0x2C30, 0}));
    // The byte that hides the map also switches off the radar. It is then not called and the list
    // ends after the set-up call's 8 bytes.
    write_u8(mh::map_hidden, 1);
    neighbours.clear_calls();
    EXPECT_EQ(draw(), list + 8);
    EXPECT_EQ(neighbours.count(game::fn::hud_radar_draw), 0u);
}

TEST_F(MultiplayerHud, RaceTextsNeedATrackAndEndWithTheLastLap) {
    draw_flags(0x0080);
    views(1);
    write_u8(mh::race_lap_count, 3);
    // The race element is asked for, but a null mover pointer means there is no track, so neither
    // times nor texts may be printed.
    write_u32(mh::path_movers, 0);
    draw();
    EXPECT_EQ(neighbours.count(game::fn::hud_print_time), 0u) << "no track";
    EXPECT_EQ(neighbours.count(game::fn::print_text), 0u);

    write_u32(mh::path_movers, movers);
    write_u32(movers + mh::mover_clock, 5000);
    // A last lap of -1 or 0 counts as none and its time is left out. With all three laps done the
    // place, the lap number and the running clock stop, and the last lap's time stays.
    struct Row {
        int8_t laps_done;
        int32_t last_lap;
        size_t times, texts;
    } const rows[] = {{0, -1, 1, 2}, {1, 0, 1, 2}, {2, 1800, 2, 2}, {3, 1800, 1, 0}};
    for (const Row& r : rows) {
        // Calls pile up from draw to draw, so each row has to start from an empty record for its
        // counts to hold.
        neighbours.clear_calls();
        write_u8(movers + mh::mover_lap, static_cast<uint8_t>(r.laps_done));
        write_u32(movers + mh::mover_last_lap, static_cast<uint32_t>(r.last_lap));
        draw();
        // The last lap's time under the view's top left, the running clock
        // at the middle of its foot (view 0: 160 x 240).
        std::vector<std::vector<uint32_t>> times, want_times;
        for (const auto& t : neighbours.calls_to(game::fn::hud_print_time)) times.push_back(t.words({"x", "y", "time", "flags"}));
        if (r.last_lap > 0) want_times.push_back({23, 30, static_cast<uint32_t>(r.last_lap), 0xC0});
        // A count above what the last lap accounts for means the running clock is expected as
        // well. In the final row the last lap fills the count of 1, so no clock may appear.
        if (r.times > want_times.size()) want_times.push_back({80, 228, 5000, 0xC0});
        EXPECT_EQ(times, want_times) << int{r.laps_done};
        const auto texts = neighbours.calls_to(game::fn::print_text);
        ASSERT_EQ(texts.size(), r.texts) << int{r.laps_done};
        if (r.texts) {
            EXPECT_EQ(texts[0].words({"x", "y"}), (std::vector<uint32_t>{80, 5})) << "the place, centred at the top";
            EXPECT_EQ(texts[1].raw().stack[0], static_cast<uint32_t>(r.laps_done + 1)) << "lap number";
        }
    }
}

TEST_F(MultiplayerHud, TheMapSitsAtViewZerosRightEdgeWithADotPerCharacter) {
    draw_flags(0x1000);
    // Two views stacked: view 1 starts at y 120.
    views(2);
    // The fixture places its two views side by side, so the edges are rewritten to give both the
    // full width of 320.
    write_f32(records + vr::size + vr::left, 0.0f);
    write_f32(records + vr::size + vr::right, 320.0f);
    write_f32(records + vr::size + vr::top, 120.0f);
    write_f32(records + vr::right, 320.0f);
    write_u8(hr::human_player_count, 2);
    write_u8(hr::participant_count, 3);
    write_f32(mh::map_scale, 1.0f);
    // Player 0 and 1 humans with lives; 2 a participant out of lives with a
    // radar colour; 3 a participant out without one; 4 a bystander with a
    // radar colour; 5 one without.
    const int32_t lives[] = {3, 3, 0, 0, 0, 0};
    const uint8_t colour[] = {0, 0, 1, 0, 2, 0};
    for (uint32_t i = 0; i < 6; i++) {
        stats[{i, 3}] = lives[i];
        write_u8(character(i) + 0x328, colour[i]);
        write_f32(character(i) + 0x14, static_cast<float>(i));
    }
    const std::vector<Rect> r = rects(draw());
    // For each view, one map and four dots: characters 3 and 5, out of lives and without a radar
    // colour, get none.
    ASSERT_EQ(r.size(), 2u * 5u);
    // The map's centre is 32 pixels inside the right edge, at 288. Half its width is 128 quarter
    // pixels, so it covers x 256 to 320.
    EXPECT_EQ(r[0].x0, 4 * (320 - 32) - 128);
    EXPECT_EQ(r[0].x1 - r[0].x0, 4 * 64);
    EXPECT_EQ(r[5].x0, r[0].x0) << "view 1's map also at view 0's edge";
    EXPECT_EQ(r[5].y0 - r[0].y0, 4 * 120) << "at its own view's height";
    std::vector<uint32_t> dots;
    for (size_t i = 1; i < 5; i++) dots.push_back(r[i].colour);
    // Seen from view 0: its own player green, character 1 red, character 2 red although out of
    // lives, and character 4 white.
    EXPECT_EQ(dots, (std::vector<uint32_t>{0x00FF00FF, 0xFF0000FF, 0xFF0000FF, 0xFFFFFFFF}));
    EXPECT_EQ(r[6].colour, 0xFF0000FFu) << "player 0 seen from view 1";
    EXPECT_EQ(r[7].colour, 0x00FF00FFu) << "view 1's own dot";

    // The map's flag is still set, so this byte alone takes away the map and its dots in both
    // views.
    write_u8(mh::map_hidden, 1);
    EXPECT_TRUE(rects(draw()).empty());
}

TEST_F(MultiplayerHud, AMissingImageSkipsItsPiecesAndKeepsTheCursor) {
    const game::vaddr flag = 0x805E0000;
    // A value other than 0 and 1, so that the 1 read back must have been written by the load.
    write_u8(flag, 7);
    EXPECT_EQ(U32(call(game::hud_icon_sheet_load, list, 1, flag)), list + 11 * 8);
    EXPECT_EQ(read_u8(flag), 1);
    test::plant_loaded_asset(rdram, game::score_assets::icons_b, game::assets::NULL_ASSET, 0);
    // With no image the cursor comes back unmoved, so nothing is added to the list, and the flag
    // drops from 1 to 0.
    EXPECT_EQ(U32(call(game::hud_icon_sheet_load, list, 1, flag)), list);
    EXPECT_EQ(read_u8(flag), 0);

    test::plant_loaded_asset(rdram, game::score_assets::side_icons, game::assets::NULL_ASSET, 0);
    // The side counts depend on their image as a whole: without it the numbers are left out along
    // with the icons.
    EXPECT_EQ(U32(call(game::mp_side_counts_draw, list, 800, 1)), list);
    EXPECT_EQ(neighbours.count(game::fn::print_text), 0u);
}

} // namespace
