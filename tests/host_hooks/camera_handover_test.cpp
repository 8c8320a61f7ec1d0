// The hooks through which the free camera and the game's camera code hand
// the eye to each other.
#include <cmath>

#include "free_camera_fixture.h"
#include "game/host_hooks.h"

namespace {

using CameraHandOver = test::FreeCameraFixture;
using test::degree;

// An engaged slot 0 whose follow camera ran this frame.
void engage_following(fennik::FreeCameraSlot& s) {
    s.engaged = true;
    s.follow_ran = true;
}

TEST_F(CameraHandOver, TheShownDistanceHoldsASuddenApproachOneFrameAndEasesMovesAway) {
    struct Frame {
        float game_eye, shown;  // the game's eye distance this frame, the distance shown
    };
    const float away = 200.0f + 60.0f * (1.0f - std::exp(-0.1f / 0.35f));
    const Frame frames[] = {{200, 200}, {260, away}, {140, away}, {140, 140}, {100, 100}};
    ASSERT_NEAR(away, 214.9f, 0.05f);
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.game_eye);
        advance(0.1);
        engage_following(slot());
        write_vec(camera + 760, {f.game_eye, 50, 0});
        run_hook(fennik::camera_follow_smoothing, &recomp_context::r4, camera);
        EXPECT_NEAR(slot().shown_distance, f.shown, 0.01f);
        EXPECT_NEAR(read_vec(camera + 760).x, f.shown, 0.01f);
        EXPECT_FALSE(slot().follow_ran) << "the frame's flags are cleared";
    }
}

// The eye goes to look + (eye - look) x shown / a, the product first: for
// this offset (a = 152.1) 300 / a and 112.95 / a as factors give other
// floats in the last bit.
TEST_F(CameraHandOver, TheEyeMovesToItsOffsetTimesTheShownDistanceOverItsOwn) {
    const float look[3] = {0, 50, 0}, eye[3] = {97, 81, -113};
    const float offset[3] = {eye[0] - look[0], eye[1] - look[1], eye[2] - look[2]};
    const float a = std::sqrt(offset[0] * offset[0] + offset[1] * offset[1] + offset[2] * offset[2]);
    struct Case {
        const char* name;
        float shown_before;
        bool held;  // a sudden approach keeps the distance shown before
    };
    for (const Case& c : {Case{"a sudden approach", 300, true}, Case{"a move away, eased", 100, false}}) {
        SCOPED_TRACE(c.name);
        advance(0.1);
        engage_following(slot());
        slot().shown_distance = c.shown_before;
        slot().sudden_approach = false;
        write_vec(camera + 760, {eye[0], eye[1], eye[2]});
        run_hook(fennik::camera_follow_smoothing, &recomp_context::r4, camera);
        const float shown = c.held ? c.shown_before : slot().shown_distance;
        ASSERT_EQ(slot().shown_distance, c.held ? c.shown_before : shown);
        ASSERT_NE(shown, a) << "the eye is moved";
        const game::Vec3 moved = read_vec(camera + 760);
        const float got[3] = {moved.x, moved.y, moved.z};
        int regrouped_differs = 0;
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(got[i], look[i] + offset[i] * shown / a) << i;
            regrouped_differs += look[i] + offset[i] * (shown / a) != look[i] + offset[i] * shown / a;
        }
        EXPECT_GT(regrouped_differs, 0) << "the values tell the two groupings apart";
    }
}

TEST_F(CameraHandOver, CRightOrCLeftGivesTheEyeBack) {
    for (const auto& [buttons, engaged] : {std::pair{0x0001, false}, {0x0002, false}, {0x000C, true}, {0, true}}) {
        SCOPED_TRACE(buttons);
        write_u16(pad, static_cast<uint16_t>(buttons));
        slot().engaged = true;
        run_hook(fennik::free_camera_note_follow, &recomp_context::r16, camera);
        EXPECT_TRUE(slot().follow_ran);
        EXPECT_EQ(slot().engaged, engaged);
    }
}

