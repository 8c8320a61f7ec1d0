#pragma once
// The root element of every UI context: it stands for the context's
// document, fills the window, is the outermost navigation container (a
// column) and remembers the element focused last and the focusable element
// the pointer entered last. Only the context record makes Documents.
#include "hostui/element.h"

namespace uidoc {
class Document;
}

namespace hostui {

class Document : public Element {
public:
    // Named "Document #n", n counting every Document made in the process.
    Document(ResourceId id, uidoc::Document* document);

    std::string_view get_type_name() const override;
    // Records the focused element at the Update that follows a focus change.
    void process_event(const Event& event) override;

    // Queues one update of the Document, unless a record is already pending.
    void request_focus_record();
    // Remembers the element when it is a navigation target.
    void remember_hovered(Element* element);
    // Clears the records that point at the element (before it is destroyed).
    void forget_element(Element* element);

    Element* get_last_focused() const { return last_focused; }
    Element* get_last_hovered() const { return last_hovered; }

private:
    Element* last_focused = nullptr;
    Element* last_hovered = nullptr;
    bool focus_record_pending = false;
};

} // namespace hostui
