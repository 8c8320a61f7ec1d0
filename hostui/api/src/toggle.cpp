/*
 * Draws an on/off switch from three layers, the toggle itself (track), a ring and a knob, each
 * with its own set of state styles, and slides the knob between its two ends. Events enter through
 * process_event; a click goes to set_checked, which stores the state and either places the knob or
 * starts a slide. A slide lives on queued updates: each Update event moves the knob one step and
 * queues the next until it arrives. The icon variant adds two pictures and other off colours, and
 * hands the state change on to the plain toggle.
 */
#include "hostui/toggle.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "hostui/basic_elements.h"
#include "hostui/borders.h"
#include "hostui/widget_states.h"
#include "osemu/clock.h"

namespace hostui {
namespace {

constexpr int disabled_alpha = 128;
// Closer than this the knob has arrived.
constexpr float knob_arrived = 0.0001f;

// The styles of one part that state colours go into: the plain ones, or
// those combined with "checked".
struct LitStyles {
    Style& hover;
    Style& focus;
    Style& disabled;
};

// Hands back references into `styles`, not copies, so a colour set through the result changes the
// registered style itself.
LitStyles lit_styles(ToggleStateStyles& styles, bool on) {
    return on ? LitStyles{styles.checked_hover, styles.checked_focus, styles.checked_disabled}
              : LitStyles{styles.hover, styles.focus, styles.disabled};
}

} // namespace

// The styles are added by address and recoloured later by apply_colors, so this object has to stay
// in place for as long as the element uses it.
void ToggleStateStyles::register_on(Element& element) {
    element.add_style(&hover, "hover");
    element.add_style(&focus, "focus");
    element.add_style(&disabled, "disabled");
    element.add_style(&checked, "checked");
    element.add_style(&checked_hover, {"checked", "hover"});
    element.add_style(&checked_focus, {"checked", "focus"});
    element.add_style(&checked_disabled, {"checked", "disabled"});
}

// --- Toggle ------------------------------------------------------------------------

Toggle::Toggle(ResourceId id, Element* parent, ToggleSize size)
    : Element(id, parent, Events(EventType::Click, EventType::Focus, EventType::Hover, EventType::Enable), "button",
              false),
      size(size) {
    const ToggleDimensions d = dimensions();
    enable_focus();
    set_position(Position::Relative);
    set_width(d.width, Unit::Dp);
    set_height(d.height, Unit::Dp);
    // Half the height as radius turns the short ends into half circles.
    set_border_radius(d.height * 0.5f, Unit::Dp);
    set_opacity(0.9f);
    set_cursor(Cursor::Pointer);
    set_background_color(ThemeColor::Transparent);
    track_styles.register_on(*this);

    ContextId context = get_current_context();
    focus_ring = context.create_element<FocusBorder>(this, false);
    // Half of the height plus four border widths on either side: with a height of 32 and a border
    // of 1 this is (4 + 32 + 4) / 2 = 20, which keeps the ring's curve concentric with the track's
    // radius of 16.
    focus_ring->set_border_radius((4 * theme_border_width + d.height + 4 * theme_border_width) * 0.5f, Unit::Dp);

    ring = context.create_element<PseudoBorder>(this, true, 0.0f, 0.0f);
    // One border width less than the track's radius: 15 for a height of 32 and a border of 1.
    ring->set_border_radius((d.height - 2 * theme_border_width) * 0.5f, Unit::Dp);
    ring_styles.register_on(*ring);

    knob = context.create_element<Element>(this, 0u, "div", false);
    knob->set_position(Position::Absolute);
    knob->set_top(50, Unit::Percent);
    // The top edge sits at the middle of the track; moving up by half the knob's own height then
    // centres it, whatever the two heights are.
    knob->set_translate_2D(0, -50, Unit::Percent);
    knob->set_width(d.knob_width, Unit::Dp);
    knob->set_height(d.knob_height, Unit::Dp);
    knob->set_border_radius(d.knob_height * 0.5f, Unit::Dp);
    knob_styles.register_on(*knob);

    // Both calls need ring and knob to exist, since apply_colors writes to them. A constructor
    // uses this class's own colours even when a derived toggle is being built.
    apply_colors(false);
    apply_colors(true);
    // Forced, because a request for the state already held would return early and leave the knob
    // without a position.
    set_checked(false, false, true, false);
}

ToggleColors Toggle::get_off_colors() const {
    return {ThemeColor::BW50, ThemeColor::WhiteA5, ThemeColor::TextDim, ThemeColor::TextDim};
}

ToggleColors Toggle::get_on_colors() const {
    return {ThemeColor::Primary, ThemeColor::PrimaryA30, ThemeColor::Primary, ThemeColor::PrimaryD};
}

// Fills one half of the styles, off or on. With the colours above, on gives a Primary border and
// knob, a PrimaryA30 background under hover or focus, and a PrimaryD knob at alpha 128 when
// disabled. Call it again whenever the colours a toggle reports differ from those last applied.
void Toggle::apply_colors(bool on) {
    const ToggleColors c = on ? get_on_colors() : get_off_colors();
    // Off: the parts themselves and the plain state styles; on: the
    // "checked" styles.
    Style& track_base = on ? static_cast<Style&>(track_styles.checked) : *this;
    Style& knob_base = on ? static_cast<Style&>(knob_styles.checked) : *knob;
    Style& ring_base = on ? static_cast<Style&>(ring_styles.checked) : *ring;
    track_base.set_border_color(c.border);
    knob_base.set_background_color(c.knob);
    ring_base.set_border_color(c.border);

    const LitStyles track = lit_styles(track_styles, on);
    const LitStyles knob_lit = lit_styles(knob_styles, on);
    const LitStyles ring_lit = lit_styles(ring_styles, on);
    for (Style* lit : {&track.hover, &track.focus}) {
        lit->set_border_color(c.border);
        lit->set_background_color(c.lit_background);
    }
    for (Style* lit : {&ring_lit.hover, &ring_lit.focus}) {
        lit->set_border_color(c.border);
    }
    track.disabled.set_border_color(c.border, disabled_alpha);
    ring_lit.disabled.set_border_color(c.border, disabled_alpha);
    knob_lit.disabled.set_background_color(c.knob_disabled, disabled_alpha);
    // New colours of styles already in force show at once.
    apply_styles();
    ring->apply_styles();
    knob->apply_styles();
}

// Each part matches states against its own styles, so a state set on the track alone would leave
// ring and knob in their old look. Combined styles such as checked with hover rely on this too.
void Toggle::set_part_states(std::string_view state, bool enable) {
    set_style_enabled(state, enable);
    ring->set_style_enabled(state, enable);
    knob->set_style_enabled(state, enable);
}

// Does nothing when the state is unchanged, unless forced; then the callbacks run as well if
// `notify` is set.
void Toggle::set_checked(bool new_checked, bool animate, bool force, bool notify) {
    if (new_checked == checked && !force) {
        return;
    }
    checked = new_checked;
    if (animate) {
        // The slide is timed from here. Without this, the first step would count all the time
        // since the previous slide and the knob would jump to its end.
        last_animation_time = osemu::time_since_start();
        queue_update();
    } else {
        knob_position = dimensions().knob_left(checked);
    }
    // During a slide this is still the old position, so a click in mid-slide turns the knob round
    // from where it is.
    knob->set_left(knob_position, Unit::Dp);
    set_part_states("checked", checked);
    // Last: a callback may rebuild the menu and destroy the toggle.
    if (notify) {
        // Passes the parameter and not the member, which goes away if a callback destroys the
        // toggle.
        run_callbacks(checked_callbacks, new_checked);
    }
}

void Toggle::add_checked_callback(std::function<void(bool)> callback) {
    checked_callbacks.push_back(std::move(callback));
}

// Moves the knob at constant speed towards the end that `checked` names and returns true while it
// still has some way to go. At 100 dp/s, a step of 0.02 s covers 2 dp.
bool Toggle::advance_knob() {
    const std::int64_t now = osemu::time_since_start();
    // The clock counts nanoseconds. A negative interval becomes 0, so the knob never steps away
    // from its target.
    const double dt = std::max<double>(0, static_cast<double>(now - last_animation_time) / 1e9);
    last_animation_time = now;
    const float target = dimensions().knob_left(checked);
    const float reach = static_cast<float>(toggle_knob_speed_dp_per_s * dt);
    const float distance = target - knob_position;
    // Within reach the knob lands exactly on the target, which prevents overshoot; otherwise it
    // moves by `reach` with the sign of the distance, so the same line serves both directions.
    knob_position = std::fabs(distance) <= reach ? target : knob_position + std::copysign(reach, distance);
    const bool arrived = std::fabs(target - knob_position) < knob_arrived;
    if (arrived) {
        knob_position = target;
    }
    knob->set_left(knob_position, Unit::Dp);
    return !arrived;
}

void Toggle::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Click:
        if (is_enabled()) {
            set_checked(!checked, true, false, true);
        }
        break;
    case EventType::Focus:
        set_part_states("focus", std::get<EventFocus>(event.payload).active);
        // With the knob at rest the resulting update finds a distance of 0, moves nothing and
        // queues no further one.
        queue_update();
        break;
    case EventType::Hover:
        set_part_states("hover", std::get<EventHover>(event.payload).active && is_enabled());
        break;
    case EventType::Enable: {
        const bool enabled = std::get<EventEnable>(event.payload).active;
        set_part_states("disabled", !enabled);
        set_cursor(enabled ? Cursor::Pointer : Cursor::None);
        set_focusable(enabled);
        break;
    }
    case EventType::Update:
        if (advance_knob()) {
            queue_update();
        }
        break;
    default:
        break;
    }
}

