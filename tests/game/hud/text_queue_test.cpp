// The text queue: the formatter's records, the flush's words, and the
// time displays.
#include <gtest/gtest.h>

#include <set>

#include "game/emitters/effect_assets.h"
#include "game/hud/projection.h"
#include "game/hud/time_displays.h"
#include "game/gfx/view_setup.h"
#include "game/kernel/heap.h"
#include "game/menus/panels.h"
#include "hud/text_fixture.h"
#include "support/mutator.h"

namespace {

using game::vaddr;
using Command = test::Words;
using test::TextLine;
using test::TextQueue;
namespace ts = game::text_state;
namespace td = game::text_data;

TEST_F(TextQueue, LinesOfAFormat) {
    struct Case {
        std::string format;
        std::vector<std::string> texts;
        std::vector<int16_t> ys;
        int16_t pen_after;
    };
    const Case cases[] = {
        {"", {}, {}, 50},
        {"ab", {"ab"}, {50}, 61},
        {"ab\n", {"ab"}, {50}, 61},  // a final newline opens no line
        {"ab\ncd", {"ab", "cd"}, {50, 61}, 72},
        {"ab\n\ncd", {"ab", "", "cd"}, {50, 61, 72}, 83},
        {"\n\n", {"", ""}, {50, 61}, 72},
    };
    for (const Case& c : cases) {
        call(game::text_init);
        print(20, 50, 0x80, c.format);
        std::vector<int16_t> ys;
        for (const TextLine& l : lines()) {
            ys.push_back(l.y);
            EXPECT_EQ(l.x, 20);
            EXPECT_EQ(l.flags, 0x80);
        }
        EXPECT_EQ(texts(), c.texts) << c.format;
        EXPECT_EQ(ys, c.ys);
        EXPECT_EQ(static_cast<int16_t>(read_u16(ts::pen_y)), c.pen_after);
    }
}

TEST_F(TextQueue, Conversions) {
    // The two texts a float conversion prints ahead of its value differ, so
    // their order shows.
    put_text(td::float_format, "%s%s");
    put_text(td::float_text_a, "<");
    put_text(td::float_text_b, "=");
    write_f32(0x80350000, 3.25f);
    put_text(0x80350010, "fox");
    struct Case {
        std::string format;
        std::vector<uint32_t> words;
        std::string text;
    };
    const Case cases[] = {
        {"%5d|", {42}, "   42|"},
        {"%d%%", {7}, "7%"},
        {"%x %X", {255, 171}, "ff AB"},
        {"[%s]", {0x80350010}, "[fox]"},
        {"%-4s.", {0x80350010}, "fox ."},
        {"%.2f", {0x80350000}, "<=3.25"},
        {"%d %d", {1, 2}, "1 2"},
        {"%", {}, ""},            // the format ends inside a conversion
        {"a%5", {}, "a"},
    };
    for (const Case& c : cases) {
        call(game::text_init);
        put_text(format_at, c.format);
        constexpr vaddr words = 0x80350100;
        for (uint32_t i = 0; i < 16; i++) write_u32(words + 4 * i, i < c.words.size() ? c.words[i] : 0);
        call(game::func_15042ECC, format_at, words);
        EXPECT_EQ(texts(), (std::vector<std::string>{c.text})) << c.format;
    }
}

TEST_F(TextQueue, PicturesAnchorsAndScale) {
    // A picture: white with the caller's alpha, the pen left alone.
    call(game::text_colour, 10, 20, 30, 99);
    print(5, 40, 0, "#x", 3);
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0].picture, 3);
    EXPECT_EQ(lines()[0].rgba, 0xFFFFFF63u);
    EXPECT_EQ(read_u16(ts::pen_y), 40u);
    EXPECT_EQ(lines()[0].text, "");

    // An anchor holds for every line of one call, then is gone.
    call(game::text_init);
    constexpr vaddr object = 0x80360000;
    call(game::text_set_anchor, object, 25);
    write_u8(td::human_count, 2);
    call(game::text_set_scale, 0);
    ctx.f12.fl = 1.5f;
    game::text_set_scale(rdram, &ctx);
    print(5, 40, 0, "a\nb");
    print(5, 60, 0, "c");
    const std::vector<TextLine> all = lines();
    ASSERT_EQ(all.size(), 3u);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(all[i].anchor, object);
        EXPECT_EQ(all[i].flags, 1);
        EXPECT_EQ(all[i].y, 25);
        EXPECT_EQ(all[i].scale, 3.0f) << "doubled with two human players";
    }
    EXPECT_EQ(all[2].anchor, 0u);
    EXPECT_EQ(all[2].scale, 1.5f);
    EXPECT_EQ(read_u32(ts::anchor), 0u);
    // An empty format queues nothing and still uses up the anchor.
    call(game::text_set_anchor, object, 25);
    print(5, 40, 0, "");
    EXPECT_EQ(lines().size(), 3u);
    EXPECT_EQ(read_u32(ts::anchor), 0u);
}

