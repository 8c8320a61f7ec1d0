/*
 * Provides an inline document tag whose attribute names pick a theme colour for the text inside,
 * and registers that tag with the document library.
 */
#include "hostui/element_color.h"

#include <array>
#include <memory>
#include <string_view>

#include "hostui/element.h"
#include "uidoc/factory.h"

namespace hostui {
namespace {

struct NamedColor {
    std::string_view attribute;
    ThemeColor color;
};

constexpr std::array<NamedColor, 5> named_colors = {{
    {"primary", ThemeColor::Primary},
    {"secondary", ThemeColor::Secondary},
    {"warning", ThemeColor::Warning},
    {"danger", ThemeColor::Danger},
    {"success", ThemeColor::Success},
}};

struct CustomElement {
    const char* tag;
    uidoc::ElementInstancer instancer;
};

} // namespace

ElementColor::ElementColor(std::string tag) : uidoc::Element(std::move(tag)) {
    // Inline, so that coloured words stay within the line of text around them.
    set_property(uidoc::PropertyId::Display, uidoc::Property::keyword(uidoc::keyword::DisplayInline));
}

void ElementColor::on_attribute_change(const std::vector<std::string>& changed) {
    uidoc::Element::on_attribute_change(changed);
    for (const std::string& name : changed) {
        // Only the attribute's name counts, its value is not read. If several known names have
        // changed, each sets the same colour property, so the last one in `changed` wins.
        for (const NamedColor& named : named_colors) {
            if (name == named.attribute) {
                // Written through the element layer, so theme colours resolve
                // as everywhere else.
                hostui::Element wrapper(null_resource, this);
                wrapper.set_color(named.color);
            }
        }
    }
}

void register_custom_rml_elements() {
    // A further tag needs its own entry here and the array size raised to match.
    static const std::array<CustomElement, 1> custom_elements = {{
        {"recomp-color", [](std::string_view tag) { return std::make_unique<ElementColor>(std::string(tag)); }},
    }};
    for (const CustomElement& element : custom_elements) {
        uidoc::register_element_instancer(element.tag, element.instancer);
    }
}

} // namespace hostui
