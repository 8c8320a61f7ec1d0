// The one-player front-end screens: chapters and their task lists, the option
// list editor in both layouts, the options screen with its presenter, and the
// ending: the script hook, the credits screens and pages, the notices and the
// late prompt.
#include <optional>
#include <tuple>

#include "game/audio/music_tracks.h"
#include "game/audio/sound_channels.h"
#include "game/audio/speech.h"
#include "game/char_behaviours/behaviour_frame.h"
#include "game/characters/character_services.h"
#include "game/dialogue/speech.h"
#include "game/framework/save_records.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/viewports.h"
#include "game/hud/angles.h"
#include "game/hud/text_queue.h"
#include "game/hud/trig.h"
#include "game/menus/match.h"
#include "game/menus/menu_text.h"
#include "game/menus/panels.h"
#include "game/menus/screen_fades.h"
#include "game/modes/game_modes.h"
#include "game/modes/scene_player.h"
#include "menus/one_player_fixture.h"

namespace {

using test::OnePlayerScreens;
namespace fe = game::frontend;
namespace sc = game::screens;
using Rows = std::vector<std::string>;

// ---- Chapters and task lists ------------------------------------------------

TEST_F(OnePlayerScreens, ChaptersWithoutTasksAreSkipped) {
    chapters();
    // Only chapter 0 has tasks: right is dropped on the next frame.
    chapter_frame(0x08);
    EXPECT_EQ(read_u8(fe::screen_fade_request), 2u);
    EXPECT_EQ(chapter_frame().title, 0);
    EXPECT_EQ(read_u8(fe::screen_fade_request), 0xFFu);
    EXPECT_EQ(read_u8(fe::screen_alpha), 255u);

    // With chapter 3 unlocked, chapter 0 fades out first, then 1 and 2 are
    // passed over.
    unlocked[3] = 0b1;
    chapter_frame(0x08);
    for (int i = 0; i < 7; i++) EXPECT_EQ(chapter_frame().title, 0) << i;
    EXPECT_EQ(chapter_frame().title, 1);  // faded out: the next chapter
    EXPECT_EQ(read_u8(fe::screen_alpha), 0u);
    EXPECT_EQ(chapter_frame().title, 3);
    EXPECT_EQ(static_cast<int8_t>(read_u8(sc::continue_direction)), 1);
    // Left from 3 wraps back over the empty chapters to 0.
    write_u8(fe::screen_alpha, 255);
    chapter_frame(0x04);
    for (int i = 0; i < 10; i++) chapter_frame();
    EXPECT_EQ(read_u8(sc::continue_chapter), 0u);
}

TEST_F(OnePlayerScreens, TheTaskListOffersTheUnlockedTasks) {
    struct Case {
        int8_t chapter;
        uint32_t unlocked, missing, codes;
        uint8_t saved_extra;
        Rows rows;
    };
    // Chapter 2's tasks are numbered 9..12, chapter 8's 33..36.
    const Case cases[] = {
        {2, 0b101, 0, 0, 0, {"T9", "T11"}},
        {2, 0b100, 0, 1u << 26, 0, {"T9", "T11"}},        // its code unlocks the first task
        {2, 0, 0, 0x8000, 0, {"T9", "T10", "T11"}},       // every entry but the last
        {2, 0b110, 1u << 2, 0, 0, {"T9"}},                // no table: exactly one task
        {8, 0b1, 0, 0, 1, {"T33", "T36"}},                // the save's extra task
        {0, 0, 0, 0, 0, {"T1"}},                          // chapter 0 always has its first
    };
    for (const Case& c : cases) {
        chapters();
        unlocked[c.chapter] = c.unlocked;
        missing = c.missing;
        write_u32(sc::code_bits, c.codes);
        write_u8(0x800BE3DE, c.saved_extra);
        write_u8(sc::continue_chapter, static_cast<uint8_t>(c.chapter));
        write_u8(sc::continue_cursor, 0);
        const auto f = chapter_frame();
        EXPECT_EQ(row_texts(f), c.rows) << "chapter " << int{c.chapter} << " codes " << c.codes;
        EXPECT_EQ(f.title, c.chapter);
        ASSERT_FALSE(f.rows.empty());
        EXPECT_EQ(f.rows[0].second, 95);  // the list's first row, 11 apart
        if (f.rows.size() > 1) {
            EXPECT_EQ(f.rows[1].second, 106);
        }
    }
}

TEST_F(OnePlayerScreens, TheCursorStaysOnTheListAndAChosenTaskContinuesTheGame) {
    chapters();
    write_u8(sc::chapter_task_counts, 5);
    unlocked[0] = 0b1101;  // tasks 0, 2 and 3
    write_u8(sc::continue_cursor, 0);
    // A held stick moves a row every five frames and stops at the end
    // without a sound.
    for (int i = 0; i < 12; i++) chapter_frame(0, -100);
    EXPECT_EQ(static_cast<int8_t>(read_u8(sc::continue_cursor)), 2);
    EXPECT_EQ(read_u8(sc::continue_task), 3u);
    size_t moves = 0;
    for (int i = 0; i < 12; i++) {
        chapter_frame(0, -100);
        moves += sounds_of(1279);
    }
    EXPECT_EQ(moves, 0u);
    EXPECT_EQ(static_cast<int8_t>(read_u8(sc::continue_cursor)), 2);

    // A is ignored while the page fades, then chooses the task.
    write_u8(fe::screen_alpha, 100);
    chapter_frame(0x10);
    EXPECT_NE(read_u8(fe::screen), 7u);
    write_u8(fe::screen_alpha, 255);
    chapter_frame(0x10);
    EXPECT_EQ(read_u8(fe::screen), 7u);
    EXPECT_EQ(read_u32(fe::deferred_action), game::fn::game_continue_task.address);
    EXPECT_EQ(read_u8(fe::fade_speed), 3u);
    EXPECT_EQ(sounds_of(1280), 1u);
}

TEST_F(OnePlayerScreens, LongListsScrollAndTheCursorRowPulses) {
    chapters();
    for (uint32_t k = 0; k < 9; k++) write_u8(sc::chapter_task_counts + k, 12);
    unlocked[0] = 0x7FF;  // eleven tasks
    write_u8(sc::continue_cursor, 5);
    write_u8(sc::continue_pulse, 0);
    const auto f = chapter_frame();
    // The cursor's row stays at y 117 with two rows each side; rows from
    // s 70 to 134 (y 85 to 149) are printed.
    EXPECT_EQ(row_texts(f), (Rows{"T4", "T5", "T6", "T7", "T8"}));
    EXPECT_EQ(f.rows[2].second, 117);
    EXPECT_EQ(f.rows[0].second, 95);
    // The cursor row's colour: 192 of 256 of the chapter's colour, and the
    // pulse advanced.
    bool found = false;
    for (const auto& c : calls(game::fn::text_colour)) found |= c[0] == (100u * 192 >> 8) && c[1] == (101u * 192 >> 8);
    EXPECT_TRUE(found);
    EXPECT_EQ(read_u8(sc::continue_pulse), 1u);
}

// The title and each row at the drawing alpha: the page's alpha (rising 32 a
// tick) times the front end's over 256, 255 from 254; a row no brighter.
TEST_F(OnePlayerScreens, TheChapterTitleAndRowsTakeTheDrawingAlpha) {
    struct Case {
        uint8_t frontend_alpha, screen_alpha;
        uint32_t shown;
    } const cases[] = {{200, 96, 100}, {128, 240, 127}, {255, 250, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.frontend_alpha} << " x " << int{c.screen_alpha});
        chapters();
        write_u8(fe::alpha, c.frontend_alpha);
        write_u8(fe::screen_alpha, c.screen_alpha);
        const auto f = chapter_frame();
        ASSERT_EQ(row_texts(f), Rows{"T1"});
        const auto colours = calls(game::fn::text_colour);
        ASSERT_EQ(colours.size(), 3u) << "the title, the list's start and its one row";
        EXPECT_EQ(colours[0], (std::vector<uint32_t>{255, 255, 255, c.shown}));
        EXPECT_EQ(colours[2][3], c.shown);
    }
}

