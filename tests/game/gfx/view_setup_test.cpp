/*
 * Runs the game's view set-up routines on two viewport records planted in the game's memory and
 * checks what they leave there. The fixture writes the records and marks the saved angle and clip
 * requests as empty. A test then calls a routine and reads the record's fields, the arguments
 * logged for the projection builder, or the commands written. Perspective set-up, saved angles and
 * clip distances all end in that one builder, so several tests look at its last call. Frame parity
 * picks which of two fixed-point matrix copies is used, so the tests that read those copies set it
 * first.
 */
#include <gtest/gtest.h>

#include "game/hud/matrices.h"
#include "game/hud/trig.h"
#include "game/kernel/segment_library.h"
#include "support/display_list_decoder.h"
#include "support/view_fixture.h"

namespace view_setup_test {

using game::bits_float;
using game::float_bits;
using namespace game::viewport_record;

// Two views set up by hand: base angles 60 and 50, half sizes 80 x 60, and
// screen scales and tangent factors that differ between x and y and are no
// 1, so that each factor's grouping and fields show.
class ViewSetup : public test::ViewFixture {
protected:
    // The two records lie back to back from here, so view i's record is at records + size × i and
    // view 1's starts 384 bytes in.
    static constexpr game::vaddr records = 0x80300000;
    static constexpr float tan_x = 0.0137f, tan_y = 0.0191f, screen_x = 0.93f, screen_y = 0.49f;

    // (tangent factor × (screen scale × ((cos a × half size) ÷ sin a))) × scale
    static float factor(float tan, float screen, float half, float a, float scale) {
        // The brackets fix the order in which the float products round. The tests compare with
        // EXPECT_EQ, so a regrouping that is equal on paper can still miss by the last bit.
        return (tan * (screen * ((std::cos(a) * half) / std::sin(a)))) * scale;
    }

    void SetUp() override {
        ViewFixture::SetUp();
        write_u32(game::viewports, records);
        // This is the index of the last view, not a count: two views give 1.
        write_u32(game::last_view_index, 1);
        for (uint32_t i = 0; i < 2; i++) {
            const game::vaddr r = records + size * i;
            const std::pair<uint32_t, float> fields[] = {
                {half_width, 80.0f}, {half_height, 60.0f}, {scale_x, screen_x}, {scale_y, screen_y},
                {tan_factor_x, tan_x}, {tan_factor_y, tan_y}, {base_angle_h, 60.0f}, {base_angle_v, 50.0f},
                {cone_base_x, 1.5f}, {cone_base_y, 2.0f}, {view_scale, 1.0f},
            };
            for (const auto& [offset, value] : fields) write_f32(r + offset, value);
            // A request whose first word is -1 counts as empty. An angle request is three floats
            // (scale, horizontal offset, vertical offset), hence the stride of 12; a clip request
            // is two (near, far), hence 8.
            write_f32(game::view_angle_requests + 12 * i, -1.0f);
            write_f32(game::view_clip_requests + 8 * i, -1.0f);
        }
    }

    // dh and dv are offsets in degrees that the routine adds to the view's base angles. Floats
    // travel as their bit patterns because the call passes plain words.
    void set_perspective(uint32_t view, float dh, float dv, float scale, float near) {
        call(game::view_set_perspective, view, float_bits(dh), float_bits(dv), float_bits(scale), float_bits(near));
    }

