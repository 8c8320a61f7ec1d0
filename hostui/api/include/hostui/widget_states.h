#pragma once
// What widgets that take the pointer share: their reaction to Hover and
// Enable, and how they run their callback lists.
#include <functional>
#include <vector>

#include "hostui/element.h"

namespace hostui {

// "hover" while the pointer is over the element and the element is enabled.
void apply_hover_state(Element& element, bool entered);
// "disabled" while disabled; the pointer cursor and focusability while enabled.
void apply_enable_state(Element& element, bool enabled);

// Calls every callback in order. The list is copied first: a callback may
// rebuild the menu and destroy the widget that holds the list.
template <class... Args, class... Values>
void run_callbacks(std::vector<std::function<void(Args...)>> callbacks, const Values&... values) {
    for (const auto& callback : callbacks) {
        callback(values...);
    }
}

} // namespace hostui
