#include "prism/frame/workload_ring.h"

#include <thread>

namespace Prism {

void WorkloadRing::reset() {
    std::scoped_lock lock(cursorMutex, completionMutex);
    threadCursor = 0;
    writeCursor.store(0);
    barrierCursor = initialBarrier;
    repeatHeld = false;
    completedWorkloadId = 0;
}

void WorkloadRing::stop() {
    running.store(false);
    // Taking each lock before waking keeps a waiter from missing the change
    // between its test and its wait.
    { std::lock_guard lock(cursorMutex); }
    cursorCondition.notify_all();
    { std::lock_guard lock(completionMutex); }
    completionCondition.notify_all();
}

void WorkloadRing::advanceToNextWorkload() {
    const uint32_t next = (writeCursor.load() + 1) & (Size - 1);
    // The wait is short (the thread finishes one workload), so the producer
    // spins instead of sleeping; it gives up once the ring stops.
    for (;;) {
        {
            std::lock_guard lock(cursorMutex);
            if (next != barrierCursor) {
                writeCursor.store(next);
                break;
            }
        }
        if (!running.load()) {
            return;
        }
        std::this_thread::yield();
    }
    cursorCondition.notify_all();
}

uint32_t WorkloadRing::previousWriteCursor() const {
    const uint32_t cursor = writeCursor.load();
    return cursor == 0 ? Size - 1 : cursor - 1;
}

void WorkloadRing::repeatPreviousWorkload() {
    {
        std::lock_guard lock(cursorMutex);
        threadCursor = previousWriteCursor();
        // Every slot released: three more records would bring the producer
        // into the one shown again, and a release at its end would count a
        // slot never published.
        if (barrierCursor == writeCursor.load()) {
            barrierCursor = threadCursor;
            repeatHeld = true;
        }
    }
    cursorCondition.notify_all();
}

std::optional<uint32_t> WorkloadRing::takeNext() {
    std::unique_lock lock(cursorMutex);
    cursorCondition.wait(lock, [&] { return threadCursor != writeCursor.load() || !running.load(); });
    if (!running.load()) {
        return std::nullopt;
    }
    const uint32_t taken = threadCursor;
    threadCursor = (threadCursor + 1) & (Size - 1);
    return taken;
}

bool WorkloadRing::hasPending() {
    std::lock_guard lock(cursorMutex);
    return threadCursor != writeCursor.load();
}

void WorkloadRing::finishTaken(bool repeat) {
    std::lock_guard lock(cursorMutex);
    if (repeat && !repeatHeld) return;
    repeatHeld = false;
    barrierCursor = (barrierCursor + 1) & (Size - 1);
}

void WorkloadRing::setCompletedWorkloadId(uint64_t id) {
    {
        std::lock_guard lock(completionMutex);
        completedWorkloadId = id;
    }
    completionCondition.notify_all();
}

void WorkloadRing::waitForWorkloadId(uint64_t id) {
    std::unique_lock lock(completionMutex);
    completionCondition.wait(lock, [&] { return completedWorkloadId >= id || !running.load(); });
}

uint64_t WorkloadRing::getCompletedWorkloadId() {
    std::lock_guard lock(completionMutex);
    return completedWorkloadId;
}

} // namespace Prism
