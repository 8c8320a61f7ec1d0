/*
 * Calls the routine that lays out the screen for a layout number, then checks the viewport records
 * it fills and the routines that use them. Set-up allocates the records and an array of RSP
 * viewports, fills one entry per view plus a full-screen one for split layouts, and applies the
 * base angles. The scissor, point projection, fitted angles and culling planes then read those
 * records, so their tests run set-up first. The light direction tests stand apart: they plant
 * cameras and follow a yaw and pitch kept for each view.
 */
#include <gtest/gtest.h>

#include "game/framework/level_resets.h"
#include "game/hud/angles.h"
#include "game/kernel/heap.h"
#include "game/kernel/segment_library.h"
#include "game/kernel/standard_library.h"
#include "support/display_list_decoder.h"
#include "support/view_fixture.h"

namespace viewports_test {

using game::float_bits;
using namespace game::viewport_record;

// Tests call setup themselves, since the layout decides how many records exist and where each one
// lies.
class Viewports : public test::ViewFixture {
protected:
    // Records set up for a layout, with frame parity 1.
    void setup(int32_t layout) {
        // Parity must be in place before the call, because set-up copies each RSP viewport into
        // the current parity's slot first.
        write_u8(game::frame_parity, 1);
        write_u32(game::current_room, 12);
        // The second argument is the heap owner; it comes back as the owner of both allocations.
        call(game::viewports_setup, layout, 1);
    }
};

// Layout 0 has one view, which is already the full screen, so no extra record is added.
TEST_F(Viewports, OneScreenLayout) {
    setup(0);
    EXPECT_EQ(read_u32(game::last_view_index), 0u);
    const auto allocs = neighbours.calls_to(game::fn::heap_alloc);
    ASSERT_EQ(allocs.size(), 2u);
    // One record of 384 bytes and one RSP viewport of eight halfwords, 16 bytes.
    EXPECT_EQ(allocs[0].u32("size"), 384u);
    EXPECT_EQ(allocs[1].u32("size"), 16u);
    EXPECT_EQ(allocs[0].u32("owner"), 1u);
    EXPECT_EQ(allocs[0].u32("policy"), 0u);
    EXPECT_EQ(read_u32(game::viewports), heap_base);
    ASSERT_EQ(neighbours.count(game::fn::level_view_setup), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::level_view_setup)[0].u32("not_read_a"), 12u);
    EXPECT_EQ(neighbours.calls().back().vram, game::fn::util_mtx_ortho_fixed.address) << "the 2-D projection comes last";
    EXPECT_EQ(read_u8(game::viewport_layout_changed), 1);
    EXPECT_EQ(read_u8(game::frame_lists_stale), 1);

    // The one record: the whole screen, no seam.
    EXPECT_EQ(field(0, width), 320.0f);
    EXPECT_EQ(field(0, height), 240.0f);
    EXPECT_EQ(field(0, half_width), 160.0f);
    EXPECT_EQ(field(0, aspect), 320.0f / 240.0f);
    // The box runs from 0 to 320, but the drawable area runs from 2 to 318. Width and half width
    // keep the unclamped size.
    EXPECT_EQ(field(0, left), 2.0f) << "clamped to the drawable area";
    EXPECT_EQ(field(0, right), 318.0f);
    EXPECT_EQ(field(0, top), 0.0f);
    EXPECT_EQ(field(0, bottom), 240.0f);
    EXPECT_EQ(read_u8(record(0) + fits_screen), 0) << "the unclamped box reached x = 0";
    EXPECT_EQ(field(0, scale_x), 1.0f);
    EXPECT_EQ(field(0, scale_y), 1.0f);
    EXPECT_EQ(field(0, base_angle_h), 60.0f);
    EXPECT_EQ(field(0, base_angle_v), 50.0f);
    EXPECT_EQ(field(0, angle_h), 60.0f);
    EXPECT_EQ(field(0, cone_base_x), 1.0f);
    EXPECT_EQ(field(0, cone_base_y), 2.0f);
    EXPECT_EQ(field(0, view_scale), 1.0f);
    const float a = (60.0f * 0.5f) * (std::numbers::pi_v<float> / 180);
    // This is tan(30°) / 160, about 0.0036. It is written as sine over half width times cosine so
    // that the float rounding matches exactly.
    EXPECT_EQ(field(0, tan_factor_x), std::sin(a) / (160.0f * std::cos(a)));

