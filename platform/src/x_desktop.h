#pragma once
// What the program asks of the X desktop of DISPLAY, each through a
// connection of its own.
struct _XDisplay;

namespace platform {

// Whether a window manager runs there: one announces itself on the root
// window (a live window named by _NET_SUPPORTING_WM_CHECK). False when the
// display cannot be reached.
bool x_window_manager_runs();
// The same on a connection of the caller's.
bool announced_manager(_XDisplay* display);

// Whether process `pid` shows a mapped window (by _NET_WM_PID, which both
// dialog programs' toolkits set). False when the display cannot be reached.
bool shows_window(int pid);

// Makes the window that process `pid` shows transient for `parent`, so that
// the window manager keeps it over that window (a dialog program may not do
// so itself: zenity's file picker leaves its --attach aside). False while
// the process shows no window yet (or the display cannot be reached).
bool tie_dialog_window(unsigned long parent, int pid);

// Brings the window that process `pid` shows over `parent` and gives it the
// keyboard: through the window manager where one runs, else by itself.
// False when the display cannot be reached or the process shows no window.
bool raise_dialog_window(unsigned long parent, int pid);

} // namespace platform
