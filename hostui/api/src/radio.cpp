/*
 * Shows a wrapping row of options with at most one selected, and reports changes of the index. A
 * click on an option goes to the callback installed by the row, which focuses the option and then
 * moves the selection through set_index_internal. That path notifies the listeners, while
 * set_selected_index and set_input_value change the selection silently. Options are only ever
 * appended, so an option's index is its position in the row. Callbacks may destroy the elements
 * that call them, which is why they are copied before the call and little is done afterwards.
 */
#include "hostui/radio.h"

#include <memory>
#include <variant>

#include "hostui/host_hooks.h"
#include "hostui/number_conversions.h"
#include "hostui/widget_states.h"

namespace hostui {
namespace {

// A fixed colour, not the theme's.
constexpr Color option_disabled{90, 180, 80, 255};

} // namespace

// --- RadioOption -----------------------------------------------------------------

RadioOption::RadioOption(ResourceId id, Element* parent, std::string_view text, std::uint32_t index)
    : Element(id, parent,
              Events(EventType::Click, EventType::Focus, EventType::Hover, EventType::Enable, EventType::Update,
                     EventType::MouseButton),
              "label", true),
      index(index) {
    enable_focus();
    set_text(text);
    set_cursor(Cursor::Pointer);
    set_typography(TypographyPreset::LabelSmall);
    photo_pill_style(this, 18);
    set_text_transform(TextTransform::Uppercase);
    set_height_auto();
    set_opacity(1);

    // Later styles win: a focused selected option shows the focus colour,
    // a disabled one the disabled look.
    states.register_on(*this, option_disabled);
}

void RadioOption::set_pressed_callback(std::function<void(std::uint32_t)> callback) {
    pressed_callback = std::move(callback);
}

void RadioOption::set_focus_callback(std::function<void(bool)> callback) {
    focus_callback = std::move(callback);
}

// Also makes the selected option the primary focus, and takes that role from the one being
// deselected.
void RadioOption::set_selected(bool selected) {
    set_style_enabled("checked", selected);
    set_as_primary_focus(selected);
}

void RadioOption::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Click:
        // Disabled options still report clicks: the Radio's own look and the
        // lost focusability keep the user away. The callback is copied, as
        // it may rebuild the menu around this option.
        if (pressed_callback) {
            const auto callback = pressed_callback;
            callback(index);
        }
        break;
    case EventType::Focus: {
        const bool active = std::get<EventFocus>(event.payload).active;
        set_style_enabled("focus", active);
        if (active) {
            // Requests the Update event in which the focus colour is pulsed.
            queue_update();
        }
        if (focus_callback) {
            // Copied for the same reason as on a click. The style is switched before the call,
            // because the option may be gone after it.
            const auto callback = focus_callback;
            callback(active);
        }
        break;
    }
    case EventType::Hover:
        apply_hover_state(*this, std::get<EventHover>(event.payload).active);
        break;
    case EventType::Enable:
        apply_enable_state(*this, std::get<EventEnable>(event.payload).active);
        break;
    case EventType::Update:
        states.pulse_focus(*this);
        break;
    default:
        break;
    }
}

// --- Radio --------------------------------------------------------------------------

Radio::Radio(ResourceId id, Element* parent)
    : Container(id, parent, FlexDirection::Row, JustifyContent::FlexStart,
                Events(EventType::Focus, EventType::Enable, EventType::Update)) {
    set_gap(8, Unit::Dp);
    set_flex_wrap(FlexWrap::Wrap);
    set_width(100, Unit::Percent);
    set_align_items(AlignItems::FlexStart);
    set_as_navigation_container(NavigationType::Horizontal);
}

void Radio::add_option(std::string_view text) {
    // Taken before the option is appended, so it equals the option's position.
    const auto option_index = static_cast<std::uint32_t>(options.size());
    auto* option = get_current_context().create_element<RadioOption>(this, text, option_index);
    option->set_pressed_callback([this, option, option_index](std::uint32_t) {
        // The owner's focus callback runs first and may rebuild the menu.
        const std::shared_ptr<uidoc::Element*> alive = option->get_base()->handle();
        option->focus();
        if (*alive != nullptr) {
            set_index_and_notify(option_index);
        }
    });
    // Looks up the row's callback at the time of the event, so set_focus_callback also works after
    // the options were added.
    option->set_focus_callback([this](bool active) {
        if (focus_callback) {
            const auto callback = focus_callback;
            callback(active);
        }
    });
    options.push_back(option);
    if (option_index == 0) {
        // Forced, because the index may already be 0 and the check for an unchanged index would
        // leave the option unmarked. An index set while the row was empty is lost here, so select
        // after adding options.
        set_index_internal(0, true, false);
    } else {
        RadioOption* previous = options[option_index - 1];
        // Links neighbours in both directions. The left side of the first option and the right
        // side of the last stay open for pass_nav_on.
        previous->set_nav(NavDirection::Right, *option);
        option->set_nav(NavDirection::Left, *previous);
    }
}