// ---- The option list editor -------------------------------------------------

constexpr uint32_t sound_and_code = 0x00200200;

TEST_F(OnePlayerScreens, OptionsOutsideTheirLimitsAreClampedWhileTheirChangesWrap) {
    struct Case {
        uint32_t option, mask;
        int8_t value;
        uint16_t flags;
        int8_t expected;
        uint8_t option3;
    };
    const Case cases[] = {
        {9, sound_and_code, 5, 0, 2, 1},      // a preset above the maximum
        {9, sound_and_code, -3, 0, 0, 1},     // and below the minimum
        {9, sound_and_code, 2, 0x08, 0, 1},   // right past the maximum wraps
        {9, sound_and_code, 0, 0x04, 2, 1},   // left past the minimum wraps
        {2, 0x0000000C, 1, 0x08, 2, 2},       // a change of option 2 resets option 3
    };
    for (const Case& c : cases) {
        option_list();
        write_u8(fe::option_list_cursor, static_cast<uint8_t>(c.option));
        write_u8(fe::options + c.option, static_cast<uint8_t>(c.value));
        write_u8(sc::options_changed, 0);
        edit(c.mask, false, c.flags);
        EXPECT_EQ(static_cast<int8_t>(option(c.option)), c.expected) << c.option << " " << int{c.value};
        EXPECT_EQ(read_u8(sc::options_changed), 1u);
        EXPECT_EQ(option(3), c.option3);
    }
}

TEST_F(OnePlayerScreens, TheCursorSkipsOptionsThatAreNotShown) {
    struct Case {
        uint8_t from;
        uint16_t flags;
        bool ring;
        uint8_t to;
    };
    const Case cases[] = {
        {0, 0, false, 9},      // not shown: on to the next shown option
        {9, 0x02, false, 21},  // down moves on in the same frame
        {21, 0x02, false, 9},  // wrapping past 22
        {9, 0x01, false, 21},  // up searches backwards, wrapping past 0
        {21, 0x04, true, 9},   // the ring turns back at once
    };
    for (const Case& c : cases) {
        option_list();
        write_u8(fe::option_list_cursor, c.from);
        edit(sound_and_code, c.ring, c.flags);
        EXPECT_EQ(read_u8(fe::option_list_cursor), c.to) << int{c.from} << " " << c.flags;
        EXPECT_EQ(neighbours.count(game::fn::sound_play), c.flags != 0 ? 1u : 0u);
        if (c.flags != 0) {
            EXPECT_EQ(neighbours.last(game::fn::sound_play).words({"id", "volume", "pan", "pitch", "fx"}),
                      (std::vector<uint32_t>{0x4FF, 0x4650, 0x40, 0, 0}));
        }
    }
}

