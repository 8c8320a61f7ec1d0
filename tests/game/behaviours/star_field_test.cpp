// The star backdrop on planted star tables and a planted viewport, with the
// real clear rectangle, rotation matrix and frame-list limit; once over the
// table the level set-up generates.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>
#include <vector>

#include "game/behaviours/block4/star_field.h"
#include "game/gfx/backdrops.h"
#include "game/gfx/viewports.h"
#include "game/screen_globals.h"
#include "game/hud/hud_meters.h"
#include "game/modes/frame_lists.h"
#include "modes/object_fixture.h"
#include "support/game_maths.h"

namespace star_field_test {

using game::vaddr;
namespace vr = game::viewport_record;
namespace bs = game::backdrop_state;

constexpr vaddr records = 0x80200000;  // the viewport records
constexpr vaddr matrix = 0x80201000;
constexpr vaddr stars = 0x80210000;
constexpr vaddr dl = 0x80400000;  // 512,000 bytes fit below 0x80500000

struct Star {
    float x, y, z;
    uint8_t tint = 3, brightness = 200;
};

uint16_t upper(float f) { return static_cast<uint16_t>(std::bit_cast<uint32_t>(f) >> 16); }

class StarField : public test::ObjectFixture {
protected:
    void SetUp() override {
        heap_bytes = 0x20000;
        ObjectFixture::SetUp();
        enter_game_routines();
        test::plant_game_maths(rdram);
        write_u32(game::viewports, records);
        write_u32(game::current_viewport, 0);
        // A 320 x 240 view whose origin (left + half width, top + half height) is
        // (160, 120): the star at (x, y, 256) lands at (160 + x / 2, 120 - y / 2).
        for (auto [off, v] : {std::pair{vr::width, 320.0f}, {vr::height, 240.0f}, {vr::half_width, 128.0f},
                              {vr::half_height, 128.0f}, {vr::left, 32.0f}, {vr::top, -8.0f}, {vr::right, 320.0f},
                              {vr::bottom, 240.0f}}) {
            write_f32(records + off, v);
        }
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
        for (uint32_t i = 0; i < 16; i++) {
            write_f32(matrix + 4 * i, m[i]);
            write_f32(records + vr::projection + 4 * i, m[i]);
        }
        write_u32(bs::sky_tile_formats, stars);
        write_u32(game::frame_data::frame_display_lists, dl);
        write_u32(game::frame_data::frame_display_lists + 4, dl + 0x100000);  // the other parity's buffer
        write_u32(game::frame_data::dl_command_limit, 0x7FFFFFFF);
    }

    // Fills all 8,000 records: the given stars first, the rest behind the eye.
    void plant(const std::vector<Star>& given) {
        for (uint32_t i = 0; i < bs::star_count; i++) {
            const Star s = i < given.size() ? given[i] : Star{0, 0, -256};
            const vaddr r = stars + 8 * i;
            write_u16(r, upper(s.x));
            write_u16(r + 2, upper(s.y));
            write_u16(r + 4, upper(s.z));
            write_u8(r + 6, s.tint);
            write_u8(r + 7, s.brightness);
        }
    }

    vaddr draw(vaddr at = dl) { return static_cast<vaddr>(call(game::star_field_draw, at, matrix)); }

