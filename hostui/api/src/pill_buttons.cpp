/*
 * Builds two kinds of focusable button and keeps their look in step with their events. The pill
 * takes its colours from its style and may hold an icon and a label; the other button shows a
 * binding as a glyph or a question mark, and swaps it for a pulsing dot while is_binding is set.
 * The constructors create the children that later methods dereference. After that process_event
 * runs the pressed callbacks on a click while enabled, and switches the named styles on focus,
 * hover and enable. The binding button's animations have no timer: an Update event queues the next
 * one while something still has to move.
 */
#include "hostui/pill_buttons.h"

#include <cmath>
#include <memory>
#include <optional>
#include <variant>

#include "hostui/basic_elements.h"
#include "hostui/borders.h"
#include "hostui/pulse_color.h"
#include "hostui/widget_states.h"
#include "osemu/clock.h"

namespace hostui {
namespace {

struct PillScheme {
    ThemeColor base;
    // When set, the border and background have zero alpha until the pill is hovered or focused.
    bool transparent_at_rest;
};

std::optional<PillScheme> pill_scheme(ButtonStyle style) {
    switch (style) {
    case ButtonStyle::Primary:
        return PillScheme{ThemeColor::Primary, false};
    case ButtonStyle::Secondary:
        return PillScheme{ThemeColor::Secondary, false};
    case ButtonStyle::Elevated:
        return PillScheme{ThemeColor::Text, false};
    case ButtonStyle::Success:
        return PillScheme{ThemeColor::Success, false};
    case ButtonStyle::Warning:
        return PillScheme{ThemeColor::Warning, false};
    case ButtonStyle::Danger:
        return PillScheme{ThemeColor::Danger, false};
    case ButtonStyle::ElevatedFlat:
        return PillScheme{ThemeColor::Text, true};
    }
    // Reached by a style without a case above. apply_colors then keeps the constructor's
    // transparent border and registers no state styles.
    return std::nullopt;
}

// Each size other than 20 and 32 gets 16.
float pill_padding(int size) {
    return size == 20 ? 2 : size == 32 ? 6 : 16;
}

float pill_icon_height(int size) {
    switch (size) {
    case 20:
        return 16;
    case 32:
        return 12;
    case 48:
        return 32;
    case 72:
        return 40;
    // An unlisted size gets the same height as size 48.
    default:
        return 32;
    }
}

// Centred on the parent's middle.
void centre_absolutely(Element& element) {
    // Top and left put the element's corner on the parent's middle, and the translation, a
    // percentage of the element's own size, moves it back by half. A 32 wide icon in a 100 wide
    // parent starts at 50, moves back 16 and spans 34 to 66. No size has to be known here, so
    // callers may set it afterwards.
    element.set_position(Position::Absolute);
    element.set_top(50, Unit::Percent);
    element.set_left(50, Unit::Percent);
    element.set_translate_2D(-50, -50, Unit::Percent);
}

} // namespace

// --- PillButton ------------------------------------------------------------------------

PillButton::PillButton(ResourceId id, Element* parent, const std::string& text, const std::string& svg_src,
                       ButtonStyle style, int size)
    : Element(id, parent, button_events, "button", false), style(style), size(size) {
    // Leaves room for the border, so that inner plus a border on each side gives size. With a
    // border of 1 and size 72, inner is 70 and the radius below 35, which rounds the ends into
    // half circles.
    const float inner = static_cast<float>(size) - 2 * theme_border_width;
    enable_focus();
    set_display(Display::Flex);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::Center);
    // Only a minimum, so the pill is at least as wide as it is high and grows with its text. The
    // height is pinned from both sides below, as the radius is computed from it.
    set_min_width(inner, Unit::Dp);
    set_width_auto();
    set_padding_left(pill_padding(size), Unit::Dp);
    set_padding_right(pill_padding(size), Unit::Dp);
    set_height(inner, Unit::Dp);
    set_min_height(inner, Unit::Dp);
    set_max_height(inner, Unit::Dp);
    set_border_width(theme_border_width, Unit::Dp);
    set_border_radius(inner * 0.5f, Unit::Dp);
    set_border_color(ThemeColor::Transparent);
    set_cursor(Cursor::Pointer);
    set_color(ThemeColor::TextDim);
    set_tab_index_auto();
    set_opacity(1);

    states.hover.set_color(ThemeColor::Text);
    states.focus.set_color(ThemeColor::Text);
    states.disabled.set_color(ThemeColor::TextDim);
    states.disabled.set_cursor(Cursor::None);
    states.disabled.set_opacity(0.5f);
    states.hover_disabled.set_color(ThemeColor::TextDim);

    ContextId context = get_current_context();
    auto* ring = context.create_element<FocusBorder>(this, true);
    // The focus ring has a larger radius than the pill it surrounds: with inner 70 and a border of
    // 1 it is 35 + 4 = 39.
    ring->set_border_radius(inner * 0.5f + 4 * theme_border_width, Unit::Dp);

