// The console pad state from the single-player profiles, and the runtime's
// controller read with the input script and the host's filters in order.
#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "host/controllers.h"
#include "host/hooks/aim_hooks.h"
#include "host/hooks/free_camera.h"
#include "host/hooks/input_filters.h"
#include "host/hooks/pause_background.h"
#include "host/hooks/photo_mode.h"
#include "host/hooks/rooms.h"
#include "host/input_script.h"
#include "host/settings/event_trace.h"
#include "host/settings/game_clock.h"
#include "host/settings/test_harness.h"
#include "hostinput/devices.h"
#include "hostinput/event_pump.h"
#include "hostinput/pad_state.h"
#include "hostinput/profiles.h"
#include "hostinput/players.h"

namespace fennik {

namespace {

using hostinput::GameInput;
using hostinput::InputField;
using hostinput::InputType;

// Turns profile bindings into one console pad reading, a button mask and two stick axes, and
// passes it through the input script and the hooks. get_controller_input starts with
// read_controller_input, which in single-player mode picks the player's controller and calls
// map_controller_to_n64. The later steps edit the same buttons, x and y in place, so each one sees
// what the earlier ones left and their order matters. Two atomics carry player 0's traced buttons
// and START state from one read to the next.
constexpr int axis_count = 6;

// The 14 button inputs of the profiles and their pad bits.
constexpr struct {
    GameInput input;
    uint16_t bit;
} button_inputs[] = {
    {GameInput::A, pad::a},           {GameInput::B, pad::b},          {GameInput::Z, pad::z},
    {GameInput::L, pad::l},           {GameInput::R, pad::r},          {GameInput::START, pad::start},
    {GameInput::C_UP, pad::c_up},     {GameInput::C_DOWN, pad::c_down}, {GameInput::C_LEFT, pad::c_left},
    {GameInput::C_RIGHT, pad::c_right}, {GameInput::DPAD_UP, pad::d_up}, {GameInput::DPAD_DOWN, pad::d_down},
    {GameInput::DPAD_LEFT, pad::d_left}, {GameInput::DPAD_RIGHT, pad::d_right},
};

const ControllerReadHooks real_hooks{
    .aim_sticks_swapped = aim_sticks_swapped,
    .aim_shotgun_flag = aim_shotgun_flag,
    .controller_read_stamp = controller_read_stamp,
    .vi_seconds = vi_seconds,
    .input_script_sticks = input_script_sticks,
    .free_camera_axes = free_camera_axes,
    .photo_mode_input = photo_mode_input,
    .skip_intro_settling = skip_intro_settling,
    .remember_buttons = remember_buttons,
    .event_trace_record = event_trace_record,
    .walk_button_filter = walk_button_filter,
    .invert_swimming_filter = invert_swimming_filter,
    .toggle_buttons_filter = toggle_buttons_filter,
    .cutscene_skip_pulse_a = cutscene_skip_pulse_a,
    .remember_aim_buttons = remember_aim_buttons,
    .start_press_probe = start_press_probe,
    .widescreen_pause_arm = widescreen_pause_arm,
};
// The live table the reads call through. It starts as a copy, so entries changed through
// controller_read_hooks() can be put back from real_hooks; reset_controller_reads does not restore
// them.
ControllerReadHooks hooks = real_hooks;

// Player 0's reads come from one game thread; atomics keep a second reader harmless.
std::atomic<uint16_t> last_traced_buttons{0};
std::atomic<bool> start_was_held{false};

bool is_keyboard_or_mouse(const InputField& field) {
    return field.input_type == InputType::Keyboard || field.input_type == InputType::Mouse;
}

// A stick-bound binding that swapped aiming turns into C-buttons.
bool is_right_stick_axis(const InputField& field) {
    // Analog ids are signed and one-based: the size is the axis plus one, the sign its direction.
    // Ids 3 and 4 are therefore axes 2 and 3, the right stick.
    const int id = std::abs(field.input_id);
    return field.input_type == InputType::ControllerAnalog && (id == 3 || id == 4);
}

// One direction of the controller profile's stick, both slots summed.
float controller_direction(int profile, GameInput input, SDL_GameController* controller, bool first_player,
                           bool swap) {
    float sum = 0.0f;
    for (int slot = 0; slot < hostinput::kBindingSlots; slot++) {
        const InputField field = hostinput::get_binding(profile, input, slot);
        // binding_value gives 0 for a mouse binding, so the mouse is read here, and for the first
        // player only.
        if (field.input_type == InputType::Mouse) {
            if (first_player) sum += hostinput::get_input_analog(0, field);
        } else {
            sum += binding_value(controller, field, swap);
        }
    }
    // Two slots can add up past full travel: 0.7 and 0.6 make 1.3, which is held to 1.
    return std::clamp(sum, 0.0f, 1.0f);
}

float keyboard_direction(int profile, GameInput input) {
    float sum = 0.0f;
    for (int slot = 0; slot < hostinput::kBindingSlots; slot++) {
        const InputField field = hostinput::get_binding(profile, input, slot);
        // Controller bindings in this profile are skipped; they count only through the controller
        // profile.
        if (is_keyboard_or_mouse(field)) sum += hostinput::get_input_analog(0, field);
    }
    return std::clamp(sum, 0.0f, 1.0f);
}

} // namespace

ControllerReadHooks& controller_read_hooks() { return hooks; }
const ControllerReadHooks& default_controller_read_hooks() { return real_hooks; }

// Exchanges the left stick's axes 0 and 1 with the right stick's 2 and 3. The triggers, 4 and 5,
// pass unchanged.
int swap_aim_axis(int axis, bool swap) {
    if (!swap) return axis;
    switch (axis) {
    case 0: return 2;
    case 1: return 3;
    case 2: return 0;
    case 3: return 1;
    default: return axis;
    }
}

// Gives how far a controller binding is pushed, from 0 to 1. A null controller gives 0, and so
// does a binding of another type.
float binding_value(SDL_GameController* controller, const InputField& binding, bool swap) {
    if (controller == nullptr) return 0.0f;
    if (binding.input_type == InputType::ControllerDigital) {
        return hostinput::is_controller_button_held(controller, binding.input_id) ? 1.0f : 0.0f;
    }
    if (binding.input_type != InputType::ControllerAnalog) return 0.0f;
    const int axis = std::abs(binding.input_id) - 1;
    // An id of 0 becomes axis -1 and stops here, as does an id beyond 6 in size.
    if (axis < 0 || axis >= axis_count) return 0.0f;
    float value = SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(swap_aim_axis(axis, swap))) /
                  32768.0f;
    // Each binding answers to one half of its axis. With id -1, a raw -16384 becomes -0.5 and then
    // 0.5, while a push the other way turns negative and is clamped to 0.
    if (binding.input_id < 0) value = -value;
    return std::clamp(value, 0.0f, 1.0f);
}

