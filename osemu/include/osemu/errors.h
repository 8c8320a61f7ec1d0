#pragma once
// The runtime's two ways of reporting an error it cannot recover from.
#include <string>

namespace osemu {

// Shown to the user: the host's message box, when one is installed.
using MessageBoxCallback = void (*)(const std::string& text);
void set_message_box_callback(MessageBoxCallback callback);

// Prints the text and a newline to standard error, then hands it to the
// message box. Never fails; callable from any thread.
void show_error_message(const std::string& text);

// Names the failing function and source unit and ends the process at once
// with the given status; no static destructors run.
[[noreturn]] void fatal_exit(const char* file, int line, const char* function, int status);

} // namespace osemu
