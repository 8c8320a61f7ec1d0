#pragma once
// The plain message box of the program's own on the X display of DISPLAY,
// through a connection of its own.
#include <string>

#include "platform/message_dialog.h"

namespace platform {

// The box: the text in lines, an OK button; Return, the keypad's Enter,
// Space, Escape, a click on OK and the window's close answer it. Without a
// window manager it gives itself the keyboard once mapped. not_shown when
// the display cannot be reached or has no font.
MessageAnswer show_x_message_box(const std::string& title, const std::string& text, bool (*stop)());

} // namespace platform
