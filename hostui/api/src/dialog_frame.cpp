/*
 * Builds the common dialog and turns two menu actions into a cancel call. The window holds two
 * layers that fill it: one that dims, and above it one that centres the box. The labels come back
 * empty and the row without buttons, for the caller to fill through the returned parts.
 */
#include "dialog_frame.h"

#include <utility>

#include "hostui/theme.h"

namespace hostui {

DialogWindow::DialogWindow(ResourceId id, Element* parent, std::function<void()> cancel)
    : Element(id, parent, Events(EventType::MenuAction), "div", false), cancel_(std::move(cancel)) {}

void DialogWindow::process_event(const Event& event) {
    if (event.type != EventType::MenuAction) return;
    const MenuAction action = std::get<EventMenuAction>(event.payload).action;
    // Other menu actions are ignored. cancel_ is called unchecked, so the window must be given a
    // callable: an empty std::function would throw here.
    if (action == MenuAction::Toggle || action == MenuAction::Back) cancel_();
}

DialogParts build_dialog(ContextId context, Element* window) {
    window->set_display(Display::Flex);
    window->set_flex_direction(FlexDirection::Column);
    window->set_background_color(ThemeColor::Transparent);

    Element* overlay = context.create_element<Element>(window, 0, "div", false);
    // The page behind is dimmed and the panel opaque: its text never runs
    // through the message.
    overlay->set_background_color(ThemeColor::BGShadow);
    overlay->set_position(Position::Absolute);
    overlay->set_inset(0, Unit::Dp);

    // Created after the overlay and so drawn above it; both are absolute with inset 0 and cover
    // the whole window.
    Element* centering = context.create_element<Element>(window, 0, "div", false);
    centering->set_display(Display::Flex);
    centering->set_position(Position::Absolute);
    centering->set_inset(0, Unit::Dp);
    centering->set_align_items(AlignItems::Center);
    centering->set_justify_content(JustifyContent::Center);

    Element* dialog = context.create_element<Element>(centering, 0, "div", false);
    dialog->set_display(Display::Flex);
    dialog->set_position(Position::Relative);
    dialog->set_flex_grow(1);
    dialog->set_flex_shrink(1);
    dialog->set_flex_basis(100, Unit::Percent);
    dialog->set_flex_direction(FlexDirection::Column);
    // Full width up to the cap below: 700 dp in a 1280 dp window, 500 dp in a 500 dp one.
    dialog->set_width(100, Unit::Percent);
    dialog->set_max_width(700, Unit::Dp);
    dialog->set_height_auto();
    dialog->set_margin_auto();
    dialog->set_border_width(theme_border_width, Unit::Dp);
    dialog->set_border_radius(theme_border_radius_large, Unit::Dp);
    dialog->set_border_color(ThemeColor::WhiteA20);
    dialog->set_background_color(ThemeColor::ModalOverlay, 255);

    Label* header = context.create_element<Label>(dialog, "", LabelStyle::Header);
    header->set_margin(24, Unit::Dp);
    Label* body = context.create_element<Label>(dialog, "", LabelStyle::Normal);
    body->set_margin(24, Unit::Dp);
    // The header's lower margin already makes the gap. Margins of flex items do not collapse, so
    // keeping this one would double it from 24 to 48 dp.
    body->set_margin_top(0, Unit::Dp);
    // A path longer than a line (a file named in a message) breaks inside
    // the box rather than running past its border.
    body->set_overflow_wrap(OverflowWrap::BreakWord);

    Element* row = context.create_element<Element>(dialog, 0, "div", false);
    row->set_display(Display::Flex);
    row->set_flex_direction(FlexDirection::Row);
    row->set_as_navigation_container(NavigationType::Horizontal);
    // A starting value: a caller can set another justification on the returned row, as the message
    // window does.
    row->set_justify_content(JustifyContent::SpaceBetween);
    row->set_align_items(AlignItems::Center);
    row->set_padding(24, Unit::Dp);
    row->set_border_top_width(theme_border_width, Unit::Dp);
    row->set_border_top_color(ThemeColor::BorderSoft);
    return {dialog, header, body, row};
}

} // namespace hostui
