#pragma once
// The device layer: keyboard and mouse state taken at each poll, the open
// game controllers with their motion, the mouse and gyro motion gathered
// between two polls, and the reads built on them: whether a binding is held,
// its analog value, the stick deadzone and the scaled mouse and gyro motion.
//
// The event pump registers controllers and adds motion on the main thread;
// polls and reads run where the host reads input for the game. The
// controller lock guards the controller entries and the open list, the motion
// lock the mouse and gyro motion; the controller lock is always taken first.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "hostinput/bindings.h"
#include "hostinput/motion.h"

typedef struct _SDL_GameController SDL_GameController;

namespace hostinput {

// Where a poll takes the keyboard and mouse state from; SDL by default.
class DeviceSource {
public:
    virtual ~DeviceSource() = default;
    // A live array, one byte per scancode, nonzero while held; its length in `count`.
    virtual const uint8_t* keyboard_state(int& count) = 0;
    virtual uint32_t modifier_state() = 0;
    // Bit b-1 is set while mouse button b is held.
    virtual uint32_t mouse_buttons() = 0;
};

// The source must outlive its use; null puts SDL back.
void set_device_source(DeviceSource* source);

struct ControllerEntry {
    SDL_GameController* controller = nullptr; // null when a lookup made the entry first
    float accelerometer[3]{};                 // last sample, in g
    // Still-window calibration with gravity assistance, from the entry's start.
    MotionProcessor motion{AutoCalibrationFlags::StillDetect | AutoCalibrationFlags::GravityAssist};
    uint32_t gyro_timestamp = 0;              // SDL event time of the last gyro sample, ms
    float gyro_delta[2]{};                    // published at the last poll
    float pending_gyro[2]{};                  // summed since the last poll
};

void poll_inputs();

bool is_input_pressed(int player, InputField field);
float get_input_analog(int player, InputField field);
bool is_any_input_pressed(int player, const InputField* bindings, size_t count);
// The sum of the analog values, clamped to [0, 1].
float get_input_analog_sum(int player, const InputField* bindings, size_t count);

bool get_controller_button(int player, int button);
// The reading in the direction the signed axis id names, in [0, 1].
float get_controller_axis(int player, int axis_id);
bool is_mouse_button_pressed(int button);
// Return with Alt held toggles the window mode, so it does not count as Return.
bool is_key_suppressed(int scancode, uint32_t modifiers);
// An input whose press answered a menu, a question, a binding capture or a
// window action belongs to it until released: the game's reads of it stay
// false until its release comes as an event (release_input) or a poll finds
// it up. A key or a mouse button, or a button of the controller with the
// given instance id.
constexpr int32_t kNoController = -1;
void claim_input(InputField field, int32_t controller = kNoController);
void release_input(InputField field, int32_t controller = kNoController);
bool is_input_claimed(InputField field, int32_t controller = kNoController);
// A controller's button as the game reads it: held and not claimed.
bool is_controller_button_held(SDL_GameController* controller, int button);

// Square deadzone from the joystick deadzone setting, each axis on its own.
void apply_joystick_deadzone(float x, float y, float* out_x, float* out_y);
void get_right_stick(int player, float* out_x, float* out_y);
void get_mouse_deltas(float* out_x, float* out_y);
void get_gyro_deltas(int player, float* out_x, float* out_y);

SDL_GameController* find_controller_by_instance_id(int32_t id);
bool is_any_controller_open();
// The entry of the id, created empty when missing. The reference stays valid
// until remove_controller erases the entry, which only the event pump's
// thread does; its gyro fields belong to the motion lock.
ControllerEntry& get_controller_entry(int32_t id);
void register_controller(SDL_GameController* controller);
void remove_controller(int32_t id);
void add_mouse_motion(float x, float y);
void add_gyro_motion(int32_t id, float x, float y);
// Makes binding reads of the right stick's axes read 0.
void set_right_stick_suppressed(bool on);

} // namespace hostinput