    // Without a source no icon is created, so the code that uses it has to test the pointer, here
    // and in process_event.
    if (!svg_src.empty()) {
        icon = context.create_element<Svg>(this, svg_src);
        icon->set_height(pill_icon_height(size), Unit::Dp);
        // The icon files paint in currentColor: white there, and the tint
        // comes from the image colour alone, so a text colour set on the
        // pill or by a style sheet leaves the icon as it is.
        icon->set_color(ThemeColor::White);
        icon->set_image_color(ThemeColor::TextDim);
    }
    if (!text.empty()) {
        label = context.create_element<Label>(this, text, LabelStyle::Large);
        // The margin is the gap between icon and text; a label alone stays centred without it.
        if (icon != nullptr) {
            label->set_margin_left(8, Unit::Dp);
        }
    }
    apply_colors();
}

// Derives the resting, hover and focus colours from the one base colour of the style. Danger, for
// example, rests with border alpha 204 and background alpha 13, and goes to 255 and 77 when lit.
// ElevatedFlat goes from 0 and 0 to 77 and 77.
void PillButton::apply_colors() {
    const std::optional<PillScheme> scheme = pill_scheme(style);
    if (!scheme) {
        return;
    }
    const bool clear = scheme->transparent_at_rest;
    set_border_color(scheme->base, clear ? 0 : 204);
    set_background_color(scheme->base, clear ? 0 : 13);
    // Pointers, so that the loop changes the member styles themselves and not copies of them.
    for (Style* lit : {&states.hover, &states.focus}) {
        lit->set_border_color(scheme->base, clear ? 77 : 255);
        lit->set_background_color(scheme->base, 77);
    }
    states.register_on(*this);
}

void PillButton::add_pressed_callback(std::function<void()> callback) {
    pressed_callbacks.push_back(std::move(callback));
}

// Beside switching styles, this retints the icon by hand, because its image colour does not follow
// the text colour of the hover and focus styles.
void PillButton::process_event(const Event& event) {
    bool lit = false;
    switch (event.type) {
    case EventType::Click:
        if (is_enabled()) {
            run_callbacks(pressed_callbacks);
        }
        // Returns instead of breaking: a click changes no tint, and the icon is not touched after
        // the callbacks have run.
        return;
    case EventType::Focus:
        lit = std::get<EventFocus>(event.payload).active;
        set_style_enabled("focus", lit);
        break;
    case EventType::Hover:
        apply_hover_state(*this, std::get<EventHover>(event.payload).active);
        // Read back from the style rather than taken from the payload, so the icon follows what
        // apply_hover_state decided.
        lit = is_style_enabled("hover");
        break;
    case EventType::Enable:
        // lit stays false here, so a change of the enabled state sets the icon back to the dim
        // tint.
        apply_enable_state(*this, std::get<EventEnable>(event.payload).active);
        break;
    default:
        return;
    }
    if (icon != nullptr) {
        icon->set_image_color(lit ? ThemeColor::Text : ThemeColor::TextDim);
    }
}

// --- BindingButton ------------------------------------------------------------------------

float recording_dot_scale(std::int64_t ms) {
    constexpr double pi = 3.14159;
    // Swings between 0.775 and 0.925 once every 1500 ms: 0 gives 0.85, 375 the largest value and
    // 1125 the smallest.
    return static_cast<float>(0.85 + 0.075 * std::sin(2 * pi * static_cast<double>(ms) / 1500));
}

