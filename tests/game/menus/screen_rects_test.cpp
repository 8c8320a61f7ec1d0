// Fill rectangles over views, the score displays' texture rectangles and
// panels: the words they write.
#include <vector>

#include "game/menus/panels.h"
#include "game/menus/screen_rects.h"
#include "hud/sprite_fixture.h"

namespace {

using test::SpriteWords;
using test::Words;
namespace vr = game::viewport_record;

TEST_F(SpriteWords, ViewFills) {
    // View 1: the right half of the screen.
    write_f32(records + vr::size + vr::left, 160.0f);
    write_f32(records + vr::size + vr::right, 320.0f);
    write_f32(records + vr::size + vr::bottom, 240.0f);
    auto fill = [&](uint32_t view) {
        const game::vaddr end = U32(call(game::viewport_fill_rect, list, 128, 200, 100, 0x132, view));
        EXPECT_EQ(end, list + 40) << "always five commands";
        return words(end);
    };
    EXPECT_EQ(fill(0), (std::vector<Words>{
                           {0xE7000000, 0},
                           {0xFCFFFFFF, 0xFFFDF6FB},
                           {0xFA000000, 0xC8643280},  // only the low 8 bits of each argument
                           {0xEF002CFF, 0x00504344},
                           {0xF65003C0, 0x00000000},
                       }));
    EXPECT_EQ(fill(1)[4], (Words{0xF65003C0, 0x00280000})) << "x 160 to 320";
    // A negative edge converts to all ones.
    write_f32(records + vr::left, -5.0f);
    EXPECT_EQ(fill(0)[4], (Words{0xF65003C0, 0x00FFC000}));

    struct Row {
        uint32_t view;
        int32_t x0, y0, x1, y1;
        std::vector<Words> expected;
    };
    write_f32(records + vr::left, 0.0f);
    // View 1 from here on: its left (160) and top (12) differ from each
    // other and from 0, and its bottom (236) from view 0's.
    write_f32(records + vr::size + vr::top, 12.0f);
    write_f32(records + vr::size + vr::bottom, 236.0f);
    const Row rows[] = {
        {0, 10, 20, 100, 50, {{0xF61900C8, 0x00028050}}},
        {0, 100, 50, 10, 20, {{0xF61900C8, 0x00028050}}},     // corners in any order
        {0, 10, -20, 100, 0, {}},                             // touches the top edge only
        {0, 320, 10, 400, 50, {}},                            // touches the right edge only
        {0, -40, -10, 400, 30, {{0xF6500078, 0x00000000}}},   // cut to the view
        {1, 100, 0, 400, 300, {{0xF65003B0, 0x00280030}}},    // cut to (160, 12)-(320, 236)
        {1, 170, 5, 200, 12, {}},                             // touches view 1's top only
        {1, 170, 236, 200, 240, {}},                          // touches its bottom only
        {1, 120, 20, 160, 40, {}},                            // touches its left only
        {1, 0, 0, 161, 13, {{0xF6284034, 0x00280030}}},       // one pixel over its corner
    };
    for (const Row& r : rows) {
        const game::vaddr end = U32(call(game::fill_rect_clipped, list, r.x0, r.y0, r.x1, r.y1, r.view));
        EXPECT_EQ(words(end), r.expected) << "view " << r.view << ": " << r.x0 << "," << r.y0 << " " << r.x1 << ","
                                          << r.y1;
    }
}

TEST_F(SpriteWords, ScoreDisplayRectangles) {
    auto rect = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t tile, int32_t dsdx, int32_t dtdy) {
        const game::vaddr end = U32(call(game::hud_texrect, list, x0, y0, x1, y1, tile, 0, 0, dsdx, dtdy));
        EXPECT_EQ(end, list + 24);
        return words(end);
    };
    write_f32(game::layout_scale_x, 1.0f);
    write_f32(game::layout_scale_y, 2.0f);  // not used while x is exactly 1.0
    // 8 units (2 pixels) left of the screen at one texel a pixel: 2 texels in.
    EXPECT_EQ(rect(-8, 0, 56, 64, 3, 1024, 1024),
              (std::vector<Words>{{0xE4038040, 0x03000000}, {0xE1000000, 0x00400000}, {0xF1000000, 0x04000400}}));
    EXPECT_EQ(rect(-8, -4, -4, -2, 0, 1024, 1024)[0], (Words{0xE4000000, 0})) << "corners off the screen are 0";

