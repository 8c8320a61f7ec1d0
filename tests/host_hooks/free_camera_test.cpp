// The free camera's input path and orbit update on a console with a camera
// record, the game's distance presets and a floor-and-wall world.
#include <SDL2/SDL.h>

#include <cmath>

#include "free_camera_fixture.h"
#include "host/controllers.h"
#include "hostinput/devices.h"
#include "virtual_pad.h"

namespace {

using FreeCamera = test::FreeCameraFixture;
using test::degree;

SDL_Event wheel(int32_t y, bool flipped) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = y;
    event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    return event;
}

TEST_F(FreeCamera, AxesHaveADeadZoneFollowTheInversionSettingsAndTakeTheScriptAsItIs) {
    test::start_sdl_controllers();
    test::InputScope::set_mode(true);
    test::VirtualPad pad;
    struct Case {
        int16_t x, y;  // SDL right stick, y down
        uint32_t invert;
        float ax, ay;
    };
    const Case cases[] = {
        {3277, 0, 0, 0.0f, 0.0f},           {19661, -19661, 0, 0.5f, 0.5f}, {32767, 32767, 0, 1.0f, -1.0f},
        {-32768, 0, 0, -1.0f, 0.0f},        {19661, -19661, 1, -0.5f, 0.5f}, {19661, -19661, 2, 0.5f, -0.5f},
        {19661, -19661, 3, -0.5f, -0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " invert " << c.invert);
        set_option("camera_invert_turning", c.invert);
        pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, c.x);
        pad.axis(SDL_CONTROLLER_AXIS_RIGHTY, c.y);
        pad.update();
        hostinput::poll_inputs();
        float x = 9, y = 9;
        fennik::free_camera_axes(0, &x, &y);
        EXPECT_NEAR(x, c.ax, 1e-4);
        EXPECT_NEAR(y, c.ay, 1e-4);
    }

    set_option("camera_invert_turning", 0u);
    set_option("free_camera", 0u);
    float x = 9, y = 9;
    fennik::free_camera_axes(0, &x, &y);
    EXPECT_EQ(x, 0.0f) << "the stick turns nothing with the free camera off";
    EXPECT_EQ(y, 0.0f);
    fennik::input_script_sticks(0.1f, -0.05f);
    fennik::free_camera_axes(0, &x, &y);
    EXPECT_EQ(x, 0.1f) << "a script's pair has no dead zone";
    EXPECT_EQ(y, -0.05f);
    fennik::free_camera_axes(1, &x, &y);
    EXPECT_EQ(x, 0.0f) << "the script drives player 1 only";
}

TEST_F(FreeCamera, AVirtualControllerDrivesTheStickAndTheClick) {
    test::start_sdl_controllers();
    test::VirtualPad first, second;
    first.axis(SDL_CONTROLLER_AXIS_RIGHTX, 16384);
    first.axis(SDL_CONTROLLER_AXIS_RIGHTY, -32768);
    first.button(SDL_CONTROLLER_BUTTON_RIGHTSTICK, true);
    second.axis(SDL_CONTROLLER_AXIS_RIGHTX, -32767);
    second.button(SDL_CONTROLLER_BUTTON_B, true);
    test::VirtualPad::update();
    hostinput::poll_inputs();
    fennik::refresh_controller_ids();

    // Single player with two controllers that were pressed: each player has
    // its own.
    test::InputScope::set_mode(true);
    float x = 0, y = 0;
    fennik::free_camera_stick(0, &x, &y);
    EXPECT_FLOAT_EQ(x, 16384 / 32767.0f);
    EXPECT_FLOAT_EQ(y, 1.0f) << "up is positive, clamped";
    fennik::free_camera_stick(1, &x, &y);
    EXPECT_FLOAT_EQ(x, -1.0f);
    fennik::free_camera_stick(2, &x, &y);
    EXPECT_EQ(x, 0.0f) << "a player without a controller";
    // The click is held only while the game owns it: one a menu took (it
    // answered a question) stays the menu's until it is let go.
    const struct {
        const char* what;
        int player;
        bool taken_by_a_menu, held;
    } clicks[] = {
        {"player 0's click, down", 0, false, true},
        {"player 1's controller, its click up", 1, false, false},
        {"a player without a controller", 2, false, false},
        {"player 0's click, taken by a menu", 0, true, false},
    };
    const hostinput::InputField click{hostinput::InputType::ControllerDigital, SDL_CONTROLLER_BUTTON_RIGHTSTICK};
    for (const auto& c : clicks) {
        if (c.taken_by_a_menu) hostinput::claim_input(click, first.instance_id);
        EXPECT_EQ(fennik::free_camera_button(c.player), c.held) << c.what;
        hostinput::release_input(click, first.instance_id);
    }

    // Players take their assigned devices.
    test::InputScope::set_mode(false);
    hostinput::PlayerSlotList slots;
    slots.add_controller(second.controller);
    slots.add_controller(first.controller);
    test::InputScope::commit(slots);
    fennik::free_camera_stick(0, &x, &y);
    EXPECT_FLOAT_EQ(x, -1.0f);
    EXPECT_TRUE(fennik::free_camera_button(1));
    fennik::reset_controllers();
}

