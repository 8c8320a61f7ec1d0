#pragma once
// Tab order over the document layer's element tree: the next element, in
// document order, that can take the focus. The UI state walks it to find a
// document's "autofocus" element.
#include "uidoc/context.h"

namespace hostui {

// Focusable: the element takes the focus; ChildrenOnly: only its descendants
// are searched; Skip: neither it nor its subtree (invisible or focus none).
using FocusCheck = uidoc::Context::FocusCheck;

inline FocusCheck check_focus(uidoc::Element* element) {
    return uidoc::Context::check_focus(element);
}

// The first focusable element of the subtree, the root tested first in both
// directions; null when there is none.
inline uidoc::Element* find_focusable_in_subtree(uidoc::Element* element, bool forward) {
    return uidoc::Context::find_focusable_in_subtree(element, forward);
}

// The next focusable element after `from` (before it when `forward` is
// false), wrapping around at the end of the document; null when the
// document has none or `from` belongs to no document.
inline uidoc::Element* find_next_tab_element(uidoc::Element* from, bool forward) {
    return uidoc::Context::find_next_tab_element(from, forward);
}

} // namespace hostui
