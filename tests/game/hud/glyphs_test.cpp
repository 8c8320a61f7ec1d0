// The glyph drawer and measurer: glyph numbers, picture metrics, the words
// of drawn strings, the button-prompt hooks and string sizes.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/hud/trig.h"
#include "game/modes/frame_lists.h"
#include "hud/text_fixture.h"
#include "support/hook_recorder.h"

namespace {

using game::vaddr;
using Command = test::Words;
using test::TextQueue;

constexpr vaddr picture_image = 0x80400000;

TEST_F(TextQueue, GlyphNumbersOfCharacters) {
    struct Case {
        uint32_t c, g;
    };
    const Case cases[] = {
        {'A', glyph_a}, {'a', glyph_a}, {'w', glyph_w}, {'0', 0x0F}, {' ', 0x60}, {0x120, 0x60},  // low byte only
        {0x0A, 0x0A}, {0xA3, 0xA3}, {0xBC, 0xBC},  // not in the font: the code itself
        {0x7B, 64},   {0x80, 68},
    };
    for (const Case& c : cases) EXPECT_EQ(U32(call(game::font_glyph_index, c.c)), c.g) << std::hex << c.c;
    // A blank in the font still gives the blank code.
    write_u8(game::font_data::charset, ' ');
    EXPECT_EQ(U32(call(game::font_glyph_index, ' ')), 0x60u);
}

TEST_F(TextQueue, PictureMetricsByCode) {
    namespace fd = game::font_data;
    write_f32(fd::raise_a8, 3.0f);
    write_f32(fd::scale_aa, 0.75f);
    write_f32(fd::raise_ae, 4.0f);
    write_f32(fd::raise_ba, 5.0f);
    write_f32(fd::scale_b1, 0.5f);
    struct Case {
        uint32_t code;
        int32_t width, height;
        float raise;
        int32_t keep;
        float scale;
    };
    const Case cases[] = {
        // Both ends of every row, so a row's bound one off shows.
        {0xA8, 32, 18, 3.0f, 1, 1.0f}, {0xA9, 32, 18, 3.0f, 1, 1.0f}, {0xAA, 32, 27, 2.0f, 1, 0.75f},
        {0xAD, 32, 27, 2.0f, 1, 0.75f}, {0xAE, 16, 17, 4.0f, 1, 1.0f}, {0xAF, 46, 16, 2.0f, 1, 1.0f},
        {0xB0, 46, 16, 2.0f, 1, 1.0f}, {0xB1, 38, 24, 2.0f, 1, 0.5f},   {0xB2, 12, 16, 2.0f, 0, 1.0f},
        {0xB5, 12, 16, 2.0f, 0, 1.0f}, {0xB6, 16, 12, 2.0f, 0, 1.0f},   {0xB9, 16, 12, 2.0f, 0, 1.0f},
        {0xBA, 55, 12, 5.0f, 0, 1.0f}, {0xBB, 12, 16, 2.0f, 0, 1.0f},   {0xFF, 12, 16, 2.0f, 0, 1.0f},
        // No picture: nothing but the size and raise is written.
        {0xA7, 0, 0, 0.0f, -7, -7.0f}, {0x100, 0, 0, 0.0f, -7, -7.0f},
    };
    constexpr vaddr out = 0x80350000;
    for (const Case& c : cases) {
        write_u32(out + 12, static_cast<uint32_t>(-7));
        write_f32(out + 16, -7.0f);
        call(game::func_150415E0, c.code, out, out + 4, out + 8, out + 12, out + 16);
        EXPECT_EQ(static_cast<int32_t>(read_u32(out)), c.width) << std::hex << c.code;
        EXPECT_EQ(static_cast<int32_t>(read_u32(out + 4)), c.height);
        EXPECT_EQ(read_f32(out + 8), c.raise);
        EXPECT_EQ(static_cast<int32_t>(read_u32(out + 12)), c.keep);
        EXPECT_EQ(read_f32(out + 16), c.scale);
    }
}

TEST_F(TextQueue, SameSizeGlyphsCostSixCommandsEach) {
    const vaddr end = glyphs("AAA", 10.0f, 20.0f, 0x11223344);
    // Pipe sync and colour, then per glyph a pipe sync and five commands;
    // the first also sets the tile's size.
    EXPECT_EQ((end - list) / 8, 2u + 2 + 6 * 3);
    const std::vector<Command> all = commands(end);
    EXPECT_EQ(std::vector<Command>(all.begin(), all.begin() + 10), (std::vector<Command>{
        {0xE7000000, 0}, {0xFA000100, 0x11223344},
        {0xE7000000, 0},
        {0xF5880200, 0x03080200}, {0xF2000000, 0x0301C028},
        {0xFD900000, images + glyph_a * 224}, {0xF3000000, 0x0102B000},
        {0xE404C080, 0x0302C058}, {0xE1000000, 0x00000020}, {0xF1000000, 0x04000400},
    }));
    // The pen moves on by the width less one: the next glyph starts 7 on.
    EXPECT_EQ(only(all, 0xE4)[1], (Command{0xE406C080, 0x0304C058}));
    // A different size sets the tile again.
    EXPECT_EQ(only(commands(glyphs("AWA", 10.0f, 20.0f)), 0xF5).size(), 3u);
}

TEST_F(TextQueue, GlyphsAtAndBeyondTheScreensEdge) {
    // Partly left of the screen: ULX 0, S skips the clipped texels.
    std::vector<Command> all = commands(glyphs("A", -5.0f, 20.0f));
    EXPECT_EQ(only(all, 0xE4), (std::vector<Command>{{0xE4010080, 0x03000058}}));
    EXPECT_EQ(only(all, 0xE1), (std::vector<Command>{{0xE1000000, 0x00800020}}));
    // Wholly outside: nothing but the pipe sync, and the pen still moves:
    // the second glyph lies at -7, one pixel on the screen.
    all = commands(glyphs("AA", -16.0f, 20.0f));
    EXPECT_EQ(only(all, 0xE4), (std::vector<Command>{{0xE4004080, 0x03000058}}));
    EXPECT_EQ(only(all, 0xE1), (std::vector<Command>{{0xE1000000, 0x00E00020}}));
    EXPECT_EQ(only(all, 0xF5).size(), 1u) << "the tile is set when a glyph is drawn";
    // Above the screen, at y -3.5: T from the half pixel, 48, plus the 12
    // quarter rows cut off at 1024 a pixel.
    all = commands(glyphs("A", 10.0f, -5.5f));
    EXPECT_EQ(only(all, 0xE1), (std::vector<Command>{{0xE1000000, 48 + 96}}));
    // A scale below one 4096th draws nothing, and the pen still moves.
    all = commands(glyphs("AA", 10.0f, 20.0f, 0xFFFFFFFF, 0.5f));
    EXPECT_TRUE(only(all, 0xE4).empty());
    EXPECT_EQ(all.size(), 4u);
}

TEST_F(TextQueue, ControlCodesChangeTheColourForTheRestOfTheString) {
    const std::string text = std::string("A\xA2" "A\xA1" "A\xA6" "AA", 8);
    const std::vector<Command> colours = only(commands(glyphs(text, 10.0f, 20.0f, 0x10203080)), 0xFA);
    ASSERT_EQ(colours.size(), 5u);
    EXPECT_EQ(colours[0].w1, 0x10203080u);
    EXPECT_EQ(colours[1].w1, 0xFF000080u) << "red keeps the call's alpha";
    EXPECT_EQ(colours[2].w1, 0x10203080u) << "0xA1: the call's colour again";
    // The pulse: a colour of its own before every later byte, never above
    // the call's alpha.
    EXPECT_EQ(colours[3].w1 & 0xFFFFFF00, 0x10203000u);
    EXPECT_LE(colours[3].w1 & 0xFF, 0x80u);
    EXPECT_EQ(read_u8(game::glyph_state::pulse_on), 1u);
    // Nothing to draw still starts with the pipe sync and the colour.
    EXPECT_EQ((glyphs("AB", 0, 0, 0xFFFFFFFF, 4096.0f, 0) - list) / 8, 2u);
    EXPECT_EQ(U32(call(game::func_150417AC, list, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1)), list) << "no text";
}

// The pulse: each byte after 0xA6 gets a colour of its own whose alpha is
// (A - 127) x pulse + 127, pulse = (cos(phase x k2) + 1) / 2 with the phase
// 8 on a tick; the colour remembered keeps the call's alpha.
TEST_F(TextQueue, ThePulseLowersTheAlphaByItsPhase) {
    const float k2 = 0.19634954f;  // a turn over 32: phase 8 is a quarter turn on from 0
    write_f32(game::font_data::pulse_factor, k2);
    write_u8(game::glyph_state::pulse_phase, 0);
    write_u32(game::frame_ticks, 1);
    const std::vector<Command> colours =
        only(commands(glyphs(std::string("\xA6" "AA", 3), 10.0f, 20.0f, 0x102030F0)), 0xFA);
    EXPECT_EQ(read_u8(game::glyph_state::pulse_phase), 8u);
    const float pulse = (game::fn::cosf(rdram, &ctx, 8.0f * k2) + 1.0f) * 0.5f;
    const uint32_t p = U32(trunc_w_s(113.0f * pulse + 127.0f));
    ASSERT_GT(p, 127u);
    ASSERT_LT(p, 240u) << "a pulse value where the formula shows";
    EXPECT_EQ(colours, (std::vector<Command>{{0xFA000100, 0x102030F0}, {0xFA000100, 0x10203000 | p},
                                              {0xFA000100, 0x10203000 | p}}));
    uint32_t remembered = 0;
    for (uint32_t i = 0; i < 4; i++) remembered = remembered << 8 | read_u8(game::glyph_state::prim_rgba + i);
    EXPECT_EQ(remembered, 0x102030F0u);
}

// Every step takes its axis' own factors: the scale arguments, the view's
// 2-D scales and the 2-D pixel sizes each differ between x and y.
// SX = 8192 x 1.25 x 1.5 = 15360, SY = 6144 x 0.75 x 0.5 = 2304.
TEST_F(TextQueue, EachAxisTakesItsOwnFactors) {
    namespace vr = game::viewport_record;
    write_f32(view_records + vr::scale_x, 1.25f);
    write_f32(view_records + vr::scale_y, 0.75f);
    write_f32(game::draw2d_scale_x, 1.5f);
    write_f32(game::draw2d_scale_y, 0.5f);
    write_f32(game::font_data::raise_a8, 3.0f);
    struct Placed {
        float x, y;
        int16_t scale_x, scale_y;
    };
    std::vector<Placed> placed;
    neighbours.fake(game::fn::sprite_draw, [](uint8_t*, recomp_context* c) { c->r2 = c->r4; });
    neighbours.fake(game::fn::sprite_draw_scaled, [&](uint8_t* m, recomp_context* c) {
        const test::DeclaredCall d = neighbours.last(game::fn::sprite_draw_scaled);
        const vaddr instance = d.address("instance");
        placed.push_back({d.f32("x"), d.f32("y"), game::read_s16(m, instance + game::sprite_params::scale_x),
                          game::read_s16(m, instance + game::sprite_params::scale_y)});
        c->r2 = c->r4;
    });
    put_text(strings, std::string("A\xA8" "A", 3));
    const vaddr end = U32(call(game::func_150417AC, list, game::float_bits(10.0f), game::float_bits(20.0f), strings,
                               0xFF, 0xFF, 0xFF, 0xFF, game::float_bits(8192.0f), game::float_bits(6144.0f), 3));
    const std::vector<Command> all = commands(end);
    // "A" (8 x 10, left 1, top 2) at x 10 + 1 x 1.5 x 3.75 = 15.625, y 20 +
    // 2 x 0.5 x 0.5625 = 20.5625: 30 pixels wide (8 x 15360 / 4096), 5 high.
    const std::vector<Command> rectangles = only(all, 0xE4);
    ASSERT_EQ(rectangles.size(), 2u);
    EXPECT_EQ(rectangles[0], (Command{0xE4000000 | 182 << 12 | 100, 0x03000000 | 62 << 12 | 80}));
    EXPECT_EQ(only(all, 0xE1)[0], (Command{0xE1000000, 24})) << "(0x20000 - (18 << 12)) / 2304";
    EXPECT_EQ(only(all, 0xF1)[0], (Command{0xF1000000, 273 << 16 | 1820})) << "0x400000 / 15360, / 2304";
    // The pen then moves 7 x 1.5 x 3.75 to 55; the picture (32 x 18) sits
    // its half size on, 1.25 x 16 x 1.5 = 30 and 0.75 x 9 x 0.5 = 3.375,
    // raised 3, and moves the pen on by 15 more.
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].x, 85.0f);
    EXPECT_EQ(placed[0].y, 20.375f);
    EXPECT_EQ(placed[0].scale_x, 15360);
    EXPECT_EQ(placed[0].scale_y, 2304);
    EXPECT_EQ(rectangles[1].w1 >> 12 & 0xFFF, 422u) << "the last A at 100 + 5.625";
}

