#pragma once
// What the event threads use of the video-interface state.
#include <cstdint>

namespace osemu {

enum class EventSlot : uint32_t { sp = 0, dp = 1, ai = 2, si = 3 };

struct EventRegistration {
    int32_t queue; // 0: none
    uint32_t message;
};

// Read under the events mutex.
EventRegistration event_registration(EventSlot slot);
// One retrace of a running game: counts down, posts the retrace message when
// the countdown reaches 0 (and refills it), then posts the AI event.
void post_retrace_events();

} // namespace osemu
