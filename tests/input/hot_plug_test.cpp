// Hot-plug and sensor samples on SDL virtual controllers, with the
// events going through SDL's own queue.
#include "hostinput/hot_plug.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "hostinput/devices.h"
#include "hostinput/profiles.h"
#include "hostinput/ui_queries.h"
#include "input_fakes.h"
#include "virtual_pad.h"

namespace hot_plug_test {

using namespace hostinput;

// Hands every queued event to the controller handling, as the event pump does.
void pump() {
    // SDL_PollEvent also gathers new device events itself, so an attach or detach just made is
    // picked up here. One plug can queue several events, hence the loop until the queue is empty.
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle_controller_event(event);
}

// Shared by both suites below, which are aliases of it. A test's InputScope is a local, so its
// destructor polls and empties the assignment before TearDown closes the controllers.
class HotPlugTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::start_sdl_controllers();
        // Drops whatever starting SDL queued, so the first pump of a test sees only that test's
        // events.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        close_controllers();
        // Counts down because detaching a device shifts the later indices: with two pads, removing
        // 0 first would move the other to 0 and the loop would pass it by. Physical controllers on
        // the machine are left alone.
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i) {
            if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
        }
        // The detaches queue removal events of their own, which the next test must not receive.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    // Attaches a controller and lets the handling see it; its instance id.
    static SDL_JoystickID plug(const test::VirtualSpec& spec) {
        int index = test::attach_virtual_controller(spec);
        // EXPECT rather than ASSERT, since ASSERT can only be used in a function returning void.
        EXPECT_GE(index, 0) << SDL_GetError();
        // The device index is valid only until the device list changes, so it is turned into the
        // lasting instance id at once.
        SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
        pump();
        return id;
    }
    static std::string plug_output(const test::VirtualSpec& spec, SDL_JoystickID* id) {
        testing::internal::CaptureStdout();
        *id = plug(spec);
        return testing::internal::GetCapturedStdout();
    }
    static std::string unplug_output(SDL_JoystickID id) {
        testing::internal::CaptureStdout();
        // Detaching alone reports nothing to the handling; the pump does, so both stay inside the
        // capture.
        test::detach_virtual_controller(id);
        pump();
        return testing::internal::GetCapturedStdout();
    }
    static InputMapping default_controller_mapping() {
        // A separate store works out the expected defaults without adding a profile to the shared
        // one, which would upset the counts the tests compare.
        ProfileStore fresh;
        int p = fresh.add_profile("d", "D", InputDevice::Controller, false);
        fresh.apply_default_mappings(p, InputDevice::Controller);
        return fresh.get_profile(p).mappings;
    }
};

using ControllerHotPlug = HotPlugTest;

TEST_F(ControllerHotPlug, ANewControllerIsReportedAndGetsItsOwnRememberedProfile) {
    test::InputScope scope(false);
    // Neither the fixture nor InputScope removes profiles, so counts are compared with the
    // starting value and not with fixed numbers.
    const int profiles_before = get_profile_count();
    // Each plugging test has its own product id, so none meets a profile remembered from another.
    const test::VirtualSpec spec{.vendor = 0x2A01, .product = 0x0101, .name = "Hot-plug pad"};

    SDL_JoystickID id = -1;
    std::string added = plug_output(spec, &id);
    // The pad is expected at device index 0. SDL may have no path for it, which should print as
    // empty text.
    const char* path = SDL_JoystickPathForIndex(0);
    EXPECT_EQ(added, "Controller added: 0\n  Instance ID: " + std::to_string(id) + "\n  Path: " +
                         (path ? path : "") + "\n");
    SDL_GameController* controller = find_controller_by_instance_id(id);
    ASSERT_NE(controller, nullptr);

    ASSERT_EQ(get_profile_count(), profiles_before + 1);
    // New profiles go at the end: with 3 before, the new one has index 3 and the count becomes 4.
    const int profile = profiles_before;
    EXPECT_EQ(get_profile_name(profile), "Controller");
    EXPECT_EQ(get_profile(profile).key, get_device_identity_string(get_device_identity(controller)));
    EXPECT_EQ(get_profile(profile).mappings, default_controller_mapping());
    EXPECT_EQ(get_controller_profile_index(controller), profile);

    EXPECT_EQ(unplug_output(id), "Controller removed: " + std::to_string(id) + "\n");
    EXPECT_EQ(find_controller_by_instance_id(id), nullptr);

    // The same model comes back: its remembered profile, no new one.
    SDL_JoystickID again = -1;
    plug_output(spec, &again);
    // SDL gives every attach a new instance id, so the profile can only be found again through the
    // device identity used as its key.
    EXPECT_NE(again, id);
    EXPECT_EQ(get_profile_count(), profiles_before + 1);
    EXPECT_EQ(get_controller_profile_index(find_controller_by_instance_id(again)), profile);
}

