/*
 * Builds the frame of a configuration page: a header bar, a two-column body and a footer bar,
 * stacked in a column. Both bars exist from the start but are hidden; a caller shows one and fills
 * the left and right groups of the bar it gets back. Page and footer share the rounding of the
 * bottom corners, so showing or hiding the footer also changes the page's own radius.
 */
#include "hostui/config_frame.h"

#include "hostui/basic_elements.h"
#include "hostui/theme.h"

namespace hostui {
namespace {

// One end of a bar: sized by its content, with 8 dp between items and horizontal navigation among
// them. The group itself takes no events.
Container* make_bar_group(Element* bar, JustifyContent justify) {
    Container* group = get_current_context().create_element<Container>(bar, FlexDirection::Row, justify, 0);
    group->set_align_items(AlignItems::Center);
    group->set_width_auto();
    group->set_height_auto();
    group->set_flex_basis_auto();
    group->set_gap(8, Unit::Dp);
    group->set_as_navigation_container(NavigationType::Horizontal);
    return group;
}

} // namespace

ConfigHeaderFooter::ConfigHeaderFooter(ResourceId id, Element* parent, bool is_header)
    : Element(id, parent, 0, "div", false) {
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex_direction(FlexDirection::Row);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::SpaceBetween);
    set_width(100, Unit::Percent);
    set_height_auto();
    set_as_navigation_container(NavigationType::Horizontal);
    set_padding(20, Unit::Dp);
    set_background_color(ThemeColor::BGShadow);
    // The rule goes on the side facing the body. Only the footer rounds its lower corners, since
    // it can form the bottom edge of the page.
    if (is_header) {
        set_border_bottom_width(theme_border_width, Unit::Dp);
        set_border_bottom_color(ThemeColor::BorderSoft);
    } else {
        set_border_top_width(theme_border_width, Unit::Dp);
        set_border_top_color(ThemeColor::BorderSoft);
        set_border_bottom_left_radius(theme_border_radius_large, Unit::Dp);
        set_border_bottom_right_radius(theme_border_radius_large, Unit::Dp);
    }
    left = make_bar_group(this, JustifyContent::FlexStart);
    right = make_bar_group(this, JustifyContent::FlexEnd);
    // In a narrow window the left group gives way and the right one, which
    // holds the close button, keeps its size inside the window.
    left->set_flex(1, 1);
    // A flex item does not shrink below its content's width unless its minimum width is zero.
    left->set_min_width(0, Unit::Dp);
    right->set_flex_shrink(0);
}

ConfigBody::ConfigBody(ResourceId id, Element* parent) : Element(id, parent, 0, "div", false) {
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex(1, 1);
    set_flex_direction(FlexDirection::Row);
    set_width(100, Unit::Percent);
    const ContextId context = get_current_context();
    // Both columns ask for the full width and shrink alike, so each ends up with half: 400 dp in
    // an 800 dp body.
    for (Element** column : {&left, &right}) {
        *column = context.create_element<Element>(this, 0, "div", false);
        (*column)->set_flex(1, 1, 100, Unit::Percent);
        (*column)->set_width_auto();
        (*column)->set_height_auto();
        (*column)->set_padding(16, Unit::Dp);
    }
}

ConfigPage::ConfigPage(ResourceId id, Element* parent, std::uint32_t events_enabled)
    : Element(id, parent, events_enabled, "div", false) {
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex(1, 1, 100, Unit::Percent);
    set_flex_direction(FlexDirection::Column);
    set_justify_content(JustifyContent::SpaceBetween);
    set_width(100, Unit::Percent);
    set_height(100, Unit::Percent);
    set_bottom_radius(theme_border_radius_large);
    const ContextId context = get_current_context();
    // The order of creation is the order on the page. A hidden bar takes no space, so the body
    // grows into it.
    header = context.create_element<ConfigHeaderFooter>(this, true);
    header->set_display(Display::None);
    body = context.create_element<ConfigBody>(this);
    footer = context.create_element<ConfigHeaderFooter>(this, false);
    footer->set_display(Display::None);
}

ConfigHeaderFooter* ConfigPage::show_header() {
    header->set_display(Display::Flex);
    return header;
}

void ConfigPage::hide_header() {
    header->set_display(Display::None);
}

ConfigHeaderFooter* ConfigPage::show_footer() {
    footer->set_display(Display::Flex);
    // The footer is now the bottom edge and brings its own large radius, so the page's corners go
    // square.
    set_bottom_radius(0);
    return footer;
}

void ConfigPage::hide_footer() {
    footer->set_display(Display::None);
    // With the footer hidden the page itself is the bottom edge again.
    set_bottom_radius(theme_border_radius_large);
}

void ConfigPage::set_bottom_radius(float radius) {
    set_border_bottom_left_radius(radius, Unit::Dp);
    set_border_bottom_right_radius(radius, Unit::Dp);
}

} // namespace hostui
