// Sprite loads, placement, rectangles, billboards and tiled images: the
// words they write for small synthetic images.
#include <string>
#include <vector>

#include "game/gfx/frame_routine.h"
#include "game/gfx/view_setup.h"
#include "game/host_hooks.h"
#include "game/hud/projection.h"
#include "support/hook_recorder.h"
#include "sprite_fixture.h"

namespace {

using game::float_bits;
using test::DlRecord;
using test::SpriteWords;
using test::Words;
namespace vr = game::viewport_record;

TEST_F(SpriteWords, TextureLoadOfAPlainImage) {
    const game::vaddr end = load({.image = 100, .width = 32, .height = 32});
    EXPECT_EQ(words(end), (std::vector<Words>{
                              {0xE7000000, 0},
                              {0xFD100000, image},
                              {0xF5100000, 0x07000000},
                              {0xF3000000, 0x073FF000},
                              {0xF5101000, 0x00094250},
                              {0xF2400400, 0x0047C47C},
                          }));
    EXPECT_EQ(read_u32(game::sprite_image), image);
    EXPECT_EQ(read_u32(game::sprite_tlut_mode), 0u);
    EXPECT_EQ(read_u32(params + game::sprite_params::desc), game::sprite_desc);
}

TEST_F(SpriteWords, TextureLoadWordsByImage) {
    struct Row {
        test::SpriteHeader h;
        uint32_t strip;
        std::vector<Words> tail;  // the commands after the image and load tiles
        uint32_t tlut;
    };
    const Row rows[] = {
        // Colour-indexed: the palette after the texels, 256 or 16 entries.
        {{.image = 100, .width = 16, .height = 16, .format = 2, .texel_size = 1}, 0,
         {{0xF5480400, 0x00090240}, {0xF2400400, 0x0043C43C}, {0xFD100000, image + 256}, {0xE6000000, 0},
          {0xF0000000, 0x063FC000}},
         0x8000},
        {{.image = 100, .width = 16, .height = 16, .format = 2, .texel_size = 0}, 0,
         {{0xF5400200, 0x00090240}, {0xF2400400, 0x0043C43C}, {0xFD100000, image + 128}, {0xE6000000, 0},
          {0xF0000000, 0x0603C000}},
         0x8000},
        // The two-part image: a quarter more to load, and the intensity half
        // on the next tile.
        {{.image = 100, .width = 16, .height = 16, .format = 5, .texel_size = 2}, 0,
         {{0xF5100800, 0x00090240}, {0xF2400400, 0x0043C43C}, {0xF5800240, 0x01090240}, {0xF2400400, 0x0143C43C}},
         0},
        // Widths of 3, 5, 1: masks 2, 3, 1.
        {{.image = 100, .width = 3, .height = 5, .texel_size = 2}, 0,
         {{0xF5100200, 0x0008C220}, {0xF2400400, 0x00408410}}, 0},
        {{.image = 100, .width = 1, .height = 2, .texel_size = 2}, 0,
         {{0xF5100200, 0x00084210}, {0xF2400400, 0x00400404}}, 0},
    };
    for (const Row& r : rows) {
        const std::vector<Words> all = words(load(r.h));
        const std::vector<Words> tail(all.begin() + 4, all.end());
        EXPECT_EQ(tail, r.tail) << "format " << int(r.h.format) << " size " << r.h.width << "x" << r.h.height;
        EXPECT_EQ(read_u32(game::sprite_tlut_mode), r.tlut);
    }
    const std::vector<Words> two_part = words(load({.image = 100, .width = 16, .height = 16, .format = 5}));
    EXPECT_EQ(two_part[1], (Words{0xFD100000, image})) << "loaded as RGBA";
    EXPECT_EQ(two_part[3], (Words{0xF3000000, 0x0713F000})) << "320 units";
    // A load of more than 2,048 units is cut to 2,048.
    EXPECT_EQ(words(load({.image = 100, .width = 64, .height = 64}))[3], (Words{0xF3000000, 0x077FF000}));
}

TEST_F(SpriteWords, ImagesFramesAndStrips) {
    // An unavailable image: the commands still name 0x80000000.
    test::plant_loaded_asset(rdram, 200, game::assets::NULL_ASSET, 0);
    std::vector<Words> all = words(load({.image = 200, .width = 16, .height = 16, .format = 2, .texel_size = 1}));
    EXPECT_EQ(all[1].w1, 0x80000000u);
    EXPECT_EQ(read_u32(game::sprite_image), 0x80000000u);
    EXPECT_EQ(read_u32(game::sprite_tlut_mode), 0x8000u) << "still set from the format";
    // The next load that is not colour-indexed clears the mode.
    load({.image = 100, .width = 16, .height = 16});
    EXPECT_EQ(read_u32(game::sprite_tlut_mode), 0u);

    // Image words from 0x10000000 up are frame tables, indexed by frame >> 8.
    const game::vaddr table = 0x80330000;
    for (uint32_t i = 0; i < 4; i++) write_u32(table + 4 * i, 100 + i);
    all = words(load({.image = table, .width = 16, .height = 16}, 0x2FF));
    EXPECT_EQ(read_u32(game::sprite_desc), 102u);
    EXPECT_EQ(all[1].w1, image + 0x2000);
    load({.image = 0x0FFFFFF, .width = 16, .height = 16});
    EXPECT_EQ(read_u32(game::sprite_desc), 0x0FFFFFFu) << "below 0x10000000: an asset id";

    // A strip index moves through an animated image, 2 bytes a load unit.
    auto strip_load = [&](uint8_t anim) {
        test::SpriteHeader{.image = 100, .anim = anim, .width = 16, .height = 16}.write(rdram, header);
        call(game::sprite_desc_set, header, 0, 0);
        const game::vaddr end = U32(call(game::sprite_desc_draw, list, game::sprite_desc, 0, 0, 3, 0, 2, 256, 256, 3));
        return words(end)[1].w1;
    };
    EXPECT_EQ(strip_load(0), image) << "a still image ignores the strip";
    EXPECT_EQ(strip_load(4), image + 6 * 256);
    // Below 16 bits the texel count gets its increment before the shift:
    // 15 four-bit texels are (15 + 3) >> 2 = 4 units, 15 and 16 eight-bit
    // texels (15 + 1) >> 1 = 8 and (16 + 1) >> 1 = 8; a strip is 2 bytes a unit.
    struct Units {
        uint16_t width, height;
        uint8_t texel_size;
        uint32_t units;
    };
    for (const Units& u : {Units{5, 3, 0, 4}, {5, 3, 1, 8}, {4, 4, 1, 8}}) {
        test::SpriteHeader{.image = 100, .anim = 2, .width = u.width, .height = u.height, .texel_size = u.texel_size}
            .write(rdram, header);
        call(game::sprite_desc_set, header, 0, 0);
        const std::vector<Words> w =
            words(U32(call(game::sprite_desc_draw, list, game::sprite_desc, 0, 0, 3, 0, 2, 256, 256, 3)));
        EXPECT_EQ(w[3], (Words{0xF3000000, 0x07000000 | (u.units - 1) << 12})) << u.width << "x" << u.height;
        EXPECT_EQ(w[1].w1, image + 2 * u.units * 3) << u.width << "x" << u.height;
    }

    // The caller's tile, origin and s fraction.
    test::SpriteHeader{.image = 100, .width = 32, .height = 32}.write(rdram, header);
    const game::vaddr end = U32(call(game::sprite_load_texture, list, header, 0, 0, 0x100, 3, 2, 1, 0, 8, 62));
    all = words(end);
    EXPECT_EQ(all[4], (Words{0xF5101100, 0x03054150})) << "tile 3, mirror, tmem 0x100";
    EXPECT_EQ(all[5], (Words{0xF2002020, 0x0307E09C}));
    // The keep level reaches the loader (raised from the earlier loads' 3),
    // with no use counted.
    EXPECT_EQ(read_u8(game::assets::texture_slot_state + 100), 62u);
    EXPECT_EQ(read_u8(game::assets::texture_ref_counts + 100), 0u);
}

TEST_F(SpriteWords, SetUpCalls) {
    write_u8(game::sprite_tint_off, 1);
    EXPECT_EQ(U32(call(game::sprite_begin, list)), list + 8);
    EXPECT_EQ(words(list + 8), (std::vector<Words>{{0xDE000000, 0x80087408}}));
    EXPECT_EQ(read_u8(game::sprite_tint_off), 0);
    write_u32(game::sprite_image, 0x1234);
    EXPECT_EQ(U32(call(game::picture_setup_begin, list)), list + 8);
    EXPECT_EQ(words(list + 8), (std::vector<Words>{{0xDE000000, 0x800873D0}}));
    EXPECT_EQ(read_u32(game::sprite_image), 0u);
}

TEST_F(SpriteWords, ScaledRectangles) {
    write_u8(game::sprite_tint, 0x10);
    write_u8(game::sprite_tint + 1, 0x20);
    write_u8(game::sprite_tint + 2, 0x30);
    struct Row {
        float x;
        uint8_t flips;
        std::vector<Words> rect;
    };
    const Row rows[] = {
        {100.0f, 0, {{0xE41AC0E4, 0x001700A8}, {0xE1000000, 0x20202020}, {0xF1000000, 0x04000400}}},
        // A left edge at -3.5: the corner clamps to 0 and s moves to the texel there.
        {4.5f, 0, {{0xE40300E4, 0x000000A8}, {0xE1000000, 0x20902020}, {0xF1000000, 0x04000400}}},
        // Mirrored horizontally: s from the far edge, stepping back.
        {100.0f, 1, {{0xE41AC0E4, 0x001700A8}, {0xE1000000, 0x21E02020}, {0xF1000000, 0xFC000400}}},
        {100.0f, 2, {{0xE41AC0E4, 0x001700A8}, {0xE1000000, 0x202021C0}, {0xF1000000, 0x0400FC00}}},
    };
    for (const Row& r : rows) {
        write_u8(params + game::sprite_params::flips, r.flips);
        const game::vaddr end = draw_scaled(16, 16, 4096, r.x, 50.0f);
        std::vector<Words> all = words(end);
        ASSERT_EQ(all.size(), 6u + 4u) << r.x;
        EXPECT_EQ(all[6], (Words{0xFA000100, 0x10203080})) << "tint and the params' alpha";
        EXPECT_EQ(std::vector<Words>(all.begin() + 7, all.end()), r.rect) << r.x << " flips " << int(r.flips);
    }
    write_u8(params + game::sprite_params::flips, 0);

    // With the colour left to the caller, only the rectangle.
    write_u8(game::sprite_tint_off, 1);
    EXPECT_EQ(words(draw_scaled(16, 16, 4096, 100.0f, 50.0f)).size(), 6u + 3u);
    write_u8(game::sprite_tint_off, 0);

    // Inset: one scaled texel off each side, t one texel further in.
    draw_scaled(16, 16, 4096, 100.0f, 50.0f);
    const game::vaddr end = U32(call(game::sprite_rect_emit, list + 0x200, params, 0, 32, 0));
    const std::vector<DlRecord> inset = test::decode_display_list(rdram, list + 0x200, end);
    ASSERT_EQ(inset.size(), 4u);
    EXPECT_EQ((Words{inset[1].w0, inset[1].w1}), (Words{0xE41A80E0, 0x001740AC}));
    EXPECT_EQ(inset[2].w1, 0x20202040u);
    EXPECT_EQ(read_f32(game::sprite_place_width), 14.0f) << "stored back";

    // The s offset moves the starting s; the extra width widens the
    // rectangle by whole pixels.
    draw_scaled(16, 16, 4096, 100.0f, 50.0f);
    const std::vector<DlRecord> offset =
        test::decode_display_list(rdram, list + 0x200, U32(call(game::sprite_rect_emit, list + 0x200, params, 5, 0, 3)));
    ASSERT_EQ(offset.size(), 4u);
    EXPECT_EQ((Words{offset[1].w0, offset[1].w1}), (Words{0xE41B80E4, 0x001700A8})) << "lower right x 107 + 3";
    EXPECT_EQ(offset[2].w1, 0x20252020u) << "s 0x2020 + 5";

    // Unequal scales: half the height, so t steps twice as fast and starts
    // from the vertical scale.
    write_u16(params + game::sprite_params::scale_y, 2048);
    const game::vaddr half = U32(call(game::sprite_draw_scaled, list + 0x200, params, float_bits(100.0f), float_bits(50.5f)));
    const std::vector<DlRecord> unequal = test::decode_display_list(rdram, list + 0x200, half);
    ASSERT_EQ(unequal.size(), 4u);
    EXPECT_EQ((Words{unequal[1].w0, unequal[1].w1}), (Words{0xE41AC0D4, 0x001700B8})) << "8 high from y 46.5";
    EXPECT_EQ(unequal[2].w1, 0x20202020u) << "t from (32 - 0.5 x 32) x 4096 / 2048, not / 4096";
    EXPECT_EQ(unequal[3].w1, 0x04000800u);
    EXPECT_EQ(read_f32(game::sprite_place_height), 8.0f);

    // Scale 0, or a sprite wholly off the view: nothing.
    EXPECT_EQ(draw_scaled(16, 16, 0, 100.0f, 50.0f), list + 6 * 8);
    EXPECT_EQ(draw_scaled(16, 16, 4096, 400.0f, 50.0f), list + 6 * 8);

    // The scales kept for the rectangle: the sprite's times the 2D draw's
    // times the view's, on each axis.
    write_f32(game::draw2d_scale_x, 2.0f);
    write_f32(game::draw2d_scale_y, 4.0f);
    write_f32(records + game::viewport_record::scale_x, 0.75f);
    write_f32(records + game::viewport_record::scale_y, 1.5f);
    draw_scaled(16, 16, 256, 100.0f, 50.0f);
    EXPECT_EQ((std::vector<float>{read_f32(game::sprite_place_scale_x), read_f32(game::sprite_place_scale_y)}),
              (std::vector<float>{256 * 2 * 0.75f, 256 * 4 * 1.5f}));
}

// A 16 × 16 sprite at scale 1 reaches into the 320 × 240 view while any of
// it touches the view: its far edges may lie on the view's near edges, its
// near edges must lie inside the far ones.
TEST_F(SpriteWords, PlacementsJustOnAndJustOffTheViewsEdges) {
    load({.image = 100, .width = 16, .height = 16});
    write_u16(params + game::sprite_params::scale_x, 4096);
    write_u16(params + game::sprite_params::scale_y, 4096);
    const game::vaddr visible = 0x80340000;
    struct Case {
        float x, y;
        uint32_t visible;
    };
    const Case cases[] = {
        {-8.0f, 120.0f, 1}, {-8.5f, 120.0f, 0},  // right edge on the view's left, then past it
        {327.5f, 120.0f, 1}, {328.0f, 120.0f, 0}, // left edge inside the right, then on it
        {160.0f, -8.0f, 1}, {160.0f, -8.5f, 0},  // bottom edge on the view's top
        {160.0f, 247.5f, 1}, {160.0f, 248.0f, 0}, // top edge on the view's bottom
    };
    for (const Case& c : cases) {
        write_u32(visible, 7);
        call(game::sprite_screen_place, params, float_bits(c.x), float_bits(c.y), float_bits(4096.0f), 0, visible);
        EXPECT_EQ(read_u32(visible), c.visible) << c.x << ", " << c.y;
    }
}

TEST_F(SpriteWords, RectangleHookPoints) {
    std::vector<std::string> order;
    test::HookRecorder small(game::hooks::avoid_small_scale, [&](uint8_t*, recomp_context* c) {
        order.push_back("small");
        if (c->f0.fl > -1.0f && c->f0.fl < 1.0f) c->f0.fl = 1.0f;
        if (c->f2.fl > -1.0f && c->f2.fl < 1.0f) c->f2.fl = 1.0f;
    });
    test::HookRecorder begin(game::hooks::widescreen_texrect_clamp_begin, [&](uint8_t* rdram, recomp_context* c) {
        order.push_back("begin");
        EXPECT_EQ(game::read_u32(rdram, U32(c->r29) + 0x88), list + 6 * 8) << "the rectangle's list position at sp+0x88";
        c->f12.fl = c->f12.fl + 8.0f;  // drawn 8 pixels further right
    });
    test::HookRecorder end(game::hooks::widescreen_texrect_clamp_end, [&](uint8_t*, recomp_context*) { order.push_back("end"); });

    // A view factor of 0.25 leaves a scale below one texel per pixel; the
    // small-scale hook lifts it to 1.
    write_f32(records + vr::scale_x, 0.25f);
    const game::vaddr after = draw_scaled(16, 16, 2, 100.0f, 50.0f);
    EXPECT_EQ(order, (std::vector<std::string>{"small", "begin", "end"}));
    ASSERT_EQ(small.count(), 1u);
    EXPECT_EQ(small.calls()[0].f0.fl, 0.5f);
    EXPECT_EQ(small.calls()[0].f2.fl, 2.0f);
    ASSERT_EQ(end.count(), 1u);
    EXPECT_EQ(U32(end.calls()[0].r2), after);
    const std::vector<Words> all = words(after);
    ASSERT_EQ(all.size(), 6u + 4u) << "drawn at the lifted scale";
    EXPECT_EQ(all[7].w1 >> 12 & 0xFFF, 107u * 4) << "left edge 99.99 + 8";
}

TEST_F(SpriteWords, ScaleBelowOneTexelDrawsNothingWithoutTheHook) {
    write_f32(records + vr::scale_x, 0.25f);
    const game::vaddr after = draw_scaled(16, 16, 2, 100.0f, 50.0f);
    EXPECT_EQ(after, list + 6 * 8) << "no colour, no rectangle";
}

TEST_F(SpriteWords, AnimationCounters) {
    struct Row {
        uint8_t anim, speed, steps;
        std::vector<uint8_t> counters;
    };
    const Row rows[] = {
        {4, 3, 2, {6, 12, 18, 24, 30, 4}},
        {0x82, 4, 1, {4, 8, 12, 0x8C, 0x88, 0x84, 0x80, 0x00, 0x04}},
    };
    for (const Row& r : rows) {
        test::SpriteHeader{.image = 100, .anim = r.anim, .width = 16, .height = 16}.write(rdram, header);
        call(game::sprite_draw, list, header, 0, params, 0, 0, 0, 2, 3);
        write_u16(params + game::sprite_params::scale_x, 4096);
        write_u16(params + game::sprite_params::scale_y, 4096);
        write_u8(params + game::sprite_params::anim_speed, r.speed);
        write_u8(params + game::sprite_params::anim_counter, 0);
        write_u8(game::frame_state::frame_half_ticks, r.steps);
        call(game::sprite_draw_scaled, list, params, float_bits(100.0f), float_bits(50.0f));
        std::vector<uint8_t> seen = {read_u8(params + game::sprite_params::anim_counter)};
        while (seen.size() < r.counters.size()) {
            call(game::sprite_emit_rect, list, params);
            seen.push_back(read_u8(params + game::sprite_params::anim_counter));
        }
        EXPECT_EQ(seen, r.counters) << "anim " << int(r.anim);
    }
}

TEST_F(SpriteWords, WorldBillboardsShrinkWithDistance) {
    world_view();
    const std::vector<Words> near = words(draw_at(0, 0, -100));
    ASSERT_EQ(near.size(), 2u + 4u);
    EXPECT_EQ(near[0], (Words{0xE7000000, 0}));
    // z = 32 × (0x1C0 + 0x180 × depth / w) with depth = -25, w = 100:
    // 32 × (448 - 96) = 0x2C00.
    EXPECT_EQ(near[1], (Words{0xEE000000, 0x2C000000}));
    const float width_near = read_f32(game::sprite_place_width);
    EXPECT_EQ(width_near, (16.0f * (4096.0f * 0.05f)) * (1.0f / 100.0f));
    EXPECT_EQ(read_f32(game::sprite_place_height), (16.0f * (4096.0f * 0.0625f)) * (1.0f / 100.0f)) << "the world pair's y factor";
    draw_at(0, 0, -200);
    EXPECT_EQ(read_f32(game::sprite_place_width), width_near / 2) << "twice the distance, half the size";

    EXPECT_EQ(draw_at(0, 0, -4000), list) << "at the distance limit";
    EXPECT_EQ(draw_at(0, 0, -10), list) << "on the near plane";
    EXPECT_EQ(draw_at(0, 0, 50), list) << "behind the camera";
}

TEST_F(SpriteWords, PreparedWorldBillboards) {
    world_view();
    const game::vaddr visible = 0x80340000;
    write_u16(params + 4, static_cast<uint16_t>(-100));
    write_u32(visible, 7);
    game::vaddr end = U32(call(game::sprite_world_prepare, list, params, visible));
    EXPECT_EQ(read_u32(visible), 1u);
    EXPECT_EQ(read_f32(game::sprite_place_width), (16.0f * (4096.0f * 0.05f)) * (1.0f / 100.0f)) << "placed at its depth";
    // (depth / w) × K + K = (-0.25 × 16383.5) + 16383.5 = 12287.625: 0x2FFF.
    EXPECT_EQ(words(end), (std::vector<Words>{{0xE7000000, 0}, {0xEE000000, 0x2FFF0000}}));
    end = U32(call(game::sprite_emit_rect, end, params));
    EXPECT_EQ(only(words(end), 0xE4).size(), 1u) << "the caller draws the rectangle";

    write_u16(params + 4, static_cast<uint16_t>(-5000));
    EXPECT_EQ(U32(call(game::sprite_world_prepare, list, params, visible)), list);
    EXPECT_EQ(read_u32(visible), 0u);
}

TEST_F(SpriteWords, ViewMatricesFromTheFixedMatrices) {
    // View 1, odd frame: a translation as the view, a scale as the projection.
    const game::vaddr views = 0x80350000;
    write_u8(game::frame_parity, 1);
    write_u32(game::camera_view_matrices + 4, views);
    auto fixed = [&](game::vaddr at, const float (&m)[16]) {
        for (uint32_t i = 0; i < 16; i++) {
            const int32_t v = static_cast<int32_t>(m[i] * 65536.0f);
            write_u16(at + 2 * i, static_cast<uint16_t>(U32(v) >> 16));
            write_u16(at + 32 + 2 * i, static_cast<uint16_t>(v));
        }
    };
    fixed(views + 64, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, -6, 7, 1});
    fixed(records + vr::size + vr::projection_fixed + 64, {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, -1, 0, 0, 0.5f, 0});
    call(game::sprite_view_matrix_update, 1);
    const float want[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, -1, 10, -18, 28.5f, -7};
    for (uint32_t i = 0; i < 16; i++) EXPECT_EQ(read_f32(game::sprite_view_matrices + 64 + 4 * i), want[i]) << i;
}

