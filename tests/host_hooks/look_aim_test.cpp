/*
 * Feeds made-up input, game memory and registers to the look and aim hooks and checks what they
 * leave behind. The first tests read samples straight from the look queue, which mouse_look_sample
 * fills. The later ones plant values at the game's offsets, run hooks and read the memory back. In
 * those, aim_look_update moves the target angles and aim_camera_update then moves the shown ones,
 * so their order matters. Running aim_view_update for a player's camera also marks that player as
 * aiming, and the stick swap and what depends on it stop once the mark is older than 80 ms.
 */
#include <cmath>
#include <thread>
#include <tuple>

#include "aim_view_fixture.h"

namespace {

using test::AimViewFixture;

// One queued sample in degrees, mouse and gyro kept apart because each has its own options. Tests
// preset the fields to non-zero values where a written zero must differ from a field left alone.
struct Look {
    float mouse_yaw = 0, mouse_pitch = 0, gyro_yaw = 0, gyro_pitch = 0;
};
bool take(Look& l) { return fennik::aim_take_look_delta(&l.mouse_yaw, &l.mouse_pitch, &l.gyro_yaw, &l.gyro_pitch); }

using LookSamples = AimViewFixture;

TEST_F(LookSamples, OnlyTheTwoNewestReadsWaitOldestFirst) {
    // The queue holds two samples, so the read of 10 is lost. A count is a tenth of a degree here
    // and a positive x is negative yaw: 20 gives -2 and 30 gives -3.
    for (float x : {10.0f, 20.0f, 30.0f}) mouse_read(x, 0.0f);
    Look l;
    ASSERT_TRUE(take(l));
    EXPECT_FLOAT_EQ(l.mouse_yaw, -2.0f);
    ASSERT_TRUE(take(l));
    EXPECT_FLOAT_EQ(l.mouse_yaw, -3.0f);
    Look untouched{7, 7, 7, 7};
    EXPECT_FALSE(take(untouched));
    EXPECT_EQ(untouched.mouse_yaw, 7.0f) << "nothing written when the queue is empty";
}

TEST_F(LookSamples, ZeroSensitivitiesGiveZeroSamples) {
    set_option("mouse_sensitivity", 0.0);
    set_option("gyro_sensitivity", 0.0);
    mouse_read(50.0f, -40.0f);
    Look l{1, 1, 1, 1};
    ASSERT_TRUE(take(l));
    EXPECT_EQ(l.mouse_yaw, 0.0f);
    EXPECT_EQ(l.mouse_pitch, 0.0f);
    EXPECT_EQ(l.gyro_yaw, 0.0f);
    EXPECT_EQ(l.gyro_pitch, 0.0f);
}

TEST_F(LookSamples, MouseInvertDecidesWhichWayUpLooks) {
    // The bit of value 2 alone decides the sign of the pitch, so 0 and 1 agree, and so do 2 and 3.
    const struct {
        uint32_t invert;
        float pitch; // for the mouse moved 10 up (y -10)
    } rows[] = {{0, -1.0f}, {1, -1.0f}, {2, 1.0f}, {3, 1.0f}};
    for (const auto& row : rows) {
        set_option("look_mouse_invert", row.invert);
        mouse_read(0.0f, -10.0f);
        Look l;
        ASSERT_TRUE(take(l));
        EXPECT_FLOAT_EQ(l.mouse_pitch, row.pitch) << "invert " << row.invert;
    }
}

TEST_F(LookSamples, GyroTurnsIntoYawAndPitch) {
    test::InputScope::set_mode(true);
    hostinput::get_controller_entry(1);
    // The first motion value ends up in pitch and the second in yaw, each scaled by 1/60: 12
    // becomes 0.2 and 6 becomes -0.1.
    hostinput::add_gyro_motion(1, 6.0f, 12.0f);
    hostinput::poll_inputs();
    fennik::mouse_look_sample();
    Look l;
    ASSERT_TRUE(take(l));
    EXPECT_NEAR(l.gyro_yaw, 0.2f, 1e-6f);
    EXPECT_NEAR(l.gyro_pitch, -0.1f, 1e-6f);
    hostinput::remove_controller(1);
}

TEST_F(LookSamples, InputThreadProducesWhileTheGameThreadConsumes) {
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int i = 0; i < 2000; i++) fennik::mouse_look_sample();
        // Set after the last sample, so the loop below can end, or never start, with samples still
        // queued; the drain after the join takes those.
        done = true;
    });
    int taken = 0;
    Look l;
    while (!done) taken += take(l) ? 1 : 0;
    producer.join();
    while (take(l)) taken++;
    // The producer's last two samples are either taken in the loop or left for the drain, hence at
    // least 2. More than 2000 would mean that a sample was handed out twice.
    EXPECT_GE(taken, 2);
    EXPECT_LE(taken, 2000);
}