// --- IconToggle ----------------------------------------------------------------------

IconToggle::IconToggle(ResourceId id, Element* parent, std::string_view left_svg, std::string_view right_svg,
                       ToggleSize size)
    : Toggle(id, parent, size) {
    // The base constructor ran before this class's colours were in reach, so the off colours are
    // applied again. The on colours are not overridden here and stand as they are.
    apply_colors(false);
    const ToggleDimensions d = dimensions();
    // The knob's height less the padding above and below: 28 with a padding of 4 gives a 20 dp
    // icon.
    const float icon = d.knob_height - 2 * d.padding;
    ContextId context = get_current_context();
    for (Svg** slot : {&left_icon, &right_icon}) {
        Svg* svg = context.create_element<Svg>(this, slot == &left_icon ? left_svg : right_svg);
        svg->set_position(Position::Absolute);
        svg->set_width(icon, Unit::Dp);
        svg->set_height(icon, Unit::Dp);
        svg->set_top(50, Unit::Percent);
        svg->set_translate_2D(0, -50, Unit::Percent);
        if (slot == &left_icon) {
            svg->set_left(2 * d.padding, Unit::Dp);
        } else {
            svg->set_right(2 * d.padding, Unit::Dp);
        }
        // Tinted through the image colour (the files paint in a white
        // currentColor), so the toggle's text colour does not reach them.
        svg->set_color(ThemeColor::White);
        svg->set_image_color(ThemeColor::White);
        // The icons lie over the toggle; without this they would take the pointer in place of it.
        svg->set_pointer_events(PointerEvents::None);
        *slot = svg;
    }
}

ToggleColors IconToggle::get_off_colors() const {
    return {ThemeColor::Secondary, ThemeColor::SecondaryA30, ThemeColor::Secondary, ThemeColor::SecondaryD};
}

// The icon of the chosen side is fully opaque and the other half so: left when off, right when on.
// The test mirrors the one in Toggle::set_checked, so icons and knob change together.
void IconToggle::set_checked(bool new_checked, bool animate, bool force, bool notify) {
    // Before the toggle's own change, whose callbacks may destroy it.
    if (force || new_checked != is_checked()) {
        left_icon->set_opacity(new_checked ? 0.5f : 1.0f);
        right_icon->set_opacity(new_checked ? 1.0f : 0.5f);
    }
    Toggle::set_checked(new_checked, animate, force, notify);
}

} // namespace hostui
