#pragma once
// The texts that stand for a binding on screen: mostly one code point of the
// UI's button-prompt font, "UNKNOWN" (drawn as a question mark) for anything
// the font has no glyph for. `InputField::to_string` picks among these.
#include <cstdint>
#include <string>

namespace hostinput {

std::string get_key_glyph(int32_t scancode);
std::string get_mouse_button_glyph(int32_t button);
std::string get_controller_button_glyph(int32_t button);
// The signed axis id of a ControllerAnalog binding: +(axis + 1) or -(axis + 1).
std::string get_controller_axis_glyph(int32_t axis_id);

} // namespace hostinput