TEST_F(OnePlayerScreens, AChangedValueCrossFadesAndHoldsInputMeanwhile) {
    option_list();
    const uint32_t only_9 = 1u << 9;
    write_u8(fe::option_list_cursor, 9);
    edit(only_9, false, 0x08);
    EXPECT_EQ(option(9), 2u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(sc::value_flash)), -255);
    EXPECT_EQ(read_u8(sc::value_prev), 1u);
    // The value's alpha and the number shown, call by call; right is held
    // and ignored until the flash is back at full.
    const std::pair<uint32_t, uint32_t> expected[] = {{163, 1}, {71, 1}, {21, 2}, {113, 2}, {205, 2}, {255, 2}};
    for (const auto& [fraction, shown] : expected) {
        edit(only_9, false, fraction == 255 ? 0 : 0x04);
        EXPECT_EQ(calls(game::fn::text_colour).back()[3], fraction == 255 ? 255 : fraction * 255 / 256);
        EXPECT_EQ(neighbours.calls_to(game::fn::print_text_cont).back().raw().args[1], shown);
    }
    EXPECT_EQ(option(9), 2u);
    // Without the highlight every value is at a quarter of the alpha but the
    // current one.
    edit(only_9 | 1u << 4, false, 0, false);
    EXPECT_EQ(calls(game::fn::text_colour)[1][3], 255u / 4);
}

TEST_F(OnePlayerScreens, TheRingPlacesItsItemsRoundThePointsFromTheTop) {
    option_list();
    using Pens = std::vector<std::pair<uint32_t, uint32_t>>;
    const auto pens = [&] {
        Pens out;
        for (const auto& c : calls(game::fn::text_set_pen)) out.emplace_back(c[0], c[1]);
        return out;
    };
    write_u8(fe::option_list_cursor, 2);
    edit(0x3F, true, 0);
    // Points for six items: (148,70) (222,97) (222,140) (148,167) (74,140)
    // (74,97); the cursor's item is at the top, the ones before it follow the
    // right side up.
    EXPECT_EQ(pens(), (Pens{{222, 140}, {222, 97}, {148, 70}, {74, 97}, {74, 140}, {148, 167}}));
    write_u8(fe::option_list_cursor, 4);
    edit(1u << 4, true, 0);
    EXPECT_EQ(pens(), (Pens{{148, 70}}));
    // Up and down change the value in the ring.
    edit(1u << 4, true, 0x01);
    EXPECT_EQ(option(4), 2u);
}

// Halfway through a turn each item stands on the curve at the eased t of the
// turn, 0.5 x sin(scroll x F1 - F2) + 0.5, from its own segment.
TEST_F(OnePlayerScreens, MidTurnTheRingsItemsStandOnTheCurveAtTheEasedTurn) {
    option_list();
    write_u8(fe::option_list_cursor, 2);
    write_f32(fe::option_scroll, 0.25f);
    write_f32(fe::option_scroll_speed, 0.25f);
    edit(0x3F, true, 0);
    const auto pens = calls(game::fn::text_set_pen);
    // The six points with the curve's wrap copies, and the spline routine at
    // the turn's t.
    constexpr game::vaddr xs = 0x80340000, ys = 0x80340100;
    const int32_t px[] = {74, 148, 222, 222, 148, 74, 74, 148, 222}, py[] = {97, 70, 97, 140, 167, 140, 97, 70, 97};
    for (uint32_t i = 0; i < 9; i++) {
        write_f32(xs + 4 * i, static_cast<float>(px[i]));
        write_f32(ys + 4 * i, static_cast<float>(py[i]));
    }
    const float t = 0.5f * game::fn::sinf(rdram, &ctx, 0.25f * 3.1415927f - 1.5707964f) + 0.5f;
    ASSERT_GT(t, 0.1f);
    const auto at = [&](game::vaddr points, int32_t segment) {
        return static_cast<uint32_t>(static_cast<int32_t>(game::fn::catmull_rom_f(rdram, &ctx, game::ptr(points), segment, t)));
    };
    std::vector<std::vector<uint32_t>> expected;
    for (int32_t segment : {2, 1, 0, 5, 4, 3}) expected.push_back({at(xs, segment), at(ys, segment)});
    EXPECT_EQ(pens, expected);
    EXPECT_EQ(read_f32(fe::option_scroll), 0.5f) << "the turn runs on";
}