    // The RSP viewport, 5 pixels larger than the box on each side, in the
    // copy array and in both parity slots.
    const uint16_t vp[8] = {660, 500, 0x1FF, 0, 640, 480, 0x1FF, 0};
    for (int k = 0; k < 8; k++) {
        EXPECT_EQ(read_u16(read_u32(game::viewport_vp_copies) + 2 * k), vp[k]) << k;
        EXPECT_EQ(read_u16(record(0) + rsp_viewports + 2 * k), vp[k]) << k;
        EXPECT_EQ(read_u16(record(0) + rsp_viewports + 16 + 2 * k), vp[k]) << k;
    }
    // The angles are applied and remembered for the next frame.
    EXPECT_EQ(read_f32(game::view_angle_requests), 1.0f);
    EXPECT_EQ(read_u8(game::view_angle_requests_pending), 1);
}

// Four views need five records. last_view_index stays 3, so the full-screen record lies past the
// last real view.
TEST_F(Viewports, FourViewLayoutAddsAFullScreenRecord) {
    setup(3);
    EXPECT_EQ(read_u32(game::last_view_index), 3u);
    const auto allocs = neighbours.calls_to(game::fn::heap_alloc);
    ASSERT_EQ(allocs.size(), 2u);
    EXPECT_EQ(allocs[0].u32("size"), 5u * 384);
    EXPECT_EQ(allocs[1].u32("size"), 5u * 16);
    for (uint32_t i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        // Half the screen less the seam: 320 / 2 - 2 = 158 and 240 / 2 - 2 = 118.
        EXPECT_EQ(field(i, width), 158.0f) << "two-pixel seam";
        EXPECT_EQ(field(i, height), 118.0f);
        EXPECT_EQ(read_u8(game::viewport_order + i), i);
        EXPECT_EQ(field(i, cone_base_x), 1.75f);
    }
    // View 1 sits at the right edge: its box (161..319) is clamped.
    EXPECT_EQ(field(1, centre_x), 240.0f);
    EXPECT_EQ(field(1, left), 161.0f);
    EXPECT_EQ(field(1, right), 318.0f);
    EXPECT_EQ(read_u8(record(1) + fits_screen), 0);
    // The fifth record has the one-screen geometry.
    EXPECT_EQ(field(4, width), 320.0f);
    EXPECT_EQ(field(4, height), 240.0f);
    EXPECT_EQ(field(4, centre_x), 160.0f);
    EXPECT_EQ(field(4, cone_base_x), 1.0f);
    EXPECT_EQ(read_u8(game::viewport_order + 4), 4);
    // Scales against the full screen: (w / W0) × ((W0 / H0) / (w / h)).
    EXPECT_EQ(field(0, scale_y), 118.0f / 240.0f);
    // On paper the x scale reduces to 118 / 240, the same as the y scale. It is computed through
    // three rounded quotients, so the expected value takes the same steps.
    const float x1 = 158.0f / 118.0f, x2 = 320.0f / 240.0f, x3 = 158.0f / 320.0f;
    EXPECT_EQ(field(0, scale_x), x3 * (x2 / x1));
}

// In the two-view layout one factor narrows both the width and the horizontal base angle.
TEST_F(Viewports, TwoViewLayoutNarrowsTheViews) {
    setup(1);
    // f = 318; trunc(318 × 0.75) = 238, down to a multiple of 4: 236.
    const float factor = 236.0f / 318.0f;
    // The factor is about 0.742. It turns the width of 318 into about 236 and the base angle of 70
    // into about 51.9.
    EXPECT_EQ(read_f32(game::two_view_width_factor), factor);
    EXPECT_EQ(field(0, width), 318.0f * factor);
    EXPECT_EQ(field(0, base_angle_h), 70.0f * factor);
    EXPECT_EQ(field(0, half_width), 318.0f * factor * 0.5f);
    // With two views the full-screen record is the third one, index 2.
    EXPECT_EQ(field(2, width), 320.0f) << "the full-screen record is not narrowed";
}