    // The arguments of the last projection built: (vertical, horizontal,
    // near, far, scale).
    std::array<float, 5> last_projection() {
        // Several calls may have been logged in one test; the last one belongs to the routine that
        // has just run.
        const auto calls = neighbours.calls_to(game::fn::mtx_perspective_f);
        EXPECT_FALSE(calls.empty());
        const test::DeclaredCall& c = calls.back();
        return {c.f32("vertical"), c.f32("horizontal"), c.f32("near"), c.f32("far"), c.f32("scale")};
    }
};

// Checks the sum behind each view angle, then the factors worked out from it and the arguments
// that reach the projection builder.
TEST_F(ViewSetup, PerspectiveAnglesAndFactors) {
    set_perspective(1, 0.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(field(1, angle_h), 60.0f) << "no offsets: the base angles";
    EXPECT_EQ(field(1, angle_v), 50.0f);

    // The first override word is added to both angles: 60 + 10 + 4 = 74 across and 50 - 5 + 4 = 49
    // up and down.
    write_f32(game::view_overrides, 4.0f);
    set_perspective(1, 10.0f, -5.0f, 2.0f, 0.0f);
    EXPECT_EQ(field(1, angle_h), 74.0f);
    EXPECT_EQ(field(1, angle_v), 49.0f);
    // The degree factor is rounded to float before it multiplies the angle, because the exact
    // comparisons below depend on that rounding step.
    const float to_radians = std::numbers::pi_v<float> / 180;
    const float a = 74.0f * to_radians, b = 49.0f * to_radians;
    EXPECT_EQ(field(1, proj_factor_x), factor(tan_x, screen_x, 80.0f, a, 2.0f));
    EXPECT_EQ(field(1, proj_factor_y), factor(tan_y, screen_y, 60.0f, b, 2.0f));
    // The builder takes the vertical angle first, while view_set_perspective takes the horizontal
    // offset first, so 49 comes before 74 here.
    const auto p = last_projection();
    EXPECT_EQ(p[0], 49.0f);
    EXPECT_EQ(p[1], 74.0f);
    EXPECT_EQ(p[4], 2.0f);
    const auto calls = neighbours.calls_to(game::fn::mtx_perspective_f);
    // View 1 must build into its own record, one record size past the first. The matrix and its
    // normalising value are both written there.
    EXPECT_EQ(calls.back().address("m"), records + size + projection);
    EXPECT_EQ(calls.back().address("norm"), records + size + persp_norm);
}

// The near distance is picked in order: a nonzero override, then a nonzero argument, then
// near_plane. The far distance has no argument, so it is the override or far_plane. With override
// 40 and argument 25 the result is 40.
TEST_F(ViewSetup, NearAndFarDistances) {
    struct Row {
        float override_near, override_far, arg_near;
        float near, far;
    };
    const Row rows[] = {
        {0, 0, 0, 10, 5000},       // the room's distances
        {0, 0, 25, 25, 5000},      // the argument wins over near_plane
        {40, 0, 25, 40, 5000},     // an override wins over the argument
        {0, 900, 0, 10, 900},
    };
    for (const Row& r : rows) {
        // Both overrides are written for every row, zeros included, so that the 40 of the third
        // row does not carry over into the fourth.
        write_f32(game::view_overrides + 4, r.override_near);
        write_f32(game::view_overrides + 8, r.override_far);
        set_perspective(0, 0.0f, 0.0f, 1.0f, r.arg_near);
        const auto p = last_projection();
        EXPECT_EQ(p[2], r.near);
        EXPECT_EQ(p[3], r.far);
    }
}

// Follows one perspective call through its four hooks and checks their order, the registers each
// one finds, and which of their changes reach the record, the factors and the matrix.
TEST_F(ViewSetup, HooksInThePerspectiveSetUp) {
    // s0 belongs to the caller under the MIPS calling convention. The marker shows that the
    // routine, which keeps the view there for a hook, puts the old value back.
    ctx.r16 = 0x5555;
    std::vector<std::string> order;
    uint32_t captured_near = 0;
    test::HookRecorder capture(game::hooks::photo_capture_view_args, [&](uint8_t* rdram, recomp_context* c) {
        order.push_back("capture");
        // The fifth argument of a MIPS call lies on the stack at sp + 0x10, so this reads the near
        // distance passed as 12.
        captured_near = game::read_u32(rdram, U32(c->r29) + 0x10);
        c->r5 = float_bits(99.0f);  // changes nothing in the call
    });
    test::HookRecorder fov(game::hooks::view_fov_override, [&](uint8_t* rdram, recomp_context* c) {
        order.push_back("fov");
        // The hook finds the record's address in v0 and changes the angle inside the record. That
        // is early enough for both the factors and the projection to use 30 in place of 60.
        game::write_f32(rdram, U32(c->r2) + angle_h, 30.0f);  // zoomed in
    });
    test::HookRecorder fov_4_3(game::hooks::keep_4_3_fov, [&](uint8_t* rdram, recomp_context* c) {
        order.push_back("4:3 fov");
        // This changes the builder's register alone, so the matrix gets 20 while the record still
        // says 30.
        c->r7 = float_bits(20.0f);  // a narrower horizontal angle
    });
    test::HookRecorder planes_4_3(game::hooks::keep_4_3_view_planes, [&](uint8_t* rdram, recomp_context* c) {
        order.push_back("4:3 planes");
        // The hook rebuilds the record's address from the viewport table's base and the record
        // offset that the builder keeps in its frame at sp + 0x2C.
        const game::vaddr r = game::read_u32(rdram, game::viewports) + game::read_u32(rdram, U32(c->r29) + 0x2C);
        game::write_f32(rdram, r + projection + 4, 0.5f);  // element [0][1]
    });
    // Parity 1 selects the second 64-byte copy of the fixed-point matrix, which is where the
    // checks at the end look.
    write_u8(game::frame_parity, 1);
    set_perspective(1, 0.0f, 0.0f, 1.0f, 12.0f);

    EXPECT_EQ(order, (std::vector<std::string>{"capture", "fov", "4:3 fov", "4:3 planes"}));
    ASSERT_EQ(capture.count(), 1u);
    EXPECT_EQ(capture.calls()[0].r4, 1u);
    EXPECT_EQ(capture.calls()[0].r7, float_bits(1.0f));
    EXPECT_EQ(captured_near, float_bits(12.0f));
    EXPECT_EQ(field(1, angle_v), 50.0f) << "the capture hook's change of a1 is not used";

    ASSERT_EQ(fov.count(), 1u);
    EXPECT_EQ(fov.calls()[0].r2, game::reg_of(records + size)) << "v0 = the record";
    EXPECT_EQ(fov.calls()[0].r16, 1u) << "s0 = the view";
    EXPECT_EQ(ctx.r16, 0x5555u) << "s0 is the caller's again";
    const float a = 30.0f * (std::numbers::pi_v<float> / 180);
    EXPECT_EQ(field(1, proj_factor_x), factor(tan_x, screen_x, 80.0f, a, 1.0f))
        << "the factors use the zoomed angle";

    ASSERT_EQ(fov_4_3.count(), 1u);
    EXPECT_EQ(fov_4_3.calls()[0].r6, float_bits(50.0f));
    EXPECT_EQ(fov_4_3.calls()[0].r7, float_bits(30.0f));
    EXPECT_EQ(last_projection()[1], 20.0f) << "the projection takes the narrowed angle";
    EXPECT_EQ(field(1, angle_h), 30.0f) << "the record keeps its angle";
    // The matrix changed by the planes hook is what becomes fixed point, in
    // the current parity's copy.
    const game::vaddr fixed1 = records + size + projection_fixed + 64;
    // An N64 fixed-point matrix holds 16 integer halves in its first 32 bytes and 16 fraction
    // halves in the next 32. Element [0][1] is the second half of each block, so 0.5 reads as 0
    // and then 0x8000.
    EXPECT_EQ(read_u16(fixed1 + 2 * 1), 0u);
    EXPECT_EQ(read_u16(fixed1 + 32 + 2 * 1), 0x8000u);
    EXPECT_EQ(read_u16(records + size + projection_fixed + 32 + 2 * 1), 0u) << "the other parity's copy is left";
}

// The builder can be called without view_set_perspective, and hooks still need the record offset
// at sp + 0x2C. View 1 gives 1 × 384 in both.
TEST_F(ViewSetup, ProjectionBuildKeepsTheRecordOffsetForTheHooks) {
    std::vector<uint32_t> offsets;
    auto note = [&](uint8_t* rdram, recomp_context* c) { offsets.push_back(game::read_u32(rdram, U32(c->r29) + 0x2C)); };
    test::HookRecorder fov_4_3(game::hooks::keep_4_3_fov, note);
    test::HookRecorder planes_4_3(game::hooks::keep_4_3_view_planes, note);
    const gpr sp = ctx.r29;
    call(game::viewport_projection_build, 1, 0, float_bits(50.0f), float_bits(60.0f), float_bits(10.0f),
         float_bits(100.0f), float_bits(1.0f));
    EXPECT_EQ(offsets, (std::vector<uint32_t>{384, 384}));
    EXPECT_EQ(ctx.r29, sp);
    // The MIPS stack grows downwards, so a frame opened by the builder has a lower sp than the
    // caller's.
    EXPECT_LT(U32(planes_4_3.calls()[0].r29), U32(sp)) << "a frame of its own below the caller's";
}

// A saved request takes effect at once and is also stored, so that the next replay can apply it
// again; that replay then empties it.
TEST_F(ViewSetup, AngleRequestsAreRememberedAndReplayedOnce) {
    call(game::view_angles_replay);
    EXPECT_EQ(neighbours.count(game::fn::mtx_perspective_f), 0u) << "nothing remembered: nothing built";
    EXPECT_EQ(read_u8(game::view_angle_requests_pending), 0);

    // The saved form takes no near distance. Moving near_plane away from 10 shows that the value
    // is read when the call is made.
    write_f32(game::near_plane, 12.0f);
    call(game::view_set_angles_saved, 1, float_bits(6.0f), float_bits(-2.0f), float_bits(0.5f));
    EXPECT_EQ(field(1, angle_h), 66.0f);
    EXPECT_EQ(field(1, angle_v), 48.0f);
    EXPECT_EQ(last_projection()[2], 12.0f) << "no near of its own: the game's near plane";
    // The slot of view 1 starts 12 bytes in and holds the scale first, then the two offsets.
    EXPECT_EQ(read_f32(game::view_angle_requests + 12), 0.5f);
    EXPECT_EQ(read_f32(game::view_angle_requests + 16), 6.0f);
    EXPECT_EQ(read_f32(game::view_angle_requests + 20), -2.0f);
    EXPECT_EQ(read_u8(game::view_angle_requests_pending), 1);

    write_f32(record(1) + angle_h, 1.0f);  // as if a camera had changed it
    neighbours.clear_calls();
    // The replay starts from the base angle again: 60 + 6 = 66. Adding to the planted 1 would have
    // given 7.
    call(game::view_angles_replay);
    EXPECT_EQ(neighbours.count(game::fn::mtx_perspective_f), 1u);
    EXPECT_EQ(field(1, angle_h), 66.0f);
    EXPECT_EQ(last_projection()[4], 0.5f);
    EXPECT_EQ(read_f32(game::view_angle_requests + 12), -1.0f) << "forgotten";
    EXPECT_EQ(read_u8(game::view_angle_requests_pending), 0);
    neighbours.clear_calls();
    // The slot is back at -1 and the pending byte at 0, so a second replay builds nothing.
    call(game::view_angles_replay);
    EXPECT_EQ(neighbours.count(game::fn::mtx_perspective_f), 0u);
}

// A near distance of 0 is resolved before it is stored, so the slot holds the 10 that was used and
// not the 0 that was passed.
TEST_F(ViewSetup, ClipRequestsRememberTheDefaultsTheyTook) {
    write_f32(game::view_overrides + 4, 77.0f);  // ignored by view_set_clip
    write_f32(record(0) + view_scale, 1.5f);
    // This differs from the base angle of 50, so the check for 45 shows that the clip routine
    // keeps the view's present angles.
    write_f32(record(0) + angle_v, 45.0f);
    call(game::view_set_clip, 0, float_bits(0.0f), float_bits(2000.0f));
    auto p = last_projection();
    EXPECT_EQ(p[0], 45.0f);
    EXPECT_EQ(p[2], 10.0f) << "0 takes near_plane";
    EXPECT_EQ(p[3], 2000.0f);
    EXPECT_EQ(p[4], 1.5f) << "the view's own scale";
    EXPECT_EQ(read_f32(game::view_clip_requests), 10.0f);
    EXPECT_EQ(read_f32(game::view_clip_requests + 4), 2000.0f);
    EXPECT_EQ(read_u8(game::view_clip_requests_pending), 1);

    // If the replay looked up the default again it would now build with 3 instead of 10.
    write_f32(game::near_plane, 3.0f);
    neighbours.clear_calls();
    call(game::view_clip_replay);
    ASSERT_EQ(neighbours.count(game::fn::mtx_perspective_f), 1u);
    p = last_projection();
    EXPECT_EQ(p[2], 10.0f) << "the remembered distance, not the new default";
    EXPECT_EQ(p[3], 2000.0f);
    EXPECT_EQ(read_f32(game::view_clip_requests), -1.0f);
    EXPECT_EQ(read_u8(game::view_clip_requests_pending), 0);
}

TEST_F(ViewSetup, OrthographicProjection) {
    // The room's distances are signed halfwords: -4 is stored as 0xFFFC and must come back as
    // -4.0, not 65532.
    write_u16(game::room_view_near, static_cast<uint16_t>(-4));
    write_u16(game::room_view_far, 3000);
    call(game::view_set_ortho, 0);
    EXPECT_EQ(read_f32(game::near_plane), -4.0f);
    EXPECT_EQ(read_f32(game::far_plane), 3000.0f);
    EXPECT_EQ(read_f32(game::view_far_z), -2900.0f);
    const auto calls = neighbours.calls_to(game::fn::util_mtx_ortho_fixed);
    ASSERT_EQ(calls.size(), 1u);
    const test::DeclaredCall& c = calls[0];
    EXPECT_EQ(c.address("fixed"), game::ortho_projection);
    // The box spans the record's half sizes, 80 and 60, about the centre. Its depth range stays 1
    // to 1000 whatever the room's distances are.
    EXPECT_EQ((std::array<float, 3>{c.f32("left"), c.f32("right"), c.f32("bottom")}), (std::array<float, 3>{-80.0f, 80.0f, -60.0f}));
    EXPECT_EQ((std::array<float, 4>{c.f32("top"), c.f32("near"), c.f32("far"), c.f32("scale")}),
              (std::array<float, 4>{60.0f, 1.0f, 1000.0f, 1.0f}));
}

TEST_F(ViewSetup, FrameMatricesAreViewThenProjection) {
    write_u8(game::frame_parity, 1);
    const game::vaddr cameras = 0x80340000;
    // The pointer table is indexed by parity, so parity 1 reads its second word; the matrices
    // behind it are 64 bytes a view.
    write_u32(game::camera_view_matrices + 4, cameras);
    for (uint32_t v = 0; v < 2; v++) {
        // Camera: a translation by (v + 1, 0, 0); projection: scale by v + 2,
        // so each view's product shows whose projection it took.
        const float k = static_cast<float>(v + 2);
        call(game::mtx_translate_fixed, cameras + 64 * v, float_bits(static_cast<float>(v + 1)), 0, 0);
        call(game::mtx_scale_fixed, record(v) + projection_fixed + 64, float_bits(k), float_bits(k), float_bits(k));
    }
    call(game::viewports_build_matrices);
    for (uint32_t v = 0; v < 2; v++) {
        SCOPED_TRACE(v);
        EXPECT_EQ(read_f32(game::view_matrices + 64 * v + 48), static_cast<float>(v + 1));
        // The translation is scaled too: view first, then projection.
        const float k = static_cast<float>(v + 2);
        // Offset 48 is element [3][0], the x translation. View first gives 1 × 2 = 2 for view 0
        // and 2 × 3 = 6 for view 1; the other order would leave 1 and 2.
        EXPECT_EQ(read_f32(game::view_proj_matrices + 64 * v + 48), k * static_cast<float>(v + 1));
        EXPECT_EQ(read_f32(game::view_proj_matrices + 64 * v + 20), k);
        EXPECT_EQ(read_f32(game::view_proj_matrices + 64 * v + 60), 1.0f);
    }
    EXPECT_EQ(neighbours.count(game::fn::cosf), 4u) << "the culling planes of both views";
}

// Checks the preamble word by word: twelve commands of 8 bytes, so the returned end is 96 bytes
// on.
TEST_F(ViewSetup, ViewportPreamble) {
    write_u8(game::frame_parity, 1);
    write_u32(game::camera_view_matrices + 4, 0x80340000);
    write_u16(record(1) + persp_norm, 0xBEEF);
    const game::vaddr list = 0x80310000;
    EXPECT_EQ(call(game::gfx_viewport_begin, list, 1), game::reg_of(list + 96));
    // In the F3DEX2 matrix command the low byte carries the push bit inverted. So 07 loads the
    // projection without a push and 05 multiplies the view matrix onto it. That camera matrix is
    // view 1's, 64 bytes past the base.
    const uint32_t words[12][2] = {
        {0xE7000000, 0},
        {0xF9000000, 0x00000001},
        {0xDA380003, 0x80089470},
        {0xDB0E0000, 0xBEEF},
        {0xDB040004, 3},
        {0xDB04000C, 3},
        {0xDB040014, 0x0000FFFD},
        {0xDB04001C, 0x0000FFFD},
        {0xD9EFFFFF, 0},
        {0xDA380007, records + size + projection_fixed + 64},
        {0xDA380005, 0x80340040},
        {0xEF082C3F, 0x00552230},
    };
    const auto commands = test::decode_display_list(rdram, list, list + 96);
    ASSERT_EQ(commands.size(), 12u);
    for (int k = 0; k < 12; k++) {
        EXPECT_EQ(commands[k].w0, words[k][0]) << k << ": " << commands[k];
        EXPECT_EQ(commands[k].w1, words[k][1]) << k << ": " << commands[k];
    }
}

TEST_F(ViewSetup, ConeFactorsAndTheirHook) {
    // Angles that are no simple share of their bases (60 and 50), so that
    // every step of (angle / base - 1) x -1 + cone base rounds its own way.
    write_f32(record(1) + angle_h, 4.5f);
    // Horizontally 4.5 / 60 - 1 = -0.925, which becomes 0.925 + 1.5 = 2.425 and is halved by the
    // hook. Vertically 4.5 / 50 - 1 = -0.91, which becomes 0.91 + 2 = 2.91 and stays.
    write_f32(record(1) + angle_v, 4.5f);
    test::HookRecorder hook(game::hooks::cull_widen_scale_hook, [](uint8_t* rdram, recomp_context* c) {
        // The hook halves x alone. Finding the halved value afterwards shows that it runs once x
        // has been stored and that nothing rewrites it.
        game::write_f32(rdram, game::view_cone_x, game::read_f32(rdram, game::view_cone_x) / 2.0f);
    });
    call(game::view_cone_update, 1);
    ASSERT_EQ(hook.count(), 1u);
    EXPECT_EQ(hook.calls()[0].r2, game::reg_of(records + size)) << "v0 = the record";
    EXPECT_EQ(read_f32(game::view_cone_x), ((4.5f / 60.0f - 1.0f) * -1.0f + 1.5f) / 2.0f);
    EXPECT_EQ(read_f32(game::view_cone_y), (4.5f / 50.0f - 1.0f) * -1.0f + 2.0f);
}

// Uses the game's own sine, cosine and projection code. The expected factors and cotangents are
// worked out in double, so they are compared within 1e-5.
TEST_F(ViewSetup, RunsOnTheGamesOwnMaths) {
    use_real_maths();
    set_perspective(1, 0.0f, 0.0f, 1.0f, 0.0f);
    const double to_radians = std::numbers::pi / 180;
    EXPECT_NEAR(field(1, proj_factor_x), tan_x * screen_x * 80 * std::cos(60 * to_radians) / std::sin(60 * to_radians), 1e-5);
    EXPECT_NEAR(field(1, proj_factor_y), tan_y * screen_y * 60 * std::cos(50 * to_radians) / std::sin(50 * to_radians), 1e-5);
    // The projection: cotangents of half the view angles, near 10, far 5000.
    const game::vaddr p = record(1) + projection;
    EXPECT_NEAR(read_f32(p), 1 / std::tan(30 * to_radians), 1e-5);
    EXPECT_NEAR(read_f32(p + 20), 1 / std::tan(25 * to_radians), 1e-5);
    // With near 10 and far 5000 this is 5010 / -4990, a little below -1. The -1 in the next
    // element makes w equal to -z.
    EXPECT_EQ(read_f32(p + 40), (10.0f + 5000.0f) / (10.0f - 5000.0f));
    EXPECT_EQ(read_f32(p + 44), -1.0f);
    EXPECT_EQ(read_f32(p + 60), 0.0f);
    // Whole-number division: 131072 / 5010 is 26.16, stored as 26.
    EXPECT_EQ(read_u16(record(1) + persp_norm), 131072 / 5010);
}

} // namespace view_setup_test
