// The multiplayer score displays: tally rows, side counters and the round
// HUD, read back as the marks, icons and numbers their rectangles show.
#include <algorithm>
#include <tuple>

#include "game/hud/text_queue.h"
#include "hud/mp_hud_fixture.h"

namespace {

namespace sd = game::score_display;
namespace mt = game::match;
using test::MultiplayerHud;
using test::Rect;
using test::Words;

// In the expected strings C is a coloured mark, g a plain one, X a crossed team, and the bar
// separates the teams. Field 6 of stats holds a team's score, field 3 a participant's lives. Score
// 2 on the highlighted team shows as CCCgg.
TEST_F(MultiplayerHud, TallyRowsColourTheScoreAndCrossTeamsThatAreOut) {
    struct Row {
        const char* what;
        int32_t score0, score1, lives_of_team1, highlight;
        bool live;
        const char* expected;
    } const rows[] = {
        {"a score equal to the target colours every mark", 5, 2, 3, -1, true, "CCCCC|CCggg"},
        {"the highlight team shows one more", 1, 2, 3, 1, true, "Cgggg|CCCgg"},
        {"a team with no lives left is crossed", 1, 2, 0, -1, true, "Cgggg|X"},
        {"drawn again after the round: saved scores, nobody out", 4, 0, 0, -1, false, "CCCCg|Cgggg"},
    };
    for (const Row& r : rows) {
        stats.clear();
        teams(2, {0, 1, 1});
        stats[{0, 6}] = r.score0;
        stats[{1, 6}] = r.score1;
        stats[{1, 3}] = stats[{2, 3}] = r.lives_of_team1;
        // The saved scores differ from the live ones, so the source is visible: team 1 has a live
        // score of 0 but a saved 1, and the row shows Cgggg. Its participants have no lives left,
        // yet no cross appears.
        if (!r.live) {
            write_u16(game::mp_saved_scores, 4);
            write_u16(game::mp_saved_scores + 2, 1);
        }
        EXPECT_EQ(tallies(tally(r.highlight, r.live)), r.expected) << r.what;
        // A live draw stores the scores for the later redraw. What is stored is the plain score:
        // the highlighted team shows three marks but saves 2.
        if (r.live) {
            EXPECT_EQ(static_cast<int16_t>(read_u16(game::mp_saved_scores)), r.score0) << r.what;
            EXPECT_EQ(static_cast<int16_t>(read_u16(game::mp_saved_scores + 2)), r.score1) << r.what;
        }
    }
}

TEST_F(MultiplayerHud, TallyMarksSitOnTheTeamsColumns) {
    teams(2, {0, 1});
    stats[{0, 6}] = 5;
    const std::vector<Rect> r = rects(tally(-1, true, 408));
    // Two teams of five marks each, including the unscored ones of team 1. The assertion guards
    // the fixed indexes below.
    ASSERT_EQ(r.size(), 10u);
    // Columns of 146 pixels, centres at 73 and 219; five marks 8 pixels apart.
    EXPECT_EQ(r[0].x0, 4 * (73 - 20));
    EXPECT_EQ(r[0].x1, 4 * (73 - 20 + 7));
    EXPECT_EQ(r[4].x0, 4 * (73 - 20 + 32));
    // The second team's marks start at index 5, one column of 146 pixels further right: 73 + 146 =
    // 219.
    EXPECT_EQ(r[5].x0, 4 * (219 - 20));
    EXPECT_EQ(r[0].y0, 408);
    EXPECT_EQ(r[0].y1, 408 + 28);

    // Both teams in play: the two missing teams' bits still set the icon
    // sheet up, but nothing is crossed; the list ends with a pipe sync.
    const std::vector<Words> all = words(tally(-1, true, 408));
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const Words& w) { return w.w0 == 0xFD500000; }), 1);
    EXPECT_EQ(all.back(), (Words{0xE7000000, 0}));
    // Drawn again after the round nobody is out: no icon sheet.
    const std::vector<Words> again = words(tally(-1, false, 408));
    EXPECT_EQ(std::count_if(again.begin(), again.end(), [](const Words& w) { return w.w0 == 0xFD500000; }), 0);

    // The draw returns the address just past what it wrote, so getting back the start of the list
    // means that not one command was added.
    test::plant_loaded_asset(rdram, game::score_assets::digits, game::assets::NULL_ASSET, 0);
    EXPECT_EQ(tally(-1, true), list) << "no digit texture: nothing drawn";
}

