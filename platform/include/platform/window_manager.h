#pragma once
// Whether a window manager runs on the X desktop of DISPLAY. Full screen,
// maximising and window frames are its work: without one a window that asks
// for them stays as it is, and has to place itself.
namespace platform {

// False when no X display can be reached or no window manager announces
// itself there.
bool x_window_manager_runs();

} // namespace platform
