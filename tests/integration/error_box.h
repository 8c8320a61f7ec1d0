#pragma once
// The error message box a fatal stop of the program shows: a whole-game run
// answers it as a user would, so that the program goes on to its exit.
#include <string>

namespace test {

// Asks every dialog window on the X display to close (the window manager's
// request, as a user's close button sends it); the number asked.
int close_dialog_windows(const std::string& display);

} // namespace test