TEST_F(SpriteWords, TiledSheetInColumns) {
    plant_tiles();
    // 100 × 70 of 32 × 32 tiles at scale 1, centred on (160, 120): 4 columns
    // of 3 rows, the top row 6 texels high, the last column 4 wide.
    const auto tiles = draw_sheet({.image = 300, .width = 32, .height = 32}, 4096.0f, 4096.0f, 160.0f, 120.0f, 100, 70, 0);
    ASSERT_EQ(tiles.size(), 12u);
    for (uint32_t c = 0; c < 4; c++) {
        for (uint32_t r = 0; r < 3; r++) {
            const Tile& t = tiles[3 * c + r];
            EXPECT_EQ(t.image, tile_image(300 + 3 * c + r)) << "ids run down each column";
            EXPECT_EQ(t.width, c == 3 ? 4u : 32u);
            EXPECT_EQ(t.height, r == 0 ? 6u : 32u);
        }
    }
    // left = 160 - 50 = 110, top = 120 - 35 = 85; rows 85-91, 91-123, 123-155.
    EXPECT_EQ(tiles[0].rect, (std::vector<Words>{{0xE423816C, 0x001B8154}, {0xE1000000, 0x20002000},
                                                 {0xF1000000, 0x04000400}}));
    EXPECT_EQ(tiles[11].rect[0], (Words{0xE434826C, 0x003381EC})) << "x 206-210, y 123-155";
    // Each tile loads at texture memory 0, clamped on both axes.
    EXPECT_EQ(tiles[0].load, (std::vector<Words>{{0xE7000000, 0x00000000}, {0xFD100000, 0x80500000},
                                                 {0xF5100000, 0x07000000}, {0xF3000000, 0x070BF000},
                                                 {0xF5101000, 0x0008C250}, {0xF2400400, 0x0047C414}}));
    // Frame 1 of the sheet starts 12 tiles on.
    EXPECT_EQ(draw_sheet({.image = 300, .width = 32, .height = 32}, 4096.0f, 4096.0f, 160.0f, 120.0f, 100, 70, 0, 1)[0].image,
              tile_image(312));
}

