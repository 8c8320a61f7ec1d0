#pragma once
// The text looks the settings pages share: the menu font, and the cream
// colour of option and input names and of their descriptions.
#include "hostui/element.h"
#include "hostui/pulse_color.h"

namespace hostui {

inline constexpr Color menu_name_colour{240, 212, 138, 255};

inline void set_menu_font(Element* element, float size) {
    element->set_font_family("Luckiest Guy");
    element->set_font_weight(400);
    element->set_font_size(size, Unit::Dp);
    element->set_letter_spacing(0, Unit::Dp);
}

inline void style_menu_name(Element* element, float size) {
    set_menu_font(element, size);
    element->add_class("fennik-name");
    element->set_color(menu_name_colour);
}

// While the element has the focus, its focus style's text pulses: one step
// per update, and the next update is queued.
inline void pulse_focused_text(Element& element, Style& focus_style) {
    if (element.is_style_enabled("focus")) {
        focus_style.set_color(get_pulse_color(focus_pulse_period_ms));
        element.apply_styles();
        element.queue_update();
    }
}

} // namespace hostui
