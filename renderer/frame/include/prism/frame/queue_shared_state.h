#pragma once
// What the workload side and the present side of the frame pipeline share:
// the window's size and rate, the configuration copies, the second
// framebuffer and render-target managers the workload thread draws into,
// the interpolated frames and the two hand-over records that pass them to
// the present thread. One instance, owned by the renderer application.
//
// Lock order: mainMutex, then targetMutex, then presentMutex. renderMutex is
// held by the workload thread for a whole workload's rendering and by the
// present thread while it shows a target that is not interpolated.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "prism/emulator_configuration.h"
#include "prism/framebuffers/framebuffer_manager.h"
#include "prism/framebuffers/render_target.h"
#include "prism/user_configuration.h"

namespace Prism {

// How far the present thread got with the frames of one workload.
struct PresentFrames {
    uint32_t presentedCount = 0;
    uint32_t renderedCount = 0;
    uint32_t frameCount = 0;
    // Set by the workload thread when it renders no further frame of this
    // record (a newer workload is waiting, or frames were dropped).
    bool finished = false;
};

struct QueueSharedState {
    // Written by the application and the present thread under mainMutex;
    // the bridge and the workload thread also read them without it.
    std::atomic<uint32_t> swapChainWidth{0};
    std::atomic<uint32_t> swapChainHeight{0};
    std::atomic<uint32_t> windowRefreshRate{0};
    bool swapChainSizeChanged = false;

    // Published by the workload thread for the present thread.
    std::array<float, 4> resolutionScale{1.0f, 1.0f, 0.0f, 0.0f};
    uint32_t targetRate = 0; // frames per second; 0: the game's own

    UserConfiguration userConfig;
    bool userConfigChanged = false;
    bool userConfigDiscard = false; // drop every target when applied
    bool userConfigApplied = false;
    EmulatorConfiguration emulatorConfig;
    EnhancementConfiguration enhancementConfig;
    std::mutex mainMutex;

    // The workload thread's own framebuffers and targets.
    FramebufferManager framebufferManager;
    RenderTargetManager renderTargetManager;

    std::mutex targetMutex;
    std::vector<uint32_t> presentableColorAddresses; // rebuilt per workload
    std::unordered_set<uint32_t> seenColorAddresses;
    std::vector<std::unique_ptr<RenderTarget>> interpolatedTargets;

    std::atomic<uint32_t> gameRefreshRate{0}; // of the workload being rendered
    std::array<PresentFrames, 2> presentFrames{};
    // Names the current hand-over record; switched by the workload thread
    // for each new present id, read by the present thread without a lock.
    std::atomic<uint32_t> presentFramesIndex{0};
    std::mutex presentMutex;
    std::condition_variable presentCondition;

    std::mutex renderMutex;

    // Each stores its record under mainMutex. A new user configuration is
    // marked changed (and not yet applied); discard drops every target when
    // the workload thread takes it up.
    void setUserConfig(const UserConfiguration& configuration, bool discard);
    void setEmulatorConfig(const EmulatorConfiguration& configuration);
    void setEnhancementConfig(const EnhancementConfiguration& configuration);
    // Raises the size-changed flag only when the size differs.
    void setSwapChainSize(uint32_t width, uint32_t height);
    void setSwapChainRate(uint32_t rate);

    PresentFrames& currentPresentFrames() { return presentFrames[presentFramesIndex.load() & 1]; }
    // Wakes every waiter of presentCondition; taking the mutex first keeps
    // a waiter from missing the change between its test and its wait.
    void notifyPresent();
};

} // namespace Prism
