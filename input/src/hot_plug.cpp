// Controller hot-plug and motion-sensor samples, on the event pump's thread.
#include "hostinput/hot_plug.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "device_state.h"
#include "hostinput/devices.h"
#include "hostinput/players.h"
#include "hostinput/profiles.h"

namespace hostinput {
namespace {

constexpr float kStandardGravity = 9.80665f; // m/s² per g
// SDL reports the gyro in radians per second; the motion processor works in degrees per second.
constexpr float kGyroDegreesPerRadian = 57.29578f;
constexpr float kSecondsPerMillisecond = 0.001f;
// Lets a turn whose axis is up to about 45 degrees off gravity count as yaw at its full speed,
// since cos(45°) * 1.41 is about 1.
constexpr float kYawRelax = 1.41f;

// The mutex guards both containers and is held only while they are touched, not during the
// profile, registration or SDL close calls.
struct HotPlugState {
    std::mutex mutex;
    // Controllers that connected in single-player mode while not remembered.
    std::unordered_map<uint64_t, DeviceIdentity> pending;
    // Every handle opened here, once per open.
    std::vector<SDL_GameController*> opened;
};

HotPlugState& hot_plug() {
    static HotPlugState state;
    return state;
}

bool all_finite(const float (&values)[3]) {
    return std::all_of(std::begin(values), std::end(values), [](float v) { return std::isfinite(v); });
}

// Both sensors are needed together, because each gyro sample is processed with the latest
// accelerometer reading; a controller with only one of them gets neither switched on.
void enable_motion_sensors(SDL_GameController* controller) {
    if (SDL_GameControllerHasSensor(controller, SDL_SENSOR_GYRO) &&
        SDL_GameControllerHasSensor(controller, SDL_SENSOR_ACCEL)) {
        SDL_GameControllerSetSensorEnabled(controller, SDL_SENSOR_GYRO, SDL_TRUE);
        SDL_GameControllerSetSensorEnabled(controller, SDL_SENSOR_ACCEL, SDL_TRUE);
    }
}

// The gyro event drives the motion processing: the accelerometer handler only stores its reading,
// and the sample is handed on here with the time since the last gyro event.
void gyro_sample(const SDL_ControllerSensorEvent& event) {
    ControllerEntry& entry = get_controller_entry(event.which);
    // The difference is taken modulo 2^32, so it survives the wrap of SDL's millisecond clock: 5
    // after 4294967290 gives 11 ms.
    const float dt = static_cast<float>(static_cast<uint32_t>(event.timestamp - entry.gyro_timestamp)) *
                     kSecondsPerMillisecond;
    const float* a = entry.accelerometer;
    entry.motion.process_sample(event.data[0] * kGyroDegreesPerRadian, event.data[1] * kGyroDegreesPerRadian,
                                event.data[2] * kGyroDegreesPerRadian, a[0], a[1], a[2], dt);
    entry.gyro_timestamp = event.timestamp;
    // Read only after process_sample, which refreshes both the calibrated gyro and the gravity
    // direction.
    PlayerGyro turn = player_space_gyro(entry.motion.calibrated_gyro(), entry.motion.gravity(), kYawRelax);
    add_gyro_motion(event.which, turn.pitch, turn.yaw);
}

} // namespace

bool handle_controller_event(const SDL_Event& event) {
    switch (event.type) {
    // SDL puts a device index in this event, but an instance ID in the removal and sensor events;
    // the two must not be mixed.
    case SDL_CONTROLLERDEVICEADDED: handle_controller_added(event.cdevice.which); return true;
    case SDL_CONTROLLERDEVICEREMOVED: handle_controller_removed(event.cdevice.which); return true;
    case SDL_CONTROLLERSENSORUPDATE: handle_sensor_update(event.csensor); return true;
    default: return false;
    }
}

void handle_controller_added(int device_index) {
    SDL_GameController* controller = SDL_GameControllerOpen(device_index);
    std::printf("Controller added: %d\n", device_index);
    if (!controller) return;
    SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller);
    const char* path = SDL_JoystickPath(joystick);
    std::printf("  Instance ID: %d\n", SDL_JoystickInstanceID(joystick));
    std::printf("  Path: %s\n", path ? path : "");

    HotPlugState& state = hot_plug();
    {
        std::lock_guard lock(state.mutex);
        // SDL counts opens of the same controller, so each successful open is recorded, even a
        // repeated one, to be matched by one close.
        state.opened.push_back(controller);
    }
    register_controller(controller);
    enable_motion_sensors(controller);

    DeviceIdentity identity = get_device_identity(controller);
    // A controller that already has a profile keeps it, and nothing is created or queued.
    if (find_device_profile(identity) >= 0) return;
    if (is_single_player_mode()) {
        std::lock_guard lock(state.mutex);
        // No profile is made yet; the identity waits for assign_pending_device_profiles.
        // Reconnecting with the same hash replaces the entry instead of adding a second one.
        state.pending.insert_or_assign(identity.hash, identity);
    } else {
        assign_device_profile(identity, get_or_create_device_profile(identity));
    }
}

void handle_controller_removed(int32_t instance_id) {
    std::printf("Controller removed: %d\n", instance_id);
    remove_controller(instance_id);
}

void handle_sensor_update(const SDL_ControllerSensorEvent& event) {
    // One bad sample would stay in the controller's bias and orientation.
    if (!all_finite(event.data)) return;
    // Stored in g, so 9.80665 m/s² becomes 1.0, and used by the gyro samples that follow.
    if (event.sensor == SDL_SENSOR_ACCEL) {
        float* accelerometer = get_controller_entry(event.which).accelerometer;
        for (int i = 0; i < 3; ++i) accelerometer[i] = event.data[i] / kStandardGravity;
    } else if (event.sensor == SDL_SENSOR_GYRO) {
        gyro_sample(event);
    }
}

int get_or_create_device_profile(const DeviceIdentity& identity) {
    const std::string key = get_device_identity_string(identity);
    int profile = find_profile_by_key(key);
    if (profile < 0) {
        profile = add_profile(key, "Controller", InputDevice::Controller, false);
        // Defaults are applied only to a profile just added, so an existing one found by its key
        // keeps its bindings.
        reset_profile_to_defaults(profile, InputDevice::Controller);
    }
    return profile;
}

void assign_pending_device_profiles() {
    std::unordered_map<uint64_t, DeviceIdentity> pending;
    {
        HotPlugState& state = hot_plug();
        std::lock_guard lock(state.mutex);
        // Swapping empties the shared map and lets the profile calls run without the lock; a
        // second call finds nothing left to assign.
        pending.swap(state.pending);
    }
    for (const auto& [hash, identity] : pending) {
        assign_device_profile(identity, get_or_create_device_profile(identity));
    }
}

// Works in a fixed order: take over the list of handles, drop the controller entries that refer to
// them, then close them. Closing first would leave entries pointing at freed controllers for other
// users of the device state.
void close_controllers() {
    std::vector<SDL_GameController*> opened;
    {
        HotPlugState& state = hot_plug();
        std::lock_guard lock(state.mutex);
        opened.swap(state.opened);
    }
    DeviceState& d = devices();
    {
        std::lock_guard lock(d.controller_mutex);
        std::erase_if(d.entries, [&](const auto& item) {
            return std::find(opened.begin(), opened.end(), item.second.controller) != opened.end();
        });
        d.open_controllers.clear();
    }
    // One close per recorded open, which brings SDL's count for these opens back down.
    for (SDL_GameController* controller : opened) SDL_GameControllerClose(controller);
}

} // namespace hostinput