// Adds single player mode, which the stick swap needs. Nobody counts as aiming after SetUp; a test
// that needs it calls mark_aiming, and the mark ages with advance_ms.
class AimHooks : public AimViewFixture {
protected:
    void SetUp() override {
        AimViewFixture::SetUp();
        test::InputScope::set_mode(true);
    }
    // Player 1 aims now (the aim view ran for its camera).
    void mark_aiming() { run(fennik::aim_view_update); }
};

TEST_F(AimHooks, StickInvertDefaultLeavesTheGameStepsAndBothInvertsAll) {
    const auto steps = [&](uint32_t invert) {
        set_option("look_stick_invert", invert);
        // Distinct values show which registers went into a result. With 3, f6 = 5 + 3 = 8 and f14
        // turns to -7; with 0, f10 = 2 - 3 = -1 and f12 turns to -6.
        ctx.f4.fl = 1, ctx.f6.fl = 2, ctx.f8.fl = 3, ctx.f10.fl = 4, ctx.f18.fl = 5;
        ctx.f12.fl = 6, ctx.f14.fl = 7;
        run(fennik::aim_look_y_hook); // f6 = f18 + f8 when X inverted
        run(fennik::aim_look_z_hook); // f18 = f10 + f4
        run(fennik::aim_look_x_hook); // f10 = f6 - f8 when Y not inverted
        write_u8(camera + 0x23D, 4); // only the invert step of the aim view
        run(fennik::aim_view_update);
        return std::array<float, 5>{ctx.f6.fl, ctx.f18.fl, ctx.f10.fl, ctx.f14.fl, ctx.f12.fl};
    };
    EXPECT_EQ(steps(2), (std::array<float, 5>{2, 5, 4, 7, 6}));
    EXPECT_EQ(steps(3), (std::array<float, 5>{8, 5, 4, -7, 6}));
    EXPECT_EQ(steps(0), (std::array<float, 5>{2, 5, -1, 7, -6}));
}

TEST_F(AimHooks, DirectStickResponseShowsTheTargets) {
    set_option("look_stick_response", 1u);
    // Target yaw is at 0x34 and target pitch at 0x38; the shown pair is camera + 0x37C and angles
    // + 0x3C. The direct response copies target to shown in one frame.
    write_f32(angles + 0x34, 30.0f);
    write_f32(angles + 0x38, -12.0f);
    write_f32(angles + 0x3C, 3.0f);
    write_f32(angles + 0x18, 5.0f);
    write_f32(angles + 0x1C, 6.0f);
    run(fennik::aim_camera_update);
    EXPECT_EQ(read_f32(camera + 0x37C), 30.0f);
    EXPECT_EQ(read_f32(angles + 0x3C), -12.0f);
    EXPECT_EQ(read_f32(angles + 0x18), 0.0f);
    EXPECT_EQ(read_f32(angles + 0x1C), 0.0f);
}

TEST_F(AimHooks, DirectMousePitchStopsAtTheClampedTarget) {
    set_option("look_mouse_response", 1u);
    write_f32(angles + 0x38, 10.0f);
    write_f32(angles + 0x3C, 10.0f);
    mouse_read(0.0f, 100.0f); // pitch +10
    // The step enters the target here and the shown pitch in aim_camera_update. The game's clamp
    // falls between the two, so the shown pitch must be limited by the target as it stands then.
    run(fennik::aim_look_update);
    EXPECT_EQ(read_f32(angles + 0x38), 20.0f);
    write_f32(angles + 0x38, 15.0f); // the game clamps the target
    run(fennik::aim_camera_update);
    EXPECT_EQ(read_f32(angles + 0x3C), 15.0f) << "not 20: the shown pitch stops at the clamp";

    write_f32(angles + 0x38, 0.0f);
    write_f32(angles + 0x3C, 0.0f);
    mouse_read(0.0f, 50.0f);
    run(fennik::aim_look_update);
    run(fennik::aim_camera_update);
    EXPECT_EQ(read_f32(angles + 0x3C), 5.0f) << "unclamped: the shown pitch moves at once";
}

