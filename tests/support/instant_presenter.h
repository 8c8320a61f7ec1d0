#pragma once
// A stand-in for the present thread: shows every frame the workload thread
// renders at once, so interpolated frames never wait for a display.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "prism/frame/queue_shared_state.h"

namespace test {

struct InstantPresenter {
    Prism::QueueSharedState& shared;
    std::atomic<bool> running{true};
    std::thread thread;

    explicit InstantPresenter(Prism::QueueSharedState& s) : shared(s) {
        thread = std::thread([this] {
            std::unique_lock lock(shared.presentMutex);
            while (running.load()) {
                for (Prism::PresentFrames& frames : shared.presentFrames) {
                    frames.presentedCount = std::max(frames.presentedCount, frames.renderedCount);
                }
                shared.presentCondition.notify_all();
                shared.presentCondition.wait_for(lock, std::chrono::milliseconds(1));
            }
        });
    }
    ~InstantPresenter() {
        running.store(false);
        thread.join();
    }
};

} // namespace test
