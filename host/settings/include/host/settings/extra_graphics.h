#pragma once
// The game's graphics options (texture filtering, 2D graphics, screen
// filter, shading, the frame-rate counter and Fennik's detail) and the free
// camera on the general tab.
#include "prism/user_configuration.h"

namespace recomp::config {
class Config;
}

namespace fennik {

void add_extra_graphics_options();
// Runs the free-camera migration, then registers the option.
void add_free_camera_option(recomp::config::Config& general);

// The renderer's user-configuration callback: texture filtering, 2D
// upscaling and output filtering from the graphics tab.
void apply_extra_graphics_to_renderer(Prism::UserConfiguration& configuration);

} // namespace fennik