// Each form of value an item record names, and its two kinds of label.
TEST_F(OnePlayerScreens, ValuesInTheirFormsAndLabels) {
    option_list();
    texts(200, {{0, "Off"}, {1, "On"}, {45, "Untimed"}, {114, "min"}, {115, "None"}, {60, "Slow"}, {61, "Fast"},
                {62, "Faster"}, {70, "Label"}});
    const auto entry = [&](uint32_t k) { return game::frontend_text(rdram, k); };
    write_u8(fe::options_max + 3, 5);
    const game::vaddr record = sc::option_items + 2 * 22;  // the last record: a value table may follow it
    // What each print_text_cont call was handed: the format, and its first
    // value where the form passes one.
    struct Printed {
        game::vaddr format;
        std::optional<uint32_t> value;
        bool operator==(const Printed&) const = default;
    };
    const auto printed = [&](bool with_value) {
        std::vector<Printed> out;
        for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::print_text_cont)) {
            out.push_back({c.raw().args[0], with_value ? std::optional<uint32_t>{c.raw().args[1]} : std::nullopt});
        }
        return out;
    };
    struct Case {
        const char* name;
        int8_t form;
        int8_t value, option3;
        std::vector<Printed> printed;
    };
    const Case cases[] = {
        {"122, none", 122, 0, 1, {{0x800AB8A8, entry(115)}}},
        {"122, a count", 122, 2, 1, {{0x800AB8AC, 2}}},
        {"123 untimed", 123, 2, 3, {{0x800AB8B0, entry(45)}}},
        {"123 timed", 123, 2, 2, {{0x800AB8B4, 2}}},
        {"124 thousands", 124, 2, 1, {{0x800AB8B8, 2000}}},
        {"125 minutes", 125, 3, 1, {{0x800AB8BC, 3}}},
        {"125 below three", 125, 2, 1, {{entry(115), std::nullopt}}},
        {"127 on", 127, 1, 1, {{entry(1), std::nullopt}}},
        {"127 off", 127, 0, 1, {{entry(0), std::nullopt}}},
        {"a number less an offset", -3, 2, 1, {{0x800AB8A0, 5}}},
        {"a table of texts", 60, 1, 1, {{entry(61), std::nullopt}}},
        {"past the table: nothing", 60, 5, 1, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        write_u8(record, 0xFF);
        write_u8(record + 1, static_cast<uint8_t>(k.form));
        write_u8(record + 2, 61);
        write_u8(record + 3, 62);
        write_u8(fe::options + 22, static_cast<uint8_t>(k.value));
        write_u8(fe::options + 3, static_cast<uint8_t>(k.option3));
        write_u8(fe::options_max + 22, k.form == 60 ? 2 : 5);
        edit(1u << 22, false, 0);
        const bool with_value = !k.printed.empty() && k.printed[0].value.has_value();
        EXPECT_EQ(printed(with_value), k.printed);
        if (k.form == 125 && k.value == 3) {
            EXPECT_EQ(neighbours.calls_to(game::fn::print_text_cont)[0].raw().args[2], entry(114)) << "with the minutes' text";
        }
    }

    // Labels: a text at the pen, or a number with the pen moved round it.
    write_u8(record + 1, 0xFF);
    write_u8(record, 70);
    edit(1u << 22, false, 0);
    EXPECT_EQ(printed(false), (std::vector<Printed>{{entry(70), std::nullopt}}));
    write_u8(record, static_cast<uint8_t>(-5));
    edit(1u << 22, false, 0);
    EXPECT_EQ(printed(true), (std::vector<Printed>{{0x800AB89C, 5}}));
    using Pens = std::vector<std::pair<uint32_t, uint32_t>>;
    Pens pens;
    for (const auto& c : calls(game::fn::text_set_pen)) pens.emplace_back(c[0], c[1]);
    EXPECT_EQ(pens, (Pens{{148, 70}, {148, 79}, {148, 92}}));
}

TEST_F(OnePlayerScreens, TheRingTurnsOnRightAndTheArrowsSlideToTheirRow) {
    option_list();
    write_u32(fe::frame_ticks, 1);
    write_u8(fe::option_list_cursor, 4);
    edit(1u << 4, true, 0x02);
    EXPECT_EQ(option(4), 0u) << "down lowers the value in the ring";
    write_u16(sc::value_flash, 255);  // the change's fade over
    edit(1u << 4, true, 0x08);
    EXPECT_EQ(read_f32(fe::option_scroll_speed), 0.25f) << "right turns forward";
    EXPECT_EQ(read_f32(fe::option_scroll), 0.25f);

    // The arrows slide from row 0 to the cursor's row 1.
    write_f32(fe::option_scroll, 0.0f);
    write_f32(fe::option_scroll_speed, 0.0f);
    write_f32(0x800ABA28, 0.5f);
    write_u8(fe::option_list_cursor, 21);
    for (const auto& [phase, row, phase_after] : {std::tuple{0.2f, 0, 0.7f}, {0.7f, 1, 0.0f}}) {
        SCOPED_TRACE(phase);
        write_u8(fe::option_arrow_row, 0);
        write_f32(fe::option_arrow_phase, phase);
        edit(sound_and_code, false, 0, true, true);
        EXPECT_EQ(read_u8(fe::option_arrow_row), row);
        EXPECT_FLOAT_EQ(read_f32(fe::option_arrow_phase), phase_after);
    }
}

// The arrows stand at the row they slide from plus the phase's share of the
// way to the cursor's row, spread by the wobble of the phase.
TEST_F(OnePlayerScreens, TheArrowsStandBetweenTheirRowAndTheCursorsRow) {
    option_list();
    write_f32(0x800ABA24, 2.0f);
    write_f32(0x800ABA28, 0.5f);
    write_u8(fe::option_list_cursor, 22);  // row 3 of options 4, 9, 21 and 22
    write_u8(fe::option_arrow_row, 1);
    write_f32(fe::option_arrow_phase, 0.3f);
    edit(1u << 4 | 1u << 9 | 1u << 21 | 1u << 22, false, 0, true, true);
    const int32_t y = static_cast<int32_t>(70.0f + 34.0f + 0.3f * 34.0f * 2.0f);
    const int32_t spread = static_cast<int32_t>(50.0f + 20.0f * game::fn::sinf(rdram, &ctx, 0.3f * 2.0f));
    ASSERT_EQ(y, 124);
    ASSERT_EQ(spread, 61);
    std::vector<std::vector<uint32_t>> arrows;
    for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::print_text)) {
        arrows.push_back({c.u32("x"), c.u32("y"), c.u32("flags"), c.address("format"), c.raw().stack[0]});
    }
    EXPECT_EQ(arrows, (std::vector<std::vector<uint32_t>>{{148 + 61, 124, 1, 0x800AB8C4, 26}, {148 - 61, 124, 1, 0x800AB8C8, 26}}));
    EXPECT_FLOAT_EQ(read_f32(fe::option_arrow_phase), 0.8f);
    EXPECT_EQ(read_u8(fe::option_arrow_row), 1u);
}