TEST_F(Viewports, FittedAnglesShowTheLayoutsPicture) {
    setup(3);
    // Set-up makes calls of its own; clearing the log leaves just the two arctangents of the fit
    // to count.
    neighbours.clear_calls();
    // View 0 of four with the one-screen picture's angles: narrower than the
    // base angles by what its box covers of a 320 x 240 picture.
    call(game::viewport_fit_angles, 0, 3);
    ASSERT_EQ(neighbours.count(game::fn::atan2f_positive), 2u);
    const float to_radians = std::numbers::pi_v<float> / 180, to_degrees = 180 / std::numbers::pi_v<float>;
    // A focal length taken from the full picture: 160 / (2 × tan 60°) is about 46.2. View 0's half
    // width of 79 then gives atan(79 / 46.2), about 59.7 degrees. Vertically 59 against about 50.3
    // gives about 49.5.
    const float fx = 160.0f / (2.0f * (std::sin(60.0f * to_radians) / std::cos(60.0f * to_radians)));
    const float fy = 120.0f / (2.0f * (std::sin(50.0f * to_radians) / std::cos(50.0f * to_radians)));
    EXPECT_NEAR(field(0, angle_h), std::atan2(79.0f, fx) * to_degrees, 1e-4);
    EXPECT_NEAR(field(0, angle_v), std::atan2(59.0f, fy) * to_degrees, 1e-4);
    EXPECT_EQ(field(0, base_angle_h), 60.0f) << "the base angles stay";
}

// With a nonzero flag viewport_init fits the angles and leaves the scales alone; with 0 it works
// out the scales and fits nothing.
TEST_F(Viewports, AFittedViewTakesItsAnglesInPlaceOfItsScales) {
    setup(3);
    for (int16_t flag : {1, 0}) {
        SCOPED_TRACE(flag);
        // No layout here produces a scale of 7, so finding it afterwards means that the routine
        // did not write the field.
        write_f32(record(0) + scale_x, 7.0f);
        write_f32(record(0) + scale_y, 7.0f);
        neighbours.clear_calls();
        call(game::viewport_init, 0, 3, 0x3FF, static_cast<uint32_t>(flag));
        EXPECT_EQ(neighbours.count(game::fn::atan2f_positive), flag != 0 ? 2u : 0u) << "the fit's two angles";
        EXPECT_EQ(field(0, scale_y), flag != 0 ? 7.0f : 118.0f / 240.0f);
        EXPECT_EQ(field(0, scale_x) == 7.0f, flag != 0);
    }
}

// Scissor edges are in quarter pixels. View 0's box of 1 to 159 by 1 to 119 becomes (8, 4)-(636,
// 476), its left edge first being raised to 2.
TEST_F(Viewports, ScissorRows) {
    setup(3);
    // A bottom of its own, 230 instead of 239, shows that the edge is read from the record: 230 ×
    // 4 = 920.
    write_f32(record(2) + bottom, 230.0f);
    struct Row {
        int32_t view, bottom_limit, mode;
        const char* text;
    };
    // View 0xFF stands for the whole drawable area. A bottom limit of 0 means none, and 200 lies
    // inside view 2's box and cuts it at 800. The mode keeps two bits, so 7 reads back as 3.
    const Row rows[] = {
        {0xFF, 0, 2, "scissor (8, 0)-(1272, 960) mode 2"},
        {0, 0, 0, "scissor (8, 4)-(636, 476) mode 0"},
        {1, 0, 7, "scissor (644, 4)-(1272, 476) mode 3"},
        {2, 300, 0, "scissor (8, 484)-(636, 920) mode 0"},  // a limit below the box leaves it
        {2, 200, 0, "scissor (8, 484)-(636, 800) mode 0"},
    };
    for (const Row& r : rows) {
        const game::vaddr list = 0x80310000;
        const gpr end = call(game::gfx_set_scissor, list, r.view, 0, 0, r.bottom_limit, r.mode);
        EXPECT_EQ(end, game::reg_of(list + 16));
        EXPECT_EQ(test::display_list_texts(rdram, list, list + 16),
                  (std::vector<std::string>{"pipe sync", r.text}));
    }
}

