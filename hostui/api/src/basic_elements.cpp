/*
 * Supplies the menus' plain building blocks: text, pictures, a flex box and a scrolling box. Each
 * constructor fixes the tag and the starting look and leaves the rest to the setters inherited
 * from Element. The text constructors chain, so the typography is set before the text.
 */
#include "hostui/basic_elements.h"

namespace hostui {
namespace {

// Maps the four label sizes to typography presets. There is no default branch, so a value outside
// the enum leaves the label's typography as it was.
void apply_label_style(Element& label, LabelStyle style) {
    switch (style) {
    case LabelStyle::Small:
        label.set_typography(TypographyPreset::Caption);
        break;
    case LabelStyle::Normal:
        label.set_typography(TypographyPreset::Body);
        break;
    case LabelStyle::Large:
        label.set_typography(TypographyPreset::LabelMedium);
        break;
    case LabelStyle::Header:
        label.set_typography(TypographyPreset::HeadingSmall);
        break;
    }
}

} // namespace

Label::Label(ResourceId id, Element* parent, LabelStyle style) : Element(id, parent, 0, "div", true) {
    apply_label_style(*this, style);
}

Label::Label(ResourceId id, Element* parent, TypographyPreset preset) : Element(id, parent, 0, "div", true) {
    set_typography(preset);
}

Label::Label(ResourceId id, Element* parent, const std::string& text, LabelStyle style) : Label(id, parent, style) {
    set_text(text);
}

Label::Label(ResourceId id, Element* parent, const std::string& text, TypographyPreset preset)
    : Label(id, parent, preset) {
    set_text(text);
}

Span::Span(ResourceId id, Element* parent) : Element(id, parent, 0, "span", true) {
    set_font_style(FontStyle::Normal);
}

Span::Span(ResourceId id, Element* parent, const std::string& text) : Span(id, parent) {
    set_text(text);
}

Image::Image(ResourceId id, Element* parent, std::string_view src) : Element(id, parent, 0, "img", false) {
    set_src(src);
}

Svg::Svg(ResourceId id, Element* parent, std::string_view src) : Element(id, parent, 0, "svg", false) {
    set_src(src);
}

Container::Container(ResourceId id, Element* parent, FlexDirection direction, JustifyContent justify,
                     std::uint32_t events_enabled)
    : Element(id, parent, events_enabled, "div", false) {
    set_display(Display::Flex);
    set_flex_direction(direction);
    set_justify_content(justify);
}

ScrollContainer::ScrollContainer(ResourceId id, Element* parent, ScrollDirection direction)
    : Element(id, parent, 0, "div", false) {
    // Grow, shrink and a full basis make the box follow the space in its flex parent rather than
    // the size of its content.
    set_flex_grow(1);
    set_flex_shrink(1);
    set_flex_basis(100, Unit::Percent);
    set_width(100, Unit::Percent);
    set_height(100, Unit::Percent);
    // The cap at 100 percent of the parent on the scrolling axis keeps long content from
    // stretching the box, so the content overflows and Auto makes it scroll. The other axis keeps
    // its default overflow.
    switch (direction) {
    case ScrollDirection::Horizontal:
        set_max_width(100, Unit::Percent);
        set_overflow_x(Overflow::Auto);
        break;
    case ScrollDirection::Vertical:
        set_max_height(100, Unit::Percent);
        set_overflow_y(Overflow::Auto);
        break;
    }
}

} // namespace hostui