TEST_F(TextQueue, AFlushPutsTheStateBackToItsDefaults) {
    call(game::text_colour, 1, 2, 3, 4);
    call(game::text_set_pen, 100, 200);
    call(game::text_set_flags, 0xC1);
    ctx.f12.fl = 2.0f;
    game::text_set_scale(rdram, &ctx);
    call(game::text_set_anchor, 0x80360000, 9);
    write_u32(ts::second_rgba, 0x01020304);
    const int32_t flushes = static_cast<int32_t>(read_u32(ts::flush_count));
    // An empty queue: no commands, the list end comes back as it was.
    EXPECT_EQ(U32(call(game::text_flush, list)), list);
    EXPECT_EQ(static_cast<int32_t>(read_u32(ts::flush_count)), flushes + 1);
    EXPECT_EQ(read_u32(ts::rgba), 0xFFFFFFFFu);
    EXPECT_EQ(read_u32(ts::second_rgba), 0x00000080u);
    EXPECT_EQ(read_u16(ts::pen_x), 10u);
    EXPECT_EQ(read_u16(ts::pen_y), 10u);
    EXPECT_EQ(read_f32(ts::scale), 1.0f);
    EXPECT_EQ(read_u8(ts::flags), 0u);
    EXPECT_EQ(read_u32(ts::anchor), 0u);
    EXPECT_EQ(read_u32(ts::queue_head), 0u);
    EXPECT_EQ(read_u16(ts::anchor_dy), 9u) << "never reset";
}

TEST_F(TextQueue, OverLongTextStaysInsideItsRecord) {
    // Guards round the conversion buffer: the float format before it and
    // the flush count after it.
    put_text(td::float_format, "%s%s");
    const std::string long_line(100, 'x');
    constexpr vaddr long_string = 0x80350400;
    put_text(long_string, std::string(300, 'z'));
    struct Case {
        std::string format;
        std::vector<uint32_t> words;
        std::string text;
    };
    const Case cases[] = {
        {long_line, {}, std::string(63, 'x')},
        {std::string(60, 'y') + "%6d", {123456}, std::string(60, 'y') + "123"},   // cut to the room left
        {std::string(60, 'y') + "%200d", {5}, std::string(60, 'y') + "   "},    // cut through a spill
        {std::string(60, 'y') + "%300d", {5}, std::string(60, 'y')},           // too long to spill: left out
        {std::string(60, 'y') + "%s|", {long_string}, std::string(60, 'y') + "|"},  // a string of 300: left out
        {std::string(60, 'y') + "%s|", {long_string + 100}, std::string(60, 'y') + "zzz"},  // of 200: cut
        {"a%1234567890123d|b", {5}, "a|b"},  // longer than the conversion buffer: left out
        {"a%999999999d|b", {5}, "a|b"},      // a conversion of a billion characters: left out
        {"ab#", {4}, "ab"},                  // a "#" at the end takes no byte past it
    };
    for (const Case& c : cases) {
        call(game::text_init);
        write_u32(ts::flush_count, 0x5A5A5A5A);
        constexpr vaddr words = 0x80350100;
        for (uint32_t i = 0; i < 16; i++) write_u32(words + 4 * i, i < c.words.size() ? c.words[i] : 0);
        put_text(format_at, c.format + std::string(1, '\0') + "more");
        call(game::func_15042ECC, format_at, words);
        EXPECT_EQ(texts(), (std::vector<std::string>{c.text})) << c.format;
        EXPECT_TRUE(test::heap_consistent(rdram));
        EXPECT_EQ(read_u32(td::float_format), 0x25732573u) << "\"%s%s\"";
        EXPECT_EQ(read_u32(ts::flush_count), 0x5A5A5A5Au);
    }
    EXPECT_EQ(lines()[0].picture, 4);
}

