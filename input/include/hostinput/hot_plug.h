#pragma once
// Controllers coming and going, and their motion sensors.
//
// The event pump hands controller events to handle_controller_event on the
// main thread. An added controller is opened, registered with the device
// state, has its gyroscope and accelerometer switched on and gets a profile
// of its own, keyed by its identity and remembered; in single-player mode a
// controller not yet remembered waits until the mode ends. Added and removed
// controllers are reported on standard output ("Controller added: <index>",
// its instance id and path; "Controller removed: <id>"). A removed controller
// stays open, since player slots may still hold its handle; close_controllers
// closes every one at shutdown.
#include <cstdint>

#include "hostinput/device_identity.h"

typedef union SDL_Event SDL_Event;
typedef struct SDL_ControllerSensorEvent SDL_ControllerSensorEvent;

namespace hostinput {

// Handles SDL_CONTROLLERDEVICEADDED, SDL_CONTROLLERDEVICEREMOVED and
// SDL_CONTROLLERSENSORUPDATE; false (nothing done) for any other event.
bool handle_controller_event(const SDL_Event& event);
void handle_controller_added(int device_index);
void handle_controller_removed(int32_t instance_id);
// Accelerometer samples are kept in g; a gyroscope sample runs the
// controller's motion processor and adds its pitch and yaw (degrees per
// second) to the gyro motion the next poll publishes.
void handle_sensor_update(const SDL_ControllerSensorEvent& event);

// The profile keyed by the identity string, created as "Controller" with the
// default controller mappings when there is none.
int get_or_create_device_profile(const DeviceIdentity& identity);
// Gives the controllers that connected during single-player mode their
// profiles; the single-player exit handler by default.
void assign_pending_device_profiles();

// Closes every controller handle this module opened and forgets the entries.
// For shutdown, once nothing reads input any more.
void close_controllers();

} // namespace hostinput
