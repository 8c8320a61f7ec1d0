#pragma once
// An unstyled div, the building block of the pages' layout boxes.
#include "hostui/context.h"
#include "hostui/element.h"

namespace hostui {

// A new div under the parent, in the current context.
inline Element* make_div(Element* parent) {
    return get_current_context().create_element<Element>(parent, 0, "div", false);
}

} // namespace hostui
