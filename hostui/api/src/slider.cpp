/*
 * Shows a number as a label beside a track with a fill and a handle, and lets the pointer or the
 * left and right keys change it. Changes of the value pass through set_value_internal(), which
 * rounds to the step, stores, redraws and, if asked, notifies. Pointer and key input notify the
 * value callbacks, while set_value() and set_input_value() change the value silently. While the
 * slider is enabled and focused, Update events requeue themselves to pulse the handle's colour.
 */
#include "hostui/slider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <variant>

#include "hostui/basic_elements.h"
#include "hostui/clickable.h"
#include "hostui/number_conversions.h"
#include "hostui/pulse_color.h"
#include "hostui/widget_states.h"
#include "uidoc/event.h"
#include "uidoc/input.h"

namespace hostui {
namespace {

// Fixed colours, not the theme's.
constexpr Color label_colour{240, 212, 138, 255};
constexpr Color track_colour{38, 40, 44, 255};
constexpr Color fill_colour{76, 180, 40, 255};
constexpr Color handle_border_colour{0, 0, 0, 255};
constexpr Color handle_colour{230, 232, 236, 255};

// A double has at most 1074 decimals: past them every digit is 0 and
// nothing rounds, so a larger precision shows the same text (and the print
// is spared working out millions of zeros).
constexpr int max_precision = 1074;

// Where the value lies in the range, 0 to 1; 0 for a range that is empty or
// reversed and for a value that is not a number.
double range_fraction(double value, double minimum, double maximum) {
    // Written as a negated comparison so that a limit that is not a number also ends here, before
    // the division.
    if (!(minimum < maximum)) {
        return 0;
    }
    const double fraction = (value - minimum) / (maximum - minimum);
    // For the range 0 to 100, 25 gives 0.25, 150 is cut from 1.5 to 1 and -5 gives 0. A fraction
    // that is not a number fails the comparison and gives 0 as well.
    return fraction >= 0 ? std::min(fraction, 1.0) : 0;
}

} // namespace

Slider::Slider(ResourceId id, Element* parent, SliderType type)
    : Element(id, parent, Events(EventType::Focus, EventType::Enable, EventType::Update, EventType::Navigate), "div",
              false),
      type(type) {
    set_cursor(Cursor::Pointer);
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Row);
    set_text_align(TextAlign::Left);
    set_min_width(120, Unit::Dp);
    enable_focus();
    // Left and right reach the slider as Navigate events instead of moving
    // the focus.
    set_nav_none(NavDirection::Left);
    set_nav_none(NavDirection::Right);

    ContextId context = get_current_context();
    value_label = context.create_element<Label>(this, "0", LabelStyle::Normal);
    value_label->set_font_family("Luckiest Guy");
    value_label->set_font_weight(400);
    value_label->set_font_size(18, Unit::Dp);
    value_label->set_letter_spacing(0, Unit::Dp);
    value_label->add_class("fennik-name");
    value_label->set_color(label_colour);
    value_label->set_margin_right(20, Unit::Dp);
    // Equal minimum and maximum widths hold the label at 60 dp whatever its text, so the track
    // does not move sideways as digits come and go.
    value_label->set_min_width(60, Unit::Dp);
    value_label->set_max_width(60, Unit::Dp);

    auto move_to_pointer = [this](float x, float y) {
        const std::shared_ptr<uidoc::Element*> alive = base_alive;
        // Value callbacks run inside this call and may destroy the slider. The local shared
        // pointer can still be read afterwards and tells whether focus() may be called.
        set_value_from_position(x);
        if (*alive != nullptr) {
            focus();
        }
    };
    // A press on the handle bubbles through the track and the area; there it
    // only focuses, as on the handle itself.
    auto press_to_pointer = [this, move_to_pointer](float x, float y) {
        if (on_handle(x, y)) {
            focus();
        } else {
            move_to_pointer(x, y);
        }
    };
    // The drag phase is ignored, so the value follows the pointer in each phase. A drag begun off
    // the handle's centre therefore brings the centre to the pointer, where the press alone had
    // left it.
    auto drag_to_pointer = [move_to_pointer](float x, float y, DragPhase) { move_to_pointer(x, y); };

