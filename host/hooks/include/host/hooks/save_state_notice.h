#pragma once
// The save states' notice drawn at the top of the window (a UI context that
// takes no input) while savestate_notice_showing() has a text.
#include "hostui/context.h"

namespace fennik {

// The front end calls it once a frame.
void savestate_notice_frame();
// Its context, null until a notice was first shown; for tests.
hostui::ContextId savestate_notice_context();

} // namespace fennik