// ---- The options screen -----------------------------------------------------

constexpr game::vaddr presenter = 0x800CC2D0 + 812 * 2;

TEST_F(OnePlayerScreens, ThePageChangesOnceTheFadeEndsAndThePresenterAnswers) {
    for (const bool with_presenter : {true, false}) {
        option_list();
        neighbours.fake(game::fn::char_lookup, with_presenter ? presenter : 0);
        neighbours.fake(game::fn::char_type_find_move, 0x80400000);
        neighbours.fake(game::fn::rand_u32, 7);
        write_u32(fe::frame_ticks, 2);
        write_u8(fe::options_page, 0);
        write_u8(fe::screen_fade_request, 1);
        for (int frame = 1; frame <= 4; frame++) {
            input(0x30);
            call(game::options_screen_update);
            EXPECT_EQ(read_u8(fe::options_page), frame == 4 ? 1u : 0u) << frame;
        }
        EXPECT_EQ(neighbours.count(game::fn::frontend_setup_save_request), 0u);  // B was ignored
        EXPECT_EQ(neighbours.count(game::fn::char_lookup), 4u) << "the presenter is looked up once a frame";
        ASSERT_EQ(calls(game::fn::sound_play_speech).size(), 1u);
        EXPECT_EQ(calls(game::fn::sound_play_speech)[0][0], 191u);  // 190 + 7 % 3
        EXPECT_EQ(calls(game::fn::sound_play_speech)[0][1], 32000u);
        EXPECT_EQ(read_u8(fe::screen_fade_request), 0xFFu);
        if (with_presenter) {
            EXPECT_EQ(read_u8(presenter + 0x232), 15u);
            EXPECT_EQ(read_u32(presenter + 0x218), 0x80400000u);
            EXPECT_EQ(read_u8(presenter + 0x201), 20u);
            EXPECT_EQ(read_u32(0x800D154C), presenter);
            EXPECT_EQ(read_u8(0x800C3E78), 2u);
        }
        // Back to the list on B, with line 200 + the random bit.
        input(0x20);
        call(game::options_screen_update);
        EXPECT_EQ(read_u8(fe::screen_fade_request), 1u);
        for (int frame = 0; frame < 4; frame++) call(game::options_screen_update);
        EXPECT_EQ(read_u8(fe::options_page), 0u);
        EXPECT_EQ(calls(game::fn::sound_play_speech).back()[0], 201u);
    }
}

TEST_F(OnePlayerScreens, TheListSavesOnBAndOpensTheCodePageOnlyAtRest) {
    option_list();
    neighbours.fake(game::fn::char_lookup, presenter);
    neighbours.fake(game::fn::voice_stream_get_state, 1);
    for (int i = 0; i < 3; i++) {
        input(0x20);
        call(game::options_screen_update);
    }
    EXPECT_EQ(neighbours.count(game::fn::frontend_setup_save_request), 3u);
    EXPECT_EQ(read_u8(presenter + 0x1FF), 1u);  // the mouth moves while speech plays

    write_u8(fe::option_list_cursor, 21);
    write_f32(fe::option_arrow_phase, 0.5f);
    input(0x10);
    call(game::options_screen_update);
    EXPECT_EQ(read_u8(fe::screen_fade_request), 0xFFu);
    write_f32(fe::option_arrow_phase, 0.0f);
    input(0x10);
    call(game::options_screen_update);
    EXPECT_EQ(read_u8(fe::screen_fade_request), 1u);

    // Left or right on the sound mode switches the front-end music.
    option_list();
    neighbours.fake(game::fn::music_frontend_select, 12);
    write_u8(fe::option_list_cursor, 9);
    write_u8(fe::music, 4);
    input(0x08);
    call(game::options_screen_update);
    EXPECT_EQ(calls(game::fn::music_stop).size(), 1u);
    EXPECT_EQ(calls(game::fn::music_stop)[0][0], 4u);
    EXPECT_EQ(calls(game::fn::music_frontend_select)[0][0], 2u);
    EXPECT_EQ(read_u8(fe::music), 12u);
}