    area = context.create_element<Clickable>(this, true);
    area->set_flex_grow(1);
    area->set_flex_shrink(0);
    // Area and track share the press callback. When a press on the track bubbles up, the second
    // call computes the same value again and set_value_internal() returns early, so listeners are
    // not told twice.
    area->add_mouse_down_callback(press_to_pointer);
    area->add_dragged_callback(drag_to_pointer);

    track = context.create_element<Clickable>(area, true);
    track->set_width(100, Unit::Percent);
    track->set_position(Position::Relative);
    track->set_height(10, Unit::Dp);
    track->set_margin_top(5, Unit::Dp);
    track->set_background_color(track_colour);
    track->set_border_radius(5, Unit::Dp);
    track->add_mouse_down_callback(press_to_pointer);
    track->add_dragged_callback(drag_to_pointer);

    fill = context.create_element<Element>(track, 0u, "div", false);
    fill->set_position(Position::Absolute);
    fill->set_top(0, Unit::Dp);
    fill->set_left(0, Unit::Dp);
    fill->set_height(10, Unit::Dp);
    fill->set_background_color(fill_colour);
    fill->set_border_radius(5, Unit::Dp);

    handle = context.create_element<Clickable>(track, true);
    handle->set_position(Position::Relative);
    handle->set_width(22, Unit::Dp);
    handle->set_height(22, Unit::Dp);
    // Half the difference of the set heights, (22 - 10) / 2 = 6, centres the handle on the track.
    handle->set_margin_top(-6, Unit::Dp);
    // Its centre sits on its left offset.
    handle->set_margin_left(-11, Unit::Dp);
    handle->set_margin_right(-11, Unit::Dp);
    handle->set_border_width(3, Unit::Dp);
    handle->set_border_color(handle_border_colour);
    handle->set_background_color(handle_colour);
    handle->set_border_radius(11, Unit::Dp);
    handle->set_cursor(Cursor::Pointer);
    handle->add_mouse_down_callback([this](float, float) { focus(); });
    handle->add_dragged_callback(drag_to_pointer);

    // The value has not changed, so force is needed to draw the label, fill and handle for the
    // first time. It comes last because it uses those elements.
    set_value_internal(value, true, false);
}

void Slider::set_value(double new_value) {
    set_value_internal(new_value, false, false);
}

void Slider::add_value_changed_callback(std::function<void(double)> callback) {
    value_changed_callbacks.push_back(std::move(callback));
}

// Unlike the value callbacks there is one slot: a new callback replaces the old one, and an empty
// one turns it off.
void Slider::set_focus_callback(std::function<void(bool)> callback) {
    focus_callback = std::move(callback);
}

void Slider::set_value_internal(double new_value, bool force, bool notify) {
    // A step of 0 leaves the value continuous. With a step of 5, 12 gives round(2.4) * 5 = 10 and
    // 12.5 gives round(2.5) * 5 = 15.
    if (step != 0) {
        // The nearest multiple counted from 0, halves away from zero.
        new_value = std::round(new_value / step) * step;
    }
    // Compared after rounding, so a drag from 10 to 11 with a step of 5 ends at 10 again and
    // neither redraws nor notifies.
    if (new_value == value && !force) {
        return;
    }
    value = new_value;

    // The position is limited to the track but the value is not: 150 in a range of 0 to 100 is
    // kept and printed while the handle stops at the right end.
    const auto percent = static_cast<float>(range_fraction(value, minimum, maximum) * 100);
    handle->set_left(percent, Unit::Percent);
    fill->set_width(percent, Unit::Percent);

    // snprintf cuts the text to 31 characters plus the terminator, so long numbers lose their tail
    // instead of overrunning the buffer.
    char text[32];
    switch (type) {
    case SliderType::Percent:
        // The value itself is printed, not its place in the range: 50 in a range of 0 to 200 reads
        // 50% while the handle stands at a quarter.
        std::snprintf(text, sizeof text, "%d%%", truncate_to_i32(value));
        break;
    case SliderType::Integer:
        std::snprintf(text, sizeof text, "%d", truncate_to_i32(value));
        break;
    case SliderType::Number:
    default:
        // A negative precision means none (six decimals), as the print reads it.
        std::snprintf(text, sizeof text, "%.*f", std::clamp(precision, -1, max_precision), value);
        break;
    }
    value_label->set_text(text);

    if (notify) {
        // Has to stay the last step, since a callback may destroy the slider.
        run_callbacks(value_changed_callbacks, value);
    }
}