// Scales of their own across and down, an s offset and an extra width: 40 ×
// 40 of 32 × 32 tiles at scale 2 across and 0.5 down on (160, 120), so
// left = 160 - 40 = 120, top = 120 - 10 = 110; columns 120-184 and
// 184-200, rows 110-114 (the top row's 8 texels) and 114-130.
TEST_F(SpriteWords, TiledSheetScalesOffsetAndExtraWidth) {
    plant_tiles();
    const auto tiles = draw_sheet({.image = 300, .width = 32, .height = 32}, 8192.0f, 2048.0f, 160.0f, 120.0f, 40, 40, 0,
                                  0, 5, 3);
    ASSERT_EQ(tiles.size(), 4u);
    EXPECT_EQ((std::vector<uint32_t>{tiles[0].width, tiles[0].height, tiles[1].height, tiles[2].width}),
              (std::vector<uint32_t>{32, 8, 32, 8}));
    // x 120-187 (the extra 3), y 110-114; s from 256 plus the offset, steps
    // 0.5 across and 2 down.
    EXPECT_EQ(tiles[0].rect, (std::vector<Words>{{0xE42EC1C8, 0x001E01B8}, {0xE1000000, 0x20052000},
                                                 {0xF1000000, 0x02000800}}));
    EXPECT_EQ(tiles[1].rect[0], (Words{0xE42EC208, 0x001E01C8})) << "y 114-130";
    EXPECT_EQ(tiles[2].rect[0], (Words{0xE432C1C8, 0x002E01B8})) << "x 184-203";
}

