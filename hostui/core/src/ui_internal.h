#pragma once
// Module state the UI state's source files share.
#include <SDL2/SDL.h>

#include <atomic>
#include <cstdint>

#include <concurrentqueue/concurrentqueue.h>

#include "hostui/render_interface.h"

namespace hostui::detail {

// An event handed to the UI, with when (osemu::time_since_start).
struct QueuedEvent {
    SDL_Event event;
    std::int64_t queued_ns = 0;
};

// Any thread produces (each through its own producer); the frame consumes.
moodycamel::ConcurrentQueue<QueuedEvent>& event_queue();
// What `is_mouse_active` answers; written by the frame and `activate_mouse`.
std::atomic<bool>& published_mouse_flag();
// What `last_input_was_controller` answers; written by the frame.
std::atomic<bool>& published_controller_flag();
// The program's one render interface; states point at it.
RmlRenderInterface_Prism& render_interface();
// A new state starts with no held key, no size drawn, the hint unset, the
// cursor shown and no input queued.
void reset_frame();

} // namespace hostui::detail