TEST_F(TextQueue, WithoutHeapTheQueuedLinesStay) {
    // Leave less than the formatter's reserve free: no record is made.
    const uint32_t free_now = test::game_heap_largest_free(rdram);
    const vaddr block = game::heap::alloc(rdram, &ctx, {.size = free_now - 0x7000, .owner = game::heap::Owner::level});
    ASSERT_NE(block, 0u);
    call(game::text_set_anchor, 0x80360000, 0);
    print(5, 5, 0, "a\nb");
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(read_u32(ts::anchor), 0x80360000u) << "the anchor waits for a text that queues";
}

TEST_F(TextQueue, SeededFormatsNeverWriteOutsideTheirRecords) {
    put_text(td::float_format, "%s%s");
    put_text(td::float_text_a, "");
    put_text(td::float_text_b, "");
    write_f32(0x80350000, -1234.5f);
    put_text(0x80350010, std::string(90, 's'));
    const std::vector<std::string> tokens = {"%d", "%5x", "%-20s", "%.3f", "%%", "#", "\n", "%0120d", "%c",
                                             "%*d", "%ld", "%", "\xA6", "%12345678901d"};
    test::Mutator mutator(106);
    std::string format = "score %d of %s: %.1f\n#!done";
    constexpr vaddr words = 0x80350100;
    for (int round = 0; round < 400; round++) {
        format = mutator.mutate(format, tokens, 300);
        for (uint32_t i = 0; i < 16; i++) write_u32(words + 4 * i, i % 2 ? 0x80350010 : 0x80350000);
        write_u32(ts::flush_count, 0x5A5A5A5A);
        put_text(format_at, format);
        call(game::func_15042ECC, format_at, words);
        for (vaddr r = read_u32(ts::queue_head); r != 0; r = read_u32(r + game::text_record::next)) {
            bool terminated = false;
            for (uint32_t i = 0; i < game::text_record::text_bytes && !terminated; i++) {
                terminated = read_u8(r + game::text_record::text + i) == 0;
            }
            ASSERT_TRUE(terminated) << format;
        }
        ASSERT_TRUE(test::heap_consistent(rdram)) << format;
        ASSERT_EQ(read_u32(ts::flush_count), 0x5A5A5A5Au) << format;
        ASSERT_EQ(read_u32(td::float_format), 0x25732573u) << format;
        write_u32(ts::flush_count, 0);
        call(game::text_flush, list);
        ASSERT_TRUE(test::heap_consistent(rdram));
    }
}

TEST_F(TextQueue, FlushDrawsCentredShadowedAndScaledTexts) {
    write_f32(game::layout_scale_x, 2.0f);
    write_f32(game::layout_scale_y, 2.0f);
    // Measured "A" is 8 wide: centring moves x back by 4.
    struct Case {
        uint8_t flags;
        std::vector<uint32_t> ulx;  // of each rectangle, in quarter pixels
        std::vector<uint32_t> colours;
    };
    const Case cases[] = {
        {0x00, {(200 + 1) * 4}, {0xFFFFFF80}},
        {0x01, {(200 - 4 + 1) * 4}, {0xFFFFFF80}},
        {0x81, {(200 - 4 + 2) * 4, (200 - 4 + 1) * 4}, {0x00000080, 0xFFFFFF80}},  // the shadow first
        {0x41, {(100 - 4 + 1) * 4}, {0xFFFFFF80}},  // in pixels already, still centred
        {0x61, {(100 + 1) * 4}, {0xFFFFFF80}},      // neither scaled nor centred
    };
    for (const Case& c : cases) {
        call(game::text_colour, 255, 255, 255, 128);
        print(100, 30, c.flags, "A");
        const vaddr end = U32(call(game::text_flush, list));
        const std::vector<Command> all = commands(end);
        std::vector<uint32_t> ulx, colours;
        for (const Command& e : only(all, 0xE4)) ulx.push_back(e.w1 >> 12 & 0xFFF);
        for (const Command& e : only(all, 0xFA)) colours.push_back(e.w1);
        EXPECT_EQ(ulx, c.ulx) << int{c.flags};
        EXPECT_EQ(colours, c.colours) << int{c.flags};
        EXPECT_EQ(all.front(), (Command{0xDE000000, td::setup_dl}));
        EXPECT_EQ(all[1], (Command{0xEF002C3F, 0x00504240}));
        EXPECT_EQ(all.back(), (Command{0xE7000000, 0}));
        EXPECT_EQ(read_u32(ts::queue_head), 0u);
    }
}

