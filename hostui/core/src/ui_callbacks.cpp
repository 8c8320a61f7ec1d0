#include "hostui/ui_callbacks.h"

#include <concurrentqueue/concurrentqueue.h>

namespace hostui {
namespace {

moodycamel::ConcurrentQueue<QueuedCallback>& callback_queue() {
    static moodycamel::ConcurrentQueue<QueuedCallback> queue(1024);
    return queue;
}

} // namespace

void queue_ui_callback(ResourceId element, const Event& event, const UICallback& callback) {
    // The implicit producer is the calling thread's own slot.
    callback_queue().enqueue(QueuedCallback{element, event, callback});
}

bool take_queued_ui_callback(QueuedCallback& record) {
    return callback_queue().try_dequeue(record);
}

} // namespace hostui
