#pragma once
// The binding model: the game inputs the console game understands and the
// binding record that ties one of them to one key, mouse button, controller
// button or controller axis direction.
#include <cstddef>
#include <cstdint>
#include <string>

namespace hostinput {

// The value is the index used in tables, profiles and the profile file.
enum GameInput : int {
    Y_AXIS_POS, Y_AXIS_NEG, X_AXIS_NEG, X_AXIS_POS,
    A, B, Z, L, R, START,
    C_UP, C_DOWN, C_LEFT, C_RIGHT,
    DPAD_UP, DPAD_DOWN, DPAD_LEFT, DPAD_RIGHT,
    // Menu-only inputs: they never reach the console pad state.
    TOGGLE_MENU, ACCEPT_MENU, BACK_MENU, APPLY_MENU, TAB_LEFT_MENU, TAB_RIGHT_MENU,
    COUNT // also "no game input"
};
constexpr int kGameInputCount = static_cast<int>(GameInput::COUNT);

// Each game input's enumerator text, the name it has in the profile file.
constexpr const char* kGameInputNames[kGameInputCount] = {
    "Y_AXIS_POS", "Y_AXIS_NEG", "X_AXIS_NEG", "X_AXIS_POS",
    "A", "B", "Z", "L", "R", "START",
    "C_UP", "C_DOWN", "C_LEFT", "C_RIGHT",
    "DPAD_UP", "DPAD_DOWN", "DPAD_LEFT", "DPAD_RIGHT",
    "TOGGLE_MENU", "ACCEPT_MENU", "BACK_MENU", "APPLY_MENU", "TAB_LEFT_MENU", "TAB_RIGHT_MENU",
};

enum class InputType : uint32_t {
    None = 0,
    Keyboard = 1,          // id: SDL scancode
    Mouse = 2,             // id: SDL mouse button (1 left)
    ControllerDigital = 3, // id: SDL game-controller button 0..20
    ControllerAnalog = 4,  // id: +(axis + 1) positive direction, -(axis + 1) negative
};

struct InputField {
    InputType input_type = InputType::None;
    int32_t input_id = 0;
    // The on-screen text of the binding (hostinput/binding_glyphs.h): empty
    // for no binding, "UNKNOWN" for a type or id without a glyph.
    std::string to_string() const;
    friend bool operator==(const InputField&, const InputField&) = default;
};

constexpr InputField make_keyboard_binding(int32_t scancode) { return {InputType::Keyboard, scancode}; }

// The device kind of a profile and of a player's profile slot.
enum class InputDevice : uint32_t { Controller = 0, Keyboard = 1, None = 2 };

constexpr size_t kMaxPlayers = 128;
constexpr int kBindingSlots = 2;

constexpr bool is_menu_only_input(GameInput input) { return input >= TOGGLE_MENU && input <= TAB_RIGHT_MENU; }
// TOGGLE_MENU and ACCEPT_MENU must stay bound; a user may leave any other unbound.
constexpr bool is_optional_input(GameInput input) { return input != TOGGLE_MENU && input != ACCEPT_MENU; }

} // namespace hostinput
