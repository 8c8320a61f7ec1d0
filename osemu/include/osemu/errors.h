#pragma once
// The runtime's two ways of reporting an error it cannot recover from.
#include <string>

namespace osemu {

// Shown to the user: the host's message box, when one is installed. It
// writes the text on the terminal as well (once, with its tag).
using MessageBoxCallback = void (*)(const std::string& text);
void set_message_box_callback(MessageBoxCallback callback);

// Hands the text to the message box; without one, prints it and a newline
// to standard error. Never fails; callable from any thread.
void show_error_message(const std::string& text);

// Names the failing function and source unit (its path in the project, as
// "osemu/src/events", never where the build machine kept it) and ends the
// process at once
// with the given status; no static destructors run. The status is recorded
// first (fatal_exit_status), so that a program ending meanwhile on another
// thread ends with it too; then the wait installed below lets the user read
// the message shown in the window.
[[noreturn]] void fatal_exit(const char* file, int line, const char* function, int status);
// The same end without the line naming the source: for a stop whose reason
// the user was shown and needs nothing more on the terminal.
[[noreturn]] void exit_after_error(int status);

// Returns once the messages shown so far were read (or can no longer be).
using FatalExitWait = void (*)();
void set_fatal_exit_wait(FatalExitWait wait);

// The status a fatal exit under way ends with; 0 when none is.
int fatal_exit_status();

} // namespace osemu
