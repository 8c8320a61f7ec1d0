/*
 * Builds a drop-down on top of the document library's select element, with its own look for the
 * box, the caret and the entries. The select sits in a wrapper that also holds the focus ring and
 * the caret, while the entries are Option children made from the options vector by
 * rebuild_options(). A pick arrives as a Text event carrying the chosen value; process_event()
 * turns it into an index, marks the matching entry and runs the change callbacks. Update events
 * requeue themselves and keep the caret turned to match the open state.
 */
#include "hostui/select.h"

#include <algorithm>
#include <cstdio>
#include <variant>

#include "hostui/basic_elements.h"
#include "hostui/borders.h"
#include "hostui/widget_states.h"
#include "uidoc/form_controls.h"

namespace hostui {

// --- Option ------------------------------------------------------------------------------

Option::Option(ResourceId id, Element* parent, SelectOption option)
    : Element(id, parent, Events(EventType::Focus, EventType::Hover, EventType::Enable), "option", false),
      text(std::move(option.text)),
      value(std::move(option.value)),
      tag(option.tag) {
    // A pick comes back as a value string that Select compares with its options, so the attribute
    // has to carry the option's value unchanged.
    set_attribute("value", value);
    set_position(Position::Relative);

    auto* label = get_current_context().create_element<Label>(this, text, TypographyPreset::Caption);
    label->set_padding_left(8, Unit::Dp);

    // The strip keeps its 4 dp in each state and is transparent at rest, so lighting or marking an
    // entry changes colours without shifting the text.
    set_border_left_width(4, Unit::Dp);
    set_border_left_color(ThemeColor::Transparent);
    set_color(ThemeColor::TextDim);
    set_padding(12, Unit::Dp);
    set_height_auto();
    set_width_auto();
    set_overflow(Overflow::Hidden);
    set_min_width(128, Unit::Dp);
    set_typography(TypographyPreset::Caption);
    set_background_color(ThemeColor::Transparent);
    set_cursor(Cursor::Pointer);

    // The strip takes the background's colour here, so it blends into a lit entry.
    for (Style* lit : {&hover_style, &focus_style}) {
        lit->set_color(ThemeColor::TextActive);
        lit->set_background_color(ThemeColor::Elevated);
        lit->set_border_left_color(ThemeColor::Elevated);
    }
    disabled_style.set_color(ThemeColor::TextDim, 128);
    disabled_style.set_background_color(ThemeColor::Transparent);
    disabled_style.set_border_left_color(ThemeColor::Transparent);
    disabled_style.set_cursor(Cursor::None);
    active_style.set_border_left_color(ThemeColor::PrimaryL);
    active_style.set_color(ThemeColor::PrimaryL);

    add_style(&hover_style, "hover");
    add_style(&focus_style, "focus");
    add_style(&disabled_style, "disabled");
    add_style(&active_style, "active");
}

// Select's Text handler also calls this with false on the entries that do not match, which is how
// the former choice loses its mark.
void Option::set_active(bool now_active) {
    active = now_active;
    set_style_enabled("active", now_active);
}

// The payload must hold the alternative that belongs to the event's type, as std::get throws
// std::bad_variant_access otherwise.
void Option::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Focus:
        set_style_enabled("focus", std::get<EventFocus>(event.payload).active);
        break;
    case EventType::Hover:
        std::printf("Option hovered: %s\n", text.c_str());
        apply_hover_state(*this, std::get<EventHover>(event.payload).active);
        break;
    case EventType::Enable:
        apply_enable_state(*this, std::get<EventEnable>(event.payload).active);
        break;
    default:
        break;
    }
}

// --- Select ------------------------------------------------------------------------------

