#pragma once
// What widgets that take the pointer share: their reaction to Hover and
// Enable, and how they run their callback lists.
#include <functional>
#include <optional>
#include <vector>

#include "hostui/element.h"

namespace hostui {

// The events a button takes.
inline constexpr std::uint32_t button_events =
    Events(EventType::Click, EventType::Focus, EventType::Hover, EventType::Enable);

// "hover" while the pointer is over the element and the element is enabled.
void apply_hover_state(Element& element, bool entered);
// "disabled" while disabled; the pointer cursor and focusability while enabled.
void apply_enable_state(Element& element, bool enabled);

// The looks of a pill-shaped choice (radio options, tabs): lit while hovered
// or focused, brighter while checked, faded while disabled. Registered in the
// order hover, checked, focus, disabled: later ones win. A checked choice that
// is disabled keeps the checked colour and fades less, so a locked setting
// still shows the value it is locked to.
struct ChoiceStateStyles {
    Style hover{null_resource};
    Style checked{null_resource};
    Style focus{null_resource};
    Style disabled{null_resource};
    Style checked_disabled{null_resource};
    void register_on(Element& choice, Color disabled_text);
    // While the choice has the focus: the focus look takes the pulse's next
    // colour (returned), the styles are applied again and another update is
    // queued. Nothing otherwise.
    std::optional<Color> pulse_focus(Element& choice);
};

// Calls every callback in order. The list is copied first: a callback may
// rebuild the menu and destroy the widget that holds the list.
template <class... Args, class... Values>
void run_callbacks(std::vector<std::function<void(Args...)>> callbacks, const Values&... values) {
    for (const auto& callback : callbacks) {
        callback(values...);
    }
}

} // namespace hostui