bool binding_pressed(SDL_GameController* controller, const InputField& binding, bool swap) {
    const float value = binding_value(controller, binding, swap);
    // An axis presses its button from half travel, a raw 16384, so slight drift does not; a
    // digital binding is exactly 0 or 1.
    return binding.input_type == InputType::ControllerAnalog ? value >= 0.5f : value > 0.0f;
}

void map_controller_to_n64(SDL_GameController* controller, bool first_player, bool swap, bool yaw_pending,
                           uint16_t* buttons, float* x, float* y) {
    // A negative index skips that profile's bindings below.
    const int pad_profile = hostinput::get_sp_controller_profile_index();
    const int keyboard_profile = hostinput::get_sp_keyboard_profile_index();
    // Buttons are gathered in two sets because only C-buttons made by the stick under swapped
    // aiming may be dropped; one pressed on a real button or key must stay.
    uint16_t direct = 0;
    uint16_t stick_derived = 0;
    for (const auto& [input, bit] : button_inputs) {
        for (int slot = 0; slot < hostinput::kBindingSlots; slot++) {
            if (pad_profile >= 0) {
                const InputField field = hostinput::get_binding(pad_profile, input, slot);
                if (field.input_type == InputType::Mouse) {
                    if (first_player && hostinput::is_input_pressed(0, field)) direct |= bit;
                } else if (controller != nullptr && binding_pressed(controller, field, swap)) {
                    (swap && is_right_stick_axis(field) ? stick_derived : direct) |= bit;
                }
            }
            if (first_player && keyboard_profile >= 0) {
                const InputField field = hostinput::get_binding(keyboard_profile, input, slot);
                if (is_keyboard_or_mouse(field) && hostinput::is_input_pressed(0, field)) direct |= bit;
            }
        }
    }
    stick_derived &= ~direct;
    // With Z held and the yaw pending, a stick giving C-left and C-up keeps only C-up. Z counts
    // here only when it comes from a direct binding.
    const bool drop_c_sides = (direct & pad::z) != 0 && yaw_pending;
    if (drop_c_sides) stick_derived &= ~(pad::c_left | pad::c_right);
    *buttons = direct | stick_derived;

    *x = 0.0f;
    *y = 0.0f;
    if (controller != nullptr && pad_profile >= 0) {
        auto value = [&](GameInput input) {
            return controller_direction(pad_profile, input, controller, first_player, swap);
        };
        // Opposite directions cancel: 0.8 against 0.3 leaves 0.5. The deadzone sees only this
        // controller share, as the keyboard's is added after it.
        const float sx = value(GameInput::X_AXIS_POS) - value(GameInput::X_AXIS_NEG);
        const float sy = value(GameInput::Y_AXIS_POS) - value(GameInput::Y_AXIS_NEG);
        hostinput::apply_joystick_deadzone(sx, sy, x, y);
    }
    if (first_player && keyboard_profile >= 0) {
        auto value = [&](GameInput input) { return keyboard_direction(keyboard_profile, input); };
        const float kx = value(GameInput::X_AXIS_POS) - value(GameInput::X_AXIS_NEG);
        const float ky = value(GameInput::Y_AXIS_POS) - value(GameInput::Y_AXIS_NEG);
        // Under swapped aiming the stick's keys press C-buttons and leave x and y alone, so kx of
        // -1 gives C-left instead of a full push left.
        if (swap) {
            uint16_t c = 0;
            if (kx <= -0.5f) c |= pad::c_left;
            if (kx >= 0.5f) c |= pad::c_right;
            if (ky >= 0.5f) c |= pad::c_up;
            if (ky <= -0.5f) c |= pad::c_down;
            // These bits come after the filter on stick_derived, so the same drop is applied
            // again.
            if (drop_c_sides) c &= ~(pad::c_left | pad::c_right);
            *buttons |= c;
        } else {
            *x += kx;
            *y += ky;
        }
    }
    *x = std::clamp(*x, -1.0f, 1.0f);
    *y = std::clamp(*y, -1.0f, 1.0f);
}

