#include <gtest/gtest.h>

#include <cmath>

#include "host/hooks/accessors.h"
#include "host/hooks/wide_factor.h"
#include "host/hooks/widescreen_culling.h"
#include "widescreen_fixture.h"

namespace wide_culling_test {

constexpr uint32_t view_matrices = 0x800D9C10;
constexpr float pi = 3.14159265f;

class WideCulling : public test::WideScreenFixture {
protected:
    void SetUp() override {
        WideScreenFixture::SetUp();
        set_angles(60.0f, 40.0f);
        write_u32(fennik::game_ram::drawn_view_index, 0);
        set_pitch(0.0f);
        write_f32(fennik::game_ram::cull_value_x, 2.0f);
        ctx.r16 = game::reg_of(view_records);
    }
    void set_angles(float horizontal, float vertical, uint32_t view = 0) {
        write_f32(view_records + 384 * view + 0x74, horizontal);
        write_f32(view_records + 384 * view + 0x78, vertical);
    }
    // The view matrix's row 1, column 2 for a view pitched by `degrees`.
    void set_pitch(float degrees, uint32_t view = 0) {
        write_f32(view_matrices + 64 * view + 24, -std::sin(degrees * pi / 180.0f));
    }
    // The side planes' angle a from the first plane (cos a, 0, -sin a).
    float side_plane_angle() {
        EXPECT_NEAR(read_f32(view_records + 148), -read_f32(view_records + 136), 1e-6);
        EXPECT_EQ(read_f32(view_records + 140), 0.0f);
        EXPECT_EQ(read_f32(view_records + 152), 0.0f);
        EXPECT_EQ(read_f32(view_records + 156), read_f32(view_records + 144));
        return std::atan2(-read_f32(view_records + 144), read_f32(view_records + 136));
    }
    std::vector<uint8_t> view_record_bytes() { return bytes(view_records, 384); }
};

TEST_F(WideCulling, FourThreeWindowChangesNothingButTheElementMargin) {
    set_window(1024, 768);
    const std::vector<uint8_t> record = view_record_bytes();
    ctx.f0.fl = 80.0f;
    fennik::widescreen_widen_cull_angle(rdram, &ctx);
    EXPECT_EQ(ctx.f0.fl, 80.0f);
    fennik::widescreen_cull_frustum_x(rdram, &ctx);
    EXPECT_EQ(read_f32(fennik::game_ram::cull_value_x), 2.0f);
    fennik::widescreen_cull_planes(rdram, &ctx);
    EXPECT_EQ(view_record_bytes(), record);

    ctx.f10.fl = 0.0f;
    ctx.f4.fl = 320.0f;
    fennik::widen_view_left_bound(rdram, &ctx);
    fennik::widen_view_right_bound(rdram, &ctx);
    EXPECT_EQ(ctx.f10.fl, 0.0f);
    EXPECT_EQ(ctx.f4.fl, 320.0f);

    ctx.f6.fl = 0.0f;
    ctx.f10.fl = 320.0f;
    fennik::widescreen_shift_element_left(rdram, &ctx);
    fennik::widescreen_shift_element_right(rdram, &ctx);
    EXPECT_EQ(ctx.f6.fl, -8.0f);
    EXPECT_EQ(ctx.f10.fl, 328.0f);
}

TEST_F(WideCulling, SidePlanesOpenWithTheWideFactor) {
    fennik::widescreen_cull_planes(rdram, &ctx);
    EXPECT_NEAR(side_plane_angle(), 0.6561f, 1e-4); // atan(1.3333 × tan 30°)
    fennik::widescreen_cull_frustum_x(rdram, &ctx);
    EXPECT_NEAR(read_f32(fennik::game_ram::cull_value_x), 1.5f, 1e-5);
}

TEST_F(WideCulling, ExtraFactorOfTenWidensThePlanesFurther) {
    set_switch("FENNIK_CULL_EXTRA", "10");
    fennik::widescreen_cull_planes(rdram, &ctx);
    EXPECT_NEAR(side_plane_angle(), std::atan(10.0f * 1.33333f * std::tan(pi / 6)), 1e-4);
    fennik::widescreen_cull_frustum_x(rdram, &ctx);
    EXPECT_NEAR(read_f32(fennik::game_ram::cull_value_x), 0.15f, 1e-5);
}

TEST_F(WideCulling, SidePlanesTakeTheExtraFactorTimesTheTangentThenTheWideFactor) {
    // At 2.3 a 60-degree view in a 16:9 window gives a plane one step of
    // float apart when the tangent is widened before the extra factor.
    set_switch("FENNIK_CULL_EXTRA", "2.3");
    fennik::widescreen_cull_planes(rdram, &ctx);
    const float t = std::tan(60.0f * 0.5f * 0.017453292f);
    const float a = std::atan(2.3f * t * fennik::wide_factor());
    EXPECT_EQ(read_f32(view_records + 136), std::cos(a));
    EXPECT_EQ(read_f32(view_records + 144), -std::sin(a));
    EXPECT_EQ(read_f32(view_records + 148), -std::cos(a));
    EXPECT_EQ(read_f32(view_records + 156), -std::sin(a));
}

TEST_F(WideCulling, SidePlanesStopAtOneAndAHalfRadians) {
    set_switch("FENNIK_CULL_EXTRA", "100");
    fennik::widescreen_cull_planes(rdram, &ctx);
    EXPECT_NEAR(side_plane_angle(), 1.5f, 1e-5);
}

TEST_F(WideCulling, ExtraFactorBelowOneCountsAsOne) {
    set_switch("FENNIK_CULL_EXTRA", "0.5");
    EXPECT_EQ(fennik::cull_extra_factor(), 1.0);
    fennik::widescreen_cull_planes(rdram, &ctx);
    EXPECT_NEAR(side_plane_angle(), 0.6561f, 1e-4);
}

TEST_F(WideCulling, NoCullWidenKeepsValueAndPlanesButWidensTheAngle) {
    set_switch("FENNIK_NO_CULL_WIDEN", "");
    const std::vector<uint8_t> record = view_record_bytes();
    fennik::widescreen_cull_frustum_x(rdram, &ctx);
    fennik::widescreen_cull_planes(rdram, &ctx);
    EXPECT_EQ(read_f32(fennik::game_ram::cull_value_x), 2.0f);
    EXPECT_EQ(view_record_bytes(), record);
    ctx.f0.fl = 80.0f;
    fennik::widescreen_widen_cull_angle(rdram, &ctx);
    EXPECT_GT(ctx.f0.fl, 80.0f);
}

TEST_F(WideCulling, CullingHalfAngleGrowsWithPitchAndOpensFullyWhenSteep) {
    const struct {
        float pitch, vertical, game_angle, expected;
    } cases[] = {
        // atan(tan 30° × 1.3333 ÷ cos 20°) + 55 degrees.
        {0.0f, 40.0f, 80.0f, 39.3245f + 55.0f},
        {0.0f, 40.0f, 95.0f, 95.0f},   // the game's wider angle stays
        {80.0f, 40.0f, 80.0f, 180.0f}, // past 89 degrees
        {-80.0f, 40.0f, 80.0f, 180.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " game " << c.game_angle);
        set_pitch(c.pitch);
        set_angles(60.0f, c.vertical);
        ctx.f0.fl = c.game_angle;
        fennik::widescreen_widen_cull_angle(rdram, &ctx);
        EXPECT_NEAR(ctx.f0.fl, c.expected, 1e-3);
    }
}

TEST_F(WideCulling, CullingHalfAngleReadsTheViewBeingDrawn) {
    // View 0 steep, view 1 level with other angles: only view 1's own record
    // and matrix give atan(tan 40° × 1.3333 ÷ cos 10°) + 55 degrees.
    set_pitch(80.0f, 0);
    set_pitch(0.0f, 1);
    set_angles(80.0f, 20.0f, 1);
    write_u32(fennik::game_ram::drawn_view_index, 1);
    ctx.f0.fl = 80.0f;
    fennik::widescreen_widen_cull_angle(rdram, &ctx);
    const float expected = std::atan(std::tan(40.0f * pi / 180.0f) * (4.0f / 3.0f) / std::cos(10.0f * pi / 180.0f));
    EXPECT_NEAR(ctx.f0.fl, expected * 180.0f / pi + 55.0f, 1e-3);
}

TEST_F(WideCulling, SpansTouchingTheSidesStretchIntoTheWideArea) {
    const struct {
        float left, right, expected_left, expected_right;
    } cases[] = {
        {2.0f, 100.0f, -51.3333f, 100.0f},
        {100.0f, 150.0f, 100.0f, 150.0f}, // narrower than a fifth of the frame
        {0.0f, 320.0f, -53.3333f, 373.3333f},
        {200.0f, 317.0f, 200.0f, 370.3333f},
        {100.0f, 250.0f, 100.0f, 250.0f}, // touches neither side
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << ".." << c.right);
        ctx.f14.fl = (c.left + c.right) / 2;
        ctx.f18.fl = (c.right - c.left) / 2;
        fennik::widescreen_stretch_span(rdram, &ctx);
        EXPECT_NEAR(ctx.f14.fl - ctx.f18.fl, c.expected_left, 1e-3);
        EXPECT_NEAR(ctx.f14.fl + ctx.f18.fl, c.expected_right, 1e-3);
    }
}

TEST_F(WideCulling, EdgeItemsAndEffectBoundsMoveOutward) {
    const uint32_t sp = fennik::reg_word(ctx.r29);
    write_f32(sp + 84, 10.0f);
    fennik::widescreen_shift_item_left(rdram, &ctx);
    EXPECT_NEAR(read_f32(sp + 84), 10.0f - 53.3333f, 1e-3);
    ctx.f18.fl = 300.0f;
    fennik::widescreen_shift_item_right(rdram, &ctx);
    EXPECT_NEAR(ctx.f18.fl, 353.3333f, 1e-3);

    ctx.f10.fl = 0.0f;
    ctx.f4.fl = 320.0f;
    fennik::widen_view_left_bound(rdram, &ctx);
    fennik::widen_view_right_bound(rdram, &ctx);
    EXPECT_NEAR(ctx.f10.fl, -53.3333f, 1e-3);
    EXPECT_NEAR(ctx.f4.fl, 373.3333f, 1e-3);

    ctx.r11 = 45; // the halo's depth difference
    fennik::skip_age_limit_hook(rdram, &ctx);
    EXPECT_EQ(ctx.r11, 0u);
}

} // namespace wide_culling_test