    write_f32(game::layout_scale_x, 2.0f);
    write_f32(game::layout_scale_y, 1.5f);
    EXPECT_EQ(rect(10, 10, 50, 40, 0, 1024, 1024),
              (std::vector<Words>{{0xE406403C, 0x0001400F}, {0xE1000000, 0}, {0xF1000000, 0x020002AA}}));

    // Both edges cut, from a texture start of (10, 5) texels, steps apart: each
    // start moves by its own edge times its own step, after the scaling.
    struct Row {
        float sx, sy;
        int32_t x0, y0, x1, y1, dsdx, dtdy;
        std::vector<Words> expected;
    } const rows[] = {
        {1.0f, 1.0f, -8, -12, 56, 64, 1024, 512,
         {{0xE4038040, 0x02000000}, {0xE1000000, 0x018000D0}, {0xF1000000, 0x04000200}}},
        {1.5f, 1.25f, -7, -10, 57, 61, 1024, 512,
         {{0xE405504C, 0x02000000}, {0xE1000000, 0x017600C7}, {0xF1000000, 0x02AA0199}}},
    };
    for (const Row& r : rows) {
        write_f32(game::layout_scale_x, r.sx);
        write_f32(game::layout_scale_y, r.sy);
        const game::vaddr end =
            U32(call(game::hud_texrect, list, r.x0, r.y0, r.x1, r.y1, 2, 10 * 32, 5 * 32, r.dsdx, r.dtdy));
        EXPECT_EQ(words(end), r.expected) << r.sx;
    }
}

TEST_F(SpriteWords, PanelOfPieces) {
    write_f32(game::layout_scale_x, 1.0f);
    write_f32(game::layout_scale_y, 1.0f);
    // Pieces of 32 × 32 RGBA16: 1,024 load units, 2,048 bytes.
    test::SpriteHeader{.image = 100, .width = 32, .height = 32}.write(rdram, header);
    auto panel = [&](int32_t x, int32_t y, int32_t columns, int32_t rows, float scale, int32_t offset) {
        return words(U32(call(game::frontend_panel_draw, list, header, x, y, columns, rows, game::float_bits(scale),
                              offset)));
    };
    const std::vector<Words> setup = {
        {0xE7000000, 0}, {0xF5100000, 0x07000000}, {0xF5101000, 0x00094250}, {0xF2000000, 0x0007C07C}};
    std::vector<Words> want = setup;
    for (const Words& w : std::vector<Words>{
             {0xE7000000, 0}, {0xFD100000, image}, {0xF3000000, 0x073FF000},
             {0xE4280220, 0x002001A0}, {0xE1000000, 0}, {0xF1000000, 0x04000400},
             {0xE7000000, 0}, {0xFD100000, image + 0x1000}, {0xF3000000, 0x073FF000},
             {0xE4300220, 0x002801A0}, {0xE1000000, 0}, {0xF1000000, 0x04000400},
             {0xE7000000, 0}}) {
        want.push_back(w);
    }
    EXPECT_EQ(panel(160, 120, 2, 1, 1.0f, 0), want) << "x 128-160 and 160-192, y 104-136";

    // Cut at the left edge: 10 texels in.
    std::vector<Words> all = panel(6, 120, 1, 1, 1.0f, 0);
    EXPECT_EQ(all[7], (Words{0xE4058220, 0x000001A0}));
    EXPECT_EQ(all[8], (Words{0xE1000000, 0x01400000}));
    // A negative offset scales the height only; a positive one moves to a
    // later asset.
    all = panel(160, 120, 1, 1, 2.0f, -1);
    EXPECT_EQ(all[7], (Words{0xE42C0260, 0x00240160})) << "32 wide, 64 high: x 144-176, y 88-152";
    EXPECT_EQ(all[9], (Words{0xF1000000, 0x04000200}));
    EXPECT_EQ(panel(160, 120, 1, 1, 1.0f, 2)[5], (Words{0xFD100000, image + 0x2000}));
    // No pieces: the set-up and the closing sync.
    std::vector<Words> empty = setup;
    empty.push_back({0xE7000000, 0});
    EXPECT_EQ(panel(160, 120, 0, 3, 1.0f, 0), empty);
    EXPECT_EQ(panel(160, 120, 3, -1, 1.0f, 0), empty);
}