void Radio::add_index_changed_callback(std::function<void(std::uint32_t)> callback) {
    index_changed_callbacks.push_back(std::move(callback));
}

void Radio::set_focus_callback(std::function<void(bool)> callback) {
    focus_callback = std::move(callback);
}

void Radio::set_selected_index(std::uint32_t new_index) {
    set_index_internal(new_index, false, false);
}

void Radio::set_index_and_notify(std::uint32_t new_index) {
    set_index_internal(new_index, false, true);
}

// Moves the selection and stores the index. An index past the end is accepted and leaves nothing
// selected: with three options and index 1, a new index of 7 deselects option 1, stores 7 and
// passes 7 to the listeners if notify is set.
void Radio::set_index_internal(std::uint32_t new_index, bool force, bool notify) {
    if (new_index == index && !force) {
        return;
    }
    if (index < options.size()) {
        options[index]->set_selected(false);
    }
    if (new_index < options.size()) {
        options[new_index]->set_selected(true);
    }
    index = new_index;
    if (notify) {
        // Comes last, so that listeners reading the index already get the new one.
        run_callbacks(index_changed_callbacks, new_index);
    }
}

// Hands a navigation setting of the row to the options it concerns. Up and Down leave the row from
// any option, but Left and Right only from its ends, so the links between neighbours survive. An
// empty row passes nothing on and options added later do not catch up, so set navigation after the
// last add_option.
template <class Apply>
void Radio::pass_nav_on(NavDirection direction, Apply apply) {
    if (options.empty()) {
        return;
    }
    switch (direction) {
    case NavDirection::Up:
    case NavDirection::Down:
        for (RadioOption* option : options) {
            apply(*option);
        }
        break;
    case NavDirection::Right:
        apply(*options.back());
        break;
    case NavDirection::Left:
        apply(*options.front());
        break;
    }
}

// This and the three setters below apply the setting to the container itself first, then to the
// options, which hold the focus when the user navigates.
void Radio::set_nav_auto(NavDirection direction) {
    Container::set_nav_auto(direction);
    pass_nav_on(direction, [direction](RadioOption& option) { option.set_nav_auto(direction); });
}

void Radio::set_nav_none(NavDirection direction) {
    Container::set_nav_none(direction);
    pass_nav_on(direction, [direction](RadioOption& option) { option.set_nav_none(direction); });
}

void Radio::set_nav(NavDirection direction, Element& target) {
    Container::set_nav(direction, target);
    pass_nav_on(direction, [direction, &target](RadioOption& option) { option.set_nav(direction, target); });
}

void Radio::set_nav_manual(NavDirection direction, const std::string& target) {
    Container::set_nav_manual(direction, target);
    pass_nav_on(direction, [direction, &target](RadioOption& option) { option.set_nav_manual(direction, target); });
}

void Radio::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Focus:
        // A row without options does not report focus.
        if (!options.empty() && focus_callback) {
            const auto callback = focus_callback;
            callback(std::get<EventFocus>(event.payload).active);
        }
        break;
    case EventType::Enable: {
        const bool enabled = std::get<EventEnable>(event.payload).active;
        // Passes the row's state down, so that its options take on the enabled or disabled state
        // with it.
        for (RadioOption* option : options) {
            option->set_enabled(enabled);
        }
        break;
    }
    default:
        break;
    }
}

ElementValue Radio::get_input_value() {
    // May lie past the last option, as set_index_internal stores such an index too.
    return index;
}

// Accepts an integer, float or double and ignores a value of another type, which leaves the
// selection as it was. Listeners are not notified.
void Radio::set_input_value(const ElementValue& value) {
    if (const auto* u32 = std::get_if<std::uint32_t>(&value)) {
        set_selected_index(*u32);
    } else if (const auto* f = std::get_if<float>(&value)) {
        set_selected_index(truncate_to_u32(*f));
    } else if (const auto* d = std::get_if<double>(&value)) {
        set_selected_index(truncate_to_u32(*d));
    }
}

} // namespace hostui