// Without the icon sheet the crosses are left out: the marks drawn so far
// stay, and the list ends where they end.
TEST_F(MultiplayerHud, TallyRowsWithoutTheIconSheetStopAfterTheMarks) {
    // Participants 1 and 2 share team 1, and both must be out of lives for the team to count as
    // out.
    teams(2, {0, 1, 1});
    stats[{0, 6}] = 1;
    stats[{1, 3}] = stats[{2, 3}] = 0;
    test::plant_loaded_asset(rdram, game::score_assets::icons_b, game::assets::NULL_ASSET, 0);
    const game::vaddr end = tally(-1, true);
    EXPECT_EQ(tallies(end), "Cgggg") << "team 1's marks are skipped as it is out, and no cross follows";
    const std::vector<Words> all = words(end);
    // Asserted because reading the last element of an empty list would be undefined.
    ASSERT_FALSE(all.empty());
    EXPECT_NE(all.back(), (Words{0xE7000000, 0})) << "no final pipe sync";
}

// Each rule flag selects what is summed per side. Lives 2, 5, -3, -1 on sides 0, 1, 1, 0 give side
// 1 a total of 5 + 0 and side 0 a total of 2 + 0. Kills 1, 3, 4, -2 give 3 + 4 = 7 and 1 + 0 = 1.
// A negative entry is raised to 0 before adding, not after.
TEST_F(MultiplayerHud, SideCountersAddUpEachSide) {
    struct Row {
        const char* what;
        uint16_t rules;
        int32_t t;  // icon row
        uint32_t left_value, right_value;
    } const rows[] = {
        {"side scores", 0x0040, 0, 9, 4},
        {"lives by side byte, below 0 counted as 0", 0x0100, 0, 5, 2},
        {"kills by team, below 0 counted as 0", 0x0002, 16, 7, 1},
    };
    for (const Row& r : rows) {
        neighbours.clear_calls();
        stats.clear();
        teams(2, {0, 1, 1, 0});
        write_u16(mt::rule_flags, r.rules);
        stats[{0, 6}] = 4;
        stats[{1, 6}] = 9;
        const int32_t lives[] = {2, 5, -3, -1};
        const int16_t kills[] = {1, 3, 4, -2};
        for (uint32_t p = 0; p < 4; p++) {
            stats[{p, 3}] = lives[p];
            // The side byte in the character record agrees with the teams given above, so both
            // ways of grouping put participants 1 and 2 together.
            write_u8(character(p) + mt::char_side, p == 1 || p == 2 ? 1 : 0);
            write_u16(record + mt::scores + 2 * p, static_cast<uint16_t>(kills[p]));
        }
        // The last argument chooses live counting with 1 or the saved values with 0. The icons sit
        // 16 quarter pixels above the base line: 800 - 16 = 784.
        const std::vector<Rect> icons = rects(U32(call(game::mp_side_counts_draw, list, 800, 1)));
        ASSERT_EQ(icons.size(), 2u) << r.what;
        EXPECT_EQ(icons[0].x0, 4 * 66) << r.what;
        EXPECT_EQ(icons[0].y0, 784) << r.what;
        EXPECT_EQ(icons[0].s, 16) << r.what;
        EXPECT_EQ(icons[0].t, r.t) << r.what;
        EXPECT_EQ(icons[1].x0, 4 * 198) << r.what;
        // Side 1's value stands by the left icon.
        EXPECT_EQ(printed_values(), (std::vector<uint32_t>{r.left_value, r.right_value})) << r.what;
        EXPECT_EQ(read_u16(game::mp_saved_scores + 2), r.left_value) << r.what;
    }

    // The round HUD draws them live on its own base line (408 with two views).
    write_u16(mt::rule_flags, 0x0040);
    // This is the index of the last view, so 1 means two views.
    write_u32(mt::last_view_index, 1);
    // Cleared so that the 9 found afterwards must come from a new count of side 1's score and not
    // from the rows above.
    write_u16(game::mp_saved_scores + 2, 0);
    const std::vector<Rect> drawn = rects(hud());
    // The HUD draws more than the counters, so the left icon is looked up by its x position and
    // not by its index.
    const auto left = std::find_if(drawn.begin(), drawn.end(), [](const Rect& r) { return r.x0 == 4 * 66; });
    ASSERT_NE(left, drawn.end());
    EXPECT_EQ(left->y0, 408 - 16);
    EXPECT_EQ(read_u16(game::mp_saved_scores + 2), 9u) << "counted afresh";

    // Drawn again: the saved values, the narrow icons of kind 8.
    neighbours.clear_calls();
    // Saved values go side 0 first, but side 1 is printed on the left, so 6 and 8 come out as 8
    // and 6.
    write_u16(game::mp_saved_scores, 6);
    write_u16(game::mp_saved_scores + 2, 8);
    write_u8(record + mt::game_kind, 8);
    const game::vaddr end = U32(call(game::mp_side_counts_draw, list, 800, 0));
    EXPECT_EQ(words(end)[1], (Words{0xFD180000, side_b}));
    const std::vector<Rect> icons = rects(end);
    EXPECT_EQ(icons[1].t, 16) << "the narrow sheet's second icon";
    EXPECT_EQ(printed_values(), (std::vector<uint32_t>{8, 6}));
    const test::DeclaredCall print = neighbours.calls_to(game::fn::print_text)[0];
    EXPECT_EQ(print.u32("x"), 79u);
    EXPECT_EQ(print.u32("y"), 197u) << "(800 - 16) / 4 + 1";
    EXPECT_EQ(print.address("format"), sd::side_format_left);
}


