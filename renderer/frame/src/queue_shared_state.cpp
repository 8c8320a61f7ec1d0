/*
 * Holds the setters through which threads pass configuration and window state to the render
 * queues. Values change under mainMutex; presentMutex serves the frame progress.
 */
#include "prism/frame/queue_shared_state.h"

namespace Prism {

void QueueSharedState::setUserConfig(const UserConfiguration& configuration, bool discard) {
    std::lock_guard lock(mainMutex);
    userConfig = configuration;
    // Raised on every call, even for equal settings.
    userConfigChanged = true;
    userConfigDiscard = discard;
    userConfigApplied = false;
}

void QueueSharedState::setEmulatorConfig(const EmulatorConfiguration& configuration) {
    std::lock_guard lock(mainMutex);
    emulatorConfig = configuration;
}

void QueueSharedState::setEnhancementConfig(const EnhancementConfiguration& configuration) {
    std::lock_guard lock(mainMutex);
    enhancementConfig = configuration;
}

void QueueSharedState::setSwapChainSize(uint32_t width, uint32_t height) {
    std::lock_guard lock(mainMutex);
    // Only a real change raises the flag, so reporting the same size again causes no extra work.
    if (width != swapChainWidth.load() || height != swapChainHeight.load()) {
        swapChainWidth.store(width);
        swapChainHeight.store(height);
        swapChainSizeChanged = true;
    }
}

void QueueSharedState::setSwapChainRate(uint32_t rate) {
    std::lock_guard lock(mainMutex);
    windowRefreshRate.store(rate);
}

void QueueSharedState::notifyPresent() {
    { std::lock_guard lock(presentMutex); }
    // Locking first makes sure a waiter that has just tested its condition is asleep and gets the
    // wake-up.
    presentCondition.notify_all();
}

} // namespace Prism