BindingButton::BindingButton(ResourceId id, Element* parent, const std::string& binding)
    : Element(id, parent, button_events, "button", false) {
    enable_focus();
    set_display(Display::Flex);
    // Makes the button the reference box for its absolutely placed children: glyph, question mark
    // and recording indicator.
    set_position(Position::Relative);
    set_flex_grow(1);
    set_flex_shrink(1);
    set_flex_basis(100, Unit::Percent);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::Center);
    set_width(100, Unit::Percent);
    set_height(56 - 2 * theme_border_width, Unit::Dp);
    set_padding(8, Unit::Dp);
    set_border_width(theme_border_width, Unit::Dp);
    set_border_radius(theme_border_radius_small, Unit::Dp);
    set_border_color(ThemeColor::ElevatedSoft);
    set_background_color(ThemeColor::ElevatedSoft);
    set_color(ThemeColor::TextDim);
    set_cursor(Cursor::Pointer);

    states.hover.set_border_color(ThemeColor::ElevatedBorder);
    states.hover.set_background_color(ThemeColor::Elevated);
    states.hover.set_color(ThemeColor::Text);
    states.focus.set_border_color(ThemeColor::ElevatedBorderHard);
    states.focus.set_background_color(ThemeColor::Elevated);
    states.focus.set_color(ThemeColor::TextActive);
    states.disabled.set_color(ThemeColor::TextDim);
    states.disabled.set_opacity(0.5f);
    states.disabled.set_cursor(Cursor::None);
    states.register_on(*this);
    duplicate_style.set_border_color(ThemeColor::Warning);
    // Added after the state styles, so the warning border wins over the hover and focus borders,
    // the pulsing one included.
    add_style(&duplicate_style, "duplicate");

    ContextId context = get_current_context();
    glyph_label = context.create_element<Element>(this, 0u, "div", true);
    centre_absolutely(*glyph_label);
    glyph_label->set_font_family("promptfont");
    glyph_label->set_font_size(32, Unit::Dp);
    glyph_label->set_font_style(FontStyle::Normal);
    glyph_label->set_font_weight(400);
    glyph_label->set_line_height(32, Unit::Dp);
    glyph_label->set_opacity(1);

    question_icon = context.create_element<Svg>(this, "icons/Question.svg");
    centre_absolutely(*question_icon);
    question_icon->set_width(32, Unit::Dp);
    question_icon->set_height(32, Unit::Dp);

    // Must follow the creation of the glyph label and the question icon, since it dereferences
    // both.
    set_binding(binding);

    recording_indicator = context.create_element<Element>(this, 0u, "div", false);
    recording_indicator->set_display(Display::Flex);
    recording_indicator->set_position(Position::Absolute);
    recording_indicator->set_inset(0, Unit::Dp);
    recording_indicator->set_align_items(AlignItems::Center);
    recording_indicator->set_justify_content(JustifyContent::Center);
    // Hidden by opacity alone; set_is_binding shows it.
    recording_indicator->set_opacity(0);

    recording_dot = context.create_element<Element>(recording_indicator, 0u, "div", false);
    recording_dot->set_width(24, Unit::Dp);
    recording_dot->set_height(24, Unit::Dp);
    // Half of the side length, which makes the square a circle.
    recording_dot->set_border_radius(12, Unit::Dp);
    recording_dot->set_background_color(ThemeColor::Danger);

    recording_ring_holder = context.create_element<Element>(recording_indicator, 0u, "div", false);
    centre_absolutely(*recording_ring_holder);
    recording_ring_holder->set_width(36, Unit::Dp);
    recording_ring_holder->set_height(36, Unit::Dp);

    recording_ring = context.create_element<Svg>(recording_ring_holder, "icons/RecordBorder.svg");
    recording_ring->set_width(36, Unit::Dp);
    recording_ring->set_height(36, Unit::Dp);
    // White currentColor under the image colour, as the pill's icon.
    recording_ring->set_color(ThemeColor::White);
    recording_ring->set_image_color(ThemeColor::Danger);
}

void BindingButton::add_pressed_callback(std::function<void()> callback) {
    pressed_callbacks.push_back(std::move(callback));
}

// Chooses between glyph and question mark through display only. set_is_binding uses opacity for
// the same two elements, so a binding set during recording does not bring either of them back into
// view early.
void BindingButton::set_binding(const std::string& new_binding) {
    binding = new_binding;
    const bool unknown = binding == unknown_binding;
    glyph_label->set_text(unknown ? std::string() : binding);
    glyph_label->set_display(unknown ? Display::None : Display::Block);
    question_icon->set_display(unknown ? Display::Block : Display::None);
}

void BindingButton::set_duplicate(bool duplicate) {
    set_style_enabled("duplicate", duplicate);
}

void BindingButton::set_is_binding(bool binding_now) {
    is_binding = binding_now;
    glyph_label->set_opacity(binding_now ? 0 : 1);
    question_icon->set_opacity(binding_now ? 0 : 1);
    recording_indicator->set_opacity(binding_now ? 1 : 0);
    // Starts the animation; Update keeps it going until is_binding is false.
    if (binding_now) {
        queue_update();
    }
}

void BindingButton::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Click:
        if (is_enabled()) {
            // The callbacks may rebuild the page and destroy this button.
            const std::shared_ptr<uidoc::Element*> alive = base_alive;
            run_callbacks(pressed_callbacks);
            if (*alive != nullptr) {
                // Toggled after the callbacks, which therefore still see the old value. A callback
                // that sets it to true itself would have it flipped back to false here.
                set_is_binding(!is_binding);
            }
        }
        break;
    case EventType::Focus: {
        const bool active = std::get<EventFocus>(event.payload).active;
        set_style_enabled("focus", active);
        // Starts the pulse. Losing focus needs no counterpart, as Update stops queuing once the
        // style is off.
        if (active) {
            queue_update();
        }
        break;
    }
    case EventType::Hover:
        apply_hover_state(*this, std::get<EventHover>(event.payload).active);
        break;
    case EventType::Enable:
        apply_enable_state(*this, std::get<EventEnable>(event.payload).active);
        break;
    // Recording and focus pulse are independent and may run together; with neither active nothing
    // is queued and the updates end.
    case EventType::Update:
        if (is_binding) {
            queue_update();
            // The clock value is divided down to the milliseconds that recording_dot_scale
            // expects.
            const float scale = recording_dot_scale(osemu::time_since_start() / 1'000'000);
            recording_dot->set_scale_2D(scale, scale);
        }
        if (is_style_enabled("focus")) {
            const Color pulse = get_pulse_color(focus_pulse_period_ms);
            // Overwrites the focus colours set in the constructor, so a later focus starts from
            // the last pulse colour until its first update. The changed style shows only once
            // apply_styles has run.
            states.focus.set_color(pulse);
            states.focus.set_border_color(pulse);
            apply_styles();
            queue_update();
        }
        break;
    default:
        break;
    }
}

} // namespace hostui
