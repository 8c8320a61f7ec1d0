/*
 * Sets up the root element of a UI document and tracks which element was last focused or hovered,
 * recording focus late: a request marks it pending and queues an update, and the Update event then
 * stores the result.
 */
#include "hostui/document.h"

#include <atomic>
#include <string>

#include "hostui/context.h"
#include "uidoc/document.h"

namespace hostui {
namespace {

std::atomic<std::uint32_t> documents_made{0};

} // namespace

Document::Document(ResourceId id, uidoc::Document* document) : Element(id, document) {
    // Elements added to it are ordinary children, destroyed with the tree.
    shim = false;
    set_width(100, Unit::Percent);
    set_height(100, Unit::Percent);
    navigation_container = true;
    navigation_type = NavigationType::Vertical;
    // The post-increment makes the first id "Document #0"; the atomic counter keeps ids distinct
    // when documents are made on several threads.
    this->id = "Document #" + std::to_string(documents_made++);
    register_event_listeners(Events(EventType::Focus, EventType::Update, EventType::Navigate));
}

std::string_view Document::get_type_name() const {
    return "Document";
}

void Document::process_event(const Event& event) {
    if (event.type != EventType::Update || !focus_record_pending) {
        return;
    }
    // Recorded one pass after the change, once the library has settled it.
    if (Element* focused = get_current_context().get_focused_element()) {
        last_focused = focused;
    }
    focus_record_pending = false;
}

void Document::request_focus_record() {
    // Repeated requests before the next Update collapse into one queued update.
    if (!focus_record_pending) {
        focus_record_pending = true;
        queue_update();
    }
}

void Document::remember_hovered(Element* element) {
    if (element->get_focusability() == 1) {
        last_hovered = element;
    }
}

void Document::forget_element(Element* element) {
    // Both pointers are plain and non-owning, so a destroyed element must be dropped here before
    // either is read again.
    if (last_focused == element) {
        last_focused = nullptr;
    }
    if (last_hovered == element) {
        last_hovered = nullptr;
    }
}

} // namespace hostui