TEST_F(CameraHandOver, TheAimAndLookUpdateMakesEverySlotLetGoAndAnAimHookOnlyItsOwn) {
    constexpr uint32_t second = camera + 0x1000;
    plant_camera(second, 1);
    fennik::install_free_camera_hooks();
    for (const bool aim_hook : {false, true}) {
        SCOPED_TRACE(aim_hook);
        slot(0).engaged = slot(1).engaged = true;
        run_hook(fennik::free_camera_note_follow, &recomp_context::r16, camera);
        run_hook(fennik::free_camera_note_follow, &recomp_context::r16, second);
        game::hooks::free_camera_request_reset_all(rdram, &ctx);
        if (aim_hook) fennik::free_camera_request_reset(rdram, second);
        follow_frame(camera);
        follow_frame(second);
        EXPECT_EQ(slot(0).engaged, aim_hook);
        EXPECT_FALSE(slot(1).engaged);
    }
    // A camera that is not the current one is not player 1's.
    write_u32(0x800DBFF0, second);
    EXPECT_EQ(fennik::free_camera_state_for(rdram, camera), nullptr);
    write_u8(camera + 573, 4);
    EXPECT_EQ(fennik::camera_player_index(rdram, camera), -1);
}

TEST_F(CameraHandOver, AimingRightAfterFreeCameraUseTurnsThePlayerToItsHeading) {
    constexpr uint32_t player = 0x800CC2D0, weapon = 0x80300000, turn = 0x80301000;
    set_option("aim_face_camera", 1u);
    test::InputScope::set_mode(true);
    write_u32(camera + 0x3D0, player);
    write_u32(camera + 0x3D4, turn);
    write_u32(player + 0x31C, weapon);
    write_u8(weapon + 0x78, 0x3B);
    struct Case {
        double delay;
        bool turned;
    };
    for (const Case& c : {Case{0.1, true}, Case{0.2, false}}) {
        SCOPED_TRACE(c.delay);
        start_camera_again();
        write_u16(player + 0x76, 0x1111);
        write_u16(player + 0x7A, 0x1111);
        write_u16(turn + 0x12, 0x1234);
        write_u32(camera + 44, 1);
        // Free-camera use: the eye 100 out along +x, so the player would face -x.
        advance(1.0);
        engage_following(slot());
        write_vec(camera + 760, {100, 60, 0});
        run_hook(fennik::camera_follow_smoothing, &recomp_context::r4, camera);
        advance(c.delay);
        write_u32(camera + 44, 256);
        run_hook(fennik::camera_follow_smoothing, &recomp_context::r4, camera);
        EXPECT_EQ(read_u16(player + 0x76), c.turned ? 0x8000 : 0x1111);
        EXPECT_EQ(read_u16(player + 0x7A), c.turned ? 0x8000 : 0x1111);
        EXPECT_EQ(read_u16(turn + 0x12), c.turned ? 0 : 0x1234);
        if (c.turned) {
            EXPECT_NEAR(read_f32(camera + 1908), 90.0f, 1e-3f);
        }
    }

    // The eye off to the side as well: the heading takes the look point's
    // direction from the eye, z counted toward the player's left.
    start_camera_again();
    write_u32(camera + 44, 1);
    advance(1.0);
    engage_following(slot());
    write_vec(camera + 760, {100, 60, 50});
    run_hook(fennik::camera_follow_smoothing, &recomp_context::r4, camera);
    write_u32(camera + 44, 256);
    run_hook(fennik::camera_follow_smoothing, &recomp_context::r4, camera);
    const float turn_degrees = std::atan2(50.0f, -100.0f) / degree;  // 153.43
    const uint16_t angle = static_cast<uint16_t>(std::lround(turn_degrees * 65536.0f / 360.0f));
    EXPECT_EQ(read_u16(player + 0x76), angle);
    EXPECT_NEAR(read_f32(camera + 1908), angle * 0.005493164f - 90.0f, 1e-3f);

    // Each condition on its own keeps the player as he is.
    struct Condition {
        const char* name;
        uint8_t kind;
        bool single_player;
        uint32_t option;
        uint32_t followed;
        bool turned;
    };
    const Condition conditions[] = {
        {"all met", 9, true, 1, player, true},
        {"a weapon that does not aim", 4, true, 1, player, false},
        {"two players", 9, false, 1, player, false},
        {"option off", 9, true, 0, player, false},
        {"following another character", 9, true, 1, player + 812, false},
    };
    for (const Condition& c : conditions) {
        SCOPED_TRACE(c.name);
        start_camera_again();
        write_u16(player + 0x76, 0x1111);
        write_u8(weapon + 0x78, c.kind);
        test::InputScope::set_mode(c.single_player);
        set_option("aim_face_camera", c.option);
        write_u32(camera + 0x3D0, c.followed);
        engage_following(slot());
        write_vec(camera + 760, {100, 60, 0});
        write_u32(camera + 44, 1);
        run_hook(fennik::camera_follow_smoothing, &recomp_context::r4, camera);
        write_u32(camera + 44, 256);
        fennik::aim_reset_heading(rdram, camera);
        EXPECT_EQ(read_u16(player + 0x76), c.turned ? 0x8000 : 0x1111);
        // Still aiming: no second turn.
        write_u16(player + 0x76, 0x1111);
        fennik::aim_reset_heading(rdram, camera);
        EXPECT_EQ(read_u16(player + 0x76), 0x1111);
    }
}

