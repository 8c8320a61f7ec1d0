/*
 * Gives the photo controls their look, through one shared table of hooks that the host may fill.
 * Each styling function first looks for its hook and, when one is set, leaves the whole job to it;
 * otherwise it applies the built-in style.
 */
#include "hostui/host_hooks.h"

#include <string>

#include "hostui/element.h"

namespace hostui {

HostHooks& host_hooks() {
    static HostHooks hooks;
    return hooks;
}

void photo_ring_picture(Element* element, bool on) {
    if (const auto hook = host_hooks().photo_ring_picture) {
        hook(element, on);
        return;
    }
    const std::string piece = std::string("?/fennik/ring_") + (on ? "on" : "off");
    element->set_rml_property("decorator",
                              "tiled-horizontal(" + piece + "_l, " + piece + "_c, " + piece + "_r)");
}

void photo_text_style(Element* element, float size) {
    if (const auto hook = host_hooks().photo_text_style) {
        hook(element, size);
        return;
    }
    element->set_font_family("Luckiest Guy");
    element->set_font_weight(400);
    element->set_font_size(size, Unit::Dp);
    element->set_letter_spacing(0, Unit::Dp);
}

void photo_pill_style(Element* element, float size) {
    if (const auto hook = host_hooks().photo_pill_style) {
        hook(element, size);
        return;
    }
    // Both helpers look up their own hooks, so a host that replaces just the text or ring style
    // still changes the built-in pill.
    photo_text_style(element, size);
    element->add_class("fennik-pill");
    photo_ring_picture(element, false);
    element->set_white_space(WhiteSpace::Nowrap);
    element->set_border_width(0, Unit::Dp);
    element->set_background_color(Color{0, 0, 0, 0});
    element->set_color(Color{90, 180, 80, 255});
    // A size of 20 gives 11 above, 8 below and 20 at either side.
    element->set_padding_top(0.55f * size, Unit::Dp);
    element->set_padding_bottom(0.4f * size, Unit::Dp);
    element->set_padding_left(size, Unit::Dp);
    element->set_padding_right(size, Unit::Dp);
}

} // namespace hostui