// The code page's heading in red at the drawing alpha, the front end's
// alpha times the page's (rising 32 a tick) over 256, 255 from 254; B turns
// the page and is taken.
TEST_F(OnePlayerScreens, TheCodePageHeadingTakesTheDrawingAlphaAndBTurnsThePage) {
    struct Case {
        uint8_t frontend_alpha, screen_alpha;
        uint32_t shown;
    } const cases[] = {{200, 96, 100}, {128, 240, 127}, {255, 250, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.frontend_alpha} << " x " << int{c.screen_alpha});
        front_screens();
        write_u8(fe::options_page, 1);
        write_u8(fe::alpha, c.frontend_alpha);
        write_u8(fe::screen_alpha, c.screen_alpha);
        input(0);
        call(game::options_screen_update);
        ASSERT_EQ(calls(game::fn::text_colour).size(), 1u);
        EXPECT_EQ(calls(game::fn::text_colour)[0], (std::vector<uint32_t>{255, 0, 0, c.shown}));
        const auto heading = neighbours.calls_to(game::fn::print_text);
        ASSERT_EQ(heading.size(), 1u);
        EXPECT_EQ(heading[0].words({"x", "y", "flags", "format"}), (std::vector<uint32_t>{148, 20, 0x81, 0x800AB800}));
        EXPECT_EQ(heading[0].raw().stack[0], 16u);
    }
    input(0x20 | 0x10);
    call(game::options_screen_update);
    EXPECT_EQ(read_u8(fe::screen_fade_request), 1u);
    EXPECT_EQ(read_u16(record + game::frontend_record::input), 0x10u);
    EXPECT_EQ(neighbours.count(game::fn::frontend_setup_save_request), 0u) << "the code page saves nothing";
}

TEST_F(OnePlayerScreens, CodeBits22And23PickThePlayersCodeMode) {
    const std::pair<uint32_t, uint8_t> cases[] = {{0, 0}, {1u << 22, 1}, {1u << 23, 2}, {3u << 22, 2}};
    for (const auto& [bits, mode] : cases) {
        option_list();
        write_u32(sc::code_bits, bits);
        write_u8(sc::player_code_mode, 9);
        call(game::options_screen_update);
        EXPECT_EQ(read_u8(sc::player_code_mode), mode) << bits;
    }
}

// ---- The ending ---------------------------------------------------------------

TEST_F(OnePlayerScreens, TheScriptHookWaitsForEveryViewToFade) {
    front_screens();
    write_u32(0x80082FA0, 0);  // one view
    const auto fading = [&](bool on) { write_u8(game::fade_state::override, on ? 200 : 0); };
    write_u8(fe::screen, 1);
    fading(false);
    write_u32(fe::room_timer, 500);
    call(game::frontend_script_exit);
    EXPECT_EQ(read_u32(fe::room_timer), 0u);
    EXPECT_EQ(read_u8(fe::screen), 1u);

    fading(true);
    write_u32(fe::room_timer, 161);
    write_u8(fe::startup_step, 5);
    write_u32(game::match::player_count, 0x04AAAAAA);  // the count byte and its neighbours
    call(game::frontend_script_exit);
    EXPECT_EQ(read_u8(fe::screen), 8u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(sc::credits_page)), -2);
    EXPECT_EQ(read_u32(fe::room_timer), 0u);
    EXPECT_EQ(read_u8(sc::level_exit_request), 1u);
    EXPECT_EQ(read_u8(fe::startup_step), 0u);
    EXPECT_EQ(read_u32(game::match::player_count), 0x01AAAAAAu) << "a byte count: its neighbours stay";
    EXPECT_EQ(read_u8(game::match::human_count), 1u);

    // Once the credits run, the hook changes nothing.
    fading(false);
    write_u32(fe::room_timer, 300);
    call(game::frontend_script_exit);
    EXPECT_EQ(read_u32(fe::room_timer), 300u);
}

TEST_F(OnePlayerScreens, TheCreditsTurnTheirPagesAndEndAtTheMarker) {
    struct Case {
        std::vector<std::string> lines;
        int16_t after_first_turn;
    };
    const Case cases[] = {
        {{"Thanks", "*", "=End"}, -1},
        {{"=End"}, -1},                  // a first page that begins with the end line
        {{"*", "Next", "*", "="}, 1},    // a page of the marker alone
        {{"Team", "Names", "*", "More", "*", "="}, 3},
        {{"No", "end", "line"}, -1},     // a bank without its end line ends with it
    };
    for (const Case& c : cases) {
        front_screens();
        std::vector<std::pair<uint32_t, std::string>> set;
        for (uint32_t k = 0; k < c.lines.size(); k++) set.emplace_back(k, c.lines[k]);
        texts(static_cast<uint32_t>(c.lines.size()), set);
        write_u8(fe::screen, 8);
        write_u16(sc::credits_page, static_cast<uint16_t>(-2));
        write_u32(fe::room_timer, 0);
        call(game::credits_screen_update);
        EXPECT_EQ(read_u16(sc::credits_page), 0u);
        write_u32(fe::room_timer, 445);
        call(game::credits_screen_update);
        EXPECT_EQ(read_u16(sc::credits_page), 0u);
        write_u32(fe::room_timer, 446);
        call(game::credits_screen_update);
        EXPECT_EQ(static_cast<int16_t>(read_u16(sc::credits_page)), c.after_first_turn) << c.lines[0];
        EXPECT_EQ(read_u32(fe::room_timer), 0u);
    }
}