// With the wave on, a glyph is drawn (cos(phase * k) + 1) * 1.5 pixels
// higher, its phase the drawer's (6 on a tick at every call, wrapping) plus
// 78 for each waving byte before it in the string; 0xA1 ends the wave.
TEST_F(TextQueue, TheWaveLiftsEachGlyphByItsOwnPhase) {
    const float k = 0.0245436926f;  // a turn over 256
    write_f32(game::font_data::wave_factor, k);
    write_u8(game::glyph_state::wave_phase, 250);
    const vaddr end = glyphs(std::string("\xA7" "AAA\xA1" "A", 6), 10.0f, 20.0f);
    EXPECT_EQ(read_u8(game::glyph_state::wave_phase), 0u) << "250 + 6 wraps";
    const std::vector<Command> all = commands(end);
    const std::vector<Command> rectangles = only(all, 0xE4), texture_starts = only(all, 0xE1);
    ASSERT_EQ(rectangles.size(), 4u);
    ASSERT_EQ(texture_starts.size(), 4u);
    const uint32_t phases[3] = {0, 78, 156};
    for (uint32_t n = 0; n < 4; n++) {
        const float wave = n < 3 ? (game::fn::cosf(rdram, &ctx, static_cast<float>(phases[n]) * k) + 1.0f) * 1.5f : 0.0f;
        const float y = 20.0f + 2.0f - wave;  // the planted glyphs sit 2 below the pen
        const int32_t row = static_cast<int32_t>(y);
        EXPECT_EQ(rectangles[n].w1 & 0xFFF, U32(row * 4)) << "glyph " << n;
        EXPECT_EQ(texture_starts[n].w1 & 0xFFFF, U32(32 - static_cast<int32_t>((y - static_cast<float>(row)) * 32.0f)))
            << "glyph " << n << ": the wave's fraction of a row";
    }
}