Select::Select(ResourceId id, Element* parent, std::vector<SelectOption> options, std::string selected_value)
    : Element(id, parent,
              Events(EventType::Click, EventType::Focus, EventType::Hover, EventType::Enable, EventType::Text),
              "select", false),
      selected_value(std::move(selected_value)),
      options(std::move(options)) {
    ContextId context = get_current_context();
    wrapper = context.create_element<Element>(parent, 0u, "div", false);
    // The base constructor needs a parent before the wrapper can exist, so the select starts under
    // the given parent and moves into the wrapper here.
    set_parent(wrapper);
    wrapper->set_display(Display::Block);
    wrapper->set_height(48, Unit::Dp);
    wrapper->set_width(100, Unit::Percent);
    wrapper->set_position(Position::Relative);

    auto* ring = context.create_element<FocusBorder>(wrapper, true);
    // The ring's radius grows with the border width: a 1 dp border and an 8 dp radius would give 4
    // * 1 + 8 = 12 dp.
    ring->set_border_radius(4 * theme_border_width + theme_border_radius_medium, Unit::Dp);

    set_display(Display::Block);
    set_text_align(TextAlign::Left);
    set_position(Position::Relative);
    set_padding_left(16, Unit::Dp);
    set_padding_right(16, Unit::Dp);
    set_height(48, Unit::Dp);
    set_width(100, Unit::Percent);
    set_min_width(192, Unit::Dp);
    set_border_width(theme_border_width, Unit::Dp);
    set_border_radius(theme_border_radius_medium, Unit::Dp);
    set_border_color(ThemeColor::ElevatedBorder);
    set_typography(TypographyPreset::Body);
    enable_focus();
    set_color(ThemeColor::Text);
    set_background_color(ThemeColor::Transparent);
    set_cursor(Cursor::Pointer);

    hover_style.set_color(ThemeColor::TextActive);
    hover_style.set_background_color(ThemeColor::Elevated);
    hover_style.set_border_color(ThemeColor::ElevatedBorder);
    focus_style.set_color(ThemeColor::TextActive);
    focus_style.set_background_color(ThemeColor::Elevated);
    focus_style.set_border_color(ThemeColor::ElevatedBorderHard);
    // A quarter of the theme colour's alpha, rounded down: 200 becomes 50, and anything below 4
    // becomes 0.
    const int faint_border = get_theme_color(ThemeColor::ElevatedBorder).a >> 2;
    for (Style* dim : {&disabled_style, &hover_disabled_style}) {
        dim->set_color(ThemeColor::TextDim, 128);
        dim->set_background_color(ThemeColor::Transparent);
        dim->set_border_color(ThemeColor::ElevatedBorder, faint_border);
        dim->set_cursor(Cursor::None);
    }

    // The library's own parts: the open box, the shown value and its arrow,
    // which the caret replaces.
    Element box = get_select_child("selectbox");
    box.set_margin_top(4, Unit::Dp);
    box.set_width_auto();
    box.set_padding_top(8, Unit::Dp);
    box.set_padding_bottom(8, Unit::Dp);
    box.set_background_color(ThemeColor::Background3);
    box.set_border_width(theme_border_width, Unit::Dp);
    box.set_border_radius(theme_border_radius_small, Unit::Dp);
    box.set_border_color(ThemeColor::BorderSoft);
    Element shown = get_select_child("selectvalue");
    shown.set_display(Display::Block);
    shown.set_position(Position::Absolute);
    shown.set_top(50, Unit::Percent);
    shown.set_left(16, Unit::Dp);
    shown.set_width_auto();
    shown.set_height_auto();
    shown.set_translate_2D(0, -50, Unit::Percent);
    get_select_child("selectarrow").set_display(Display::None);

    rebuild_options();

    // The caret belongs to the wrapper because rebuild_options() clears the select's own children.
    caret = context.create_element<Svg>(wrapper, "icons/Caret.svg");
    caret->set_display(Display::Block);
    caret->set_position(Position::Absolute);
    // Half the wrapper down, then up by half the caret's own height: in the 48 dp wrapper the 24
    // dp caret goes from 24 back to 12, leaving 12 dp below it.
    caret->set_top(50, Unit::Percent);
    caret->set_right(16, Unit::Dp);
    caret->set_translate_2D(0, -50, Unit::Percent);
    caret->set_width(24, Unit::Dp);
    caret->set_height(24, Unit::Dp);
    // Icons draw in their text colour.
    caret->set_color(ThemeColor::TextDim);
    // The caret lies over the select, so presses on it must pass through to open the menu.
    caret->set_pointer_events(PointerEvents::None);

    add_style(&hover_style, "hover");
    add_style(&focus_style, "focus");
    add_style(&disabled_style, "disabled");
    // Hover and disabled together get the dimmed look, so a disabled select does not light up
    // under the pointer.
    add_style(&hover_disabled_style, {"hover", "disabled"});
}