// Each axis by its own layout factor, the centring by the width at the
// text's scale, and the shadow one pixel right and one down: "A" at
// (100, 30) becomes (200, 45) less half of 8 x 1.5, drawn at scale 1.5
// (offsets 1 x 1.5 and 2 x 1.5).
TEST_F(TextQueue, FlushPlacesEachAxisByItsOwnFactor) {
    write_f32(game::layout_scale_x, 2.0f);
    write_f32(game::layout_scale_y, 1.5f);
    ctx.f12.fl = 1.5f;
    game::text_set_scale(rdram, &ctx);
    print(100, 30, 0x81, "A");
    std::vector<std::pair<uint32_t, uint32_t>> corners;
    for (const Command& e : only(commands(U32(call(game::text_flush, list))), 0xE4))
        corners.emplace_back(e.w1 >> 12 & 0xFFF, e.w1 & 0xFFF);
    EXPECT_EQ(corners, (std::vector<std::pair<uint32_t, uint32_t>>{{786, 196}, {782, 192}}))
        << "the shadow at (195 + 1.5, 46 + 3), then the text at (194 + 1.5, 45 + 3), in quarter pixels";
}

TEST_F(TextQueue, AnchoredTextsFollowTheirObjectOrAreDropped) {
    // View 0 with w = -z and near plane 10 (as the sprite projection reads it).
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -1, 0, 0, 0, 0};
    for (uint32_t i = 0; i < 16; i++) write_f32(game::sprite_view_matrices + 4 * i, m[i]);
    write_f32(game::near_plane, 10.0f);
    write_f32(td::anchor_limit, 4000.0f);
    namespace vr = game::viewport_record;
    write_f32(view_records + vr::half_width, 155.0f);
    write_f32(view_records + vr::half_height, 115.0f);
    write_f32(view_records + vr::centre_x, 160.0f);
    write_f32(view_records + vr::centre_y, 120.0f);
    constexpr vaddr object = 0x80360000;
    const uint32_t free_before = test::game_heap_largest_free(rdram);
    // One anchored text: the corners of the rectangles drawn for it.
    const auto anchored = [&](int16_t rise) {
        call(game::text_set_anchor, object, static_cast<uint32_t>(rise));
        print(0, 0, 0, "A");
        std::vector<std::pair<uint32_t, uint32_t>> corners;
        for (const Command& e : only(commands(U32(call(game::text_flush, list))), 0xE4))
            corners.emplace_back(e.w1 >> 12 & 0xFFF, e.w1 & 0xFFF);
        return corners;
    };
    // Behind the camera: not drawn, its record freed all the same.
    write_f32(object + 0x14, 0.0f);
    write_f32(object + 0x18, 0.0f);
    write_f32(object + 0x1C, 100.0f);
    write_u32(game::current_viewport, 2);
    EXPECT_TRUE(anchored(0).empty());
    EXPECT_EQ(test::game_heap_largest_free(rdram), free_before);
    EXPECT_EQ(read_u32(game::current_viewport), 0u) << "left on view 0";
    // In front: centred on the object's point on the screen.
    write_f32(object + 0x1C, -100.0f);
    const auto centred = anchored(0);
    ASSERT_EQ(centred.size(), 1u);
    EXPECT_EQ(centred[0].first, (160u - 4 + 1) * 4);
    // Off the centre the text's x and y are the point's own: x 160 + 160 x 20 / 100,
    // y growing downwards 120 + 120 x 30 / 100, the anchor's rise of 10 taken first.
    write_f32(object + 0x14, 20.0f);
    write_f32(object + 0x18, -40.0f);
    EXPECT_EQ(anchored(10), (std::vector<std::pair<uint32_t, uint32_t>>{{(192u - 4 + 1) * 4, centred[0].second + 36 * 4}}));
    // The rise is the record's y, scaled by the layout like any y before the
    // point is projected: 10 at 1.5 is 15, so the point lies at -25.
    write_f32(game::layout_scale_x, 2.0f);
    write_f32(game::layout_scale_y, 1.5f);
    EXPECT_EQ(anchored(10), (std::vector<std::pair<uint32_t, uint32_t>>{{(192u - 4 + 1) * 4, centred[0].second + 30 * 4}}));
}

