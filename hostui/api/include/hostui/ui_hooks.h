#pragma once
// The three hooks through which the renderer runs the UI: the init hook on
// its set-up thread once its device exists, the draw hook on its present
// thread for every presented frame, the deinit hook when it shuts down.
#include "hostui/ui_frame.h"
#include "rhi/rhi.h"

namespace hostui {

// Starts the UI over the main window: the program's custom elements, the
// state (interfaces, the context "main", fonts), the base style sheets, then
// the standing menus in order: launcher, shared prompt, player assignment,
// configuration. A failure ends the program with an error box naming it.
void init_hook(rhi::RenderInterface* kit, rhi::RenderDevice* device);

// `draw_hook` and `deinit_hook` are in hostui/ui_frame.h.

// Registers the three with the renderer; before its set-up starts.
void set_render_hooks();

} // namespace hostui
