#pragma once
// What input reads of the UI and of the general settings. The UI and the
// menus install their own at start-up; until then a menu never captures
// input and the settings keep the general tab's defaults.
namespace hostinput {

class UiLink {
public:
    virtual ~UiLink() = default;
    // A shown menu context takes keyboard and controller input.
    virtual bool is_context_capturing_input() = 0;
};

// The general tab's percentages (0..100).
class InputSettings {
public:
    virtual ~InputSettings() = default;
    virtual double get_joystick_deadzone() = 0;
    virtual double get_mouse_sensitivity() = 0; // 0 turns mouse aiming off
    virtual double get_gyro_sensitivity() = 0;  // 0 turns gyro aiming off
    // The rumble strength option, when the general tab offers one; without
    // it the rumble service sends nothing.
    virtual bool has_rumble_strength_option() { return false; }
    virtual double get_rumble_strength() { return 0.0; }
};

// The object must outlive its use; null puts the default back.
void set_ui_link(UiLink* link);
void set_input_settings(InputSettings* settings);
UiLink& ui_link();
InputSettings& input_settings();

} // namespace hostinput