// Animated pictures show the frame the glyph timer gives (0x0E00: its high
// byte 14 gives tenths 4 and quarters 2, the timer over 1024 the halves 1);
// still ones frame 0. The wave raises a picture as it lifts a glyph.
TEST_F(TextQueue, PicturesShowTheTimersFrameAndRiseWithTheWave) {
    neighbours.fake(game::fn::sprite_draw, [](uint8_t*, recomp_context* c) { c->r2 = c->r4; });
    neighbours.fake(game::fn::sprite_draw_scaled, [](uint8_t*, recomp_context* c) { c->r2 = c->r4; });
    write_u16(game::glyph_state::anim_timer, 0x0E00);
    glyphs(std::string("\xA8\xB1\xB2\xB5\xB6\xBB", 6), 10.0f, 20.0f);
    struct Shown {
        vaddr header;
        uint32_t frame;
    };
    const Shown expected[] = {{0x800915DC, 0}, {0x80091690, 4}, {0x800916AC, 2}, {0x80091700, 2}, {0x80091710, 0}, {0x80091764, 1}};
    const auto drawn = neighbours.calls_to(game::fn::sprite_draw);
    ASSERT_EQ(drawn.size(), std::size(expected));
    for (size_t n = 0; n < drawn.size(); n++) {
        EXPECT_EQ(drawn[n].address("header"), expected[n].header) << n;
        EXPECT_EQ(drawn[n].u32("frame"), expected[n].frame * 256) << n;
        EXPECT_EQ(drawn[n].words({"tmem", "tile", "s_offset", "clamp", "tag"}), (std::vector<uint32_t>{0, 0, 0, 2, 3})) << n;
    }

    // 0xB1 is 38 x 24 at scale 0.5, raised 2: its middle lies 6 below the pen,
    // and the wave of its first waving byte, (cos 0 + 1) * 1.5 = 3, raises it 3 more.
    write_f32(game::font_data::scale_b1, 0.5f);
    write_u8(game::glyph_state::wave_phase, 250);
    neighbours.clear_calls();
    glyphs(std::string("\xB1\xA7\xB1", 3), 10.0f, 20.0f);
    const auto placed = neighbours.calls_to(game::fn::sprite_draw_scaled);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].f32("y"), 20.0f + 6.0f - 2.0f) << "without the wave";
    EXPECT_EQ(placed[1].f32("y"), 20.0f + 6.0f - 2.0f - 3.0f);
}