TEST_F(CameraHandOver, ThePitchRaiseReachesTheGamesPitchUpTo80Degrees) {
    write_f32(0x800A3520, 2.0f);
    struct Case {
        float eye_height, raise, added;  // eye height over the look point (100 across), degrees
        bool engaged;
    };
    const float steep = 100.0f * std::tan(-75.0f * degree);
    for (const Case& c : {Case{17.6327f, 10, 10, true}, Case{steep, 10, 5, true}, Case{0, 10, 0, false},
                          Case{0, 0, 0, true}}) {
        SCOPED_TRACE(c.eye_height);
        write_vec(camera + 760, {100, 50 + c.eye_height, 0});
        write_f32(camera + 904, 3.0f);
        write_f32(camera + 920, 0.0f);
        slot().engaged = c.engaged;
        slot().pitch_raise = c.raise * degree;
        run_hook(fennik::free_camera_raise_pitch, &recomp_context::r4, camera);
        EXPECT_NEAR(read_f32(camera + 904), 3.0f + c.added, 1e-3f);
        EXPECT_EQ(read_f32(camera + 920), c.added > 0 ? 2.0f * read_f32(camera + 904) : 0.0f);
    }
}

TEST_F(CameraHandOver, ThePlacementHoldsWhereTheGamePulledTheEyeInAndRaisesTheLookAt) {
    const uint32_t sp = stack_top - 0x198;
    ctx.r29 = game::reg_of(sp);
    slot().engaged = true;
    slot().placed = {200, 50, 0};
    // The limit is 8 under the shown distance when that is the nearer one,
    // else 8 under the placed distance.
    struct Case {
        float shown, collided, held;
    };
    for (const Case& c : {Case{0, 195, 0}, Case{0, 150, 160}, Case{170, 165, 0}, Case{170, 160, 170},
                          Case{250, 195, 0}}) {
        SCOPED_TRACE(testing::Message() << c.shown << " " << c.collided);
        const float collided = c.collided, held = c.held;
        slot().shown_distance = c.shown;
        slot().hold_distance = 0;
        slot().hold_frames = 0;
        write_vec(camera + 760, {collided, 50, 0});
        run_hook(fennik::free_camera_place, &recomp_context::r16, camera);
        EXPECT_EQ(slot().hold_distance, held);
        EXPECT_EQ(slot().hold_frames, held > 0 ? 15 : 0);
        EXPECT_FALSE(slot().hold_by_sight);
    }

    // The look point 100 from the eye across (60 in x, 80 in z) and 24 above
    // it: it turns up 10 degrees about the eye in its own vertical plane, each
    // across coordinate E + (L - E) x cos b x H / h in that order.
    slot().pitch_raise = 10.0f * degree;
    write_vec(sp + 224, {67, 31, -75});
    write_vec(sp + 236, {7, 7, 5});
    run_hook(fennik::free_camera_place, &recomp_context::r16, camera);
    const game::Vec3 look = read_vec(sp + 224);
    const float full = std::sqrt(60.0f * 60.0f + 24.0f * 24.0f + 80.0f * 80.0f);
    const float b = std::atan2(24.0f, 100.0f) + 10.0f * degree;
    const float across_x = 7.0f + 60.0f * std::cos(b) * full / 100.0f;
    ASSERT_NE(across_x, 7.0f + 60.0f * (std::cos(b) * full / 100.0f)) << "the values tell the groupings apart";
    EXPECT_EQ(look.x, across_x);
    EXPECT_EQ(look.y, 7.0f + std::sin(b) * full);
    EXPECT_EQ(look.z, 5.0f + -80.0f * std::cos(b) * full / 100.0f);

    // Photo mode places the camera itself: nothing else happens.
    fennik::set_photo_camera_place([](uint8_t*, recomp_context*) { return true; });
    slot().hold_distance = 0;
    write_vec(camera + 760, {150, 50, 0});
    const size_t records = fennik::camera_trace_records().size();
    run_hook(fennik::free_camera_place, &recomp_context::r16, camera);
    EXPECT_EQ(slot().hold_distance, 0.0f);
    EXPECT_EQ(fennik::camera_trace_records().size(), records);
    EXPECT_NEAR(read_vec(sp + 224).y, look.y, 1e-6f);
}

} // namespace
