#include <cmath>

#include "aim_view_fixture.h"
#include "game/modes/game_modes.h"
#include "host/settings/event_trace.h"
#include "prism/host_values.h"

namespace {

using test::AimViewFixture;

class FieldOfView : public AimViewFixture {
protected:
    void SetUp() override {
        AimViewFixture::SetUp();
        write_f32(views + 0x70, 60.0f); // base vertical angle
        ctx.r16 = 0;
        ctx.r2 = game::reg_of(views);
    }
    // One view set-up with the game's current angles (h, v); the ratio applied.
    float set_up_view(float h = 60.0f, float v = 60.0f) {
        write_f32(views + 0x74, h);
        write_f32(views + 0x78, v);
        run(fennik::view_fov_override);
        return fennik::field_of_view_zoom_ratio();
    }
};

TEST_F(FieldOfView, PhotoLensEasesInAndSettlesThenEasesBack) {
    fennik::set_photo_mode_lens(30.0f);
    const float wanted = std::tan(15.0f * test::degree) / std::tan(30.0f * test::degree);
    EXPECT_NEAR(wanted, 0.4641f, 1e-4f);
    EXPECT_NEAR(set_up_view(), 0.866f, 1e-3f);
    EXPECT_NEAR(set_up_view(), 0.766f, 1e-3f);
    float ratio = 0.0f;
    for (int i = 0; i < 40; i++) ratio = set_up_view();
    EXPECT_FLOAT_EQ(ratio, wanted);
    EXPECT_NEAR(read_f32(views + 0x78), 30.0f, 1e-3f);

    fennik::set_photo_mode_lens(0.0f);
    const float first_back = set_up_view();
    EXPECT_GT(first_back, wanted);
    EXPECT_LT(first_back, 1.0f) << "closing photo mode eases back";
}

TEST_F(FieldOfView, AnglesStopAt150AndOnlyViewZeroChanges) {
    fennik::set_photo_mode_lens(120.0f);
    write_f32(views + 0x70, 50.0f);
    for (int i = 0; i < 60; i++) set_up_view(140.0f, 50.0f);
    EXPECT_EQ(read_f32(views + 0x74), 150.0f);

    ctx.r16 = 1;
    write_f32(views + 0x74, 40.0f);
    run(fennik::view_fov_override);
    EXPECT_EQ(read_f32(views + 0x74), 40.0f) << "view 1 keeps the game's angle";
}

// Each axis has its own base angle, culling base and game angle, and a lens
// that widens the view clamps the horizontal angle at 150 only, so the two
// culling ratios differ too: a swap of any pair shows.
TEST_F(FieldOfView, CullFixUsesEachAxisGameAngleOverItsOwnRatioForViewZeroOnly) {
    fennik::set_photo_mode_lens(100.0f);
    write_f32(views + 0x6C, 70.0f);  // base horizontal angle
    write_f32(views + 0x70, 50.0f);  // base vertical angle, the zoom's reference
    write_f32(views + 0x64, 1.5f);
    write_f32(views + 0x68, 2.25f);
    const auto t = [](float degrees) { return std::tan(degrees * 0.5f * test::degree); };
    const float ratio = set_up_view(140.0f, 44.0f);
    EXPECT_NEAR(ratio, 1.0f + (t(100.0f) / t(50.0f) - 1.0f) * 0.25f, 1e-5f);
    const float vertical = 2.0f * std::atan(t(44.0f) * ratio) / test::degree;
    EXPECT_EQ(read_f32(views + 0x74), 150.0f);
    EXPECT_NEAR(read_f32(views + 0x78), vertical, 1e-3f);
    const float cull_ratio_h = t(150.0f) / t(140.0f), cull_ratio_v = t(vertical) / t(44.0f);
    ASSERT_GT(std::fabs(cull_ratio_h - cull_ratio_v), 0.01f);
    const float expected_h = (1.5f - (140.0f / 70.0f - 1.0f)) / cull_ratio_h;
    const float expected_v = (2.25f - (44.0f / 50.0f - 1.0f)) / cull_ratio_v;

    write_f32(0x800D35E0, 9.0f);
    write_f32(0x800D35E4, 9.0f);
    fennik::aim_zoom_cull_fix(rdram, views + 384);
    EXPECT_EQ(read_f32(0x800D35E0), 9.0f) << "another view";
    EXPECT_EQ(read_f32(0x800D35E4), 9.0f);
    fennik::aim_zoom_cull_fix(rdram, views);
    EXPECT_NEAR(read_f32(0x800D35E0), expected_h, 1e-4f);
    EXPECT_NEAR(read_f32(0x800D35E4), expected_v, 1e-4f);

    // An axis whose base angle is not positive keeps the game's value.
    write_f32(views + 0x6C, 0.0f);
    write_f32(0x800D35E0, 9.0f);
    write_f32(0x800D35E4, 9.0f);
    fennik::aim_zoom_cull_fix(rdram, views);
    EXPECT_EQ(read_f32(0x800D35E0), 9.0f);
    EXPECT_NEAR(read_f32(0x800D35E4), expected_v, 1e-4f);
}

// While the free camera controls player 1's camera the view eases towards
// the option's angle; an open photo lens comes first.
TEST_F(FieldOfView, TheFreeCameraEasesToTheOptionAngleUnderThePhotoLens) {
    set_option("camera_field_of_view_degrees", 80.0);
    const auto t = [](float degrees) { return std::tan(degrees * 0.5f * test::degree); };
    EXPECT_EQ(set_up_view(), 1.0f) << "the game's own camera";
    follow_frame();
    ASSERT_TRUE(fennik::free_camera_player1_active());
    ctx.r16 = 0;
    ctx.r2 = game::reg_of(views);
    const float option_ratio = 1.0f + (t(80.0f) / t(60.0f) - 1.0f) * 0.25f;
    EXPECT_NEAR(set_up_view(), option_ratio, 1e-5f);
    EXPECT_NEAR(read_f32(views + 0x78), 2.0f * std::atan(t(60.0f) * option_ratio) / test::degree, 1e-3f);
    fennik::set_photo_mode_lens(30.0f);
    EXPECT_NEAR(set_up_view(), option_ratio + (t(30.0f) / t(60.0f) - option_ratio) * 0.25f, 1e-5f);
}

TEST_F(FieldOfView, GameViewSetUpDrawsWithTheEasedAngles) {
    fake_view_maths();
    fennik::install_aim_hooks();
    fennik::set_photo_mode_lens(30.0f);
    write_f32(views + 0x6C, 60.0f);
    const auto set_up = [&](uint32_t view) {
        game::call(rdram, &ctx, game::view_set_perspective, view, 0, 0, game::float_bits(1.0f), 0);
        return last_projection_angles();
    };
    const float eased = 2.0f * std::atan(std::tan(30.0f * test::degree) * 0.866025f) / test::degree;
    const auto [vertical, horizontal] = set_up(0);
    EXPECT_NEAR(vertical, eased, 0.01f);
    EXPECT_NEAR(horizontal, eased, 0.01f);
    EXPECT_NEAR(read_f32(views + 0x78), eased, 0.01f);

    write_f32(views + 384 + 0x6C, 60.0f);
    write_f32(views + 384 + 0x70, 60.0f);
    EXPECT_EQ(set_up(1).first, 60.0f) << "view 1 keeps the game's angle";
}

class IntroSkip : public AimViewFixture {
protected:
    static constexpr uint32_t stack = 0x80700000;
    void SetUp() override {
        AimViewFixture::SetUp();
        neighbours.fake(game::fn::func_1501C730, [](uint8_t*, recomp_context* c) {
            for (gpr* r : {&c->r1, &c->r4, &c->r5, &c->r16, &c->r31}) *r = 0x1234;
        });
        ctx.r29 = game::reg_of(stack);
        write_u32(stack + 16, 0xCAFE);
    }
    void enter(uint32_t room) {
        ctx.r6 = room;
        run(fennik::skip_intro_on_room_change);
        write_u32(0x800BE9F0, room);
        write_u32(0x800E0A90, 0);
        run(fennik::skip_intro_settle);
    }
    // The opening routine's frame and the retrace, at this room timer.
    void frame_at(uint32_t timer) {
        write_u32(0x800E0A90, timer);
        run(fennik::skip_intro_goto);
        fennik::skip_intro_tick(rdram);
    }
};

TEST_F(IntroSkip, OpeningJumpsToTheFrontEndWithDrawingSuspendedUntilItSettles) {
    setenv("FENNIK_SKIP_INTRO", "1", 1);
    fennik::reread_environment_switches();
    enter(0x25);
    EXPECT_TRUE(fennik::skip_intro_drawing_suspended());
    for (uint32_t t = 0; t < 10; t++) frame_at(t);
    EXPECT_EQ(neighbours.count(0x1501C730), 0u);
    ctx.r17 = 0x77;
    const recomp_context before = ctx;
    frame_at(10);
    const auto calls = neighbours.calls_to(0x1501C730);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[0], 6u);
    EXPECT_EQ(calls[0].args[1], 0x1Du);
    EXPECT_EQ(calls[0].args[2], 0u);
    EXPECT_EQ(calls[0].args[3], 0u);
    EXPECT_EQ(calls[0].stack[0], 1u);
    EXPECT_EQ(std::memcmp(&ctx, &before, sizeof ctx), 0) << "every register restored";
    EXPECT_EQ(read_u32(stack + 16), 0xCAFEu);

