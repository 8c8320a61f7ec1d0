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

// One arrow-key press: where it started and which way it goes.
struct NavigationRequest {
    Element* start = nullptr;  // the element focused when the key arrived
    std::int32_t step = 1;     // +1 (right, down) or -1 (left, up)
    NavigationType axis = NavigationType::Vertical;  // Vertical or Horizontal
    NavDirection direction = NavDirection::Up;
};

class Document : public Element {
public:
    // Named "Document #n", n counting every Document made in the process.
    Document(ResourceId id, uidoc::Document* document);

    std::string_view get_type_name() const override;
    // The arrow keys (and the D-pad and stick, which arrive as arrow keys)
    // move the focus through the nested navigation containers: along a list,
    // up to the container on the key's axis, down into the entry with
    // primary focus or the nearest one, keeping a grid's column, and by
    // geometry in spatial containers. True when the Document took the key,
    // also when it had nowhere to go.
    bool handle_navigation_key(uidoc::Event& event) override;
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