TEST_F(FreeCamera, FullStickTurns150DegreesASecondAtOnceOrEasedIn) {
    struct Case {
        uint32_t response;
        double speed;
        float rate;
    };
    const float eased = 1.0f - std::exp(-1.0f);
    for (const Case& c : {Case{1u, 100.0, 750.0f}, Case{0u, 100.0, 750.0f * eased}, Case{1u, 200.0, 1500.0f}}) {
        SCOPED_TRACE(testing::Message() << "response " << c.response << " speed " << c.speed);
        start_camera_again();
        set_option("camera_turn_response", c.response);
        set_option("camera_turn_speed", c.speed);
        fennik::input_script_sticks(1.0f, 0.0f);
        follow_frame();
        EXPECT_FALSE(slot().engaged) << "no time has passed: no turn yet";
        advance(0.1);
        follow_frame();
        ASSERT_TRUE(slot().engaged);
        EXPECT_NEAR(slot().yaw_speed, c.rate, 0.01f);
        EXPECT_NEAR(slot().yaw, c.rate * 0.1f * 0.2f * degree, 1e-5f);
        const game::Vec3 eye = read_vec(camera + 760);
        EXPECT_NEAR(std::atan2(eye.z, eye.x), slot().yaw, 1e-4f) << "the eye went round with the yaw";
        EXPECT_NEAR(distance_of(camera + 760), 100.0f, 0.01f);
        EXPECT_EQ(read_vec(camera + 772).x, eye.x);
    }
}

TEST_F(FreeCamera, WithoutInputTheGameKeepsTheEye) {
    for (int i = 0; i < 5; i++) {
        advance(0.1);
        follow_frame();
    }
    EXPECT_FALSE(slot().engaged);
    EXPECT_EQ(read_vec(camera + 760).x, 100.0f);
    EXPECT_TRUE(world.probes.empty());
    EXPECT_EQ(world.floor_queries, 0);
}

TEST_F(FreeCamera, EngagingStartsFromTheGamesOwnEyeAndTheFartherOfItsTwoDistances) {
    // The game's eye 90, 120, -180 from the look point (234.3 away); the eye
    // the view uses lies elsewhere, so reading it instead shows.
    const float own = std::sqrt(90.0f * 90.0f + 120.0f * 120.0f + 180.0f * 180.0f);
    struct Case {
        float game_horizontal;  // the game camera's own distance, 50 above the look point's rise
        bool zoomed;
        float distance;
    };
    const Case cases[] = {{300.0f, false, 300.0f}, {150.0f, false, own}, {300.0f, true, 350.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.game_horizontal << (c.zoomed ? " zoomed" : ""));
        start_camera_again();
        set_option("camera_turn_response", 1u);
        write_vec(camera + 748, {90, 170, -180});
        write_vec(camera + 760, {-40, 60, 70});
        write_f32(camera + 884, c.game_horizontal);
        if (c.zoomed) {
            slot().zoomed = true;
            slot().distance = 350.0f;
        }
        fennik::input_script_sticks(1.0f, 0.0f);
        follow_frame();
        advance(0.1);
        follow_frame();
        ASSERT_TRUE(slot().engaged);
        // A full stick turned the yaw 15 degrees beyond the engaging angle.
        const float yaw = std::atan2(-180.0f, 90.0f) + 15.0f * degree;
        const float pitch = std::atan2(120.0f, std::hypot(90.0f, 180.0f));
        EXPECT_NEAR(slot().yaw, yaw, 1e-4f);
        EXPECT_NEAR(slot().pitch, pitch, 1e-5f);
        EXPECT_NEAR(slot().distance, c.distance, 0.01f);
        const game::Vec3 eye = slot().target;
        EXPECT_NEAR(std::atan2(eye.z, eye.x), yaw, 1e-4f);
        EXPECT_NEAR(std::atan2(eye.y - 50.0f, std::hypot(eye.x, eye.z)), pitch, 1e-4f);
        EXPECT_NEAR(std::sqrt(eye.x * eye.x + (eye.y - 50) * (eye.y - 50) + eye.z * eye.z), c.distance, 0.05f);
    }
}