TEST_F(TextQueue, PictureBoxesAreDrawnAsPanels) {
    // Entry 2 pulses over entry 1 as a backdrop; entry 26 steps its image.
    write_bytes(td::picture_table, {2, 1, 128, 0, 0, 0, 0x03, 0x00});
    write_bytes(td::picture_table + 8, {3, 2, 64, 0x03, 0, 0, 0x04, 0x00});
    write_bytes(td::picture_table + 8 * 25, {1, 1, 128, 0, 0, 0, 0x05, 0x00});
    write_u16(td::picture_panel + 6, 32);
    write_u16(td::picture_panel + 8, 32);
    write_u32(td::tick_count, 16);  // v = 32: alpha × 159 / 256
    call(game::text_colour, 9, 9, 9, 200);
    print(50, 60, 0, "#", 2);
    vaddr end = U32(call(game::text_flush, list));
    std::vector<Command> all = commands(end);
    EXPECT_EQ(only(all, 0xFC), (std::vector<Command>{{0xFC12D225, 0xFFA7FFFF}}));
    EXPECT_EQ(only(all, 0xFB), (std::vector<Command>{{0xFB000000, 0xFFFFFFC8}, {0xFB000000, 0xFFFFFF7C}}));
    EXPECT_TRUE(only(all, 0xE4).empty()) << "a box draws no text";

    // With its pictures there (an asset a piece), each panel is its entry's
    // columns by rows.
    for (uint32_t piece = 0; piece < 6; piece++) {
        test::plant_loaded_asset(rdram, 0x0300 + piece, 0x80380000, 0x800);
        test::plant_loaded_asset(rdram, 0x0400 + piece, 0x80381000, 0x800);
    }
    write_u16(td::picture_panel + 6, 32);
    write_u16(td::picture_panel + 8, 32);
    print(50, 60, 0, "#", 2);
    std::vector<std::set<uint32_t>> lefts(2), tops(2);
    const std::vector<Command> pieces = only(commands(U32(call(game::text_flush, list))), 0xE4);
    ASSERT_EQ(pieces.size(), 2u + 6u);
    for (size_t i = 0; i < pieces.size(); i++) {
        lefts[i < 2 ? 0 : 1].insert(pieces[i].w1 >> 12 & 0xFFF);
        tops[i < 2 ? 0 : 1].insert(pieces[i].w1 & 0xFFF);
    }
    EXPECT_EQ((std::vector<size_t>{lefts[0].size(), tops[0].size(), lefts[1].size(), tops[1].size()}),
              (std::vector<size_t>{2, 1, 3, 2}))
        << "the backdrop 2 by 1, the box 3 by 2";
    EXPECT_EQ(read_u32(td::picture_panel), 0x0400u);
    EXPECT_EQ(read_u16(td::picture_panel + 6), 32u) << "16-pixel tiles only while the box draws";

    std::vector<uint32_t> images;
    write_u32(ts::flush_count, 0);
    for (int i = 0; i < 20; i++) {
        print(50, 60, 0, "#", 26);
        call(game::text_flush, list);
        images.push_back(read_u32(td::picture_panel) - 0x0500);
    }
    EXPECT_EQ(images, (std::vector<uint32_t>{0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1, 0}));
}

