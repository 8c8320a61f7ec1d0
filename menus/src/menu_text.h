#pragma once
// The text looks the settings pages share: the menu font, and the cream
// colour of option and input names and of their descriptions.
#include "hostui/element.h"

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

} // namespace hostui