// The drawer at screen scales off 1 and pieces where every step shows: 25 x
// 13 texels of 8 bits (load units (W x H + 1) >> 1 = 163), a scale of 1.05
// and a screen scale of 0.8 whose product truncates otherwise than its
// steps (25 x 1.05 x 0.8 = 20.999998: 20 pixels, not 21), pieces cut at
// the screen's left and top edges whose starts floor (not truncate) by
// steps of 1219 and 650, and one asset of 4,352 bytes feeding all three.
TEST_F(SpriteWords, PanelAtOtherScalesCutAtTheEdges) {
    write_f32(game::layout_scale_x, 0.8f);
    write_f32(game::layout_scale_y, 1.5f);
    test::SpriteHeader{.image = 100, .width = 25, .height = 13, .format = 3, .texel_size = 1}.write(rdram, header);
    test::plant_loaded_asset(rdram, 100, image, 0x1100);
    const auto all = words(U32(call(game::frontend_panel_draw, list, header, 5, 2, 3, 1, game::float_bits(1.05f), 0)));
    std::vector<Words> want = {
        {0xE7000000, 0},
        {0xF5700000, 0x07000000},  // IA, loaded as 16-bit
        {0xF5680800, 0x00090250},  // 8-bit, a line of (25 + 7) >> 3 words; masks 4 in t, 5 in s
        {0xF2000000, 0x00060030},  // (24, 12) in quarter texels
    };
    // Pieces 20 x 20 pixels from (trunc(5 x 0.8) - 30, trunc(2 x 1.5) - 10) =
    // (-26, -7); the starts -((4x) x 1219 >> 7) and -((4y) x 650 >> 7).
    const Words rects[3][2] = {
        {{0xE4000034, 0x00000000}, {0xE1000000, 0x03DF008F}},  // x -26: s 991, t 143
        {{0xE4038034, 0x00000000}, {0xE1000000, 0x00E5008F}},  // x -6: s 229
        {{0xE4088034, 0x00038000}, {0xE1000000, 0x0000008F}},  // x 14
    };
    for (uint32_t k = 0; k < 3; k++) {
        want.push_back({0xE7000000, 0});
        want.push_back({0xFD700000, image + 163 * k});  // one piece on while the asset holds more than 4,096 bytes
        want.push_back({0xF3000000, 0x070A2000});
        want.push_back(rects[k][0]);
        want.push_back(rects[k][1]);
        want.push_back({0xF1000000, 0x04C3028A});
    }
    want.push_back({0xE7000000, 0});
    EXPECT_EQ(all, want);
}

TEST_F(SpriteWords, PanelPiecesShareLargeAssets) {
    write_f32(game::layout_scale_x, 1.0f);
    write_f32(game::layout_scale_y, 1.0f);
    // Pieces of 64 × 32 RGBA16: 4,096 bytes each.
    test::SpriteHeader{.image = 400, .width = 64, .height = 32}.write(rdram, header);
    auto images = [&](int32_t columns, int32_t rows) {
        std::vector<uint32_t> out;
        const auto all = words(U32(call(game::frontend_panel_draw, list, header, 160, 120, columns, rows,
                                        game::float_bits(1.0f), 0)));
        for (const Words& w : only(all, 0xFD)) out.push_back(w.w1);
        return out;
    };
    const game::vaddr a = 0x80600000, b = 0x80610000, c = 0x80620000;
    test::plant_loaded_asset(rdram, 400, a, 8192);  // two pieces
    test::plant_loaded_asset(rdram, 401, b, 4096);  // one piece
    test::plant_loaded_asset(rdram, 402, c, 4096);
    EXPECT_EQ(images(2, 2), (std::vector<uint32_t>{a, a + 4096, b, c})) << "down the columns, across the column change";

    // An asset that cannot be loaded is left out with all its pieces; the
    // walk goes on with the next asset.
    test::plant_loaded_asset(rdram, 400, game::assets::NULL_ASSET, 8192);
    EXPECT_EQ(images(3, 1), (std::vector<uint32_t>{b}));
}

} // namespace