// Corners are clamped to x 2 to 318 and y 0 to 240 before they become quarter pixels: 1000 across
// gives 318 × 4 = 1272, and -5 down gives 0.
TEST_F(Viewports, FillRectangleClamps) {
    struct Row {
        int32_t x0, y0, x1, y1;
        const char* text;
    };
    const Row rows[] = {
        {0, -5, 1000, 1000, "fill rectangle (8, 0)-(1272, 960)"},
        {3, 1, 317, 239, "fill rectangle (12, 4)-(1268, 956)"},
        {2, 0, 318, 240, "fill rectangle (8, 0)-(1272, 960)"},
    };
    for (const Row& r : rows) {
        const game::vaddr list = 0x80310000;
        EXPECT_EQ(call(game::gfx_fill_rect, list, r.x0, r.y0, r.x1, r.y1), game::reg_of(list + 8));
        EXPECT_EQ(test::describe_command(read_u32(list), read_u32(list + 4)), r.text);
    }
}

TEST_F(Viewports, ColourImageOfTheCurrentFrame) {
    write_u32(game::framebuffer_table, 0x80380000);
    write_u32(game::framebuffer_table + 4, 0x803A6000);
    write_u8(game::frame_parity, 1);
    EXPECT_EQ(call(game::gfx_set_framebuffer, 0x80310000), game::reg_of(0x80310008));
    // The low bits hold the width less one, 0x13F = 319. The address in the next word is the
    // table's second entry, chosen by parity 1.
    EXPECT_EQ(read_u32(0x80310000), 0xFF10013Fu);
    EXPECT_EQ(read_u32(0x80310004), 0x803A6000u);
}

TEST_F(Viewports, PointProjection) {
    setup(0);
    // z becomes 0.5z + 1 and w becomes -z. x and y are doubled, so the point (5, 5) reaches the
    // divide as (10, 10).
    const float m[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0.5f, -1, 0, 0, 1, 0};  // w = -z
    for (int i = 0; i < 16; i++) write_f32(game::view_proj_matrices + 4 * i, m[i]);
    // The depth comes from the current parity's RSP viewport (parity 1 here):
    // its z scale and translation differ, and the other slot holds neither.
    write_u16(record(0) + rsp_viewports + 16 + 4, 700);
    write_u16(record(0) + rsp_viewports + 16 + 12, 300);
    const game::vaddr out = 0x80310000;
    auto project = [&](float x, float y, float z) {
        call(game::view_project_point, 0, float_bits(x), float_bits(y), float_bits(z), out, out + 4, out + 8);
        return std::array<float, 3>{read_f32(out), read_f32(out + 4), read_f32(out + 8)};
    };
    const auto centre = project(0, 0, -10);
    EXPECT_EQ(centre[0], 160.0f) << "a point on the view axis lands on the centre";
    EXPECT_EQ(centre[1], 120.0f);
    // pz × q = (0.5 × -10 + 1) / 10; depth = (translation + that × scale) × 32.
    EXPECT_EQ(centre[2], (300.0f + ((-4.0f) * (1.0f / 10.0f)) * 700.0f) * 32.0f);
    // w = 9: ((165 × 10) × q) and (165 × (10 × q)) round apart.
    const float q = 1.0f / 9.0f;
    const auto p = project(5, 5, -9);
    // The half size takes the same 5 extra pixels as the RSP viewport. x is 165 × 10 / 9 + 160,
    // about 343, past the right edge, so the result is not clamped to the screen.
    EXPECT_EQ(p[0], ((160.0f + 5.0f) * 10.0f) * q + 160.0f);
    EXPECT_EQ(p[1], 120.0f - ((120.0f + 5.0f) * 10.0f) * q) << "screen y grows downwards";
}

