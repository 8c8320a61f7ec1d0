#pragma once
// The look the short dialogs share (the shared prompt, the message modal):
// the screen dimmed behind a centred box with a header, a body text and a
// row of buttons under a rule.
#include <functional>

#include "hostui/basic_elements.h"
#include "hostui/context.h"

namespace hostui {

// A dialog's window: Escape (the menu toggle) and the back input run
// `cancel`, wherever the focus is inside it.
class DialogWindow : public Element {
public:
    DialogWindow(ResourceId id, Element* parent, std::function<void()> cancel);
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "DialogWindow"; }

private:
    std::function<void()> cancel_;
};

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