void Slider::set_value_from_position(float x) {
    const double width = area->get_client_width();
    // The width is 0 until the area has been laid out; returning then avoids a division by zero.
    if (!(minimum < maximum) || !(width > 0)) {
        return;
    }
    // In double from the start: a float difference would round the pointer's
    // offset where the area's edge has finer bits than the pointer's place.
    const double offset = static_cast<double>(x) - area->get_absolute_left();
    // An area starting at 100 and 400 wide turns x = 200 into 100 / 400 = 0.25, which in a range
    // of 0 to 200 means 50. Pointers beyond either end give that end.
    const double fraction = std::clamp(offset / width, 0.0, 1.0);
    set_value_internal(minimum + (maximum - minimum) * fraction, false, true);
}

void Slider::step_value(bool increase) {
    // The limits apply before the comparison, so at a maximum of 100 a step of 10 gives 110, then
    // 100, and nobody is notified. With a step of 0 a value within the range stays put.
    const double next = std::max(minimum, std::min(increase ? value + step : value - step, maximum));
    if (next != value) {
        set_value_internal(next, false, true);
    }
}

bool Slider::on_handle(float x, float y) const {
    return handle->get_base()->box().contains(x, y);
}

bool Slider::handle_navigation_key(uidoc::Event& event) {
    const auto key = static_cast<uidoc::Key>(event.parameter("key_identifier", 0) & 0xFF);
    if (key == uidoc::Key::Left || key == uidoc::Key::Right) {
        // Keeps the arrow keys from ancestors that would act on them too. Other keys travel on,
        // and the result is false in both cases.
        event.stop_propagation();
    }
    return false;
}

void Slider::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Focus: {
        const bool active = std::get<EventFocus>(event.payload).active;
        handle->set_style_enabled("focus", active);
        if (active) {
            // Starts the pulse. After that the Update case requeues itself until the focus goes,
            // and its last run puts the plain colour back.
            queue_update();
        }
        if (focus_callback) {
            // Called through a copy, because the callback may replace focus_callback or destroy
            // the slider while it runs.
            const auto callback = focus_callback;
            callback(active);
        }
        break;
    }
    case EventType::Enable: {
        const bool enabled = std::get<EventEnable>(event.payload).active;
        apply_enable_state(*this, enabled);
        if (enabled) {
            handle->set_background_color(handle_colour);
        } else {
            handle->set_background_color(ThemeColor::BW25);
        }
        break;
    }
    case EventType::Update:
        // Tested before the focus, so a disabled slider that still has it stays grey and queues no
        // further pulse.
        if (!is_enabled()) {
            handle->set_background_color(ThemeColor::BW25);
        } else if (handle->is_style_enabled("focus")) {
            handle->set_background_color(get_pulse_color(focus_pulse_period_ms));
            queue_update();
        } else {
            handle->set_background_color(handle_colour);
        }
        break;
    case EventType::Navigate:
        // A disabled slider steps no more, even while it still has the focus.
        if (is_enabled()) {
            switch (std::get<EventNavigate>(event.payload).direction) {
            case NavDirection::Left:
                step_value(false);
                break;
            case NavDirection::Right:
                step_value(true);
                break;
            default:
                break;
            }
        }
        break;
    default:
        break;
    }
}

ElementValue Slider::get_input_value() {
    return value;
}

// Accepts the three numeric alternatives checked here and ignores an input of another type,
// leaving the value as it was.
void Slider::set_input_value(const ElementValue& input) {
    if (const auto* u32 = std::get_if<std::uint32_t>(&input)) {
        set_value(*u32);
    } else if (const auto* f = std::get_if<float>(&input)) {
        set_value(*f);
    } else if (const auto* d = std::get_if<double>(&input)) {
        set_value(*d);
    }
}

} // namespace hostui