TEST_F(OnePlayerScreens, AfterTheCreditsTheGameReturnsToTheTitle) {
    front_screens();
    write_u32(0x80082FA0, 0);
    write_u8(fe::screen, 8);
    write_u16(sc::credits_page, static_cast<uint16_t>(-1));
    write_u32(fe::room_timer, 120);
    call(game::credits_screen_update);
    EXPECT_EQ(read_u8(fe::screen), 8u);
    write_u32(fe::room_timer, 121);
    call(game::credits_screen_update);
    EXPECT_EQ(read_u8(fe::screen), 9u);
    EXPECT_EQ(read_u16(sc::overlay_alpha), 255u);
    EXPECT_EQ(calls(game::fn::func_1501C730), (std::vector<std::vector<uint32_t>>{{6, 29, 0, 0, 1}}));

    // Screen 9 places the player once and waits for the views to fade.
    call(game::credits_end_update);
    call(game::credits_end_update);
    EXPECT_EQ(calls(game::fn::scene_start), (std::vector<std::vector<uint32_t>>{{29, 6, 0, 0, 0}}));
    write_u32(fe::room_timer, 200);
    call(game::credits_end_update);
    EXPECT_EQ(read_u32(fe::room_timer), 0u);
    write_u8(game::fade_state::override, 255);
    write_u32(fe::room_timer, 101);
    write_u8(fe::mode_request_flag, 1);
    call(game::credits_end_update);
    EXPECT_EQ(read_u8(fe::screen), 1u);
    EXPECT_EQ(read_u8(fe::mode_request_flag), 0u);
    EXPECT_EQ(calls(game::fn::func_1501C730).back(), (std::vector<uint32_t>{6, 33, 0, 0, 1}));
}

TEST_F(OnePlayerScreens, ACreditsPageIsCentredAndFades) {
    struct Case {
        uint32_t lines;
        std::vector<int32_t> first_ys;
    };
    const Case cases[] = {{13, {-7, 22, 39}}, {14, {27, 50, 61}}, {1, {95}}};
    for (const Case& c : cases) {
        front_screens();
        std::vector<std::pair<uint32_t, std::string>> set;
        for (uint32_t k = 0; k < c.lines; k++) set.emplace_back(k, "Line");
        set.emplace_back(c.lines, "*");
        texts(c.lines + 1, set);
        write_u16(sc::credits_page, 0);
        write_u32(fe::room_timer, 100);
        call(game::credits_page_view, 0x80400000);
        const auto printed = calls(game::fn::print_text);
        ASSERT_EQ(printed.size(), c.lines);
        for (size_t i = 0; i < c.first_ys.size(); i++) EXPECT_EQ(static_cast<int32_t>(printed[i][1]), c.first_ys[i]);
        const auto colours = calls(game::fn::text_colour);
        EXPECT_EQ(colours[0][1], 0u);  // the title line is red
        if (c.lines > 1) {
            EXPECT_EQ(colours[1][1], 255u);
        }
    }
    const std::pair<uint32_t, uint32_t> alphas[] = {{0, 0}, {30, 120}, {64, 255}, {360, 255}, {400, 100}, {425, 0}};
    for (const auto& [t, alpha] : alphas) {
        write_u32(fe::room_timer, t);
        neighbours.clear_calls();
        call(game::credits_page_view, 0x80400000);
        EXPECT_EQ(calls(game::fn::text_colour)[0][3], alpha) << t;
    }
    write_u16(sc::credits_page, static_cast<uint16_t>(-1));
    neighbours.clear_calls();
    call(game::credits_page_view, 0x80400000);
    EXPECT_EQ(neighbours.count(game::fn::print_text), 0u);
}

TEST_F(OnePlayerScreens, TheLatePromptAndTheNotices) {
    front_screens();
    texts(200, {{116, "Press start"}, {142, "Notice"}});
    const std::pair<uint32_t, int32_t> prompt[] = {{1500, -1}, {1501, 8}, {1531, 248}, {1532, 255}};
    for (const auto& [t, alpha] : prompt) {
        write_u32(fe::room_timer, t);
        neighbours.clear_calls();
        EXPECT_EQ(static_cast<uint32_t>(call(game::late_prompt_view, 0x80400000)), 0x80400000u);
        const auto colours = calls(game::fn::text_colour);
        EXPECT_EQ(colours.empty() ? -1 : static_cast<int32_t>(colours[0][3]), alpha) << t;
    }

    // The notice: a black fill, and nothing more on a console whose TV type
    // is 0; the title grows to its cap at 135 ticks.
    std::vector<float> scales;
    neighbours.fake(game::fn::text_set_scale, [&](uint8_t*, recomp_context* ctx) { scales.push_back(ctx->f12.fl); });
    neighbours.fake(game::fn::gfx_fill_rect, [](uint8_t*, recomp_context* ctx) { ctx->r2 = ctx->r4 + 8; });
    write_u32(fe::tv_type, 0);
    write_u32(fe::room_timer, 0);
    write_u32(game::screen_width, 320);
    write_u32(game::screen_height, 240);
    neighbours.clear_calls();
    const auto end = static_cast<uint32_t>(call(game::notice_sequence_view, 0x80400000));
    EXPECT_EQ(end, 0x80400000u + 5 * 8);
    EXPECT_EQ(neighbours.last(game::fn::gfx_fill_rect).words({"x0", "y0", "x1", "y1"}),
              (std::vector<uint32_t>{0, 0, 320, 240}))
        << "the whole screen";
    EXPECT_EQ(neighbours.count(game::fn::print_text), 0u);
    write_u32(fe::tv_type, 1);
    for (uint32_t t : {0u, 135u, 200u}) {
        write_u32(fe::room_timer, t);
        neighbours.clear_calls();
        scales.clear();
        call(game::notice_sequence_view, 0x80400000);
        ASSERT_EQ(scales.size(), 2u);
        EXPECT_FLOAT_EQ(scales[0], t == 0 ? 0.75f : 1.5f);
        EXPECT_EQ(calls(game::fn::text_colour)[0][3], t == 200 ? 95u : 255u);
        EXPECT_EQ(text_at(calls(game::fn::print_text)[0][3]), "Notice");
    }
}

