// The gallery's "buttons" page.
#include <array>
#include <string>

#include "gallery_pages.h"
#include "hostui/basic_elements.h"
#include "hostui/borders.h"
#include "hostui/buttons.h"
#include "hostui/host_hooks.h"

namespace hostui::gallery {
namespace {

// The position is cast to ButtonStyle below, so the order must follow that enum: index 2 makes the
// button captioned "Elevated". Reordering the names alone would put wrong captions on the buttons.
constexpr std::array<const char*, 7> style_names = {"Primary", "Secondary", "Elevated",    "Success",
                                                    "Warning", "Danger",    "ElevatedFlat"};

constexpr std::array<const char*, 11> icons = {
    "icons/Caret.svg",  "icons/Cont.svg",         "icons/Keyboard.svg",      "icons/PlusKeyboard.svg",
    "icons/Question.svg", "icons/Quit.svg",       "icons/RecordBorder.svg",  "icons/RecordSpinner.svg",
    "icons/Reset.svg",  "icons/Trash.svg",        "icons/X.svg",
};

// A titled section: the title, then a wrapping row the caller fills.
Element* section(ContextId context, Element* page, const std::string& title) {
    // The heading and the row are both children of the page, so they stack in its column in the
    // order they are created; sections therefore appear in call order.
    auto* heading = context.create_element<Label>(page, title, LabelStyle::Small);
    heading->set_color(ThemeColor::TextDim);
    heading->set_margin_top(4, Unit::Dp);
    auto* row = context.create_element<Container>(page, FlexDirection::Row, JustifyContent::FlexStart, 0u);
    // Lets widgets that do not fit the page's width go on to a further line, so a section can grow
    // without widening the page.
    row->set_flex_wrap(FlexWrap::Wrap);
    row->set_align_items(AlignItems::Center);
    row->set_gap(14, Unit::Dp);
    return row;
}

// A box with a caption, to hang a border on.
Element* framed_box(ContextId context, Element* row, const std::string& caption) {
    auto* box = context.create_element<Container>(row, FlexDirection::Row, JustifyContent::Center, 0u);
    // Makes the box the reference for absolutely positioned children, so that a border is placed
    // against the box and not against the page.
    box->set_position(Position::Relative);
    box->set_align_items(AlignItems::Center);
    box->set_width(150, Unit::Dp);
    box->set_height(48, Unit::Dp);
    // Leaves room around the box for borders drawn outside its edge, which would otherwise run
    // into the neighbours.
    box->set_margin(8, Unit::Dp);
    box->set_border_radius(theme_border_radius_small, Unit::Dp);
    box->set_background_color(ThemeColor::Elevated);
    context.create_element<Label>(box, caption, LabelStyle::Small);
    return box;
}

} // namespace

// Lays the sections out from top to bottom in one column. The pointer is absent in a still
// picture, so hovered and some focused looks are produced by switching the state style on by hand.
void build_buttons_page(ContextId context, Element* root) {
    auto* page = context.create_element<Container>(root, FlexDirection::Column, JustifyContent::FlexStart, 0u);
    page->set_padding(20, Unit::Dp);
    page->set_gap(6, Unit::Dp);

    Element* labels = section(context, page, "Labels: Small, Normal, Large, Header, inherited, a span and a pill");
    context.create_element<Label>(labels, "Small", LabelStyle::Small);
    context.create_element<Label>(labels, "Normal", LabelStyle::Normal);
    context.create_element<Label>(labels, "Large", LabelStyle::Large);
    context.create_element<Label>(labels, "Header", LabelStyle::Header);
    context.create_element<Label>(labels, "Inherited", static_cast<LabelStyle>(4));
    context.create_element<Span>(labels, "Span <b>as text</b>");
    photo_pill_style(context.create_element<Label>(labels, "Pill", LabelStyle::Normal), 18);

    Element* styles = section(context, page, "Buttons in each style (size 48)");
    for (std::size_t i = 0; i < style_names.size(); ++i) {
        // Caption and style come from the same index, so each button names the style it shows.
        context.create_element<Button>(styles, style_names[i], static_cast<ButtonStyle>(i), 48);
    }

    Element* sizes = section(context, page, "Buttons of size 32, 48, 72; hovered, disabled and focused");
    for (int size : {32, 48, 72}) {
        context.create_element<Button>(sizes, "Size " + std::to_string(size), ButtonStyle::Primary, size);
    }
    // Only the style is switched on; no hover event is involved.
    context.create_element<Button>(sizes, "Hovered", ButtonStyle::Primary, 48)->set_style_enabled("hover", true);
    context.create_element<Button>(sizes, "Disabled", ButtonStyle::Primary, 48)->set_enabled(false);
    // The real document focus, unlike the looks set by hand further down. Focusing another widget
    // later on this page would take it away.
    context.create_element<Button>(sizes, "Focused", ButtonStyle::Primary, 48)->focus();

    Element* icon_row = section(context, page, "Icon buttons (size 56), then sizes 20, 32, 72, disabled and focused");
    for (const char* icon : icons) {
        context.create_element<IconButton>(icon_row, icon, ButtonStyle::Primary, 56);
    }
    for (int size : {20, 32, 72}) {
        // One picture at several sizes, so that size is the only difference between these buttons.
        context.create_element<IconButton>(icon_row, "icons/Reset.svg", ButtonStyle::Primary, size);
    }
    context.create_element<IconButton>(icon_row, "icons/Trash.svg", ButtonStyle::Primary, 56)->set_enabled(false);
    // Kept in a variable because its focused look is set at the very end.
    auto* focused_icon = context.create_element<IconButton>(icon_row, "icons/X.svg", ButtonStyle::Primary, 56);

    Element* borders = section(context, page, "Borders: inside, outside 2/3, thin and thick focus rings");
    auto* inside = context.create_element<PseudoBorder>(framed_box(context, borders, "Inside"), true, 0.f, 0.f);
    inside->set_border_color(ThemeColor::BorderSolid);
    inside->set_border_radius(theme_border_radius_small, Unit::Dp);
    auto* outside = context.create_element<PseudoBorder>(framed_box(context, borders, "Outside 2/3"), false, 2.f, 3.f);
    outside->set_border_color(ThemeColor::Primary);
    // The radius grows by 5, the sum of the 2 and 3 given to the border, so the outer curve
    // follows the box's corner. Change them together.
    outside->set_border_radius(theme_border_radius_small + 5, Unit::Dp);
    for (bool thick : {false, true}) {
        Element* box = framed_box(context, borders, thick ? "Thick ring" : "Thin ring");
        // The box never receives focus itself; its focus state is set by hand for the ring
        // attached to it.
        box->set_style_enabled("focus", true);
        auto* ring = context.create_element<FocusBorder>(box, thick);
        ring->set_border_radius(theme_border_radius_small + (thick ? 6.6f : 4.4f), Unit::Dp);
    }

    // The document has one focus: the text button above keeps it, the icon
    // button shows its focused look through its state.
    focused_icon->set_style_enabled("focus", true);
    // The picture inside the button is a separate element, so its colour is set on it directly to
    // complete the focused look.
    focused_icon->get_svg()->set_color(ThemeColor::Text);
}

} // namespace hostui::gallery