TEST_F(Viewports, TheRspViewportIsCopiedIntoBothParitySlotsByBcopy) {
    neighbours.fake(game::fn::bcopy, [](uint8_t* r, recomp_context* c) { game::bcopy(r, c); });
    setup(3);
    const game::vaddr copies = read_u32(game::viewport_vp_copies);
    const auto calls = neighbours.calls_to(game::fn::bcopy);
    ASSERT_EQ(calls.size(), 10u) << "two copies for each of the five records";
    for (uint32_t i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        const game::vaddr slots = record(i) + rsp_viewports;
        EXPECT_EQ(calls[2 * i].address("source"), copies + 16 * i);
        EXPECT_EQ(calls[2 * i].address("destination"), slots + 16) << "the current parity's slot first";
        // The second copy reads the slot that the first has just filled, so their order matters:
        // swapped, one slot would receive bytes from before the set-up.
        EXPECT_EQ(calls[2 * i + 1].address("source"), slots + 16);
        EXPECT_EQ(calls[2 * i + 1].address("destination"), slots);
        for (const auto& c : {calls[2 * i], calls[2 * i + 1]}) EXPECT_EQ(c.u32("length"), 16u);
        // The copy the first is handed: scale x and y, z >> 1, then the
        // translation in quarter pixels.
        const int32_t w = i == 4 ? 320 : 158, h = i == 4 ? 240 : 118;
        // Even views are in the left column and odd ones in the right; views 0 and 1 form the top
        // row. View 3 is centred on (240, 180), giving translations of 960 and 720.
        const int16_t cx = i == 4 ? 160 : (i % 2 == 0 ? 80 : 240), cy = i == 4 ? 120 : (i < 2 ? 60 : 180);
        EXPECT_EQ(calls[2 * i].held<int16_t>("source", 8),
                  (std::vector<int16_t>{static_cast<int16_t>((w + 10) * 2), static_cast<int16_t>((h + 10) * 2), 0x1FF, 0,
                                        static_cast<int16_t>(cx * 4), static_cast<int16_t>(cy * 4), 0x1FF, 0}));
        for (uint32_t k = 0; k < 16; k += 2) EXPECT_EQ(read_u16(slots + k), read_u16(slots + 16 + k)) << k;
    }
}

TEST_F(Viewports, CullingPlanesAndTheirHook) {
    setup(0);
    write_f32(record(0) + angle_h, 90.0f);
    write_f32(record(0) + angle_v, 60.0f);
    ctx.r16 = 0x5555;
    test::HookRecorder hook(game::hooks::cull_widen_planes_hook, [](uint8_t* rdram, recomp_context* c) {
        // The hook finds the record in s0. Its 0.25 is still there at the end, so it runs after
        // the left plane has been written.
        game::write_f32(rdram, U32(c->r16) + plane_left, 0.25f);  // the host widens the planes
    });
    call(game::viewport_cull_planes_setup, 0);
    ASSERT_EQ(hook.count(), 1u);
    EXPECT_EQ(hook.calls()[0].r16, game::reg_of(record(0))) << "the record in s0";
    EXPECT_EQ(ctx.r16, 0x5555u) << "s0 is the caller's again";
    const float to_radians = std::numbers::pi_v<float> / 180;
    // Each plane uses half the view angle: 45 degrees across, negated, and 30 up and down. That
    // makes sin a about -0.707, sin b 0.5 and cos b about 0.866.
    const float a = -(90.0f * 0.5f) * to_radians, b = (60.0f * 0.5f) * to_radians;
    const float want[12] = {0.25f, 0, std::sin(a), -std::cos(a), 0, std::sin(a),
                            0, -std::cos(b), -std::sin(b), 0, std::cos(b), -std::sin(b)};
    for (int k = 0; k < 12; k++) EXPECT_EQ(read_f32(record(0) + plane_left + 4 * k), want[k]) << k;
}

// Adds planted camera records, whose yaw and pitch are the targets that the stored light angles
// move towards.
class LightDirection : public Viewports {
protected:
    static constexpr game::vaddr cameras = 0x80320000;
    void SetUp() override {
        Viewports::SetUp();
        write_u32(game::camera_records, cameras);
    }
    // The angles are in degrees and may lie outside one turn; the routine wraps them.
    void camera(uint32_t v, float yaw, float pitch) {
        write_f32(cameras + game::camera_record_size * v + 0x380, yaw);
        write_f32(cameras + game::camera_record_size * v + 0x388, pitch);
    }
};

