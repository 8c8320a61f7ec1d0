/*
 * Builds the text button and the round icon button, which react to input through one shared
 * handler. A constructor lays out the element, adds a focus ring as a child and then calls
 * set_style, which colours the idle look and the four state styles and registers those once. From
 * then on events switch the named states on and off, and the styles registered for them supply the
 * look. Clicks on an enabled button run the pressed callbacks in the order they were added.
 */
#include "hostui/buttons.h"

#include "hostui/basic_elements.h"
#include "hostui/borders.h"
#include "hostui/host_hooks.h"
#include "hostui/widget_states.h"

namespace hostui {
namespace {

// ElevatedFlat is the upper bound. The cast to unsigned turns a negative value into a huge one, so
// that is rejected as well.
bool is_button_style(ButtonStyle style) {
    return static_cast<std::uint32_t>(style) <= static_cast<std::uint32_t>(ButtonStyle::ElevatedFlat);
}

struct ButtonColors {
    Color border, background, text;
};

constexpr ButtonColors idle_colors{{110, 116, 124, 255}, {0, 0, 0, 0}, {156, 230, 110, 255}};
constexpr ButtonColors lit_colors{{210, 255, 100, 255}, {0, 0, 0, 0}, {210, 255, 100, 255}};
constexpr ButtonColors disabled_colors{{110, 116, 124, 96}, {0, 0, 0, 0}, {90, 180, 80, 112}};

void apply_colors(Style& style, const ButtonColors& colors) {
    style.set_border_color(colors.border);
    style.set_background_color(colors.background);
    style.set_color(colors.text);
}

// Click, Focus, Hover and Enable, as both buttons take them.
void handle_button_event(Element& button, const std::vector<std::function<void()>>& pressed, const Event& event) {
    switch (event.type) {
    case EventType::Click:
        if (button.is_enabled()) {
            // A callback may destroy the button, so nothing here touches it after this call.
            run_callbacks(pressed);
        }
        break;
    case EventType::Focus:
        button.set_style_enabled("focus", std::get<EventFocus>(event.payload).active);
        break;
    case EventType::Hover:
        apply_hover_state(button, std::get<EventHover>(event.payload).active);
        break;
    case EventType::Enable:
        apply_enable_state(button, std::get<EventEnable>(event.payload).active);
        break;
    default:
        break;
    }
}

} // namespace

void ButtonStateStyles::register_on(Element& button) {
    // set_style can run many times. A later call recolours the same Style members, which the
    // button already has, so they are not added again.
    if (registered) {
        return;
    }
    registered = true;
    button.add_style(&hover, "hover");
    button.add_style(&focus, "focus");
    button.add_style(&disabled, "disabled");
    // Applies only with both states on. It comes last because later styles win, so a disabled
    // button under the pointer does not show the lit hover look.
    button.add_style(&hover_disabled, {"hover", "disabled"});
}

void apply_button_colors(Element* button, Style* hover, Style* focus, Style* disabled, Style* hover_disabled,
                         bool plain) {
    // Unless plain, the constructor's 3 dp border drops to 0, which leaves the border colours set
    // below with nothing to paint. A plain button keeps its border and shows them.
    if (!plain) {
        button->add_class("fennik-pill");
        photo_ring_picture(button, false);
        button->set_border_width(0, Unit::Dp);
    }
    apply_colors(*button, idle_colors);
    apply_colors(*hover, lit_colors);
    apply_colors(*focus, lit_colors);
    apply_colors(*disabled, disabled_colors);
    apply_colors(*hover_disabled, disabled_colors);
}

// --- Button ---------------------------------------------------------------------

Button::Button(ResourceId id, Element* parent, const std::string& text, ButtonStyle style, int size)
    : Element(id, parent, button_events, "button", false), style(style), size(size) {
    // The nominal size less a theme border above and below. Radius, font size and label offset
    // derive from it, so the button scales as a whole: were the border 1 dp, size 72 would give a
    // height of 70, a radius of 35 and a 28 dp font.
    const float h = static_cast<float>(size) - 2 * theme_border_width;
    enable_focus();
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex_direction(FlexDirection::Row);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::Center);

    // Sizes 32 and 48 start from 12 dp of side padding, other sizes from 24; both then lose two
    // border widths.
    const bool narrow = size == 32 || size == 48;
    const float padding = (narrow ? 12 : 24) - 2 * theme_border_width;
    set_padding_right(padding, Unit::Dp);
    set_padding_left(padding, Unit::Dp);

    set_width_auto();
    set_height(h, Unit::Dp);
    set_min_height(h, Unit::Dp);
    set_max_height(h, Unit::Dp);
    set_border_width(3, Unit::Dp);
    set_border_radius(h * 0.5f, Unit::Dp);
    add_class("fennik-pill");