TEST_F(TextQueue, AFullFrameListEndsTheStringWithAValidEnd) {
    namespace fl = game::frame_data;
    write_u32(fl::frame_display_lists, list);
    write_u8(game::frame_parity, 0);
    write_u32(fl::dl_command_limit, 20);
    const vaddr end = glyphs("AAAAAAAA", 10.0f, 20.0f);
    // 2 + 8 + 6 = 16 commands fit; the next glyph's six would pass 20.
    EXPECT_EQ((end - list) / 8, 16u);
    EXPECT_EQ(read_u32(end), 0xE7000000u);
}

TEST_F(TextQueue, PictureGlyphsGoThroughTheSpriteDrawerBetweenTheHooks) {
    test::SpriteHeader{.image = 900, .width = 32, .height = 18, .format = 0, .texel_size = 2}.write(rdram, 0x800915DC);
    test::plant_loaded_asset(rdram, 900, picture_image, 32 * 18 * 2);
    write_f32(game::font_data::raise_a8, 3.0f);
    write_u32(game::font_data::picture_modes_a, 0x00500000);
    write_u32(game::font_data::picture_modes_b, 0x00000040);
    std::vector<std::string> order;
    struct Seen {
        uint32_t code, alpha, cursor;
        int16_t width, height;
        float scale, pen_x, pen_y;
    };
    std::vector<Seen> seen;
    test::HookRecorder mark(game::hooks::prompt_glyph_mark, [&](uint8_t*, recomp_context*) { order.push_back("mark"); });
    test::HookRecorder debug(game::hooks::prompt_glyph_debug, [&](uint8_t* rdram, recomp_context* c) {
        order.push_back("debug");
        const vaddr sp = U32(c->r29);
        seen.push_back({game::read_u8(rdram, sp + 439), game::read_u8(rdram, sp + 422), U32(c->r4),
                        game::read_s16(rdram, sp + 418), game::read_s16(rdram, sp + 420),
                        game::read_f32(rdram, sp + 264), c->f20.fl, c->f22.fl});
    });
    test::HookRecorder fix(game::hooks::prompt_glyph_fix, [&](uint8_t* rdram, recomp_context* c) {
        order.push_back("fix");
        // The picture's load lies between the two cursors.
        std::vector<uint32_t> opcodes;
        for (vaddr a = seen.back().cursor; a < U32(c->r2); a += 8) opcodes.push_back(game::read_u32(rdram, a) >> 24);
        EXPECT_NE(std::find(opcodes.begin(), opcodes.end(), 0xFDu), opcodes.end());
    });
    ctx.f20.fl = 123.0f;
    ctx.f22.fl = 456.0f;
    const vaddr end = glyphs(std::string("A\xA8" "A", 3), 10.0f, 20.0f, 0xFFFFFF80);
    EXPECT_EQ(order, (std::vector<std::string>{"mark", "debug", "fix"}));
    EXPECT_EQ(ctx.f20.fl, 123.0f) << "the caller's saved registers survive";
    EXPECT_EQ(ctx.f22.fl, 456.0f);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].code, 0xA8u);
    EXPECT_EQ(seen[0].alpha, 0x80u);
    EXPECT_EQ(seen[0].width, 32);
    EXPECT_EQ(seen[0].height, 18);
    EXPECT_EQ(seen[0].scale, 1.0f);
    EXPECT_EQ(seen[0].pen_x, 18.0f + 16.0f) << "the pen moved to the picture's middle";
    EXPECT_EQ(seen[0].pen_y, 20.0f + 9.0f);

    const std::vector<Command> all = commands(end);
    EXPECT_EQ(only(all, 0xDE), (std::vector<Command>{{0xDE000000, game::picture_setup_dl},
                                                     {0xDE000000, game::sprite_setup_dl},
                                                     {0xDE000000, game::font_data::text_setup_dl}}));
    EXPECT_EQ(only(all, 0xEF), (std::vector<Command>{{0xEF002C3F, 0x00500044}}));
    EXPECT_TRUE(only(all, 0xFC).empty()) << "the picture keeps its colours";
    EXPECT_EQ(read_u8(game::sprite_tint_off), 0u);
    // The pen moved on by three quarters of the picture: the last glyph
    // starts at 18 + 24 + 1.
    EXPECT_EQ(only(all, 0xE4).back().w1 >> 12 & 0xFFF, (18u + 24 + 1) * 4);
    // The tile is set again after the picture's set-up lists.
    EXPECT_EQ(only(all, 0xF2).size(), 3u);
}

