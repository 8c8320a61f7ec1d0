#include "hostui/widget_states.h"

namespace hostui {

void apply_hover_state(Element& element, bool entered) {
    element.set_style_enabled("hover", entered && element.is_enabled());
}

void apply_enable_state(Element& element, bool enabled) {
    element.set_style_enabled("disabled", !enabled);
    element.set_cursor(enabled ? Cursor::Pointer : Cursor::None);
    element.set_focusable(enabled);
}

} // namespace hostui
