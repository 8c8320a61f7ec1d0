#pragma once
// The cursors of a ring of four records between the display-list thread
// (the producer) and a consumer thread, and the id of the last completed
// workload that producers wait for. The producer never moves its cursor
// onto the barrier, which the consumer moves on after each record it
// finished: with the workload ring's barrier of 3 at most three workloads
// are in flight; the present ring starts its barrier at 0.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace Prism {

class WorkloadRing {
public:
    static constexpr uint32_t Size = 4;

    explicit WorkloadRing(uint32_t initialBarrier = 3) : initialBarrier(initialBarrier) { reset(); }

    // Cursors 0, 0 and the initial barrier; completed id 0. Not while
    // threads use it.
    void reset();

    // Running until stop(): every wait of the ring ends once it stops.
    void start() { running.store(true); }
    void stop();
    bool isRunning() const { return running.load(); }

    // Producer: publishes the slot at the write cursor. Spins (yielding)
    // while the next slot is the barrier; returns without publishing when
    // the ring stops meanwhile.
    void advanceToNextWorkload();
    // The slot written last; read without the lock.
    uint32_t previousWriteCursor() const;
    // Has the thread take the last written slot again (a paused game, the
    // interface over a still one), once it finished every record. A ring
    // that keeps no finished slot back (the present ring) holds that slot
    // until the repeat is finished, so the producer cannot write into it.
    void repeatPreviousWorkload();
    uint32_t getWriteCursor() const { return writeCursor.load(); }

    // Workload thread: waits for a published slot and takes it; nothing once
    // the ring stopped.
    std::optional<uint32_t> takeNext();
    // Whether a newer workload is published and not yet taken.
    bool hasPending();
    // After each record the thread finished; a repeat releases only the
    // slot it held.
    void finishTaken(bool repeat);

    // Completion: the submission index of the last workload whose first
    // frame was rendered.
    void setCompletedWorkloadId(uint64_t id);
    // Returns once that id completed, or the ring stopped.
    void waitForWorkloadId(uint64_t id);
    uint64_t getCompletedWorkloadId();

private:
    std::mutex cursorMutex;
    std::condition_variable cursorCondition;
    uint32_t threadCursor = 0;
    std::atomic<uint32_t> writeCursor{0};
    uint32_t barrierCursor = 0;
    bool repeatHeld = false;

    std::mutex completionMutex;
    std::condition_variable completionCondition;
    uint64_t completedWorkloadId = 0;

    std::atomic<bool> running{false};
    uint32_t initialBarrier;
};

} // namespace Prism
