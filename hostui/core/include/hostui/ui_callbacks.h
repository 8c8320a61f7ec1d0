#pragma once
// The queue of mod UI callbacks: element event handling (on the UI thread)
// queues one record per registered callback; a runner on the game side takes
// them and calls the mods' functions. Lock-free, one producer slot per
// thread, unbounded.
#include "hostui/element.h"
#include "hostui/event.h"

namespace hostui {

struct QueuedCallback {
    ResourceId element;
    Event event;  // a full copy, text included
    UICallback callback;
};

// Returns at once; the record is dropped only when no producer slot can be
// made for the thread (memory exhausted).
void queue_ui_callback(ResourceId element, const Event& event, const UICallback& callback);
// The next record in queue order (per producing thread); false when empty.
bool take_queued_ui_callback(QueuedCallback& record);

} // namespace hostui
