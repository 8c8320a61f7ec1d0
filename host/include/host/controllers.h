#pragma once
// The front end's controllers: SDL game controllers, the keyboard and the
// mouse turned into the console pad state of at most four players. A
// controller joins the first free player slot when one of its buttons is
// pressed and keeps it until it disconnects; player 0 also plays on the
// keyboard and mouse. The main thread refreshes the controller list; the
// runtime's reads come from game threads. Both lists are guarded by one
// mutex that is never held across a call into another unit.
#include <SDL2/SDL_events.h>

#include <cstdint>

#include "host/libultra_extras.h"
#include "hostinput/bindings.h"

typedef struct _SDL_GameController SDL_GameController;

namespace fennik {

inline constexpr int max_pad_players = 4;

// The runtime's controller read with the host's filters; whether the
// player's pad is connected.
bool get_controller_input(int player, uint16_t* buttons, float* x, float* y);
// The raw read without the filters.
bool read_controller_input(int player, uint16_t* buttons, float* x, float* y);
// The single-player profiles' bindings for one player's controller (may be
// null) and, for the first player, the keyboard and mouse.
void map_controller_to_n64(SDL_GameController* controller, bool first_player, bool swap, bool yaw_pending,
                           uint16_t* buttons, float* x, float* y);
// (1, 1) for a connected port, (0, 0) for an empty one.
ControllerPortStatus controller_port_status(int32_t port);

// The assignment step: fills `out` with the assigned players' controllers
// and returns their number; `present` (may be null) receives the number of
// usable controllers, at most 4.
int assign_controllers(SDL_GameController* out[max_pad_players], int* present);
int count_connected_controllers(SDL_GameController* out[max_pad_players]);
// Main thread: the instance ids of the attached game controllers.
void refresh_controller_ids();

// The SDL event watch: asks for the C-button remap when a joystick arrives
// and logs a controller that arrives.
int controller_event_watch(void* userdata, SDL_Event* event);
// "[controller] connected: …" with the device's name, GUID, path and mapping.
void log_controller(int device_index);

// A binding read from one controller, with the aim sticks swapped when
// `swap` is on: buttons 0 to 20 and axes 0 to 5 count, anything else is 0.
float binding_value(SDL_GameController* controller, const hostinput::InputField& binding, bool swap);
bool binding_pressed(SDL_GameController* controller, const hostinput::InputField& binding, bool swap);
int swap_aim_axis(int axis, bool swap);
// Any of buttons 0 to 20 down, or a trigger past half way.
bool controller_is_active(SDL_GameController* controller);

// The host's steps a controller read runs, by their owners' names; the real
// ones by default. Tests put recording fakes in and restore the defaults.
struct ControllerReadHooks {
    bool (*aim_sticks_swapped)(int player);
    bool (*aim_shotgun_flag)(int player);
    void (*controller_read_stamp)();
    double (*vi_seconds)();
    void (*input_script_sticks)(float rx, float ry);
    void (*free_camera_axes)(int player, float* x, float* y);
    void (*photo_mode_input)(uint16_t* buttons, float* x, float* y);
    bool (*skip_intro_settling)();
    void (*remember_buttons)(uint16_t buttons);
    void (*event_trace_record)(const char* name, uint32_t now, uint32_t before);
    void (*walk_button_filter)(uint16_t buttons, float* x, float* y);
    void (*invert_swimming_filter)(float* y);
    uint16_t (*toggle_buttons_filter)(uint16_t buttons);
    uint16_t (*cutscene_skip_pulse_a)(uint16_t buttons);
    void (*remember_aim_buttons)(uint16_t buttons);
    void (*start_press_probe)();
    void (*widescreen_pause_arm)();
};
ControllerReadHooks& controller_read_hooks();
// Tests read it: the hooks the program installs, to put them back after a fake.
const ControllerReadHooks& default_controller_read_hooks();

// Tests only: no controller ids and none assigned; nothing traced.
void reset_controllers();
void reset_controller_reads();

} // namespace fennik
