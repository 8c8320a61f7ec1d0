#pragma once
// An error message for where the program's own window cannot show it (no
// renderer runs yet, or none could start): the desktop's dialog program
// ("zenity" or "kdialog", as for the file pickers) where a desktop runs,
// else a plain box of the program's own on the X display, which takes the
// keyboard itself when no window manager hands it over. Modal: the call
// returns once the message is answered (OK, Return, Escape, the window's
// close) or the program is ending.
#include <string>
#include <vector>

#include "platform/file_dialog.h"

namespace platform {

// not_shown: no display to show it on (the caller's terminal has the text).
enum class MessageAnswer { answered, stopped, not_shown };

// `stop` is asked about ten times a second while the message is up; true
// (the program is ending) closes it and the call returns stopped. Null:
// never.
MessageAnswer show_message_dialog(const std::string& title, const std::string& text, bool (*stop)());

// The arguments (after the program's name) that ask a dialog program for an
// error message.
std::vector<std::string> message_dialog_arguments(FileDialogTool tool, const std::string& title,
                                                  const std::string& text);

} // namespace platform