    enter(0x1D);
    for (uint32_t t = 0; t < 20; t++) {
        frame_at(t);
        EXPECT_FALSE(fennik::skip_intro_settling()) << t;
    }
    for (uint32_t t = 20; t < 60; t++) {
        frame_at(t);
        EXPECT_TRUE(fennik::skip_intro_settling()) << t;
        EXPECT_TRUE(fennik::skip_intro_drawing_suspended());
    }
    frame_at(60);
    EXPECT_FALSE(fennik::skip_intro_settling());
    EXPECT_FALSE(fennik::skip_intro_drawing_suspended());
    EXPECT_EQ(fennik::skip_intro_state(), fennik::SkipIntroState::done);
    EXPECT_EQ(fennik::trace_room.load(), 0x1Du);
}

// The jump leaves the front end as the game's own jump does, the settle as
// its return does; the match record only when there is one.
TEST_F(IntroSkip, TheJumpAndTheSettleWriteTheFrontEndBytes) {
    constexpr uint32_t entry = 0x8008FE28, screen = 0x800E0B94, choice = 0x800E0B96, fade = 0x800D2E40,
                       ready = 0x8008FD80, cursor = 0x8008FDA4, match_pointer = 0x8008FDD4, match = 0x80260000;
    const auto plant = [&] {
        uint8_t value = 0x41;
        for (uint32_t at : {entry, screen, choice, fade, ready, cursor, match + 0x2B, match + 0x2C, match + 0x3E}) {
            write_u8(at, value++);
        }
    };
    setenv("FENNIK_SKIP_INTRO", "1", 1);
    fennik::reread_environment_switches();
    enter(0x25);
    plant();
    frame_at(10);
    EXPECT_EQ(read_u8(entry), 2);
    EXPECT_EQ(read_u8(screen), 1);
    EXPECT_EQ(read_u8(fade), 0);
    EXPECT_EQ(read_u8(choice), 0xFF);
    EXPECT_EQ(read_u8(ready), 0x45) << "the jump leaves the settle's bytes";
    EXPECT_EQ(read_u8(cursor), 0x46);

    for (const uint32_t record : {match, 0u}) {
        SCOPED_TRACE(record);
        plant();
        write_u32(match_pointer, record);
        enter(0x1D);
        EXPECT_EQ(read_u8(fade), 0);
        EXPECT_EQ(read_u8(screen), 3);
        EXPECT_EQ(read_u8(ready), 1);
        EXPECT_EQ(read_u8(entry), 2);
        EXPECT_EQ(read_u8(cursor), 0);
        EXPECT_EQ(read_u8(choice), 0x43) << "the settle leaves the jump's choice";
        EXPECT_EQ(read_u8(match + 0x3E), record != 0 ? 0 : 0x49);
        EXPECT_EQ(read_u8(match + 0x2B), record != 0 ? 5 : 0x47);
        EXPECT_EQ(read_u8(match + 0x2C), record != 0 ? 5 : 0x48);
    }
}

