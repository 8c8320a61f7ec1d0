/*
 * Draws the entries of a mod list and the animated gap between them. ModEntryButton receives
 * focus, hover and drag events, reports focus and drags to its owner with its mod index, and
 * passes the visible state to the ModEntryView inside it. The view holds the styles and pulses its
 * text while focused. ModEntrySpacer moves its height towards a target, one step per update, and
 * queues updates only until it gets there.
 */
#include "menus/mod_entries.h"

#include <algorithm>

#include "hostui/basic_elements.h"
#include "hostui/pulse_color.h"
#include "hostui/theme.h"
#include "osemu/clock.h"

namespace hostui {

ModEntryView::ModEntryView(ResourceId id, Element* parent) : Element(id, parent, Events(EventType::Update)) {
    const ContextId context = get_current_context();
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Row);
    set_width(100, Unit::Percent);
    set_height_auto();
    set_padding(4, Unit::Dp);
    set_border_left_width(2, Unit::Dp);
    set_border_color(ThemeColor::WhiteA5);
    set_background_color(ThemeColor::WhiteA5);
    set_cursor(Cursor::Pointer);
    set_color(ThemeColor::Text);

    thumbnail = context.create_element<Image>(this, "");
    thumbnail->set_width(120, Unit::Dp);
    thumbnail->set_height(120, Unit::Dp);
    // The minimum sizes stop the row from squeezing the thumbnail when the text beside it is wide.
    thumbnail->set_min_width(120, Unit::Dp);
    thumbnail->set_min_height(120, Unit::Dp);
    thumbnail->set_background_color(ThemeColor::BGOverlay);

    Element* text_box = context.create_element<Element>(this, 0u, "div", false);
    text_box->set_width_auto();
    text_box->set_margin_left(16, Unit::Dp);
    text_box->set_padding_top(8, Unit::Dp);
    text_box->set_padding_bottom(8, Unit::Dp);
    // Together with the hidden overflow this cuts off a long description, so it cannot stretch the
    // entry.
    text_box->set_max_height(120, Unit::Dp);
    text_box->set_overflow_y(Overflow::Hidden);

    name_label = context.create_element<Label>(text_box, LabelStyle::Large);
    name_label->set_font_family("Luckiest Guy");
    name_label->set_font_weight(400);
    name_label->set_font_size(26, Unit::Dp);
    name_label->set_letter_spacing(0, Unit::Dp);
    name_label->add_class("fennik-name");
    name_label->set_color(Color{240, 212, 138, 255});
    description_label = context.create_element<Label>(text_box, LabelStyle::Normal);
    description_label->set_margin_top(4, Unit::Dp);
    description_label->set_color(Color{200, 188, 168, 255});

    // The "checked" style marks the selected entry. Whether the mod is enabled shows in the
    // opacity instead, so the two can be combined freely.
    checked_style.set_border_color(Color{242, 140, 62, 255});
    checked_style.set_color(ThemeColor::White);
    checked_style.set_background_color(Color{76, 180, 40, 85});
    hover_style.set_border_color(ThemeColor::BorderHard);
    checked_hover_style.set_border_color(ThemeColor::Text);
    focus_style.set_border_color(ThemeColor::SecondaryA80);
    add_style(&checked_style, "checked");
    add_style(&hover_style, "hover");
    add_style(&checked_hover_style, {"checked", "hover"});
    add_style(&focus_style, "focus");
}

void ModEntryView::set_mod_details(const recomp::mods::ModDetails& mod) {
    name_label->set_text(mod.display_name);
    description_label->set_text(mod.short_description);
}

void ModEntryView::set_mod_thumbnail(const std::string& source) { thumbnail->set_src(source); }

void ModEntryView::set_mod_enabled(bool enabled) { set_opacity(enabled ? 1.0f : 0.5f); }

void ModEntryView::set_selected(bool selected) { set_style_enabled("checked", selected); }

void ModEntryView::set_focused(bool focused) { set_style_enabled("focus", focused); }

// Each step queues the next, so the pulse runs until the focus style is switched off and then ends
// at this test.
void ModEntryView::process_event(const Event& event) {
    if (event.type != EventType::Update || !is_style_enabled("focus")) {
        return;
    }
    focus_style.set_color(get_pulse_color(focus_pulse_period_ms));
    apply_styles();
    queue_update();
}

