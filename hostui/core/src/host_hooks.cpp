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

} // namespace hostui