TEST_F(ControllerHotPlug, InSinglePlayerModeANewControllerWaitsForTheModeToEnd) {
    test::InputScope scope(true);
    const int profiles_before = get_profile_count();
    SDL_JoystickID id = -1;
    plug_output({.vendor = 0x2A01, .product = 0x0202, .name = "Waiting pad"}, &id);
    SDL_GameController* controller = find_controller_by_instance_id(id);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(get_profile_count(), profiles_before);
    // -1 means that no profile is assigned.
    EXPECT_EQ(get_controller_profile_index(controller), -1);

    // No event is pumped after this, so the switch itself must create and assign the profile for a
    // controller that is already open.
    set_single_player_mode(false);
    EXPECT_EQ(get_profile_count(), profiles_before + 1);
    EXPECT_EQ(get_controller_profile_index(controller), profiles_before);
}

TEST_F(ControllerHotPlug, ARemovedControllerReadsReleasedForItsPlayer) {
    test::InputScope scope(false);
    SDL_JoystickID id = -1;
    plug_output({.vendor = 0x2A01, .product = 0x0303}, &id);
    SDL_GameController* controller = find_controller_by_instance_id(id);
    ASSERT_NE(controller, nullptr);
    PlayerSlotList slots;
    slots.add_controller(controller);
    test::InputScope::commit(slots);
    // A virtual button is only stored until the next SDL update; poll_inputs then takes the
    // updated state. All three steps are needed before the read.
    SDL_JoystickSetVirtualButton(SDL_GameControllerGetJoystick(controller), SDL_CONTROLLER_BUTTON_A, 1);
    SDL_GameControllerUpdate();
    poll_inputs();
    ASSERT_TRUE(get_controller_button(0, SDL_CONTROLLER_BUTTON_A));

    unplug_output(id);
    // The test leaves the assignment as it was, so the poll runs with the player's device gone.
    // From here the old controller pointer is not used, only the id.
    poll_inputs();
    EXPECT_FALSE(get_controller_button(0, SDL_CONTROLLER_BUTTON_A));
    EXPECT_EQ(find_controller_by_instance_id(id), nullptr);
}

using Sensors = HotPlugTest;

// No device is attached under this id. Samples are filed by the id in the event alone, so the
// tests remove the entry themselves.
constexpr SDL_JoystickID kSensorPad = 4242;

