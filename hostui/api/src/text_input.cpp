#include "hostui/text_input.h"

#include <memory>
#include <variant>

#include "hostui/widget_states.h"

namespace hostui {

TextInput::TextInput(ResourceId id, Element* parent, bool text_visible)
    : Element(id, parent, Events(EventType::Focus, EventType::Text), "input", false) {
    if (!text_visible) {
        set_attribute("type", "password");
    }
    set_min_width(60, Unit::Dp);
    set_border_color(ThemeColor::TextA50);
    set_border_width(theme_border_width, Unit::Dp);
    // The content sits 8 dp inside the outer edge.
    set_padding(8 - theme_border_width, Unit::Dp);
    set_border_radius(theme_border_radius_small, Unit::Dp);
    set_focusable(true);
    // Up and down leave the field; left and right stay with it (the caret).
    set_nav_auto(NavDirection::Up);
    set_nav_auto(NavDirection::Down);
    set_tab_index_auto();

    focus_style.set_border_color(ThemeColor::Primary);
    add_style(&focus_style, "focus");
}

void TextInput::set_text(std::string_view new_text) {
    text = new_text;
    set_attribute("value", text);
}

void TextInput::add_text_changed_callback(std::function<void(const std::string&)> callback) {
    text_changed_callbacks.push_back(std::move(callback));
}

void TextInput::set_focus_callback(std::function<void(bool)> callback) {
    focus_callback = std::move(callback);
}

void TextInput::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Focus: {
        const bool active = std::get<EventFocus>(event.payload).active;
        // The owner hears first; its callback may rebuild the menu.
        const std::shared_ptr<uidoc::Element*> alive = base_alive;
        if (focus_callback) {
            const auto callback = focus_callback;
            callback(active);
        }
        if (*alive != nullptr) {
            set_style_enabled("focus", active);
        }
        break;
    }
    case EventType::Text: {
        text = std::get<EventText>(event.payload).text;
        // A copy: a callback may rebuild the menu and destroy the field.
        const std::string reported = text;
        run_callbacks(text_changed_callbacks, reported);
        break;
    }
    default:
        break;
    }
}

} // namespace hostui
