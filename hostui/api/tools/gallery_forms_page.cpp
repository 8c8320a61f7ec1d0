// The gallery's "forms" page: the controls of the settings pages in their
// main states.
#include <string>

#include "gallery_pages.h"
#include "hostui/basic_elements.h"
#include "hostui/pill_buttons.h"
#include "hostui/radio.h"
#include "hostui/select.h"
#include "hostui/slider.h"
#include "hostui/text_input.h"
#include "hostui/toggle.h"
#include "uidoc/form_controls.h"

namespace hostui::gallery {
namespace {

// Builds the page as nested flex containers and puts each sample into its state by hand right
// after creating it. build_forms_page makes two columns, and each add_ function appends one titled
// row to the column it is given, so the call order is the order down the page. The context must be
// open on the calling thread throughout; it owns the elements made here, so the raw pointers
// passed around are not freed.
Element* column_of(ContextId context, Element* parent, float width) {
    auto* column = context.create_element<Container>(parent, FlexDirection::Column, JustifyContent::FlexStart, 0u);
    column->set_width(width, Unit::Dp);
    column->set_gap(4, Unit::Dp);
    return column;
}

// A titled row the caller fills.
Element* titled_row(ContextId context, Element* column, const std::string& title) {
    auto* heading = context.create_element<Label>(column, title, LabelStyle::Small);
    heading->set_color(ThemeColor::TextDim);
    heading->set_margin_top(6, Unit::Dp);
    auto* row = context.create_element<Container>(column, FlexDirection::Row, JustifyContent::FlexStart, 0u);
    // Wrapping lets a caller add more cells than one line holds: in the 600 dp column two 280 dp
    // cells and the 10 dp gap take 570, and a third starts a new line.
    row->set_flex_wrap(FlexWrap::Wrap);
    row->set_align_items(AlignItems::Center);
    row->set_gap(10, Unit::Dp);
    return row;
}

// A box of a fixed width, for widgets that fill their parent.
Element* cell(ContextId context, Element* row, float width) {
    auto* box = context.create_element<Container>(row, FlexDirection::Row, JustifyContent::FlexStart, 0u);
    box->set_align_items(AlignItems::Center);
    box->set_width(width, Unit::Dp);
    return box;
}

// A widget's focused look: the document has one focus, the page shows many.
void show_focused(Element* element) {
    // Hands the event straight to the element, which runs its process_event as for a real focus
    // change; focus() would instead act on the document's single focus.
    element->handle_event(make_event(EventFocus{true}));
}

Radio* radio(ContextId context, Element* parent, std::initializer_list<const char*> texts, std::uint32_t index) {
    auto* made = context.create_element<Radio>(parent);
    for (const char* text : texts) {
        made->add_option(text);
    }
    // Zero-based, and set after the options are added so that it refers to one that exists: 2 of
    // Low, Medium, High is High.
    made->set_selected_index(index);
    return made;
}

void add_radios(ContextId context, Element* column) {
    Element* row = titled_row(context, column, "Radios: off/on, the third chosen, focused, disabled");
    radio(context, cell(context, row, 180), {"Off", "On"}, 0);
    radio(context, cell(context, row, 380), {"Low", "Medium", "High"}, 2);
    // The event goes to the option Off, not to the Radio, while index 1 keeps On chosen, so focus
    // and choice sit on different options.
    show_focused(radio(context, cell(context, row, 180), {"Off", "On"}, 1)->get_options()[0]);
    radio(context, cell(context, row, 180), {"Off", "On"}, 1)->set_enabled(false);
}

void add_sliders(ContextId context, Element* column) {
    Element* row = titled_row(context, column, "Sliders: number, percent, integer with a step of 5, focused, disabled");
    auto slider = [&](SliderType type, double value) {
        auto* made = context.create_element<Slider>(cell(context, row, 280), type);
        made->set_flex_grow(1);
        made->set_value(value);
        return made;
    };
    slider(SliderType::Number, 50);
    slider(SliderType::Percent, 75.5);
    Slider* stepped = slider(SliderType::Integer, 0);
    stepped->set_step_value(5);
    stepped->set_value(-12.4);
    stepped->set_min_value(-20);
    stepped->set_max_value(20);
    // Set again now that the range is -20 to 20: -12.5 lies exactly halfway between the steps -15
    // and -10, while the earlier -12.4 is nearer to -10.
    stepped->set_value(-12.5);
    show_focused(slider(SliderType::Number, 30));
    slider(SliderType::Number, 80)->set_enabled(false);
}

void add_text_fields(ContextId context, Element* column) {
    Element* row = titled_row(context, column, "Text fields: text, password, focused, empty");
    // With visible false the field is the password sample. Four cells of 135 dp and three gaps of
    // 10 make 570, so all fit on one line of the 600 dp column.
    auto field = [&](bool visible, const char* text) {
        auto* made = context.create_element<TextInput>(cell(context, row, 135), visible);
        made->set_flex_grow(1);
        made->set_text(text);
        return made;
    };
    field(true, "Fennik");
    field(false, "secret");
    show_focused(field(true, "Focused"));
    field(true, "");
}

void add_selects(ContextId context, Element* column) {
    Element* row = titled_row(context, column, "Selects: chosen, focused, disabled, open");
    const std::vector<SelectOption> profiles = {{"Keyboard", "kb", 0}, {"Controller", "pad", 0}, {"Custom", "c", 2}};
    auto select = [&](const char* value) {
        return context.create_element<Select>(cell(context, row, 280), profiles, value);
    };
    select("kb");
    show_focused(select("pad"));
    select("c")->set_enabled(false);
    // Last, so that its box opens over free space.
    Select* open = select("pad");
    // Opening is done on the document element, which get_base returns as a plain uidoc::Element.
    // The cast is unchecked and relies on a Select standing on a SelectElement.
    static_cast<uidoc::SelectElement*>(open->get_base())->set_open(true);
}

void add_toggles(ContextId context, Element* column) {
    Element* row = titled_row(context, column, "Toggles: off, on, small, focused, disabled, with icons");
    context.create_element<Toggle>(row, ToggleSize::Large);
    context.create_element<Toggle>(row, ToggleSize::Large)->set_checked(true);
    context.create_element<Toggle>(row, ToggleSize::Small);
    context.create_element<Toggle>(row, ToggleSize::Small)->set_checked(true);
    show_focused(context.create_element<Toggle>(row, ToggleSize::Large));
    // Kept in a variable because it gets two states: it is both on and disabled.
    auto* disabled = context.create_element<Toggle>(row, ToggleSize::Large);
    disabled->set_checked(true);
    disabled->set_enabled(false);
    context.create_element<IconToggle>(row, "icons/Cont.svg", "icons/Keyboard.svg", ToggleSize::Large);
    context.create_element<IconToggle>(row, "icons/Cont.svg", "icons/Keyboard.svg", ToggleSize::Large)
        ->set_checked(true, false, true, false);
}

void add_pills(ContextId context, Element* column) {
    Element* row = titled_row(context, column, "Pills: each style (size 32), sizes 20, 48, 72, an icon alone, focused, "
                                            "disabled");
    // Indexed by the numeric value of ButtonStyle, so the order must follow that enum. The loop's
    // 7 must match the number of names, as a larger bound would read past the array.
    const char* names[] = {"Primary", "Secondary", "Elevated", "Success", "Warning", "Danger", "Flat"};
    for (int style = 0; style < 7; ++style) {
        context.create_element<PillButton>(row, names[style], "icons/PlusKeyboard.svg", static_cast<ButtonStyle>(style),
                                           32);
    }
    for (int size : {20, 48, 72}) {
        context.create_element<PillButton>(row, "Size " + std::to_string(size), "icons/Reset.svg",
                                           ButtonStyle::Primary, size);
    }
    context.create_element<PillButton>(row, "", "icons/X.svg", ButtonStyle::Secondary, 48);
    show_focused(context.create_element<PillButton>(row, "Focused", "icons/Reset.svg", ButtonStyle::Primary, 48));
    context.create_element<PillButton>(row, "Disabled", "icons/Trash.svg", ButtonStyle::Danger, 48)->set_enabled(false);
}

void add_bindings(ContextId context, Element* column) {
    Element* row = titled_row(context, column, "Binding buttons: glyphs, unknown, recording, focused, disabled");
    // Four cells of 110 dp and three gaps of 10 take 470 of the column's 540; a fifth would need
    // 590, so the last two samples wrap.
    auto binding = [&](const char* text) {
        return context.create_element<BindingButton>(cell(context, row, 110), text);
    };
    binding("A");
    binding("LB");
    binding("UNKNOWN");
    binding("X")->set_is_binding(true);
    show_focused(binding("Y"));
    binding("Z")->set_enabled(false);
}

void add_coloured_text(ContextId context, Element* column) {
    Element* row = titled_row(context, column, "Theme-coloured text");
    auto* text = context.create_element<Label>(row, LabelStyle::Normal);
    // Taken as markup: set_text would escape the tags and show them as characters. The text is
    // only queued here and replaces the label's content at the context's next update pass.
    text->set_text_unsafe(
        "Plain, <recomp-color primary>primary</recomp-color>, <recomp-color secondary>secondary</recomp-color>, "
        "<recomp-color warning>warning</recomp-color>, <recomp-color danger>danger</recomp-color>, "
        "<recomp-color success>success</recomp-color>, <recomp-color other>unknown</recomp-color>");
}

} // namespace

void build_forms_page(ContextId context, Element* root) {
    auto* page = context.create_element<Container>(root, FlexDirection::Row, JustifyContent::FlexStart, 0u);
    page->set_padding(16, Unit::Dp);
    page->set_gap(24, Unit::Dp);
    Element* left = column_of(context, page, 600);
    add_radios(context, left);
    add_sliders(context, left);
    add_text_fields(context, left);
    // Last in the left column, because a row added after it would take up the free space the open
    // select needs.
    add_selects(context, left);
    Element* right = column_of(context, page, 540);
    add_toggles(context, right);
    add_pills(context, right);
    add_bindings(context, right);
    add_coloured_text(context, right);
}

} // namespace hostui::gallery