    ContextId context = get_current_context();
    auto* ring = context.create_element<FocusBorder>(this, true);
    ring->set_border_radius(4 * theme_border_width + h * 0.5f, Unit::Dp);

    const LabelStyle label_style = size == 32 ? LabelStyle::Small : size == 48 ? LabelStyle::Normal : LabelStyle::Large;
    label = context.create_element<Label>(this, text, label_style);
    label->set_font_family("Luckiest Guy");
    label->set_font_weight(400);
    label->set_font_size(h * 0.4f, Unit::Dp);
    label->set_letter_spacing(0, Unit::Dp);
    label->set_padding_top(h * 0.06f, Unit::Dp);

    set_cursor(Cursor::Pointer);
    set_color(ThemeColor::Text);
    set_tab_index_auto();

    states.hover.set_color(ThemeColor::Text);
    states.focus.set_color(ThemeColor::Text);
    states.disabled.set_color(ThemeColor::TextDim, 128);
    states.hover_disabled.set_color(ThemeColor::Text, 128);

    // Comes last: for a known style it writes over the text colours set above and registers the
    // state styles.
    set_style(style);
}

void Button::add_pressed_callback(std::function<void()> callback) {
    pressed_callbacks.push_back(std::move(callback));
}

void Button::set_style(ButtonStyle new_style) {
    style = new_style;
    // An out-of-range value is stored all the same, but the colours and registered states stay as
    // they were.
    if (!is_button_style(style)) {
        return;
    }
    apply_button_colors(this, &states.hover, &states.focus, &states.disabled, &states.hover_disabled, false);
    states.register_on(*this);
}

void Button::set_text(std::string_view text) {
    label->set_text(text);
}

void Button::process_event(const Event& event) {
    handle_button_event(*this, pressed_callbacks, event);
}

// --- IconButton -----------------------------------------------------------------

IconButton::IconButton(ResourceId id, Element* parent, const std::string& svg_src, ButtonStyle style, int size)
    : Element(id, parent, button_events, "button", false), style(style), size(size) {
    // Width and height are both pinned to this value by their minimum and maximum, so a radius of
    // half of it makes a circle that a flex parent cannot squeeze.
    const float d = static_cast<float>(size) - 2 * theme_border_width;
    enable_focus();
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::Center);

    set_width(d, Unit::Dp);
    set_min_width(d, Unit::Dp);
    set_max_width(d, Unit::Dp);
    set_height(d, Unit::Dp);
    set_min_height(d, Unit::Dp);
    set_max_height(d, Unit::Dp);
    set_border_width(3, Unit::Dp);
    set_border_radius(d * 0.5f, Unit::Dp);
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

    // Icon width by nominal size: 20 gives 16, 32 gives 24, 72 gives 40, and the rest, such as 48,
    // give 32.
    const float icon_size = size == 20 ? 16 : size == 32 ? 24 : size == 72 ? 40 : 32;

    ContextId context = get_current_context();
    auto* ring = context.create_element<FocusBorder>(this, true);
    ring->set_border_radius(4 * theme_border_width + static_cast<float>(size), Unit::Dp);

    svg = context.create_element<Svg>(this, svg_src);
    svg->set_width(icon_size, Unit::Dp);
    svg->set_color(ThemeColor::TextDim);

    set_style(style);
}

void IconButton::add_pressed_callback(std::function<void()> callback) {
    pressed_callbacks.push_back(std::move(callback));
}

void IconButton::set_style(ButtonStyle new_style) {
    style = new_style;
    if (!is_button_style(style)) {
        return;
    }
    // Plain: no pill class, and the 3 dp border stays visible in the state's colour.
    apply_button_colors(this, &states.hover, &states.focus, &states.disabled, &states.hover_disabled, true);
    states.register_on(*this);
}

void IconButton::process_event(const Event& event) {
    handle_button_event(*this, pressed_callbacks, event);
    // The icon's own colour, which the state styles do not reach.
    bool lit = false;
    switch (event.type) {
    case EventType::Focus:
        lit = std::get<EventFocus>(event.payload).active;
        break;
    case EventType::Hover:
        lit = std::get<EventHover>(event.payload).active && is_enabled();
        break;
    // Whether enabled or disabled, the icon returns to the dim colour until the next focus or
    // hover.
    case EventType::Enable:
        break;
    default:
        // A click leaves here without reaching svg, as its callbacks may have destroyed this
        // button.
        return;
    }
    svg->set_color(lit ? ThemeColor::Text : ThemeColor::TextDim);
}

} // namespace hostui