TEST_F(AimHooks, PendingAimTurnIsHeldAndTheExcessTurnsTheBody) {
    // A full turn is 65536 units, about 182 a degree. The look would raise the pending turn to
    // 9172; it is held at 9000 and the other 172 turn the body at 0x7A to 828. The walk direction
    // at 0x76 follows the body, so its old 50 is replaced.
    write_u16(aim + 0x12, 8990);
    write_u16(character + 0x7A, 1000);
    write_u16(character + 0x76, 50);
    // Picks the units per degree for the aim_look_update that follows, so it has to run first.
    run(fennik::aim_turn_rate_normal);
    mouse_read(10.0f, 0.0f); // yaw -1 degree: -182 units
    run(fennik::aim_look_update);
    EXPECT_EQ(static_cast<int16_t>(read_u16(aim + 0x12)), 9000);
    EXPECT_EQ(static_cast<int16_t>(read_u16(character + 0x7A)), 1000 - 172);
    EXPECT_EQ(static_cast<int16_t>(read_u16(character + 0x76)), 1000 - 172);
    EXPECT_FLOAT_EQ(read_f32(angles + 0x34), -1.0f);
}

TEST_F(AimHooks, ZoomFactorSlowsTheScopeAndIsLogged) {
    set_variable("FENNIK_TEST_TRACK", "1");
    const struct {
        float current, base, factor;
        const char* line;
    } rows[] = {
        {40.0f, 50.0f, std::tan(20.0f * test::degree) / std::tan(25.0f * test::degree), "[crosshair] aiming, zoomed\n"},
        {0.0f, 50.0f, 1.0f, "[crosshair] aiming\n"},
        {180.0f, 50.0f, 1.0f, "[crosshair] aiming\n"},
    };
    // The mouse is scaled by the ratio of the half-angle tangents: tan 20 / tan 25 = 0.364 / 0.466
    // = 0.78. Angles of 0 and 180 give no usable ratio, so the factor falls back to 1.
    for (const auto& row : rows) {
        write_f32(views + 0x74, row.current);
        write_f32(views + 0x6C, row.base);
        mouse_read(-10.0f, 0.0f); // mouse yaw +1
        ctx.f14.fl = 0.0f;
        ctx.f12.fl = 0.0f;
        advance_ms(600);
        testing::internal::CaptureStdout();
        run(fennik::aim_view_update);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), row.line);
        EXPECT_NEAR(ctx.f14.fl, -row.factor, 1e-5f) << row.current;
    }
}

TEST_F(AimHooks, LockOnTurnSpeedAndTurnDirection) {
    ctx.r9 = 1;
    run(fennik::aim_lock_on_gate);
    EXPECT_EQ(ctx.r9, 1) << "On: the game's lock-on flag";
    set_option("aim_lock_on", 0u);
    run(fennik::aim_lock_on_gate);
    EXPECT_EQ(ctx.r9, 0);

    // The option is a percentage: 300 triples both values and keeps their signs.
    set_option("camera_turn_speed", 300.0);
    ctx.f18.fl = 2.0f;
    ctx.f4.fl = -0.5f;
    run(fennik::aim_scale_turn_a);
    run(fennik::aim_scale_turn_b);
    EXPECT_FLOAT_EQ(ctx.f18.fl, 6.0f);
    EXPECT_FLOAT_EQ(ctx.f4.fl, -1.5f);

    // A signed direction: inverted, 1 becomes -1, which reads as 0xFFFFFFFF.
    write_u32(camera + 0x6B0, 1);
    run(fennik::aim_invert_turning);
    EXPECT_EQ(read_u32(camera + 0x6B0), 1u) << "None leaves the direction";
    set_option("camera_invert_turning", 3u);
    run(fennik::aim_invert_turning);
    EXPECT_EQ(read_u32(camera + 0x6B0), 0xFFFFFFFFu);
}

