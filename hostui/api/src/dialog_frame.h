#pragma once
// The look the short dialogs share (the shared prompt, the message modal):
// the screen dimmed behind a centred box with a header, a body text and a
// row of buttons under a rule.
#include "hostui/basic_elements.h"
#include "hostui/context.h"

namespace hostui {

struct DialogParts {
    Element* dialog;
    Label* header;
    Label* body;
    Element* button_row;
};

// Fills `window` (a child of the context's root) with the dialog; the
// context is open.
DialogParts build_dialog(ContextId context, Element* window);

} // namespace hostui
