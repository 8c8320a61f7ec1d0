#pragma once
// The State's view of the workload queue: it fills the workload at the
// queue's write cursor and hands it to the workload thread by advancing it.
#include "prism/frame/workload_queue.h"
#include "prism/rdp/state.h"

namespace Prism {

struct QueueWorkloadSource : WorkloadSource {
    explicit QueueWorkloadSource(WorkloadQueue& queue) : queue(queue) {}
    Workload& writeWorkload() override { return queue.writeWorkload(); }
    uint32_t writeCursor() const override { return queue.writeCursor(); }
    // Waits while the workload thread still holds the slot after the cursor.
    void advanceWriteCursor() override { queue.advanceToNextWorkload(); }
    Workload* lastSubmittedWorkload() override { return &queue.workloads[queue.previousWriteCursor()]; }
    void waitForWorkloadId(uint64_t id) override { queue.waitForWorkloadId(id); }
    void syncWithThread() override { queue.syncWithThread(); }
    void repeatPreviousWorkload() override { queue.repeatPreviousWorkload(); }

    WorkloadQueue& queue;
};

} // namespace Prism