ModEntryButton::ModEntryButton(ResourceId id, Element* parent, uint32_t mod_index)
    : Element(id, parent, Events(EventType::Click, EventType::Focus, EventType::Hover, EventType::Drag)),
      mod_index(mod_index) {
    set_drag(Drag::Drag);
    enable_focus();
    view = get_current_context().create_element<ModEntryView>(this);
}

void ModEntryButton::set_mod_selected_callback(std::function<void(uint32_t)> callback) {
    selected_callback = std::move(callback);
}

void ModEntryButton::set_mod_dragged_callback(std::function<void(uint32_t, EventDrag)> callback) {
    dragged_callback = std::move(callback);
}

// The selected entry also becomes the primary focus, and loses that role when it is deselected.
void ModEntryButton::set_selected(bool selected) {
    view->set_selected(selected);
    set_as_primary_focus(selected);
}

// The style is set before the update is queued, because the view's update does nothing without it.
// That queued update starts the pulse; on losing focus it simply returns.
void ModEntryButton::set_focused(bool focused) {
    view->set_focused(focused);
    view->queue_update();
    if (focused) {
        scroll_into_view(false);
    }
}

void ModEntryButton::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Focus: {
        const bool active = std::get<EventFocus>(event.payload).active;
        // Either way: moving the focus selects the old entry, then the new.
        if (selected_callback) selected_callback(mod_index);
        set_focused(active);
        break;
    }
    case EventType::Hover:
        // Goes to the view because the hover styles are registered there and not on the button.
        view->set_style_enabled("hover", std::get<EventHover>(event.payload).active);
        break;
    case EventType::Drag:
        if (dragged_callback) dragged_callback(mod_index, std::get<EventDrag>(event.payload));
        break;
    default:
        break;
    }
}

ModEntrySpacer::ModEntrySpacer(ResourceId id, Element* parent) : Element(id, parent, Events(EventType::Update)) {
    // The border is there from the start but transparent, so highlighting changes its colour
    // without moving the layout.
    set_border_width(theme_border_width, Unit::Dp);
    set_border_color(ThemeColor::Transparent);
    last_animation_time = osemu::time_since_start();
}

// Without animation both heights are set at once, so an update still queued from earlier finds no
// distance left and settles.
void ModEntrySpacer::set_target_height(float height, bool animate) {
    target_height = height;
    if (animate) {
        // Restarts the clock so that idle time does not count. After 10 idle seconds the first
        // step would otherwise be up to 10000 dp and jump straight to the target.
        last_animation_time = osemu::time_since_start();
        check_height();
    } else {
        current_height = height;
        set_height(height, Unit::Dp);
    }
}

void ModEntrySpacer::check_height() {
    // Within 0.01 dp the height snaps to the exact target and no further update is queued, which
    // ends the animation.
    if (std::abs(current_height - target_height) < 0.01f) {
        current_height = target_height;
        set_height(target_height, Unit::Dp);
    } else {
        queue_update();
    }
}

void ModEntrySpacer::set_highlighted(bool on) {
    highlighted = on;
    const ThemeColor color = on ? ThemeColor::PrimaryL : ThemeColor::Transparent;
    set_border_color(color);
    set_background_color(color, on ? 63 : -1);
}

void ModEntrySpacer::process_event(const Event& event) {
    if (event.type != EventType::Update) {
        return;
    }
    const int64_t now = osemu::time_since_start();
    // The clock counts nanoseconds. A reading earlier than the last one counts as zero time, so
    // the height never moves away from its target.
    const float seconds = std::max(0.0f, float(now - last_animation_time) / 1e9f);
    last_animation_time = now;
    // The speed is 1000 dp per second, so an update after 16 ms moves 16 dp.
    const float step = 1000.0f * seconds;
    const float difference = target_height - current_height;
    // The step is cut to the distance left, so it cannot overshoot. Growing from 0 to 40 with 16
    // ms updates gives 16, 32, 40; shrinking from 40 to 30 takes max(-10, -16) = -10 and arrives
    // in one step.
    current_height += current_height > target_height ? std::max(difference, -step) : std::min(difference, step);
    set_height(current_height, Unit::Dp);
    check_height();
}

} // namespace hostui
