#pragma once
// The message modal: the window's own dialog for what the user must be told
// (hostui::show_message), drawn with the program's widgets so it needs no
// desktop helper program. One message shows at a time, over whatever is
// shown; the others wait their turn. "OK", Enter and Escape close the shown
// one.
#include <deque>
#include <string>

#include "hostui/basic_elements.h"
#include "hostui/buttons.h"
#include "hostui/context.h"

namespace hostui {

struct MessageModalState {
    ContextId ui_context;
    Label* header = nullptr;
    Label* body = nullptr;
    Button* ok_button = nullptr;
    // The shown message first.
    std::deque<std::string> waiting;
};

// The dialog's elements, made under `parent` in the open context: the
// screen dimmed, a box with the program's name, the message and "OK". The
// modal is made of it; the gallery draws it.
struct MessageWindowParts {
    Label* header;
    Label* body;
    Button* ok_button;
};
MessageWindowParts build_message_window(ContextId context, Element* parent);

// Makes the modal's (hidden) context and takes over hostui::show_message's
// window side; once, while the UI starts, on the UI thread.
void init_message_modal();
// Closes the shown message and shows the next, if one waits.
void dismiss_message();
bool is_message_shown();

// The modal's record (tests read its elements).
MessageModalState& message_modal_state();

} // namespace hostui