// The notice's later phases: the page of panels and texts, then the end
// picture, each fading by its own times; the shared descriptor is changed
// for each picture and set back.
TEST_F(OnePlayerScreens, TheNoticesPageAndEndPhases) {
    front_screens();
    std::vector<std::pair<uint32_t, std::string>> set;
    for (uint32_t k = 129; k <= 141; k++) set.emplace_back(k, "N" + std::to_string(k));
    texts(200, set);
    constexpr game::vaddr desc = 0x80090060;
    write_u32(desc, 0x111);
    write_u16(desc + 6, 32);
    write_u16(desc + 8, 32);
    write_u8(desc + 0xA, 0);
    write_u8(desc + 0xB, 3);
    write_f32(0x800ABAE8, 0.625f);
    struct Panel {
        uint32_t header, x, y, columns, rows;
        std::vector<uint32_t> desc;  // image, piece width and height, format, texel size while drawn
        bool operator==(const Panel&) const = default;
    };
    std::vector<Panel> panels;
    neighbours.fake(game::fn::frontend_panel_draw, [&](uint8_t*, recomp_context* ctx) {
        const test::DeclaredCall c = neighbours.last(game::fn::frontend_panel_draw);
        EXPECT_EQ(c.f32("scale"), 1.0f);
        EXPECT_EQ(c.u32("offset"), 0u);
        const game::vaddr h = c.address("header");
        panels.push_back({h, c.u32("centre_x"), c.u32("centre_y"), c.u32("columns"), c.u32("rows"),
                          h == desc ? std::vector<uint32_t>{read_u32(desc), read_u16(desc + 6), read_u16(desc + 8), uint32_t{read_u8(desc + 0xA)},
                                                            uint32_t{read_u8(desc + 0xB)}}
                                    : std::vector<uint32_t>{}});
        ctx->r2 = ctx->r4 + 8;
    });
    neighbours.fake(game::fn::gfx_fill_rect, [](uint8_t*, recomp_context* ctx) { ctx->r2 = ctx->r4 + 8; });
    std::vector<float> scales;
    neighbours.fake(game::fn::text_set_scale, [&](uint8_t*, recomp_context* ctx) { scales.push_back(ctx->f12.fl); });
    write_u32(fe::tv_type, 1);
    const auto frame = [&](uint32_t t) {
        write_u32(fe::room_timer, t);
        neighbours.clear_calls();
        panels.clear();
        scales.clear();
        for (game::vaddr a = 0x80400000; a < 0x80400400; a += 4) write_u32(a, 0);
        const game::vaddr end = static_cast<uint32_t>(call(game::notice_sequence_view, 0x80400000));
        std::vector<uint32_t> colours;  // the environment colours after the black fill's
        for (game::vaddr a = 0x80400000 + 4 * 8; a < end; a += 8) {
            if (read_u32(a) == 0xFB000000) colours.push_back(read_u32(a + 4));
        }
        return colours;
    };

    for (const auto& [t, alpha] : {std::pair{260u, 160u}, {500u, 95u}}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(frame(t), (std::vector<uint32_t>{0xFFFFFF00 | alpha / 4, 0xFFFFFF00 | alpha, 0xFFFFFF00 | alpha}));
        EXPECT_EQ(panels, (std::vector<Panel>{{0x800917F8, 146, 103, 5, 6, {}},
                                              {0x800917EC, 146, 28, 2, 1, {}},
                                              {desc, 199, 176, 1, 1, {0x89C, 16, 16, 0, 3}}}));
        std::vector<std::tuple<std::string, uint32_t, uint32_t>> printed;
        for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::print_text)) {
            printed.emplace_back(text_at(c.address("format")), c.u32("x"), c.u32("y"));
        }
        std::vector<std::tuple<std::string, uint32_t, uint32_t>> expected = {
            {"N129", 148, 157}, {"N130", 148, 170}, {"N131", 148, 188}};
        for (uint32_t k = 0; k < 10; k++) expected.emplace_back("N" + std::to_string(132 + k), 148, 45 + 10 * k);
        EXPECT_EQ(printed, expected);
        EXPECT_EQ(scales, (std::vector<float>{0.625f, 1.0f})) << "the small print at its own scale";
        EXPECT_EQ(calls(game::fn::text_colour)[0][3], alpha);
    }
    for (const auto& [t, alpha] : {std::pair{560u, 160u}, {800u, 95u}, {900u, 0u}}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(frame(t), (std::vector<uint32_t>{0xFF000000 | alpha}));
        EXPECT_EQ(panels, (std::vector<Panel>{{desc, 148, 105, 3, 1, {0x85D, 64, 64, 4, 1}}}));
        EXPECT_EQ(neighbours.count(game::fn::print_text), 0u);
    }
    EXPECT_EQ((std::vector<uint32_t>{read_u32(desc), read_u16(desc + 6), read_u16(desc + 8), uint32_t{read_u8(desc + 0xA)}, uint32_t{read_u8(desc + 0xB)}}),
              (std::vector<uint32_t>{0x85D, 32, 32, 0, 3}))
        << "the pieces set back to 32 x 32 of 32-bit colour";
}

} // namespace
