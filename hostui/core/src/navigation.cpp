// Navigation containers: the lists among which the arrow keys move, rebuilt
// from the live element tree before each move.
#include "hostui/element.h"

namespace hostui {

void Element::set_as_navigation_container(NavigationType type) {
    navigation_container = true;
    navigation_type = type;
    // Joins the nearest container above, if any, so the outer one has to be marked first for this
    // link to be made.
    if (Element* ancestor = get_navigation_container()) {
        ancestor->nav_children.push_back(this);
    }
}

void Element::set_nav_wrapping(bool wrap) {
    nav_wrapping = wrap;
}

void Element::set_as_primary_focus(bool primary) {
    primary_focus = primary;
}

Element* Element::get_navigation_container() const {
    for (Element* ancestor = parent; ancestor != nullptr; ancestor = ancestor->parent) {
        if (ancestor->navigation_container) {
            return ancestor;
        }
    }
    return nullptr;
}

// Gives 2 for an element that can't take focus, 1 for one whose tab-index is auto and 0 for the
// rest; only 1 gets a plain element into the lists below.
int Element::get_focusability() const {
    if (!base->is_visible() || !enabled ||
        base->property(uidoc::PropertyId::Focus).get_int() == uidoc::keyword::None) {
        return 2;
    }
    return base->property(uidoc::PropertyId::TabIndex).get_int() == uidoc::keyword::Auto ? 1 : 0;
}

// Flattens plain elements, at whatever depth, into the container's list, while a nested container
// gets a list of its own. The outermost container's list isn't cleared here, so the caller has to
// empty it.
void Element::collect_nav_children(Element* container, Element* focused) {
    if (!base->is_visible()) {
        return;
    }
    for (Element* child : children) {
        if (child == focused) {
            // Taken whatever its state, so navigation can start from it.
            container->nav_children.push_back(child);
            continue;
        }
        if (!child->base->is_visible() || !child->enabled) {
            continue;
        }
        if (child->get_focusability() == 1 || child->navigation_container) {
            container->nav_children.push_back(child);
        }
        if (child->navigation_container) {
            child->nav_children.clear();
            child->collect_nav_children(child, focused);
            if (child->nav_children.empty()) {
                // The nested call filled only the child's own list, so the last entry here is
                // still the child: a container with nothing to focus is taken out again.
                container->nav_children.pop_back();
            }
        } else {
            child->collect_nav_children(container, focused);
        }
    }
}

} // namespace hostui
