#pragma once
// The builders of the gallery's pages. Each fills the open context's root
// with widgets; the gallery then updates, lays out and draws it.
#include "hostui/context.h"
#include "hostui/element.h"

namespace hostui::gallery {

// Labels in each style, buttons in each style and size, icon buttons with
// every icon, focused, hovered and disabled buttons, and the borders.
void build_buttons_page(ContextId context, Element* root);

// Radios, sliders, text fields, selects, toggles, pill and binding buttons
// and theme-coloured text, each in its main states.
void build_forms_page(ContextId context, Element* root);

// A tabbed modal (one tab disabled) showing a settings page with its header,
// columns and footer.
void build_modal_page(ContextId context, Element* root);

// Bindings of every kind as binding buttons, a shared binding's mark and a
// modal's input prompts, all in the button-prompt font.
void build_prompts_page(ContextId context, Element* root);

// The message modal as it tells a long message (no file picker installed).
void build_message_page(ContextId context, Element* root);

} // namespace hostui::gallery