TEST_F(FreeCamera, WheelNotchesScaleTheDistanceWithinThePresets) {
    plant_camera(camera, 0, 200.0f);
    struct Step {
        int32_t notches;
        bool flipped;
        float distance;
    };
    const Step steps[] = {{1, false, 200.0f / 1.12f}, {1, true, 200.0f}, {30, false, 100.0f},
                          {-2, false, 100.0f * 1.12f * 1.12f}, {-12, false, 400.0f}};
    for (const Step& s : steps) {
        SDL_Event event = wheel(s.notches, s.flipped);
        EXPECT_EQ(fennik::free_camera_mouse_watch(nullptr, &event), 1);
        follow_frame();
        EXPECT_TRUE(slot().engaged);
        EXPECT_TRUE(slot().zoomed);
        EXPECT_NEAR(slot().distance, s.distance, 0.01f) << s.notches;
    }

    // With the stick alone the wheel is taken but changes nothing.
    set_option("free_camera", 1u);
    SDL_Event event = wheel(3, false);
    fennik::free_camera_mouse_watch(nullptr, &event);
    follow_frame();
    EXPECT_NEAR(slot().distance, 400.0f, 0.01f);
    set_option("free_camera", 2u);
    follow_frame();
    EXPECT_NEAR(slot().distance, 400.0f, 0.01f);
}

TEST_F(FreeCamera, AGameCameraCloserThanEveryPresetPullsTheReachInUnlessToldNot) {
    for (const auto& [no_zoom, reach] : {std::pair{false, 50.0f}, {true, 100.0f}}) {
        SCOPED_TRACE(no_zoom);
        start_camera_again();
        if (no_zoom) set_variable("FENNIK_CAM_NOZOOM", "");
        write_f32(camera + 884, 50.0f);
        SDL_Event event = wheel(1, false);
        fennik::free_camera_mouse_watch(nullptr, &event);
        follow_frame();
        EXPECT_NEAR(slot().distance, 100.0f, 0.01f);
        EXPECT_NEAR(slot().reach, reach, 0.01f);
        EXPECT_NEAR(distance_of(camera + 772), reach, 0.01f);
    }
}

TEST_F(FreeCamera, AGameCameraAtTheNearestPresetKeepsTheReachTheWheelChose) {
    // The game camera sits exactly at the nearest preset, 13.05 above the
    // look point's rise: its distance and the preset's are one root, so it
    // is not closer than every preset and zooming out keeps the reach out.
    write_f32(0x800A34B0, 90.0f);
    write_f32(0x800A34B4, 63.05f);
    write_f32(camera + 884, 90.0f);
    write_f32(camera + 836, 63.05f);
    SDL_Event event = wheel(-2, false);
    fennik::free_camera_mouse_watch(nullptr, &event);
    follow_frame();
    const float zoomed_out = 100.0f * std::pow(1.12f, 2.0f);
    EXPECT_NEAR(slot().distance, zoomed_out, 0.01f);
    EXPECT_NEAR(slot().reach, zoomed_out, 0.01f);
    EXPECT_NEAR(distance_of(camera + 772), zoomed_out, 0.01f);
}

TEST_F(FreeCamera, ClicksCycleNearestMiddleFarthest) {
    set_variable("FENNIK_TEST_ZOOM", "1.05;2.05;3.05");
    std::vector<float> chosen;
    for (int frame = 0; frame <= 36; frame++) {
        follow_frame();
        if (chosen.empty() || chosen.back() != slot().distance) chosen.push_back(slot().distance);
        advance(0.1);
    }
    EXPECT_EQ(chosen, (std::vector<float>{0.0f, 250.0f, 400.0f, 100.0f}));
    EXPECT_TRUE(slot().zoomed);
}

