#pragma once
// Two controller models report their C-buttons as plain buttons or spare
// axis halves and no right stick; their SDL mappings are rewritten so the
// C-buttons become the right stick, which the camera and aiming read.
#include <cstdint>
#include <string>
#include <string_view>

namespace fennik {

// One pass over every attached joystick. On the UI thread.
void cbutton_remap();
// From the SDL event watch when a joystick is added.
void request_cbutton_remap();
// Once per UI frame.
void cbutton_remap_if_requested();
// The mapping to install for a device, empty when it is to stay as it is.
std::string cbutton_remapped_mapping(uint16_t vendor, uint16_t product, std::string_view mapping);

} // namespace fennik