// Glyphs for digits lie four to a row, starting at column 1, row 10: digit d is at column 1 + d %
// 4 and row 10 + d / 4. Digit 7 gives column 4, row 11, and digit 9 gives column 2, row 12, as
// five times in the capped 99999.
TEST_F(MultiplayerHud, TeamNumbersLeaveOutLeadingZeros) {
    write_u16(mt::rule_flags, sd::team_numbers);
    using Glyphs = std::vector<std::pair<int32_t, int32_t>>;
    // The glyph drawn ahead of the digits; it is the first entry for each score, even for 0.
    const Glyphs mark = {{14, 16}};
    struct Row {
        int32_t score;
        Glyphs digits;  // (column, row) of each digit's glyph
    } const rows[] = {
        {0, {{1, 10}}},
        {7, {{4, 11}}},
        {12345, {{2, 10}, {3, 10}, {4, 10}, {1, 11}, {2, 11}}},
        {-4, {{1, 10}}},                                                    // below 0 shows 0
        {123456, {{2, 12}, {2, 12}, {2, 12}, {2, 12}, {2, 12}}},           // five places at most: 99999
    };
    for (const Row& r : rows) {
        stats[{0, 6}] = r.score;
        Glyphs expected = mark;
        expected.insert(expected.end(), r.digits.begin(), r.digits.end());
        EXPECT_EQ(number_glyphs(hud()), expected) << r.score;
    }
    // Digits follow every 6 pixels after the mark, from the column's centre + 10.
    stats[{0, 6}] = 12;
    // A two-digit score is the shortest that shows the spacing: the digits start at 83 and 89, are
    // 5 pixels wide and leave a gap of 1.
    const std::vector<Rect> r = rects(hud());
    EXPECT_EQ(r[0].x0, 4 * (73 + 3));
    EXPECT_EQ(r[1].x0, 4 * (73 + 10));
    EXPECT_EQ(r[1].x1, 4 * (73 + 15));
    EXPECT_EQ(r[2].x0, 4 * (73 + 16));
}