TEST_F(FreeCamera, PitchRaiseGrowsBelowTheFloorLimitUpTo80DegreesAndIsSpentFirst) {
    set_option("camera_turn_response", 1u);
    // Full stick up: the eye goes down 7.5 degrees a 0.1 s frame.
    fennik::input_script_sticks(0.0f, 1.0f);
    follow_frame();
    const float floor = -std::asin(26.0f / 100.0f);
    std::vector<float> raises;
    for (int frame = 0; frame < 16; frame++) {
        advance(0.1);
        follow_frame();
        EXPECT_GE(slot().pitch, floor - 1e-6f);
        raises.push_back(slot().pitch_raise / degree);
    }
    // At 0, -7.5 and -15 degrees the eye is above the limit (-15.07).
    EXPECT_EQ(raises[1], 0.0f);
    EXPECT_NEAR(raises[2], -15.07f + 22.5f, 0.01f);
    for (size_t i = 3; i < 12; i++) EXPECT_NEAR(raises[i] - raises[i - 1], 7.5f, 0.01f) << i;
    EXPECT_NEAR(raises[12], 80.0f, 1e-3f);
    EXPECT_NEAR(raises[15], 80.0f, 1e-3f) << "never beyond 80 degrees";
    EXPECT_NEAR(slot().pitch, floor, 1e-5f);

    // Stick down: the raise is used up before the eye moves.
    fennik::input_script_sticks(0.0f, -1.0f);
    advance(0.1);
    follow_frame();
    EXPECT_NEAR(slot().pitch_raise / degree, 72.5f, 0.01f);
    EXPECT_NEAR(slot().pitch, floor, 1e-5f);
}

TEST_F(FreeCamera, ACorridorTurnsTheSightToTheOpenSideAndEasesThere) {
    // Blocked 25 ahead; beyond 20 to either side the way is open (45 degrees
    // is the first side angle that passes; 15 and 30 hit the wall).
    world.wall_x = 25.0f;
    world.wall_z0 = -20.0f;
    world.wall_z1 = 20.0f;
    plant_camera(camera, 0, 200.0f);
    const float toward = 1.0f - std::exp(-0.1f / 0.12f), back = 1.0f - std::exp(-0.1f / 0.6f);
    struct Case {
        float side, expected;  // degrees
    };
    const Case cases[] = {
        {0.0f, 45.0f},  // the eased direction would still be blocked: it snaps
        {40.0f, 40.0f + 5.0f * toward},
        {-40.0f, -40.0f - 5.0f * toward},
        {60.0f, 60.0f - 15.0f * back},
        {44.9f, 45.0f},  // within 0.2 degrees after easing: settled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        start_camera_again();
        fennik::FreeCameraSlot& s = slot();
        s.engaged = true;
        s.distance = s.reach = 200.0f;
        s.side = c.side * degree;
        const double now = fennik::vi_seconds();
        s.update_time = s.input_time = now;
        advance(0.1);
        follow_frame();
        EXPECT_NEAR(s.side / degree, c.expected, 0.01f);
        EXPECT_EQ(s.lift, 0.0f);
        const game::Vec3 eye = read_vec(camera + 760);
        EXPECT_NEAR(std::atan2(eye.z, eye.x) / degree, c.expected, 0.01f);
        EXPECT_GT(std::hypot(eye.x, eye.z), 60.0f) << "the eye stays far off";
    }
}

TEST_F(FreeCamera, AnObstacleTheSightMetHoldsTheDistanceTenFramesAfterItGoes) {
    // 200 away, then a wall 100 ahead for 12 frames: longer than a hold
    // lasts, so only renewing it while the wall stays keeps it afterwards.
    // A hold the game's placement made instead grows back 6 units a frame.
    for (const bool by_sight : {true, false}) {
        SCOPED_TRACE(by_sight ? "by sight" : "by the placement");
        start_camera_again();
        world.wall_x = test::CameraWorld::none;
        fennik::FreeCameraSlot& s = slot();
        s.engaged = true;
        s.distance = s.reach = 200.0f;
        follow_frame();
        ASSERT_NEAR(s.target.x, 200.0f, 0.01f);
        world.wall_x = 100.0f;
        for (int frame = 0; frame < 12; frame++) follow_frame();
        const float held = s.hold_distance;  // the wall, to within the probe's 2 units
        ASSERT_GT(held, 98.0f);
        ASSERT_LT(held, 102.0f);
        EXPECT_TRUE(s.hold_by_sight);
        EXPECT_EQ(s.hold_frames, 9);
        s.hold_by_sight = by_sight;

        world.wall_x = test::CameraWorld::none;
        std::vector<float> shown;
        for (int frame = 0; frame < 11; frame++) {
            follow_frame();
            shown.push_back(s.target.x);
        }
        for (int frame = 0; frame < 9; frame++) EXPECT_NEAR(shown[frame], held, 1e-3f) << frame;
        if (by_sight) {
            EXPECT_NEAR(shown[9], 200.0f, 0.01f) << "the hold ends once its frames are spent";
            EXPECT_EQ(s.hold_distance, 0.0f);
        } else {
            EXPECT_NEAR(shown[9], held + 6.0f, 1e-3f);
            EXPECT_NEAR(shown[10], held + 12.0f, 1e-3f);
        }
    }
}

