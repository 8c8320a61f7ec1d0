#pragma once
// Camera, look and aim options of the general tab, read at each use so a
// change takes effect on the next frame.
#include <cstdint>
#include <string>

namespace recomp::config {
class Config;
}

namespace fennik {

void add_control_options(recomp::config::Config& general);

// An Enum value of the general tab as an unsigned value, a Number as a
// double. A value of another kind is an internal error
// (std::bad_variant_access).
uint32_t general_option_u32(const std::string& id);

bool aim_face_camera_enabled();
bool aim_move_while_shooting_enabled();
bool look_stick_x_inverted();
bool look_stick_y_not_inverted();

// An invert choice applied to a pair: 1 or 3 negates x, 2 or 3 negates y
// (the sign bit only).
void apply_invert(uint32_t invert, float& x, float& y);

} // namespace fennik
