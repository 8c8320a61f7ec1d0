#pragma once
// The plain message box of the program's own on an X display, through the
// caller's connection to it.
#include <string>

#include "platform/message_dialog.h"

struct _XDisplay;

namespace platform {

// The box: the text in lines, an OK button; Return, the keypad's Enter,
// Space, Escape, a click on OK and the window's close answer it. Without a
// window manager it gives itself the keyboard once mapped. not_shown when
// the display has no font.
MessageAnswer show_x_message_box(_XDisplay* display, const std::string& title, const std::string& text,
                                 bool (*stop)());

} // namespace platform