TEST_F(TextQueue, MeasuredSizes) {
    write_f32(game::font_data::raise_a8, 3.0f);
    constexpr vaddr out = 0x80350000;
    struct Case {
        std::string text;
        float d2x, d2y;
        int32_t width, height, raise;
    };
    const Case cases[] = {
        {"", 1.0f, 1.0f, 0, 12, 0},
        {"", 2.0f, 1.5f, 0, 18, 0},
        {"AA", 1.0f, 1.0f, 16, 12, 0},
        {"A A", 1.0f, 1.0f, 20, 12, 0},
        {"AW\nA", 1.0f, 1.0f, 20, 24, 0},           // the wider line; 12 + 12
        {std::string("A\xA8", 2), 1.0f, 1.0f, 40, 16, 3},  // 18 - 3 + 1
        {std::string("A\xBC" "AA", 4), 1.0f, 1.0f, 16, 12, 0},  // the escape takes the byte after it
        {std::string("A\xBC", 2), 1.0f, 1.0f, 8, 12, 0},         // but never the end
        {"AW", 2.0f, 1.0f, 40, 12, 0},
        {std::string("A\xA8", 2), 2.0f, 1.5f, 80, 24, 6},  // the raise by the x factor
    };
    put_text(0x80351000, "ZZZZZZZZ");  // what would follow a string read past its end
    for (const Case& c : cases) {
        write_f32(game::draw2d_scale_x, c.d2x);
        write_f32(game::draw2d_scale_y, c.d2y);
        put_text(strings, c.text);
        game::write_bytes(rdram, strings + c.text.size() + 1, "ZZZZ", 5);
        call(game::text_measure, strings, out, out + 4, out + 8);
        EXPECT_EQ(static_cast<int32_t>(read_u32(out)), c.width) << c.text;
        EXPECT_EQ(static_cast<int32_t>(read_u32(out + 4)), c.height) << c.text;
        EXPECT_EQ(static_cast<int32_t>(read_u32(out + 8)), c.raise) << c.text;
    }
    write_u32(out, 77);
    call(game::text_measure, 0, out, out + 4, out + 8);
    EXPECT_EQ(read_u32(out), 77u) << "no text: nothing written";
}

} // namespace