TEST_F(AimHooks, SticksSwapOnlyWhileAimingInSinglePlayer) {
    set_option("aim_swap_sticks", 1u);
    EXPECT_FALSE(fennik::aim_sticks_swapped(0)) << "never aimed";
    mark_aiming();
    advance_ms(80);
    EXPECT_TRUE(fennik::aim_sticks_swapped(0));
    EXPECT_FALSE(fennik::aim_sticks_swapped(1));
    advance_ms(1);
    EXPECT_FALSE(fennik::aim_sticks_swapped(0)) << "81 ms after the last aim frame";
    // Marked afresh, so that the refusals below come from the player mode and the option, not from
    // an old mark.
    mark_aiming();
    test::InputScope::set_mode(false);
    EXPECT_FALSE(fennik::aim_sticks_swapped(0)) << "two players";
    test::InputScope::set_mode(true);
    set_option("aim_swap_sticks", 0u);
    EXPECT_FALSE(fennik::aim_sticks_swapped(0));
}

TEST_F(AimHooks, NoPlayerCameraIsNeverMarked) {
    set_option("aim_swap_sticks", 1u);
    // 4 is no player's index, so the hooks may mark neither player 1 nor an entry 4, although the
    // character holds a shotgun.
    write_u8(camera + 0x23D, 4);
    write_u8(character + 4, 0x3B);
    run(fennik::aim_look_update);
    run(fennik::aim_view_update);
    for (int p : {0, 4}) {
        EXPECT_FALSE(fennik::aim_sticks_swapped(p));
        EXPECT_FALSE(fennik::aim_shotgun_flag(p));
    }
    write_u8(camera + 0x23D, 0);
    run(fennik::aim_view_update);
    EXPECT_TRUE(fennik::aim_shotgun_flag(0)) << "player 1 follows a shotgun holder";
}

TEST_F(AimHooks, SwappedSticksTurnTheBodyToTheAimAndWalkThePushedWay) {
    set_option("aim_swap_sticks", 1u);
    mark_aiming();
    write_u16(aim + 0x12, 182);
    write_u16(character + 0x7A, 1000);
    write_u16(character + 0x76, 7);
    run(fennik::aim_turn_rate_normal);
    run(fennik::aim_look_update);
    EXPECT_EQ(read_u16(aim + 0x12), 182u) << "no C-button: nothing changes";
    EXPECT_EQ(read_u16(character + 0x7A), 1000u);
    EXPECT_EQ(read_u16(character + 0x76), 7u);

    // A pushed C-button turns the body by the whole pending turn, 1000 - 182 = 818, and empties
    // it. The walk direction is then measured from the new body angle: 818 - 16384 = -15566, read
    // as signed because it passes below 0.
    write_u16(pad, 0x0001); // C-Right
    run(fennik::aim_turn_rate_normal);
    run(fennik::aim_look_update);
    EXPECT_EQ(read_u16(aim + 0x12), 0u);
    EXPECT_EQ(read_u16(character + 0x7A), 1000u - 182u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(character + 0x76)), 1000 - 182 - 16384) << "a quarter turn right";
}

TEST_F(AimHooks, AtTheFastRateTheBodyTurnsByItsShareOfThePendingUnits) {
    set_option("aim_swap_sticks", 1u);
    mark_aiming();
    write_u16(aim + 0x12, 182);
    write_u16(character + 0x7A, 1000);
    write_u16(pad, 0x000A); // C-Left and C-Up: ahead and to the left
    // 182 / 520.127 is 0.35 of a degree, which at 182.04 units a degree is 63.7, rounded to 64.
    // The pending turn is emptied although the body moves by fewer units, because the two scales
    // differ at this rate.
    run(fennik::aim_turn_rate_fast);
    run(fennik::aim_look_update);
    // 182 pending units at 520.127 units a degree are 63.7 one-degree units.
    EXPECT_EQ(read_u16(character + 0x7A), 1000u - 64u);
    EXPECT_EQ(read_u16(aim + 0x12), 0u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(character + 0x76)), 1000 - 64 + 8192) << "an eighth turn left";
}

TEST_F(AimHooks, SlowMouseYawCarriesItsFractionOfAUnitToTheNextLook) {
    write_u16(aim + 0x12, 100);
    write_u16(character + 0x7A, 1000);
    const struct {
        uint16_t pending;
        const char* why;
    } looks[] = {{100, "-0.55 units: truncated toward zero, not floored"}, {101, "the two fractions make a unit"}};
    // 0.003 degrees is 0.546 units. The first look keeps that fraction and the second brings it to
    // 1.09, which adds one unit. Flooring -0.546 to -1 would show 101 one look early.
    for (const auto& look : looks) {
        run(fennik::aim_turn_rate_normal);
        mouse_read(0.03f, 0.0f); // yaw -0.003 degrees
        run(fennik::aim_look_update);
        EXPECT_EQ(read_u16(aim + 0x12), look.pending) << look.why;
    }
    EXPECT_EQ(read_u16(character + 0x7A), 1000u);
}

