/*
 * Keeps the state handling that widgets share: switching hover and disabled styles on an element,
 * and a set of choice styles whose focus colour can pulse.
 */
#include "hostui/widget_states.h"

#include "hostui/pulse_color.h"

namespace hostui {

void apply_hover_state(Element& element, bool entered) {
    // A disabled element never gains the hover style, while leaving always removes it.
    element.set_style_enabled("hover", entered && element.is_enabled());
}

void apply_enable_state(Element& element, bool enabled) {
    element.set_style_enabled("disabled", !enabled);
    element.set_cursor(enabled ? Cursor::Pointer : Cursor::None);
    element.set_focusable(enabled);
}

void ChoiceStateStyles::register_on(Element& choice, Color disabled_text) {
    constexpr Color lit{156, 230, 110, 255};
    hover.set_color(lit);
    checked.set_color(Color{210, 255, 100, 255});
    focus.set_color(lit);
    disabled.set_color(disabled_text);
    disabled.set_opacity(0.5f);
    disabled.set_cursor(Cursor::None);
    choice.add_style(&hover, "hover");
    choice.add_style(&checked, "checked");
    choice.add_style(&focus, "focus");
    choice.add_style(&disabled, "disabled");
    // Opacity 0.8 in place of 0.5 keeps the selected choice apart from the others when all are
    // disabled.
    checked_disabled.set_color(Color{210, 255, 100, 255});
    checked_disabled.set_opacity(0.8f);
    choice.add_style(&checked_disabled, {"checked", "disabled"});
}

// Recolours the focus style and queues the next update, so the pulse runs on while the caller
// calls this at each update. Losing focus ends it with an empty result.
std::optional<Color> ChoiceStateStyles::pulse_focus(Element& choice) {
    if (!choice.is_style_enabled("focus")) {
        return std::nullopt;
    }
    const Color pulse = get_pulse_color(focus_pulse_period_ms);
    focus.set_color(pulse);
    choice.apply_styles();
    choice.queue_update();
    return pulse;
}

} // namespace hostui