// Starting from 0, each update covers a share of the distance left to the camera's angles. The
// share depends on the camera's state.
TEST_F(LightDirection, BlendsTowardsTheCamera) {
    camera(1, 40.0f, 380.0f);  // pitch 20 once wrapped
    call(game::view_light_dir_update, 1);
    EXPECT_EQ(read_f32(game::view_light_pitch + 4), 10.0f) << "half way at the normal blend";
    EXPECT_EQ(read_f32(game::view_light_yaw + 4), 20.0f);
    EXPECT_EQ(read_f32(game::view_light_pitch), 0.0f) << "other views keep theirs";

    // A nonzero word here makes the share 0.125, so pitch goes from 10 to 10 + (20 - 10) × 0.125 =
    // 11.25.
    write_u32(cameras + game::camera_record_size + 0x698, 1);  // the slower blend
    call(game::view_light_dir_update, 1);
    EXPECT_EQ(read_f32(game::view_light_pitch + 4), 10.0f + 10.0f * 0.125f);
    write_u32(cameras + game::camera_record_size + 0x698, 0);
    write_u8(game::camera_timers + 2, 1);  // a camera timer: follow at once
    call(game::view_light_dir_update, 1);
    EXPECT_EQ(read_f32(game::view_light_pitch + 4), 20.0f);
    EXPECT_EQ(read_f32(game::view_light_yaw + 4), 40.0f);

    const float to_radians = std::numbers::pi_v<float> / 180;
    const float P = 20.0f * to_radians, Y = 40.0f * to_radians;
    // View 1's direction is the second group of three signed bytes. The products, about 76.7,
    // -43.4 and 91.4, are truncated toward zero to 76, -43 and 91.
    EXPECT_EQ(static_cast<int8_t>(read_u8(game::view_light_dirs + 3)), static_cast<int8_t>((std::sin(Y) * std::cos(P)) * 127.0f));
    EXPECT_EQ(static_cast<int8_t>(read_u8(game::view_light_dirs + 4)), static_cast<int8_t>(-std::sin(P) * 127.0f));
    EXPECT_EQ(static_cast<int8_t>(read_u8(game::view_light_dirs + 5)), static_cast<int8_t>((std::cos(Y) * std::cos(P)) * 127.0f));
}

// After the blend, a light yaw still more than 90 degrees from the camera's is brought to exactly
// 90 away.
TEST_F(LightDirection, NeverTrailsByMoreThanNinetyDegrees) {
    write_f32(game::view_light_yaw, 10.0f);
    camera(0, 190.0f, 0.0f);
    call(game::view_light_dir_update, 0);
    EXPECT_EQ(read_f32(game::view_light_yaw), 100.0f) << "half way, exactly 90 behind";
    write_f32(game::view_light_yaw, 10.0f);
    // A tenth of 180 would move 10 to 28, still 162 behind, so the limit decides and gives 100.
    write_f32(game::light_blend_normal, 0.1f);
    call(game::view_light_dir_update, 0);
    EXPECT_EQ(read_f32(game::view_light_yaw), 100.0f) << "190 - 90";
    // Here the blend would go from 350 down to 332, which is 162 above the target of 170. The
    // limit sets 170 + 90 = 260, keeping it on the upper side.
    write_f32(game::view_light_yaw, 350.0f);
    camera(0, 170.0f, 0.0f);
    call(game::view_light_dir_update, 0);
    EXPECT_EQ(read_f32(game::view_light_yaw), 260.0f) << "90 from the target, on the side it came from";
}

// The step routine leaves the angles alone while the pause byte is set. Once it is cleared, the
// same call moves yaw half way, from 0 to 20.
TEST_F(LightDirection, NothingWhilePaused) {
    write_u8(game::game_paused, 1);
    camera(0, 40.0f, 20.0f);
    call(game::view_light_dir_step, 0);
    EXPECT_EQ(read_f32(game::view_light_yaw), 0.0f);
    write_u8(game::game_paused, 0);
    call(game::view_light_dir_step, 0);
    EXPECT_EQ(read_f32(game::view_light_yaw), 20.0f);
}

} // namespace viewports_test