TEST_F(AimHooks, DirectMouseAndGyroEachMoveTheShownViewByTheirOwnSteps) {
    // Mouse yaw -2 and pitch 3; gyro yaw 0.2 and pitch -0.1.
    const struct {
        uint32_t mouse_response, gyro_response;
        float yaw, pitch; // the shown view's moves
    } rows[] = {{0, 1, 0.2f, -0.1f}, {1, 0, -2.0f, 3.0f}, {1, 1, -1.8f, 2.9f}};
    hostinput::get_controller_entry(1);
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "mouse " << row.mouse_response << " gyro " << row.gyro_response);
        set_option("look_mouse_response", row.mouse_response);
        set_option("look_gyro_response", row.gyro_response);
        // The target pitch starts 3 above the shown one, so copying the target would be noticed:
        // with both devices direct the shown pitch is 5 + 3 - 0.1 = 7.9, not 10.9, and the yaw is
        // 40 - 2 + 0.2 = 38.2.
        write_f32(camera + 0x37C, 40.0f);
        write_f32(angles + 0x34, 40.0f);
        write_f32(angles + 0x38, 8.0f);
        write_f32(angles + 0x3C, 5.0f);
        hostinput::add_mouse_motion(20.0f, 30.0f);
        hostinput::add_gyro_motion(1, 6.0f, 12.0f);
        hostinput::poll_inputs();
        fennik::mouse_look_sample();
        run(fennik::aim_look_update);
        run(fennik::aim_camera_update);
        EXPECT_NEAR(read_f32(camera + 0x37C), 40.0f + row.yaw, 1e-5f);
        EXPECT_NEAR(read_f32(angles + 0x3C), 5.0f + row.pitch, 1e-5f);
    }
    hostinput::remove_controller(1);
}

TEST_F(AimHooks, ShotgunShotKeepsOnlyAnExistingWalkGoing) {
    set_option("aim_move_while_shooting", 1u);
    constexpr uint32_t weapon = 0x80260000, state = 0x80270000;
    write_u32(0x800CC5EC, weapon);
    write_u8(weapon + 0x78, 0x3B);
    write_u32(0x800CC5A0, state);
    // Writes one frame of game state and steps the hook. The hook remembers the speed of an aiming
    // walk between calls, so the standing shot has to come first, while there is none to remember.
    const auto frame = [&](uint16_t anim, float speed, float forward, int16_t wait) {
        write_u16(0x800CC356, anim);
        write_f32(0x800CC30C, speed);
        write_f32(0x800CC314, forward);
        write_u16(weapon + 0x19E, static_cast<uint16_t>(wait));
        write_u16(state + 6, anim);
        fennik::aim_shotgun_step(rdram);
    };
    frame(546, 0.0f, 6.0f, 60); // a shot from standing still
    EXPECT_EQ(read_f32(0x800CC30C), 0.0f) << "no remembered walk: the shot does not walk";
    frame(546, 0.0f, 6.0f, 48);
    EXPECT_EQ(read_f32(state + 0x10), 6.0f) << "the rest of the shot still plays faster";

    write_f32(state + 0x10, 1.0f);
    frame(548, 3.5f, 6.0f, 0); // an aiming walk
    frame(551, 0.0f, 6.0f, 60);
    EXPECT_EQ(read_f32(0x800CC30C), 3.5f) << "the walk goes on through the shot";
    EXPECT_EQ(read_f32(state + 0x10), 1.0f) << "not before the wait passes 48";
}