// The base line depends on whether there is more than one view: index 0 gives 800, pixel 200,
// while indexes 1 and 3 both give 408, pixel 102. Numbers and tallies are switched on together,
// and their rectangles share the line.
TEST_F(MultiplayerHud, TheViewCountPicksTheBaseLine) {
    write_u16(mt::rule_flags, sd::team_numbers | sd::tally_rows);
    for (const auto& [views, base] : {std::pair{0, 800}, std::pair{1, 408}, std::pair{3, 408}}) {
        write_u32(mt::last_view_index, static_cast<uint32_t>(views));
        const std::vector<Rect> r = rects(hud());
        // Without a rectangle the loop below would pass without checking anything.
        ASSERT_FALSE(r.empty());
        for (const Rect& each : r) EXPECT_EQ(each.y0, base) << views;
    }
    const std::vector<Words> w = words(hud());
    EXPECT_EQ(w[0], (Words{0xDE000000, game::score_setup_dl}));
    EXPECT_EQ(w[1], (Words{0xFC12FE25, 0xFFFFF3F9}));
}

// The icons follow the tick count modulo 32: hidden at 0, 10 and 37 (which is 5), shown at 11 and
// 31. The zone bit 0x0010 in the rule options is set in the hidden phases too, so it must not
// depend on the blink.
TEST_F(MultiplayerHud, IndicatorsBlinkButTheZoneIsAlwaysReported) {
    write_u16(mt::rule_flags, 0);
    // Player 1 stands in the zone (10 units from its centre), player 0 carries.
    write_u8(states + 0x200 + 0x75, 0x80 | sd::zone_action);
    write_f32(character(1) + 0x14, 110.0f);
    write_f32(character(1) + 0x1C, 160.0f);
    write_u8(character(0) + 0x13C, 1);
    // Markers is a bit mask by player: 0x3 is player 0 as the carrier and player 1 in the zone.
    struct Row {
        uint32_t ticks;
        uint16_t markers;
        size_t icons;
    } const rows[] = {{0, 0, 0}, {10, 0, 0}, {11, 0x3, 2}, {31, 0x3, 2}, {32 + 5, 0, 0}};
    for (const Row& r : rows) {
        // The options are reset for each row, so the bit 0x0010 has to be set by this very draw;
        // the lowest bit must stay untouched.
        write_u16(mt::rule_options, 0x0001);
        write_u32(game::frame_state::ticks_total, r.ticks);
        const std::vector<Rect> icons = rects(hud());
        EXPECT_EQ(read_u16(game::mp_marker_players), r.markers) << r.ticks;
        EXPECT_EQ(read_u16(mt::rule_options), 0x0011) << r.ticks;
        ASSERT_EQ(icons.size(), r.icons) << r.ticks;
        // The hidden rows have no icons to index.
        if (r.icons == 0) continue;
        EXPECT_EQ(icons[0].s, 50);
        EXPECT_EQ(icons[0].t, 51) << "the zone icon";
        EXPECT_EQ(icons[1].t, 38) << "the carrier icon without tallies";
        EXPECT_EQ(icons[1].y0, 4 * 14);
    }
    // Out of the zone: the bit clears on the next call.
    write_f32(character(1) + 0x14, 130.0f);
    // The tick count is still 37, a hidden phase, so clearing the bit does not wait for the icons
    // either.
    hud();
    EXPECT_EQ(read_u16(mt::rule_options), 0x0001);
    // The distance takes x and z, never the height.
    write_f32(character(1) + 0x18, 500.0f);
    // The height stays at 500 for both positions. The first one counts as inside all the same,
    // which it could not if the height entered the distance.
    for (const auto& [x, z, inside] : {std::tuple{112.0f, 170.0f, true}, std::tuple{110.0f, 180.0f, false}}) {
        write_f32(character(1) + 0x14, x);
        write_f32(character(1) + 0x1C, z);
        write_u16(mt::rule_options, 0);
        hud();
        EXPECT_EQ(read_u16(mt::rule_options), inside ? 0x0010 : 0) << x << "," << z;
    }
}