    struct Pixel {
        uint32_t colour;
        uint32_t x0, y0, x1, y1;
    };
    // Decodes one star's commands.
    std::vector<Pixel> pixels(vaddr at) {
        std::vector<Pixel> out;
        for (uint32_t p = 0; p < 4; p++, at += 16) {
            EXPECT_EQ(read_u32(at), 0xFA000000u);
            EXPECT_EQ(read_u32(at + 8) >> 24, 0xF6u);
            const uint32_t hi = read_u32(at + 8), lo = read_u32(at + 12);
            out.push_back({read_u32(at + 4), (lo >> 14) & 0x3FF, (lo >> 2) & 0xFFF, (hi >> 14) & 0x3FF, (hi >> 2) & 0xFFF});
        }
        return out;
    }
};

TEST_F(StarField, HalfInViewGivesEightCommandsPerVisibleStar) {
    std::vector<Star> given;
    for (uint32_t i = 0; i < 4000; i++) given.push_back({static_cast<float>(i % 256) - 128.0f, 16.0f, 256.0f});
    plant(given);
    EXPECT_EQ(draw(), dl + 4000 * 64) << "no padding on an aligned list";
    const vaddr odd = dl + 8;
    const vaddr end = draw(odd);
    EXPECT_EQ(read_u64(odd), 0u) << "a leading no-op aligns the stars";
    EXPECT_EQ(end, odd + 8 + 4000 * 64);
    EXPECT_EQ(end % 16, 0u);
}

TEST_F(StarField, BrightnessSplitsOverTheFourPixelsAroundTheStar) {
    struct Row {
        const char* what;
        Star star;
        uint32_t ix, iy;
        uint8_t alphas[4];
    };
    const Row rows[] = {
        {"integral", {0, 0, 256, 3, 200}, 160, 120, {200, 0, 0, 0}},
        {"halfway both ways", {1, -1, 256, 3, 200}, 160, 120, {50, 50, 50, 50}},
        {"halfway across", {1, 0, 256, 3, 201}, 160, 120, {100, 100, 0, 0}},  // 100.5 rounds to even
        {"left edge", {-320, 0, 256, 3, 7}, 0, 120, {7, 0, 0, 0}},
    };
    for (const Row& r : rows) {
        plant({r.star});
        ASSERT_EQ(draw(), dl + 64) << r.what;
        const auto px = pixels(dl);
        const uint32_t corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (uint32_t p = 0; p < 4; p++) {
            EXPECT_EQ(px[p].colour, 0xFFFFFF00u | r.alphas[p]) << r.what << " pixel " << p;
            EXPECT_EQ(px[p].x0, r.ix + corners[p][0]) << r.what;
            EXPECT_EQ(px[p].y0, r.iy + corners[p][1]) << r.what;
            EXPECT_EQ(px[p].x1, px[p].x0 + 1);
            EXPECT_EQ(px[p].y1, px[p].y0 + 1);
        }
    }
}

// A matrix of distinct entries and unequal view scales: each entry and
// each scale has its own place in the steps, the translation none.
TEST_F(StarField, EveryEntryAndScaleTakesItsOwnPlace) {
    const float m[16] = {0.9f, 0.05f, 0.7f, 0.02f, 0.1f, 0.8f, 0.3f, 0.03f, 0.15f, -0.12f, 0.4f, 0.95f, 9, 9, 9, 9};
    for (uint32_t i = 0; i < 16; i++) write_f32(matrix + 4 * i, m[i]);
    for (auto [off, v] : {std::pair{vr::half_width, 150.0f}, {vr::half_height, 90.0f}, {vr::left, 10.0f}, {vr::top, 30.0f}}) {
        write_f32(records + off, v);
    }
    const float x = 16.0f, y = -8.0f, z = 256.0f;
    plant({{x, y, z, 1, 211}});
    ASSERT_EQ(draw(), dl + 64);
    const float inv = 1.0f / (m[3] * x + m[7] * y + m[11] * z);
    const float sx = (m[0] * x + m[4] * y + m[8] * z) * 150.0f * inv + 160.0f;
    const float sy = 120.0f - (m[1] * x + m[5] * y + m[9] * z) * 90.0f * inv;
    const auto ix = static_cast<uint32_t>(sx), iy = static_cast<uint32_t>(sy);
    ASSERT_EQ((std::vector<uint32_t>{ix, iy}), (std::vector<uint32_t>{192, 133}));
    const float fx = sx - static_cast<float>(ix), fy = sy - static_cast<float>(iy);
    const float shares[4] = {211.0f * (1 - fy) * (1 - fx), 211.0f * (1 - fy) * fx, 211.0f * fy * fx, 211.0f * fy * (1 - fx)};
    const uint32_t corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const auto px = pixels(dl);
    for (uint32_t p = 0; p < 4; p++) {
        EXPECT_EQ(px[p].colour, 0xCDD3FF00u | static_cast<uint32_t>(std::lrint(shares[p]))) << p;
        EXPECT_EQ((std::vector<uint32_t>{px[p].x0, px[p].y0}), (std::vector<uint32_t>{ix + corners[p][0], iy + corners[p][1]})) << p;
    }
}

TEST_F(StarField, StarsOutsideTheViewOrTooNearAreSkipped) {
    struct Row {
        const char* what;
        Star star;
        bool drawn;
    };
    const Row rows[] = {
        {"w exactly 203", {0, 0, 203}, false}, {"w 204", {0, 0, 204}, true},
        {"behind", {0, 0, -256}, false},       {"at the right limit", {320, 0, 256}, false},
        {"left of the view", {-322, 0, 256}, false}, {"at the bottom limit", {0, -240, 256}, false},
        {"top row", {0, 240, 256}, true},
    };
    for (const Row& r : rows) {
        plant({r.star});
        EXPECT_EQ(draw(), dl + (r.drawn ? 64 : 0)) << r.what;
    }
}

TEST_F(StarField, TintsAboveTwoDrawWhite) {
    const std::pair<uint8_t, uint32_t> rows[] = {{0, 0xFFCDCD00}, {1, 0xCDD3FF00}, {2, 0xDAFBDC00}, {3, 0xFFFFFF00}, {255, 0xFFFFFF00}};
    for (auto [tint, colour] : rows) {
        plant({{0, 0, 256, tint, 0}});
        draw();
        EXPECT_EQ(read_u32(dl + 4), colour) << int{tint};
    }
}

TEST_F(StarField, AFullListKeepsTheStarsThatFit) {
    std::vector<Star> given(100, Star{0, 0, 256});
    plant(given);
    write_u32(game::frame_data::dl_command_limit, 8 * 10 + 3);  // commands after the list start
    const vaddr end = draw();
    EXPECT_EQ(end, dl + 10 * 64) << "the eleventh star would pass the limit";
    EXPECT_EQ(read_u64(end), 0u) << "nothing written past it";
}

TEST_F(StarField, PassClearsTheViewThenSetsTheFillState) {
    plant({{0, 0, 256}});
    // Fractional right and bottom edges inside the screen (the stars' own
    // limits are +0x04 and +0x08): right - 1.0 then truncated gives 299,
    // bottom truncated 200, where rounding would give 300 and 201.
    write_f32(records + vr::right, 300.75f);
    write_f32(records + vr::bottom, 200.75f);
    write_u32(game::screen_width, 320);  // the fill keeps inside the screen
    write_u32(game::screen_height, 240);
    // The clear rectangle of the view's edges, right edge less one, written where the pass will write.
    const vaddr cleared = static_cast<vaddr>(call(game::gfx_clear_rect, dl, 32u, static_cast<uint32_t>(-8), 299u, 200u, 0u, 0u, 0u));
    std::vector<uint32_t> clear;
    for (vaddr a = dl; a < cleared; a += 4) clear.push_back(read_u32(a));
    const uint32_t fixed[6] = {0xE7000000, 0, 0xEF002C0F, 0x0F0A4004, 0xFC357E6A, 0xFFFFFFFF};
    for (uint32_t ignored : {0u, 0x12345678u}) {
        for (vaddr a = dl; a < dl + 0x200; a += 4) write_u32(a, 0);
        const vaddr end = static_cast<vaddr>(call(game::star_field_pass, dl, ignored, ignored, ignored, 0u, 0u, 0u));
        const uint32_t clear_bytes = cleared - dl;
        for (uint32_t i = 0; i < clear.size(); i++) EXPECT_EQ(read_u32(dl + 4 * i), clear[i]) << i;
        for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(read_u32(dl + clear_bytes + 4 * i), fixed[i]) << i;
        const vaddr stars_at = dl + clear_bytes + 24;
        const uint32_t pad = stars_at % 16 ? 8 : 0;
        EXPECT_EQ(end, stars_at + pad + 64);
        EXPECT_EQ(pixels(stars_at + pad)[0].x0, 160u) << "the view's own rotation places the star";
    }
}

// The pass's three angles turn the view about x, y and z: a star straight
// ahead stays at the centre under a roll, moves up or down under a pitch
// and aside under a yaw, by tan(angle) of the half width (128).
TEST_F(StarField, ThePassTurnsTheViewByItsThreeAngles) {
    plant({{0, 0, 256}});
    const float quarter = std::atan(0.5f) * 180.0f / std::numbers::pi_v<float>;  // degrees, tan 0.5
    const auto star = [&](float rx, float ry, float rz) {
        for (vaddr a = dl; a < dl + 0x200; a += 4) write_u32(a, 0);
        const vaddr end = static_cast<vaddr>(call(game::star_field_pass, dl, 0u, 0u, 0u, std::bit_cast<uint32_t>(rx),
                                                  std::bit_cast<uint32_t>(ry), std::bit_cast<uint32_t>(rz)));
        return pixels(end - 64)[0];
    };
    const Pixel roll = star(0, 0, quarter), yaw = star(0, quarter, 0), pitch = star(quarter, 0, 0);
    const auto x = [](const Pixel& p) { return static_cast<int>(p.x0); };
    const auto y = [](const Pixel& p) { return static_cast<int>(p.y0 & 0x3FF); };
    EXPECT_NEAR(x(roll), 160, 1);
    EXPECT_NEAR(y(roll), 120, 1);
    EXPECT_NEAR(std::abs(x(yaw) - 160), 64, 1);
    EXPECT_NEAR(y(yaw), 120, 1);
    EXPECT_NEAR(x(pitch), 160, 1);
    EXPECT_NEAR(std::abs(y(pitch) - 120), 64, 1);
    // Together they turn in one order: yaw, then pitch, then roll.
    const Pixel yaw_pitch = star(quarter, quarter, 0), all = star(quarter, quarter, quarter);
    EXPECT_NEAR(x(yaw_pitch), 231, 1);
    EXPECT_NEAR(y(yaw_pitch), 183, 1);
    EXPECT_NEAR(x(all), 252, 1);
    EXPECT_NEAR(y(all), 145, 1);
}

// The level set-up's table drawn through the pass the backdrop table names.
TEST_F(StarField, GeneratedStarsFillTheSky) {
    write_f32(bs::star_azimuth_scale, 0.0001745f);
    write_f32(bs::star_elevation_scale, 0.01f);
    write_f32(bs::star_radians, 0.01745f);
    write_u64(0x800885B0, 0x123456789ull);  // the random state
    write_u32(bs::sky_tile_formats, 0);
    call(game::star_field_generate);
    const vaddr table = read_u32(bs::sky_tile_formats);
    ASSERT_NE(table, 0u);
    const vaddr end = static_cast<vaddr>(call(game::star_field_pass, dl, 0u, 0u, 0u, 0u, 0u, 0u));
    EXPECT_GT(end - dl, 100u * 64) << "a sky of stars";
    EXPECT_LT(end - dl, 8000u * 64);
}

// The frame's first pass with the star backdrop: the level header names
// backdrop kind 1, whose routine is the star pass, and the stars the level
// set-up generated reach the frame's list with nothing faked between.
TEST_F(StarField, FrameBeginDrawsTheGeneratedStars) {
    constexpr vaddr header = 0x80220000, cameras = 0x80224000;
    write_f32(bs::star_azimuth_scale, 0.0001745f);
    write_f32(bs::star_elevation_scale, 0.01f);
    write_f32(bs::star_radians, 0.01745f);
    write_u64(0x800885B0, 0x123456789ull);
    write_u32(bs::sky_tile_formats, 0);
    call(game::star_field_generate);
    ASSERT_NE(read_u32(bs::sky_tile_formats), 0u);

    write_u32(bs::level_info_header, header);
    write_u8(header + bs::header_kind, 1);
    write_u32(bs::backdrop_routines + 4, 0x150F9AB0);  // kind 1: the star pass
    write_u32(game::camera_records, cameras);
    write_u32(game::screen_width, 320);
    write_u32(game::screen_height, 240);
    write_u32(game::current_room, 66);  // a room whose sky is never cut off

    const vaddr end = static_cast<vaddr>(call(game::frame_begin, dl));
    // The stars: 16-byte aligned groups of four one-pixel fills, each a
    // colour (0xFA) then a rectangle (0xF6).
    uint32_t pixels = 0;
    for (vaddr a = dl; a + 16 <= end; a += 8) {
        if (read_u32(a) == 0xFA000000u && (read_u32(a + 8) >> 24) == 0xF6u && a % 16 == 0) pixels++;
    }
    EXPECT_GT(pixels, 4u * 100) << "a sky of stars";
    EXPECT_EQ(pixels % 4, 0u) << "four pixels a star";
    EXPECT_EQ(read_u32(end - 8), 0xD9FFFFFFu) << "the frame's pass goes on after the stars";
}

} // namespace star_field_test