TEST_F(FreeCamera, TheWalkAlongTheGroundStopsTheEyeWhereItWouldComeTooCloseToTheFloor) {
    struct Case {
        const char* what;
        float floor_y, rise_per_x, pitch;  // degrees
        float distance, eye_y, last_ground;
    };
    // Rising 26 units over 117 along the level sight: the eye comes within
    // 24 units of the floor past 117; three halvings of 80..120 stop it at
    // 115, the last free step stood on the floor at 80.
    // A floor 20 up under a sight 10 degrees down: blocked in the first step
    // (free up to 34.5); the eye stays at least 60 out and is lifted to 24
    // above the floor.
    const Case cases[] = {
        {"rising floor", 0.0f, 26.0f / 117.0f, 0.0f, 115.0f, 50.0f, 80.0f * 26.0f / 117.0f},
        {"raised floor", 20.0f, 0.0f, -10.0f, 60.0f, 44.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_camera_again();
        world.floor_y = c.floor_y;
        world.floor_rise_per_x = c.rise_per_x;
        fennik::FreeCameraSlot& s = slot();
        s.engaged = true;
        s.distance = s.reach = 200.0f;
        s.pitch = c.pitch * degree;
        follow_frame();
        const game::Vec3 eye = s.target;
        EXPECT_NEAR(std::hypot(eye.x, eye.z), c.distance * std::cos(c.pitch * degree), 0.01f);
        EXPECT_NEAR(eye.y, c.eye_y, 0.01f);
        EXPECT_NEAR(s.last_ground, c.last_ground, 1e-3f);
    }
}

TEST_F(FreeCamera, WithNoSideOpenTheSightLiftsToTheFirstClearPitch) {
    // Looking toward -x (7.5 degrees off the axis so that no side runs along
    // the wall) over a floor rising 4.2 in 1 that way, with a wall 10
    // behind: every side is blocked within 120; lifting the sight 60 degrees
    // still meets the floor within 60, 70 does not (though it does within
    // 120, which is the sides' test, not the lift's). A floor rising 12 in 1
    // leaves no pitch open either.
    struct Case {
        float rise;
        float lift;  // degrees
    };
    for (const Case& c : {Case{4.2f, 70.0f}, Case{12.0f, 0.0f}}) {
        SCOPED_TRACE(c.rise);
        start_camera_again();
        world.floor_rise_per_x = -c.rise;
        world.wall_x = 10.0f;
        fennik::FreeCameraSlot& s = slot();
        s.engaged = true;
        s.distance = s.reach = 200.0f;
        s.yaw = 187.5f * degree;
        follow_frame();
        EXPECT_NEAR(s.lift / degree, c.lift, 1e-3f);
        EXPECT_EQ(s.side, 0.0f);
        if (c.lift > 0.0f) {
            const game::Vec3 eye = s.target;
            // Along the lifted sight, or above it where the floor lifted the eye.
            EXPECT_GE(std::atan2(eye.y - 50.0f, std::hypot(eye.x, eye.z)) / degree, c.lift - 0.01f);
            EXPECT_NEAR(std::atan2(eye.z, eye.x) / degree, 187.5f - 360.0f, 0.01f);
        }
    }
}

TEST_F(FreeCamera, TheGroundUnderThePlayerTiltsTheSight) {
    // Measured: the player walks 30 units along the view direction up a
    // floor rising 1 in 5.
    world.floor_rise_per_x = 0.2f;
    constexpr uint32_t player = 0x800CC2D0;
    write_u8(player + 0x100, 1);
    write_f32(player + 0x18, 10.0f);
    SDL_Event event = wheel(1, false);
    fennik::free_camera_mouse_watch(nullptr, &event);
    follow_frame();
    ASSERT_TRUE(slot().has_slope_sample);
    EXPECT_EQ(slot().slope_sample.y, 0.0f) << "the sample stands on the floor found below the player";
    write_f32(player + 0x14, 30.0f);
    advance(0.1);
    follow_frame();
    EXPECT_NEAR(slot().slope, -0.2f, 1e-5f);
    EXPECT_NEAR(slot().smoothed_slope, -0.2f * (1.0f - std::exp(-0.2f)), 1e-5f);

    // Off the ground the sample goes; a test value stands in for the slope.
    write_u8(player + 0x100, 0);
    set_variable("FENNIK_TEST_SLOPE", "0.5");
    advance(0.1);
    follow_frame();
    EXPECT_FALSE(slot().has_slope_sample);
    EXPECT_EQ(slot().slope, 0.5f);
}

} // namespace
