#include <gtest/gtest.h>

#include <functional>

#include "host/hooks/accessors.h"
#include "host/hooks/widescreen.h"
#include "prism/extended_gbi.h"
#include "prism/frame/workload.h"
#include "widescreen_fixture.h"

namespace wide_rewrites_test {

using fennik::GbiCommand;
using test::fill_rect;
using test::other_command;
using test::pipe_sync;
using test::texture_rect;
namespace ex = Prism::extended_gbi;

constexpr GbiCommand enable{ex::enable_w0, ex::enable_w1};
constexpr uint32_t ring = 0x80F00000;

class WideRewrites : public test::WideScreenFixture {
protected:
    // The frame's extended enable, placed as the viewport set-up does.
    void enable_extended() {
        const uint32_t end = put(list - 0x100, {pipe_sync, other_command});
        ctx.r2 = game::reg_of(end);
        fennik::widescreen_enable_extended_gbi(rdram, &ctx);
        ASSERT_TRUE(fennik::extended_gbi_enabled());
    }
    // Runs a drawer's mark and rewrite hooks around the commands it wrote.
    void run_marked(void (*mark)(uint8_t*, recomp_context*), void (*rewrite)(uint8_t*, recomp_context*),
                    const std::vector<GbiCommand>& drawn, uint32_t view = 0) {
        ctx.r4 = game::reg_of(list);
        ctx.r5 = view;
        mark(rdram, &ctx);
        ctx.r2 = game::reg_of(put(list, drawn));
        rewrite(rdram, &ctx);
    }
    static GbiCommand ex_fill(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
        const auto pair = [](int32_t hi, int32_t lo) { return uint32_t(hi * 4) << 16 | (uint32_t(lo * 4) & 0xFFFF); };
        return {pair(ulx, uly), pair(lrx, lry)};
    }
};

TEST_F(WideRewrites, FrameEnableReplacesOnlyAPipeSyncAndLastsOneFrame) {
    uint32_t end = put(list, {other_command, other_command});
    ctx.r2 = game::reg_of(end);
    fennik::widescreen_enable_extended_gbi(rdram, &ctx);
    EXPECT_FALSE(fennik::extended_gbi_enabled());
    EXPECT_EQ(commands(list, 1)[0], other_command);

    enable_extended();
    EXPECT_EQ(commands(list - 0x100, 1)[0], enable);
    fennik::widescreen_frame_start(rdram, &ctx);
    EXPECT_FALSE(fennik::extended_gbi_enabled());
}

TEST_F(WideRewrites, FrameStartHandsTheRendererTheBlurredFrameOnce) {
    write_u32(fennik::game_ram::drawn_frame_buffer, 0x80200000);
    fennik::motion_blur_pass_mark();
    fennik::widescreen_frame_start(rdram, &ctx);
    EXPECT_EQ(Prism::getGameFrameHint(), 0x80200000u);
    fennik::widescreen_frame_start(rdram, &ctx);
    EXPECT_EQ(Prism::getGameFrameHint(), 0u);
}

TEST_F(WideRewrites, HudSpriteLeftOfTheMarginIsDrawnShiftedThenPutBack) {
    enable_extended();
    write_u32(ctx.r29 + 0x88, list);
    ctx.f12.fl = 3.5f;
    fennik::widescreen_texrect_clamp_begin(rdram, &ctx);
    EXPECT_EQ(ctx.f12.fl, 8.5f); // shifted by 5 whole pixels

    // The game draws the sprite 32 pixels wide at 8.5.
    const auto drawn = std::vector{other_command} + texture_rect(2, 34, 40, 162, 104, 0x0020, 0x0040, 0x0400, 0x0400);
    ctx.r2 = game::reg_of(put(list, drawn));
    fennik::widescreen_texrect_clamp_end(rdram, &ctx);
    const std::vector<GbiCommand> expected = {
        other_command,
        {ex::texture_rect_w0, ex::texture_rect_w1 | 2},
        {uint32_t(34 - 20) << 16 | 40, uint32_t(162 - 20) << 16 | 104},
        {0x00200040, 0x04000400},
    };
    EXPECT_EQ(commands(list, 4), expected);
}

TEST_F(WideRewrites, HudSpriteAtTheMarginIsLeftUnlessItsRightEdgeWrapped) {
    enable_extended();
    write_u32(ctx.r29 + 0x88, list);
    const auto run = [&](const std::vector<GbiCommand>& drawn) {
        ctx.f12.fl = 8.0f;
        fennik::widescreen_texrect_clamp_begin(rdram, &ctx);
        EXPECT_EQ(ctx.f12.fl, 8.0f);
        ctx.r2 = game::reg_of(put(list, drawn));
        fennik::widescreen_texrect_clamp_end(rdram, &ctx);
    };
    const auto plain = texture_rect(0, 32, 40, 160, 104, 0, 0, 0x0400, 0x0400);
    run(plain);
    EXPECT_EQ(commands(list, 3), plain);

    // A right edge past 1,023 pixels wrapped below the left one.
    run(texture_rect(0, 4000, 40, 96, 104, 0, 0, 0x0400, 0x0400));
    EXPECT_EQ(commands(list, 2)[1], (GbiCommand{4000u << 16 | 40, 4192u << 16 | 104}));
}

TEST_F(WideRewrites, FarOffSpritesAndViewsStayWithinTheCornerRange) {
    enable_extended();
    write_u32(ctx.r29 + 0x88, list);
    ctx.f12.fl = -1e9f;
    fennik::widescreen_texrect_clamp_begin(rdram, &ctx);
    EXPECT_EQ(ctx.f12.fl, -1e9f + 8192.0f);
    ctx.r2 = game::reg_of(put(list, texture_rect(0, 32, 40, 160, 104, 0, 0, 0x0400, 0x0400)));
    fennik::widescreen_texrect_clamp_end(rdram, &ctx);
    EXPECT_EQ(commands(list, 2)[1], (GbiCommand{uint32_t(32 - 0x8000) << 16 | 40, uint32_t(160 - 0x8000) << 16 | 104}));

    // Bounds far past the frame: the fill lies inside them and stays.
    set_view_bounds(0, 0, 240, -1e30f, 1e30f);
    run_marked(fennik::hud_dl_mark_start, fennik::hud_dl_rewrite, {fill_rect(0, 0, 320, 20)});
    EXPECT_EQ(commands(ring + 16, 1)[0], ex_fill(0, 0, 320, 20));
}

TEST_F(WideRewrites, SmallSpriteScalesBecomeOne) {
    const struct {
        float in, out;
    } cases[] = {{0.5f, 1.0f}, {-0.5f, 1.0f}, {0.0f, 1.0f}, {-1.0f, -1.0f}, {1.5f, 1.5f}, {-2.0f, -2.0f}};
    for (const auto& c : cases) {
        ctx.f0.fl = c.in;
        ctx.f2.fl = c.in;
        fennik::avoid_small_scale(rdram, &ctx);
        EXPECT_EQ(ctx.f0.fl, c.out) << c.in;
        EXPECT_EQ(ctx.f2.fl, c.out) << c.in;
    }
}

TEST_F(WideRewrites, ElementRectangleIsEmittedFromTheDrawersStack) {
    const uint32_t sp = fennik::reg_word(ctx.r29);
    const float corners[4] = {-30.9f, 12.5f, 100.2f, 60.0f}; // ulx, uly, lrx, lry
    for (int k = 0; k < 4; k++) write_f32(sp + 188 - 4 * k, corners[k]);
    const uint32_t words[4] = {0x10020, 0x40, 0x0400, 0x0200}; // s, t, dsdx, dtdy
    for (int k = 0; k < 4; k++) write_u32(sp + 152 - 4 * k, words[k]);
    ctx.r2 = game::reg_of(list);
    fennik::widescreen_emit_rect(rdram, &ctx);
    const std::vector<GbiCommand> expected = {
        {ex::texture_rect_w0, ex::texture_rect_w1},
        {0xFFE2000C, 0x0064003C},
        {0x00200040, 0x04000200},
    };
    EXPECT_EQ(commands(list, 3), expected);
    EXPECT_EQ(read_u32(sp + 256), list + 24);
}

TEST_F(WideRewrites, ClippedEffectRectangleIsDrawnUnclipped) {
    enable_extended();
    const uint32_t sp = fennik::reg_word(ctx.r29);
    const float corners[4] = {-40.0f, 8.0f, 200.0f, 120.0f}; // quarter pixels: ulx, uly, lrx, lry
    for (int k = 0; k < 4; k++) write_f32(sp + 96 - 4 * k, corners[k]);
    put(list, texture_rect(1, 0, 8, 200, 120, 0x50, 0x10, 0x0400, 0x0400));
    ctx.r12 = game::reg_of(list + 8);
    ctx.r13 = 0x30;   // s before clipping
    ctx.r31 = 0x10;   // t
    ctx.r11 = 0x0400; // dsdx
    ctx.r10 = 0x0200; // dtdy
    fennik::widescreen_offscreen_rect(rdram, &ctx);
    const std::vector<GbiCommand> expected = {
        {ex::texture_rect_w0, ex::texture_rect_w1},
        {0xFFD80008, 0x00C80078},
        {0x00300010, 0x04000200},
    };
    EXPECT_EQ(commands(list, 3), expected);
}

TEST_F(WideRewrites, HudOverlayFillsAndRectanglesReachBeyondTheWindow) {
    const auto drawn = std::vector{fill_rect(0, 0, 320, 20), fill_rect(100, 200, 200, 220), other_command} +
                       texture_rect(0, 0, 80, 1280, 160, 0x0000, 0x0000, 0x0400, 0x0400);
    run_marked(fennik::hud_dl_mark_start, fennik::hud_dl_rewrite, drawn);
    const uint32_t end = list + 8 * static_cast<uint32_t>(drawn.size());

    const GbiCommand into_ring = commands(list, 1)[0];
    EXPECT_EQ(into_ring, (GbiCommand{ex::branch_w0, 0x00F00000}));
    const std::vector<GbiCommand> expected = {
        enable,
        {ex::fill_rect_w0, ex::fill_rect_w1}, ex_fill(-1024, 0, 1344, 20),
        {ex::fill_rect_w0, ex::fill_rect_w1}, ex_fill(100, 200, 200, 220),
        other_command,
        {ex::texture_rect_w0, ex::texture_rect_w1},
        {uint32_t(-4096) << 16 | 80, uint32_t(5376) << 16 | 160},
        {0x80000000, 0x04000400}, // s moved 1,024 pixels left with the edge
        {ex::branch_w0, end & 0x00FFFFFF},
    };
    EXPECT_EQ(commands(ring, expected.size()), expected);
    // The game's commands after the first are as they were.
    EXPECT_EQ(commands(list + 8, 1)[0], drawn[1]);
}

TEST_F(WideRewrites, IrisQuartersLeftOfTheFrameStartLeftOfIt) {
    // A circle at (160, 120) with radius 200: its quarters are squares of
    // 800 quarter pixels; the left ones were clamped at 0 by the game.
    std::vector<GbiCommand> drawn = {{0xDE000000, 0x00123456}};
    for (int k = 0; k < 7; k++) drawn.push_back(pipe_sync);
    drawn = drawn + std::vector{fill_rect(0, 0, 320, 10), fill_rect(0, 230, 320, 240), other_command};
    drawn = drawn + texture_rect(0, 640, 480, 1440, 1280, 0, 0, 0xFC00, 0x0400) + // right, below
            texture_rect(0, 0, 480, 640, 1280, 0x1400, 0, 0x0400, 0x0400) +      // left, below
            texture_rect(0, 640, 0, 1440, 480, 0, 0x3C00, 0xFC00, 0xFC00) +       // right, above
            texture_rect(0, 0, 0, 640, 480, 0x1400, 0x3C00, 0x0400, 0xFC00) +     // left, above
            std::vector<GbiCommand>{{0xD9000000, 0x00220405}};
    run_marked(fennik::hud_panel_mark_start, fennik::hud_panel_rewrite, drawn);
    const uint32_t end = list + 8 * static_cast<uint32_t>(drawn.size());
    ASSERT_EQ(commands(list, 1)[0], (GbiCommand{ex::branch_w0, 0x00F00000}));

    std::vector<GbiCommand> expected = {enable};
    expected.insert(expected.end(), drawn.begin(), drawn.begin() + 8);
    // Above and below the circle nothing is left; left and right of it the
    // fills reach beyond the window.
    expected = expected + std::vector<GbiCommand>{{ex::fill_rect_w0, ex::fill_rect_w1}, ex_fill(-1024, 0, -40, 240),
                                                  {ex::fill_rect_w0, ex::fill_rect_w1}, ex_fill(360, 0, 1344, 240),
                                                  other_command};
    const auto quarter = [&](int k) { return std::vector(drawn.begin() + 11 + 3 * k, drawn.begin() + 14 + 3 * k); };
    const auto left_quarter = [](uint32_t uly, uint32_t lry, uint32_t t, uint32_t dtdy) {
        // From x = -40 pixels; s moved back by 160 quarter pixels of steps.
        return std::vector<GbiCommand>{{ex::texture_rect_w0, ex::texture_rect_w1},
                                       {0xFF600000 | uly, 640u << 16 | lry},
                                       {uint32_t(0x1400 - 1280) << 16 | t, 0x04000000 | dtdy}};
    };
    expected = expected + quarter(0) + left_quarter(480, 1280, 0, 0x0400) + quarter(2) +
               left_quarter(0, 480, 0x3C00, 0xFC00) +
               std::vector<GbiCommand>{drawn.back(), {ex::branch_w0, end & 0x00FFFFFF}};
    EXPECT_EQ(commands(ring, expected.size()), expected);
}

TEST_F(WideRewrites, ScreenPassIsBracketedOnlyWithTwoOpeningSlotsAndAClosingOne) {
    const GbiCommand load_sync{0xE6000000, 0}, tile_sync{0xE8000000, 0};
    const auto rect = texture_rect(0, 0, 0, 1280, 960, 0, 0, 0x0400, 0x0400);
    const struct {
        const char* name;
        bool flagged;
        std::vector<GbiCommand> drawn;
        std::vector<GbiCommand> expected;
    } cases[] = {
        {"unflagged", false, std::vector{load_sync, other_command, tile_sync} + rect + std::vector{pipe_sync},
         std::vector{enable, other_command, fennik::screen_pass_mode(3)} + rect +
             std::vector{fennik::screen_pass_mode(0)}},
        {"flagged", true, std::vector{pipe_sync, pipe_sync} + rect + std::vector{pipe_sync, other_command},
         std::vector{enable, fennik::screen_pass_mode(1)} + rect +
             std::vector{fennik::screen_pass_mode(0), other_command}},
        {"one opening slot", false, std::vector{pipe_sync, other_command} + rect + std::vector{pipe_sync},
         std::vector{pipe_sync, other_command} + rect + std::vector{pipe_sync}},
        {"no slot after the rectangle", false, std::vector{pipe_sync, pipe_sync} + rect,
         std::vector{pipe_sync, pipe_sync} + rect},
        {"a sync with a word is no free slot", false,
         std::vector{pipe_sync, GbiCommand{0xE7000000, 1}} + rect + std::vector{pipe_sync},
         std::vector{pipe_sync, GbiCommand{0xE7000000, 1}} + rect + std::vector{pipe_sync}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ctx.r4 = game::reg_of(list);
        ctx.r5 = 0x80200000;
        (c.flagged ? fennik::screen_pass_mark_flagged : fennik::screen_pass_mark_start)(rdram, &ctx);
        ctx.r2 = game::reg_of(put(list, c.drawn));
        fennik::screen_pass_rewrite(rdram, &ctx);
        EXPECT_EQ(commands(list, c.expected.size()), c.expected);
    }
}

TEST_F(WideRewrites, PassOnTheFrameBeingDrawnIsNotMarked) {
    write_u32(fennik::game_ram::drawn_frame_buffer, 0x80200000);
    const auto drawn = std::vector{pipe_sync, pipe_sync} + texture_rect(0, 0, 0, 1280, 960, 0, 0, 0x0400, 0x0400) +
                       std::vector{pipe_sync};
    for (bool through_color_image : {false, true}) {
        put(list - 16, {{0xFF10013F, through_color_image ? 0x00200000u : 0x00300000u}, other_command});
        ctx.r4 = game::reg_of(list);
        ctx.r5 = through_color_image ? 0x80100000 : 0x80200000;
        fennik::screen_pass_mark_start(rdram, &ctx);
        ctx.r2 = game::reg_of(put(list, drawn));
        fennik::screen_pass_rewrite(rdram, &ctx);
        EXPECT_EQ(commands(list, drawn.size()), drawn) << through_color_image;
    }
}

TEST_F(WideRewrites, FlaggedPassTexturesStopAtTheImageEdge) {
    // Image 320 wide; the rectangle runs from 4 to 1,300 quarter pixels.
    const std::vector<GbiCommand> load = {
        {0xFD10013F, 0x00200000},         // set image, 320 wide
        {0xF5100000, 0x07000000},         // set tile 7
        {0xF4000000, 0x07000000 | 1300u << 12 | 40}, // load up to 1,300
        {0xF5100000, 0x00000000},         // set tile 0
        {0xF2000000, 0x00000000 | 1300u << 12 | 40}, // tile size
    };
    const auto drawn = load + texture_rect(0, 4, 0, 1300, 40, 0x0100, 0, 0x0400, 0x0400);
    ctx.r4 = game::reg_of(list);
    fennik::screen_pass_mark_flagged(rdram, &ctx);
    ctx.r2 = game::reg_of(put(list, drawn));
    fennik::screen_pass_rewrite(rdram, &ctx);
    const std::vector<GbiCommand> expected = {
        drawn[0],
        drawn[1],
        {0xF4000000, 0x07000000 | 1276u << 12 | 40},
        {0xF5100000, 1u << 9}, // clamped in s
        {0xF2000000, (1280u - 4 - 4) << 12 | (40 - 0 - 4)},
        {0xE4000000 | 1280u << 12 | 40, 0},
        {0xE1000000, uint32_t(0x0100 - 32) << 16},
        drawn[7],
    };
    EXPECT_EQ(commands(list, expected.size()), expected);
}

TEST_F(WideRewrites, RingBlocksStartAgainAtTheBaseInsteadOfPassingTheEnd) {
    fennik::HostListRing& r = fennik::widescreen_ring();
    EXPECT_EQ(r.take(0xFFE0), ring);
    EXPECT_EQ(r.take(40), ring); // 0xFFE0 + 40 would end past 0x80F10000
    EXPECT_EQ(r.take(8), ring + 48);
    EXPECT_EQ(r.take(0x10000 - 64), ring + 64); // ends exactly at the end
    EXPECT_EQ(r.take(16), ring);
}

// Each refusal leaves every byte of the game's list as the game wrote it.
TEST_F(WideRewrites, RefusedRewritesLeaveTheListByteIdentical) {
    const auto rect = texture_rect(0, 0, 80, 1280, 160, 0, 0, 0x0400, 0x0400);
    std::vector<GbiCommand> iris = {{0xDE000000, 0}};
    for (int k = 0; k < 7; k++) iris.push_back(pipe_sync);
    iris.push_back(other_command);
    iris = iris + texture_rect(0, 640, 480, 1440, 1200, 0, 0, 0x0400, 0x0400) + rect + rect + rect +
           std::vector<GbiCommand>{{0xD9000000, 0}}; // its first quarter is no square
    const struct {
        const char* name;
        std::function<void()> arrange;
        void (*mark)(uint8_t*, recomp_context*);
        void (*rewrite)(uint8_t*, recomp_context*);
        std::vector<GbiCommand> drawn;
    } cases[] = {
        {"overlay of 97 commands", [] {}, fennik::hud_dl_mark_start, fennik::hud_dl_rewrite,
         std::vector<GbiCommand>(97, fill_rect(0, 0, 320, 240))},
        {"overlay in a view away from the sides", [&] { set_view_bounds(0, 0, 240, 10, 280); },
         fennik::hud_dl_mark_start, fennik::hud_dl_rewrite, std::vector{fill_rect(0, 0, 320, 240)} + rect},
        {"overlay with its view records out of RAM", [&] { write_u32(fennik::game_ram::viewports, 0x90000000); },
         fennik::hud_dl_mark_start, fennik::hud_dl_rewrite, std::vector{fill_rect(0, 0, 320, 240)}},
        {"iris that is no square", [] {}, fennik::hud_panel_mark_start, fennik::hud_panel_rewrite, iris},
        {"iris without its call", [] {}, fennik::hud_panel_mark_start, fennik::hud_panel_rewrite,
         std::vector<GbiCommand>(iris.begin() + 1, iris.end())},
        {"iris of 65 commands", [] {}, fennik::hud_panel_mark_start, fennik::hud_panel_rewrite,
         std::vector<GbiCommand>(65, pipe_sync)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_view_bounds(0, 0, 240, 0, 320);
        write_u32(fennik::game_ram::viewports, view_records);
        c.arrange();
        ctx.r4 = game::reg_of(list);
        ctx.r5 = 0;
        c.mark(rdram, &ctx);
        const uint32_t end = put(list, c.drawn);
        const std::vector<uint8_t> before = bytes(list, end - list);
        ctx.r2 = game::reg_of(end);
        c.rewrite(rdram, &ctx);
        EXPECT_EQ(bytes(list, end - list), before);
    }

    // A sprite clamp over more than 64 bytes, and an end without a begin.
    enable_extended();
    write_u32(ctx.r29 + 0x88, list);
    for (bool begun : {true, false}) {
        SCOPED_TRACE(begun ? "clamp over 72 bytes" : "clamp never begun");
        ctx.f12.fl = 2.0f;
        if (begun) fennik::widescreen_texrect_clamp_begin(rdram, &ctx);
        const uint32_t end = put(list, std::vector<GbiCommand>(begun ? 6 : 0, other_command) + rect);
        const std::vector<uint8_t> before = bytes(list, end - list);
        ctx.r2 = game::reg_of(end);
        fennik::widescreen_texrect_clamp_end(rdram, &ctx);
        EXPECT_EQ(bytes(list, end - list), before);
    }
}

} // namespace wide_rewrites_test