bool read_controller_input(int player, uint16_t* buttons, float* x, float* y) {
    if (!hostinput::is_single_player_mode()) return hostinput::get_n64_input(player, buttons, x, y);
    *buttons = 0;
    *x = 0.0f;
    *y = 0.0f;
    // Must come before assigned[player] is indexed below.
    if (player < 0 || player >= max_pad_players) return false;
    SDL_GameController* assigned[max_pad_players] = {};
    int present = 0;
    const int count = assign_controllers(assigned, &present);
    // Player 0 always plays, on the keyboard and mouse when nothing else.
    if (player >= std::max(present, 1)) return false;
    // The pad stays connected but neutral while the UI takes the input; returning false would make
    // it look unplugged.
    if (hostinput::ui_is_capturing_input()) return true;
    const bool swap = hooks.aim_sticks_swapped(player);
    const bool yaw_pending = hooks.aim_shotgun_flag(player);
    // With two controllers attached and one assigned, player 1 passes the check on present but has
    // no entry yet, so it gets null and reads neutral.
    map_controller_to_n64(player < count ? assigned[player] : nullptr, player == 0, swap, yaw_pending, buttons, x, y);
    return true;
}

bool get_controller_input(int player, uint16_t* buttons, float* x, float* y) {
    // The result comes from this read alone; the script and the hooks change the buttons and stick
    // but not the return value.
    const bool result = read_controller_input(player, buttons, x, y);
    if (player == 0) {
        hooks.controller_read_stamp();
        // The script comes before the hooks, so they treat scripted buttons like pressed ones.
        if (!input_script().empty()) apply_input_script(hooks.vi_seconds(), buttons, x, y);
    }
    if (player < 0 || player >= max_pad_players) return result;
    if (!hooks.aim_sticks_swapped(player)) {
        float a = 0.0f;
        float b = 0.0f;
        hooks.free_camera_axes(player, &a, &b);
        // A camera axis in use must not also press the C-buttons of its direction, so each nonzero
        // axis clears its own pair.
        if (a != 0.0f) *buttons &= ~(pad::c_right | pad::c_left);
        if (b != 0.0f) *buttons &= ~(pad::c_down | pad::c_up);
    }
    if (player != 0) return result;

    hooks.photo_mode_input(buttons, x, y);
    // START is added before the buttons are remembered and traced, so both include it.
    if (hooks.skip_intro_settling()) *buttons |= pad::start;
    hooks.remember_buttons(*buttons);
    // The exchange stores the new mask and yields the old one, so only changes are recorded. The
    // walk, toggle and cutscene filters run later, and their edits do not show in the trace.
    if (const uint16_t before = last_traced_buttons.exchange(*buttons); before != *buttons) {
        hooks.event_trace_record("buttons", *buttons, before);
    }
    hooks.walk_button_filter(*buttons, x, y);
    hooks.invert_swimming_filter(y);
    *buttons = hooks.toggle_buttons_filter(*buttons);
    *buttons = hooks.cutscene_skip_pulse_a(*buttons);
    // Runs after the last filter that changes the buttons, so it gets the mask the caller
    // receives.
    hooks.remember_aim_buttons(*buttons);
    const bool start_held = (*buttons & pad::start) != 0;
    // Fires only when START goes down: held over three reads, the two hooks run on the first. The
    // else branch stores the release, which lets the next press fire again.
    if (start_held && !start_was_held.exchange(start_held)) {
        hooks.start_press_probe();
        hooks.widescreen_pause_arm();
    } else {
        start_was_held = start_held;
    }
    return result;
}

// Forgets the previous read, so a START held across the reset counts as a new press.
void reset_controller_reads() {
    last_traced_buttons = 0;
    start_was_held = false;
}

} // namespace fennik
