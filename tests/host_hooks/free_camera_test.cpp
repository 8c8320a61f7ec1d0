// The free camera's input path and orbit update on a console with a camera
// record, the game's distance presets and a floor-and-wall world.
#include <SDL2/SDL.h>

#include <cmath>

#include "free_camera_fixture.h"
#include "host/controllers.h"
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
    EXPECT_TRUE(fennik::free_camera_button(0));
    fennik::free_camera_stick(1, &x, &y);
    EXPECT_FLOAT_EQ(x, -1.0f);
    EXPECT_FALSE(fennik::free_camera_button(1));
    fennik::free_camera_stick(2, &x, &y);
    EXPECT_EQ(x, 0.0f) << "a player without a controller";
    EXPECT_FALSE(fennik::free_camera_button(2));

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
