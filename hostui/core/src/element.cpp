#include "hostui/element.h"

namespace hostui {

Element::Element(ResourceId id) : Style(id) {}

bool Element::is_element() const {
    return true;
}

void Element::set_id(const std::string& new_id) {
    id = new_id;
}

void Element::hide() {
    const Display current = get_display();
    if (current != Display::None) {
        saved_display = current;
        set_display(Display::None);
    }
}

void Element::show() {
    set_display(saved_display);
}

} // namespace hostui