TEST_F(SpriteWords, TiledSheetBordersAndEdges) {
    plant_tiles();
    // 34 × 34 tiles with borders step 32 texels; the last column loads its
    // remainder plus the border.
    auto tiles = draw_sheet({.image = 300, .width = 34, .height = 34}, 4096.0f, 4096.0f, 160.0f, 120.0f, 70, 32, 1);
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0].width, 34u);
    EXPECT_EQ(tiles[2].width, 6u + 2u);
    EXPECT_EQ(tiles[0].height, 32u + 2u);
    // Whole-pixel edges: the sub-pixel correction is one texel.
    EXPECT_EQ(tiles[0].rect[1], (Words{0xE1000000, 0x20202020}));

    // Partly off the left and top: corners clamp to 0, texture moves in.
    tiles = draw_sheet({.image = 300, .width = 32, .height = 32}, 4096.0f, 4096.0f, 6.0f, 4.0f, 32, 32, 0);
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0].rect[0], (Words{0xE4058050, 0}));
    EXPECT_EQ(tiles[0].rect[1], (Words{0xE1000000, 0x21402180})) << "10 and 12 texels in";

    // Mirrored horizontally: from the far edge backwards.
    tiles = draw_sheet({.image = 300, .width = 32, .height = 32}, 4096.0f, 4096.0f, 160.0f, 120.0f, 32, 32, 2);
    EXPECT_EQ(tiles[0].rect[1].w1 >> 16, (32u + 255u) * 32u);
    EXPECT_EQ(tiles[0].rect[2], (Words{0xF1000000, 0xFC000400}));

    // Tiles no wider than their borders, a zero scale or no size: nothing.
    EXPECT_TRUE(draw_sheet({.image = 300, .width = 2, .height = 34}, 4096.0f, 4096.0f, 160.0f, 120.0f, 70, 32, 1).empty());
    EXPECT_TRUE(draw_sheet({.image = 300, .width = 32, .height = 32}, 0.0f, 4096.0f, 160.0f, 120.0f, 70, 32, 0).empty());
    EXPECT_TRUE(draw_sheet({.image = 300, .width = 32, .height = 32}, 4096.0f, 4096.0f, 160.0f, 120.0f, 0, 32, 0).empty());
}

} // namespace