// Callbacks add up and run in the order they were added. They share one option by reference, so a
// change made by one is seen by the next but does not reach the stored options.
void Select::add_change_callback(std::function<void(SelectOption&, int)> callback) {
    change_callbacks.push_back(std::move(callback));
}

void Select::rebuild_options() {
    // The pointers in option_elements refer to the children removed here, so both are emptied
    // before new entries are made.
    clear_children();
    option_elements.clear();
    ContextId context = get_current_context();
    for (std::size_t i = 0; i < options.size(); ++i) {
        auto* option = context.create_element<Option>(this, options[i]);
        option_elements.push_back(option);
        // An empty selected_value means no preselection, even if an option has an empty value.
        // With duplicate values each match is marked and the last one sets selected_index.
        if (!selected_value.empty() && options[i].value == selected_value) {
            set_select_value(selected_value);
            selected_index = static_cast<int>(i);
            option->set_active(true);
        }
    }
}

void Select::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Focus: {
        const bool active = std::get<EventFocus>(event.payload).active;
        set_style_enabled("focus", active);
        // The ring is a child of the wrapper, not of the select, so the wrapper carries the focus
        // state too.
        wrapper->set_style_enabled("focus", active);
        break;
    }
    case EventType::Hover:
        apply_hover_state(*this, std::get<EventHover>(event.payload).active);
        break;
    case EventType::Enable:
        apply_enable_state(*this, std::get<EventEnable>(event.payload).active);
        break;
    case EventType::Text: {
        const std::string& chosen = std::get<EventText>(event.payload).text;
        // Both vectors have the same length after rebuild_options(); the smaller size keeps the
        // indexing in range if they differ.
        const std::size_t n = std::min(option_elements.size(), options.size());
        int matched = -1;
        for (std::size_t i = 0; i < n; ++i) {
            const bool match = options[i].value == chosen;
            // With values a, b, a and a pick of a, entries 0 and 2 become active and matched ends
            // at 2.
            option_elements[i]->set_active(match);
            if (match) {
                matched = static_cast<int>(i);
            }
        }
        // A value that matches nothing leaves no entry active, keeps selected_index and runs no
        // callback.
        if (matched >= 0) {
            selected_index = matched;
            // Copies: a callback may rebuild the menu and destroy the select
            // with its options.
            SelectOption option = options[matched];
            for (const auto& callback : std::vector(change_callbacks)) {
                callback(option, matched);
            }
        }
        // The select may be gone by now, so nothing that reads a member may follow the loop.
        break;
    }
    case EventType::Update: {
        // A failed cast or a missing part counts as closed.
        const auto* native = dynamic_cast<const uidoc::SelectElement*>(base);
        const uidoc::Element* shown = native != nullptr ? native->part("selectvalue") : nullptr;
        const bool open = shown != nullptr && shown->is_pseudo_class_set("checked");
        if (open != is_open) {
            is_open = open;
            caret->set_rotation(open ? 180.0f : 0.0f);
        }
        // The open state is polled here, so each Update has to ask for the next one or the caret
        // would stop following the menu.
        queue_update();
        break;
    }
    default:
        break;
    }
}

} // namespace hostui