// SDL stamps a pushed event with its own clock.
void push_sensor(SDL_SensorType sensor, float x, float y, float z) {
    SDL_Event event{};
    event.csensor.type = SDL_CONTROLLERSENSORUPDATE;
    event.csensor.which = kSensorPad;
    event.csensor.sensor = sensor;
    event.csensor.data[0] = x;
    event.csensor.data[1] = y;
    event.csensor.data[2] = z;
    // SDL_PushEvent returns 1 when queued, 0 when filtered out and a negative value on error.
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

PlayerGyro published_gyro() {
    PlayerGyro turn;
    get_gyro_deltas(0, &turn.pitch, &turn.yaw);
    return turn;
}

TEST_F(Sensors, AccelerometerSamplesAreKeptInG) {
    test::InputScope scope(true);
    push_sensor(SDL_SENSOR_ACCEL, 1.0f, -19.6133f, 0.5f);
    pump();
    const float* a = get_controller_entry(kSensorPad).accelerometer;
    EXPECT_EQ(a[0], 1.0f / 9.80665f);
    // One g is 9.80665 m/s², so -19.6133 becomes -2 g. Exact comparison works because the expected
    // value uses the same float division.
    EXPECT_EQ(a[1], -19.6133f / 9.80665f);
    EXPECT_EQ(a[2], 0.5f / 9.80665f);
    remove_controller(kSensorPad);
}

TEST_F(Sensors, APureXRotationGivesPitchPublishedAtTheNextPoll) {
    test::InputScope scope(true);
    push_sensor(SDL_SENSOR_GYRO, 0.5f, 0.0f, 0.0f);
    pump();
    EXPECT_EQ(published_gyro().pitch, 0.0f) << "not before the poll";
    poll_inputs();
    PlayerGyro turn = published_gyro();
    // SDL reports radians per second: 0.5 rad/s is about 28.65 degrees per second.
    EXPECT_FLOAT_EQ(turn.pitch, 0.5f * 57.29578f);
    EXPECT_EQ(turn.yaw, 0.0f);
    const uint32_t stamp = get_controller_entry(kSensorPad).gyro_timestamp;

    // A sample that is not a number is dropped whole.
    SDL_Delay(2);
    push_sensor(SDL_SENSOR_GYRO, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f);
    pump();
    poll_inputs();
    EXPECT_EQ(published_gyro().pitch, 0.0f);
    // The delay gave the dropped sample a later time, so an unchanged stamp shows it was not
    // recorded.
    EXPECT_EQ(get_controller_entry(kSensorPad).gyro_timestamp, stamp);
    remove_controller(kSensorPad);
}

// Built for direct calls to handle_sensor_update, because pushing the event would replace the
// chosen timestamp.
SDL_ControllerSensorEvent sensor_event(SDL_JoystickID id, SDL_SensorType sensor, uint32_t ms, float x, float y,
                                       float z) {
    SDL_ControllerSensorEvent event{};
    event.type = SDL_CONTROLLERSENSORUPDATE;
    event.which = id;
    event.sensor = sensor;
    event.timestamp = ms;
    event.data[0] = x;
    event.data[1] = y;
    event.data[2] = z;
    return event;
}

// Each gyro sample runs the controller's processor on degrees per second,
// the last accelerometer sample in g, and the milliseconds since the
// controller's previous gyro sample (since SDL's time 0 for the first, and
// across the wrap of SDL's 32-bit clock) as seconds.
TEST_F(Sensors, AGyroSampleFeedsTheProcessorItsTimeSinceTheLastOne) {
    test::InputScope scope(true);
    constexpr SDL_JoystickID kPad = 4343;
    const float rad[3] = {0.3f, -0.2f, 0.5f};
    const float accel[3] = {1.5f, 8.0f, -4.5f}; // m/s², tilted
    // A reference processor fed in step with the controller's. It keeps state, so it needs the
    // same flags and every sample in the same order for the exact comparisons to hold.
    MotionProcessor expected(AutoCalibrationFlags::StillDetect | AutoCalibrationFlags::GravityAssist);
    const auto expect_sample = [&](uint32_t ms) {
        const float seconds = static_cast<float>(ms) * 0.001f;
        expected.process_sample(rad[0] * 57.29578f, rad[1] * 57.29578f, rad[2] * 57.29578f, accel[0] / 9.80665f,
                                accel[1] / 9.80665f, accel[2] / 9.80665f, seconds);
        const MotionProcessor& motion = get_controller_entry(kPad).motion;
        EXPECT_EQ(motion.orientation(), expected.orientation()) << ms << " ms";
        EXPECT_EQ(motion.gravity(), expected.gravity()) << ms << " ms";
        EXPECT_EQ(motion.calibrated_gyro(), expected.calibrated_gyro()) << ms << " ms";
    };

    // Must come before the gyro samples, which use the stored reading. Its own time does not
    // count: the first gyro step is 1500 ms, not 300.
    handle_sensor_update(sensor_event(kPad, SDL_SENSOR_ACCEL, 1200, accel[0], accel[1], accel[2]));
    handle_sensor_update(sensor_event(kPad, SDL_SENSOR_GYRO, 1500, rad[0], rad[1], rad[2]));
    expect_sample(1500);
    handle_sensor_update(sensor_event(kPad, SDL_SENSOR_GYRO, 1750, rad[0], rad[1], rad[2]));
    expect_sample(250);
    get_controller_entry(kPad).gyro_timestamp = 0xFFFFFF9Cu; // 100 ms before the wrap
    // In unsigned 32-bit arithmetic 0x64 - 0xFFFFFF9C is 200: 100 ms up to the wrap and 100 after
    // it.
    handle_sensor_update(sensor_event(kPad, SDL_SENSOR_GYRO, 0x64u, rad[0], rad[1], rad[2]));
    expect_sample(200);
    EXPECT_EQ(get_controller_entry(kPad).gyro_timestamp, 0x64u);
    remove_controller(kPad);
}

TEST_F(Sensors, WithGravityAlongYARotationAboutYIsYaw) {
    test::InputScope scope(true);
    push_sensor(SDL_SENSOR_ACCEL, 0.0f, 9.80665f, 0.0f);
    pump();
    // Lying flat for 30 s: gravity settles along -Y.
    uint32_t ms = 0;
    for (int i = 0; i < 3000; ++i) {
        SDL_ControllerSensorEvent still{};
        still.type = SDL_CONTROLLERSENSORUPDATE;
        still.which = kSensorPad;
        still.sensor = SDL_SENSOR_GYRO;
        // Stamps run from 10 to 30000, so each step is 10 ms without the test waiting in real
        // time.
        still.timestamp = ms += 10;
        handle_sensor_update(still);
    }
    // Takes away motion gathered while settling, leaving only the next sample for the poll that is
    // checked.
    poll_inputs();
    push_sensor(SDL_SENSOR_GYRO, 0.0f, 0.5f, 0.0f);
    pump();
    poll_inputs();
    PlayerGyro turn = published_gyro();
    EXPECT_FLOAT_EQ(turn.yaw, 0.5f * 57.29578f);
    EXPECT_EQ(turn.pitch, 0.0f);
    remove_controller(kSensorPad);
}

} // namespace hot_plug_test