TEST_F(IntroSkip, WithoutTheRequestNothingChangesAndEveryRoomChangeIsTraced) {
    enter(0x25);
    for (uint32_t t = 0; t < 30; t++) frame_at(t);
    EXPECT_EQ(fennik::skip_intro_state(), fennik::SkipIntroState::idle);
    EXPECT_FALSE(fennik::skip_intro_drawing_suspended());
    EXPECT_EQ(neighbours.count(0x1501C730), 0u);
    enter(0x21);
    const auto path = folder / "events.txt";
    fennik::event_trace_write(path);
    const std::string text = test::read_text(path);
    EXPECT_NE(text.find("room_change 0000 0025 00"), std::string::npos) << text;
    EXPECT_NE(text.find("room_change 0025 0021 25"), std::string::npos) << text;
}

TEST_F(IntroSkip, CancelOrAnotherRoomRestoresDrawing) {
    setenv("FENNIK_SKIP_INTRO", "1", 1);
    fennik::reread_environment_switches();
    enter(0x25);
    fennik::skip_intro_cancel();
    EXPECT_FALSE(fennik::skip_intro_drawing_suspended());
    EXPECT_EQ(fennik::skip_intro_state(), fennik::SkipIntroState::done);

    fennik::reset_rooms();
    enter(0x25);
    enter(0x03);
    EXPECT_FALSE(fennik::skip_intro_drawing_suspended());
    EXPECT_EQ(fennik::skip_intro_state(), fennik::SkipIntroState::done);
}