TEST_F(AimHooks, SwappedSticksPutTheLookPointAtTheAimedYawAroundTheEye) {
    set_option("aim_swap_sticks", 1u);
    // The hook keeps the look point's distance d from the eye and replaces its direction: x = 10 -
    // d sin(yaw), z = 20 - d cos(yaw). For (3, 4) d is 5, so yaw 90 gives (5, 20) and yaw 180
    // gives (10, 25).
    const auto place = [&](float dx, float dz) {
        write_f32(camera + 0x2F8, 10.0f); // eye x, z
        write_f32(camera + 0x300, 20.0f);
        write_f32(camera + 0x2E0, 10.0f + dx); // look point x, z
        write_f32(camera + 0x2E8, 20.0f + dz);
        run(fennik::aim_place_camera_behind);
        return std::pair{read_f32(camera + 0x2E0), read_f32(camera + 0x2E8)};
    };
    mark_aiming();
    write_f32(angles + 0x34, 90.0f);
    run(fennik::aim_camera_update); // remembers the aimed yaw 90
    // Written after aim_camera_update, so that the shown yaw differs from the remembered one and
    // the result tells which was used.
    write_f32(camera + 0x37C, 180.0f);
    auto [x, z] = place(3.0f, 4.0f);
    EXPECT_NEAR(x, 5.0f, 1e-4f) << "the remembered yaw, at the same distance 5";
    EXPECT_NEAR(z, 20.0f, 1e-4f);
    std::tie(x, z) = place(3.0f, 4.0f);
    EXPECT_NEAR(x, 10.0f, 1e-4f) << "used once: then the shown yaw 180";
    EXPECT_NEAR(z, 25.0f, 1e-4f);
    std::tie(x, z) = place(0.5f, 0.5f);
    EXPECT_EQ(std::pair(x, z), std::pair(10.5f, 20.5f)) << "closer than 1: left alone";
    advance_ms(81);
    std::tie(x, z) = place(3.0f, 4.0f);
    EXPECT_EQ(std::pair(x, z), std::pair(13.0f, 24.0f)) << "no longer aiming";
}

TEST_F(AimHooks, TheLaserSightShowsWithRHeldAloneWhileTheSticksAreSwapped) {
    constexpr uint32_t weapon = 0x80260000;
    write_u32(character + 0x31C, weapon);
    // Puts the three places back to dark before each run. The hooks add bits and keep the rest:
    // 0x01 becomes 0x21 and 0x10 becomes 0x14. aim_flag_hook takes the character in r16 and the
    // look update the camera, so r16 is set for each and then put back.
    const auto sight = [&](Hook hook, uint32_t buttons) {
        write_u8(weapon + 0x8A, 0x01);
        write_u8(weapon + 0x1B4, 0x10);
        write_u8(0x800CC2B0, 0);
        write_u32(0x800CC290, buttons);
        ctx.r16 = game::reg_of(hook == fennik::aim_flag_hook ? character : camera);
        run(hook);
        ctx.r16 = game::reg_of(camera);
        return std::array<uint32_t, 3>{read_u8(weapon + 0x8A), read_u8(weapon + 0x1B4), read_u8(0x800CC2B0)};
    };
    const std::array<uint32_t, 3> lit{0x21, 0x14, 1}, dark{0x01, 0x10, 0};
    set_option("aim_swap_sticks", 1u);
    mark_aiming();
    for (Hook hook : {fennik::aim_flag_hook, fennik::aim_look_update}) {
        SCOPED_TRACE(hook == fennik::aim_flag_hook ? "weapon state" : "look update");
        EXPECT_EQ(sight(hook, 0x0010), lit) << "R alone";
        EXPECT_EQ(sight(hook, 0x2010), dark) << "R with Z";
        EXPECT_EQ(sight(hook, 0x0000), dark);
    }
    write_u8(camera + 0x23D, 1);
    EXPECT_EQ(sight(fennik::aim_look_update, 0x0010), dark) << "another player's camera";
    write_u8(camera + 0x23D, 0);

    ctx.r3 = 548;
    write_u32(0x800CC290, 0x0010);
    run(fennik::aim_anim_swap);
    EXPECT_EQ(static_cast<uint32_t>(ctx.r3), 795u) << "the aiming walk plays the forward walk";
    ctx.r3 = 547;
    run(fennik::aim_anim_swap);
    EXPECT_EQ(static_cast<uint32_t>(ctx.r3), 547u);

    // The option is still on and R is still held, so only the age of the mark can stop the sight
    // and the animation swap.
    advance_ms(81);
    EXPECT_EQ(sight(fennik::aim_flag_hook, 0x0010), dark) << "no longer aiming";
    ctx.r3 = 548;
    run(fennik::aim_anim_swap);
    EXPECT_EQ(static_cast<uint32_t>(ctx.r3), 548u);
}

} // namespace
