#pragma once
// What the device can do, recorded by the renderer when it creates its
// context and read by the settings menus from any thread.
namespace hostui::renderer {

// The highest MSAA level both the colour and the depth format support:
// 0 none, 1 2X, 2 4X, 3 8X. 0 until recorded.
int get_max_msaa_level();
void record_max_msaa_level(int level);

} // namespace hostui::renderer