class Rooms43 : public AimViewFixture {
protected:
    void SetUp() override {
        AimViewFixture::SetUp();
        write_u32(0x800BE9F0, 0x21);
        ctx.r29 = game::reg_of(0x80700000);
        write_u32(0x80700000 + 0x2C, 0);
    }
    float narrowed(float degrees) {
        ctx.r6 = game::reg_of(std::bit_cast<uint32_t>(degrees));
        ctx.r7 = ctx.r6;
        run(fennik::keep_4_3_fov);
        return std::bit_cast<float>(static_cast<uint32_t>(ctx.r7));
    }
};

TEST_F(Rooms43, RoomKeptAt43NarrowsItsAnglesInAWideWindow) {
    set_window(1920, 1080);
    EXPECT_NEAR(narrowed(60.0f), 46.83f, 0.01f);
    write_u32(0x800BE9F0, 0x22);
    EXPECT_EQ(narrowed(60.0f), 60.0f) << "another room";
    write_u32(0x800BE9F0, 0x21);
    set_window(640, 480);
    EXPECT_EQ(narrowed(60.0f), 60.0f) << "a 4:3 window";
}

TEST_F(Rooms43, GameProjectionBuildIsNarrowedAndShifted) {
    fake_view_maths();
    fennik::install_room_hooks();
    set_window(1920, 1080);
    write_u32(0x800E0A90, 100);
    const auto build = [&] {
        game::call(rdram, &ctx, game::viewport_projection_build, 0, views + 0xB8, game::float_bits(60.0f),
                   game::float_bits(60.0f), game::float_bits(10.0f), game::float_bits(5000.0f), game::float_bits(1.0f));
    };
    build();
    const auto [vertical, horizontal] = last_projection_angles();
    EXPECT_NEAR(vertical, 46.83f, 0.01f);
    EXPECT_NEAR(horizontal, 46.83f, 0.01f);
    for (uint32_t row = 0; row < 4; row++) EXPECT_NEAR(read_f32(views + 0xBC + 16 * row + 4), 0.0f, 1e-6f) << row;

    set_window(640, 480);
    build();
    EXPECT_EQ(last_projection_angles().first, 60.0f);
    EXPECT_EQ(read_f32(views + 0xBC + 4), 1.0f);
}

// Each row's element 1 moves by (k - 1) times its own element 3, in the
// record the view set-up's offset names (view 1 here).
TEST_F(Rooms43, MatrixShiftStopsAtFrame260) {
    set_window(1920, 1080);
    constexpr uint32_t matrix = views + 384 + 0xBC;
    write_u32(0x80700000 + 0x2C, 384);
    const float column1[4] = {1.25f, -0.75f, 2.5f, 0.375f}, column3[4] = {3.0f, -1.5f, 0.625f, -2.25f};
    const auto shifted = [&](uint32_t timer) {
        write_u32(0x800E0A90, timer);
        for (uint32_t row = 0; row < 4; row++) {
            write_f32(matrix + 16 * row + 4, column1[row]);
            write_f32(matrix + 16 * row + 8, 7.0f);
            write_f32(matrix + 16 * row + 12, column3[row]);
        }
        run(fennik::keep_4_3_view_planes);
    };
    const float k = 1920.0f / 1080.0f / (4.0f / 3.0f);
    shifted(259);
    for (uint32_t row = 0; row < 4; row++) {
        EXPECT_NEAR(read_f32(matrix + 16 * row + 4), column1[row] - (k - 1.0f) * column3[row], 1e-5f) << row;
        EXPECT_EQ(read_f32(matrix + 16 * row + 12), column3[row]) << row;
    }
    shifted(260);
    for (uint32_t row = 0; row < 4; row++) EXPECT_EQ(read_f32(matrix + 16 * row + 4), column1[row]) << row;
}

TEST_F(Rooms43, TestCullingSwitchWidensNoRoomButKeepsTheWideFlag) {
    set_window(1920, 1080);
    write_u32(0x800BE9F0, 0x03);
    set_variable("FENNIK_TEST_43_CULLING", "1");
    write_f32(0x800D35E0, 2.0f);
    ctx.r2 = game::reg_of(views);
    ctx.r16 = game::reg_of(views);
    const std::vector<uint8_t> record(rdram + (views & 0x7FFFFF), rdram + (views & 0x7FFFFF) + 384);
    run(fennik::cull_widen_scale_hook);
    run(fennik::cull_widen_planes_hook);
    EXPECT_EQ(read_f32(0x800D35E0), 2.0f);
    EXPECT_EQ(Prism::host_values::wider_than_4_3.load(), 1);
    EXPECT_EQ(std::vector<uint8_t>(rdram + (views & 0x7FFFFF), rdram + (views & 0x7FFFFF) + 384), record);
    set_window(640, 480);
    run(fennik::cull_widen_planes_hook);
    EXPECT_EQ(Prism::host_values::wider_than_4_3.load(), 0);
}

} // namespace