// The panel drawer is handed the box's own position, unscaled (it applies
// the layout itself), the entries' columns and rows and the box's scale;
// past half its period the pulse folds back: tick 40 gives v = 80, so 47.
TEST_F(TextQueue, BoxesGoToThePanelDrawerUnscaledAndTheirPulseFolds) {
    write_f32(game::layout_scale_x, 2.0f);
    write_f32(game::layout_scale_y, 1.5f);
    write_bytes(td::picture_table, {2, 1, 128, 0, 0, 0, 0x03, 0x00});
    write_bytes(td::picture_table + 8, {3, 2, 64, 0x03, 0, 0, 0x04, 0x00});
    neighbours.fake(game::fn::frontend_panel_draw, [](uint8_t*, recomp_context* c) { c->r2 = c->r4; });
    write_u32(td::tick_count, 40);
    call(game::text_colour, 9, 9, 9, 200);
    print(50, 60, 0, "#", 2);
    const std::vector<Command> all = commands(U32(call(game::text_flush, list)));
    EXPECT_EQ(only(all, 0xFB), (std::vector<Command>{{0xFB000000, 0xFFFFFFC8}, {0xFB000000, 0xFFFFFF9F}}))
        << "200 x (3 x 47 + 63) / 256";
    const auto panels = neighbours.calls_to(game::fn::frontend_panel_draw);
    ASSERT_EQ(panels.size(), 2u);
    const std::vector<std::vector<uint32_t>> words = {{50, 60, 2, 1}, {50, 60, 3, 2}};
    for (size_t i = 0; i < 2; i++) {
        EXPECT_EQ(panels[i].words({"centre_x", "centre_y", "columns", "rows"}), words[i]) << (i == 0 ? "backdrop" : "box");
        EXPECT_EQ(panels[i].f32("scale"), 0.5f);
        EXPECT_EQ(panels[i].address("header"), td::picture_panel);
    }
}

TEST_F(TextQueue, TimesInMinutesSecondsAndHundredths) {
    put_text(game::time_display::minutes_format, "%d");
    put_text(game::time_display::seconds_format, "%d");
    put_text(game::time_display::hundredths_format, "%d");
    put_text(game::time_display::placeholder_formats[0], "-");
    put_text(game::time_display::placeholder_formats[1], "--");
    put_text(game::time_display::placeholder_formats[2], "---");
    struct Case {
        int32_t ticks;
        std::vector<std::string> texts;
        std::vector<int16_t> xs;
    };
    const Case cases[] = {
        {0, {"0", "0", "0"}, {84, 92, 108}},
        {3661, {"1", "1", "1"}, {84, 92, 108}},
        {7651, {"2", "7", "51"}, {84, 92, 108}},  // 2 min, 7 s and 31 ticks: 31 × 100 / 60
        {36000, {"10", "0", "0"}, {79, 92, 108}},
        {400000, {"99", "0", "0"}, {79, 92, 108}},
        {-1, {"-", "--", "---"}, {84, 92, 108}},
    };
    for (const Case& c : cases) {
        call(game::text_init);
        call(game::hud_print_time, 100, 40, c.ticks, 0xC0);
        std::vector<int16_t> xs;
        for (const TextLine& l : lines()) {
            xs.push_back(l.x);
            EXPECT_EQ(l.y, 40);
            EXPECT_EQ(l.flags, 0xC0);
        }
        EXPECT_EQ(texts(), c.texts) << c.ticks;
        EXPECT_EQ(xs, c.xs) << c.ticks;
    }
    neighbours.fake(game::fn::effect_asset_load, 0x80370000u);
    call(game::hud_timer_model_load);
    EXPECT_EQ(neighbours.calls_to(game::fn::effect_asset_load)[0].u32("n"), 186u);
    EXPECT_EQ(read_u32(game::time_display::timer_model), 0x80370000u);
    EXPECT_NE(read_u32(game::time_display::timer_matrices), 0u);
}

} // namespace
