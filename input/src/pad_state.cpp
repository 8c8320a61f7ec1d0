/*
 * Builds one player's N64 pad state, a button mask and a stick position, from the bindings of a
 * controller profile and a keyboard profile. get_n64_input picks the two profiles, joins their
 * buttons and adds their sticks, with the deadzone applied between the two. The result is written
 * through the output pointers, which must all be valid.
 */
#include "hostinput/pad_state.h"

#include <algorithm>
#include <array>

#include "hostinput/devices.h"
#include "hostinput/host_links.h"
#include "hostinput/players.h"
#include "hostinput/profiles.h"

namespace hostinput {
namespace {

// Console button bits of the digital inputs A to DPAD_RIGHT, in game-input order.
constexpr std::array<uint16_t, DPAD_RIGHT - A + 1> kButtonBits{
    0x8000, 0x4000, 0x2000, 0x0020, 0x0010, 0x1000, 0x0008,
    0x0004, 0x0002, 0x0001, 0x0800, 0x0400, 0x0200, 0x0100,
};

uint16_t profile_buttons(int player, int profile) {
    uint16_t buttons = 0;
    for (size_t i = 0; i < kButtonBits.size(); ++i) {
        // The table index follows the game-input order, so i = 5 is Start and sets 0x1000;
        // reordering either side would mix up buttons.
        auto slots = profile_store().get_bindings(profile, static_cast<GameInput>(A + i));
        if (is_any_input_pressed(player, slots.data(), slots.size())) buttons |= kButtonBits[i];
    }
    return buttons;
}

float analog(int player, int profile, GameInput input) {
    auto slots = profile_store().get_bindings(profile, input);
    return get_input_analog_sum(player, slots.data(), slots.size());
}

// Adds the profile's stick to (x, y).
void add_profile_stick(int player, int profile, float& x, float& y) {
    // Opposite directions cancel: both held fully give 0.
    x += analog(player, profile, X_AXIS_POS) - analog(player, profile, X_AXIS_NEG);
    y += analog(player, profile, Y_AXIS_POS) - analog(player, profile, Y_AXIS_NEG);
}

} // namespace

bool get_n64_input(int player, uint16_t* buttons_out, float* x_out, float* y_out) {
    uint16_t buttons = 0;
    float x = 0.0f;
    float y = 0.0f;
    // While the interface captures input, the game sees no buttons and a centred stick, and the
    // call still returns true.
    if (!ui_link().is_context_capturing_input()) {
        bool single = is_single_player_mode();
        int controller = single ? get_sp_controller_profile_index() : get_player_profile_index(player, InputDevice::Controller);
        int keyboard = single ? get_sp_keyboard_profile_index() : get_player_profile_index(player, InputDevice::Keyboard);
        // A negative index means there is no such profile and that device is skipped. A button
        // counts as pressed when either device presses it.
        if (controller >= 0) buttons |= profile_buttons(player, controller);
        if (keyboard >= 0) buttons |= profile_buttons(player, keyboard);
        // The deadzone acts on the controller's contribution only.
        if (controller >= 0) add_profile_stick(player, controller, x, y);
        apply_joystick_deadzone(x, y, &x, &y);
        // The sum can leave the stick's range, so it is clamped afterwards: 0.8 from the
        // controller plus 1.0 from a key gives 1.0.
        if (keyboard >= 0) add_profile_stick(player, keyboard, x, y);
    }
    *buttons_out = buttons;
    *x_out = std::clamp(x, -1.0f, 1.0f);
    *y_out = std::clamp(y, -1.0f, 1.0f);
    return true;
}

} // namespace hostinput