// The carrier's top icon: its place and texels by the rules.
TEST_F(MultiplayerHud, TheTopCarrierIconByTheRules) {
    // The second icon set has a taller icon, 15 pixels against 11. With tally rows the icon sits
    // at pixel 3, without either rule at pixel 14.
    struct Row {
        uint16_t rules;
        Rect icon;  // in 10.2 units
    } const rows[] = {
        {sd::second_icons, {4 * 136, 4 * 3, 4 * 148, 4 * 18, 48, 42, 0}},
        {sd::tally_rows, {4 * 142, 4 * 3, 4 * 154, 4 * 14, 50, 26, 0}},
        {0, {4 * 142, 4 * 14, 4 * 154, 4 * 25, 50, 38, 0}},
    };
    teams(2, {0, 1});
    write_u8(character(0) + 0x13C, 1);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.rules);
        write_u16(mt::rule_flags, r.rules);
        // Tick 20 lies in the visible part of the blink; in the hidden part there would be no icon
        // to measure.
        write_u32(game::frame_state::ticks_total, 20);
        std::vector<Rect> top;
        for (const Rect& each : rects(hud())) {
            // Keeps what starts above pixel 30, which leaves the tally marks at the lower base
            // line out of the count.
            if (each.y0 < 4 * 30) top.push_back(each);
        }
        ASSERT_EQ(top.size(), 1u);
        EXPECT_EQ(top[0].colour, 0xFFFFFFC0u) << "white with the HUD's alpha";
        // Compared field by field without the colour, which the expected rectangles leave at 0 and
        // the line above checks separately.
        EXPECT_EQ((std::vector<int32_t>{top[0].x0, top[0].y0, top[0].x1, top[0].y1, top[0].s, top[0].t}),
                  (std::vector<int32_t>{r.icon.x0, r.icon.y0, r.icon.x1, r.icon.y1, r.icon.s, r.icon.t}));
    }
}

// Under 0x8000 a carrier lights the icon of the opposite side: side 0 gives x 236, side 1 gives x
// 40. Under 0x4000 the holder's icon at 148 is drawn before the counters at 66 and 198, and the
// list is compared in drawing order.
TEST_F(MultiplayerHud, CarriersOfTheSideKindsLightTheSideIcons) {
    struct Row {
        const char* what;
        uint16_t rules;
        int8_t carrier_side;
        bool side_one_holds;
        std::vector<int32_t> icon_x;  // left edges in pixels
    } const rows[] = {
        {"side 0 carries: the right icon", 0x8000, 0, false, {236}},
        {"side 1 carries: the left icon", 0x8000, 1, false, {40}},
        {"side 1 holds with the second icon set, then the side counters", 0x4000, -1, true, {148, 66, 198}},
        {"no side rule: the top carrier icon", 0x0000, 1, false, {142}},
    };
    for (const Row& r : rows) {
        write_u16(mt::rule_flags, r.rules);
        write_u32(game::frame_state::ticks_total, 20);
        write_u8(character(1) + mt::char_side, 1);
        // Both carry flags are written for each row, so a carrier from the previous row does not
        // remain. A carrier side of -1 matches neither and clears both.
        write_u8(character(0) + 0x13C, r.carrier_side == 0);
        write_u8(character(1) + 0x13C, r.carrier_side == 1);
        // The holding word belongs to character 1, who was put on side 1 above.
        write_u32(character(1) + 0x2E4, r.side_one_holds);
        std::vector<int32_t> xs;
        for (const Rect& each : rects(hud())) xs.push_back(each.x0 / 4);
        EXPECT_EQ(xs, r.icon_x) << r.what;
    }
}

} // namespace
