/*
 * Runs the thread that turns submitted workloads into rendered frames, and a second thread that
 * issues small GPU jobs in between. The ring hands over an index; the workload's parameters are
 * computed, its game frame is matched with the previous one, and one or more frames go to the
 * frame renderer. Interpolated frames are reported to the present thread through a PresentFrames
 * record. Separate mutexes guard the shared state: main for settings, target for render targets,
 * present for frame counts. setup must come first, because it fills in missing services and starts
 * both threads; shutdown joins them.
 */
#include "prism/frame/workload_queue.h"
#include "prism/frame/workload_renderer.h"

#include "platform/thread.h"
#include "prism/frame/queue_worker.h"
#include "prism/frame/thread.h"
#include "prism/framebuffers/game_frame_matcher.h"
#include "prism/framebuffers/render_processors.h"
#include "prism/host_values.h"
#include "shaders/shader_library.h"

namespace Prism {

WorkloadQueue::WorkloadQueue() { reset(); }

// Both threads run on this object, so they have to be joined before its members are destroyed.
WorkloadQueue::~WorkloadQueue() { shutdown(); }

void WorkloadQueue::reset() {
    for (Workload& workload : workloads) {
        workload.reset();
    }
    ring.reset();
    lastPresentId = 0;
}

void WorkloadQueue::setup(const External& external) {
    ext = external;
    framebufferCache = std::make_unique<RenderFramebufferCache>(ext.device);
    if (ext.frameRenderer == nullptr && ext.device != nullptr && ext.workloadWorker != nullptr &&
        ext.shaderLibrary != nullptr && ext.textureCache != nullptr && ext.uploaderC != nullptr) {
        ownedRenderer = std::make_unique<WorkloadRenderer>(ext.workloadWorker, ext.shaderLibrary);
        ext.frameRenderer = ownedRenderer.get();
    }
    if (ext.gameFrameMatching == nullptr && ext.device != nullptr && ext.workloadWorker != nullptr &&
        ext.uploaderB != nullptr) {
        auto matcher = std::make_unique<GameFrameMatcher>();
        if (ext.renderProcessing == nullptr) {
            // The processors are given the matcher object and not the unique_ptr, so moving the
            // pointer into ownedMatching afterwards leaves their reference intact.
            auto processors = std::make_unique<RenderProcessors>(*matcher);
            processors->setup(ext.workloadWorker);
            ext.renderProcessing = processors.get();
            ownedProcessing = std::move(processors);
        }
        ownedMatching = std::move(matcher);
        ext.gameFrameMatching = ownedMatching.get();
    }
    // The flag has to be set before the threads start, as their loops leave at once when
    // threadRunning is false.
    threadRunning.store(true);
    ring.start();
    workloadThread = platform::start_needed_thread("renderer's workload thread", [this] { threadLoop(); });
    idleThread = platform::start_needed_thread("renderer's idle thread", [this] { idleThreadLoop(); });
}

// Clears the flag first, then wakes the places where a thread may be waiting, then joins. The
// joinable tests let it run again from the destructor after an explicit call.
void WorkloadQueue::shutdown() {
    threadRunning.store(false);
    ring.stop();
    { std::lock_guard lock(idleMutex); }
    // The idle mutex was taken and released after the flag was cleared, so the idle thread is
    // either already waiting and gets this notify, or has yet to test the flag and sees it false.
    // Without that step the notify could fall between its test and its sleep.
    idleCondition.notify_all();
    if (ext.sharedState != nullptr) {
        ext.sharedState->notifyPresent();
    }
    if (workloadThread.joinable()) {
        workloadThread.join();
    }
    if (idleThread.joinable()) {
        idleThread.join();
    }
}

// processWorkload holds this mutex from start to finish, so getting it means that no workload is
// being processed at that moment. The next one may start as soon as this returns.
void WorkloadQueue::syncWithThread() { std::lock_guard lock(workloadMutex); }

// Cached framebuffers refer to render targets, so the cache is emptied before the dummy depth
// target goes. No lock is taken here, so the caller has to keep the workload thread out.
void WorkloadQueue::resetRenderTargets() {
    if (framebufferCache) {
        framebufferCache->clear();
    }
    dummyDepthTarget.reset();
    if (ext.frameRenderer != nullptr) ext.frameRenderer->releaseTargetResources();
}

// The caller holds the lock on presentMutex and has it again on return. The result is false once
// the queue is stopping, even if done() is true, so it tells whether to carry on and not how
// done() ended.
template <typename Done>
bool WorkloadQueue::waitForPresent(std::unique_lock<std::mutex>& lock, Done done) {
    ext.sharedState->presentCondition.wait(lock, [&] { return done() || !threadRunning.load(); });
    return threadRunning.load();
}

// Reads and clears the resize and discard flags under the main mutex, so a resize that comes later
// is left for the next workload. userConfigChanged stays set until acknowledgeUserConfig. When
// targets have to go, the frames already rendered are shown first.
WorkloadParameters WorkloadQueue::updateParameters(const VISize& viSize) {
    QueueSharedState& shared = *ext.sharedState;
    WorkloadParameters params;
    bool dropTargets = false;
    {
        std::lock_guard lock(shared.mainMutex);
        const bool sizeChanged = shared.swapChainSizeChanged;
        shared.swapChainSizeChanged = false;
        const DisplayState display{shared.swapChainWidth.load(), shared.swapChainHeight.load(),
                                   shared.windowRefreshRate.load()};
        params = computeWorkloadParameters(viSize, display, shared.userConfig, shared.emulatorConfig);
        shared.resolutionScale = params.resolutionScale;
        shared.targetRate = params.targetRate;
        dropTargets = shared.userConfigDiscard || sizeChanged;
        shared.userConfigDiscard = false;
        if (shared.userConfigChanged) {
            {
                std::lock_guard idleLock(idleMutex);
                idleActive = shared.userConfig.idleWorkActive;
            }
            idleCondition.notify_all();
        }
    }

    if (dropTargets) {
        // The present thread needs the main mutex to show the frames
        // rendered so far, so they are waited for outside of it.
        {
            std::unique_lock lock(shared.presentMutex);
            waitForPresent(lock, [&] {
                const PresentFrames& frames = shared.currentPresentFrames();
                return frames.presentedCount >= frames.renderedCount;
            });
        }
        std::lock_guard lock(shared.targetMutex);
        if (framebufferCache) {
            framebufferCache->clear();
        }
        shared.renderTargetManager.targets.clear();
        shared.framebufferManager.clearTileCopies();
        shared.interpolatedTargets.clear();
    }
    return params;
}

void WorkloadQueue::acknowledgeUserConfig() {
    QueueSharedState& shared = *ext.sharedState;
    std::lock_guard lock(shared.mainMutex);
    if (shared.userConfigChanged) {
        shared.userConfigApplied = true;
        shared.userConfigChanged = false;
    }
}

void WorkloadQueue::threadLoop() {
    Thread::setCurrentThreadName("Prism Workload");
    while (threadRunning.load()) {
        const std::optional<uint32_t> index = ring.takeNext();
        if (index) {
            processWorkload(*index);
        }
    }
}

namespace {

// The shown framebuffer's target (keyA, from the last presentable pair whose
// framebuffer the present side shows) and the game-frame hint's (keyB); also
// rebuilds the shared lists of presentable and seen colour addresses.
struct ShownKeys {
    RenderTargetKey keyA;
    int32_t keyAPair = -1;
    RenderTargetKey keyB;
};

// Walks the pairs from last to first and lets each colour address count once, so only the last
// pair that drew to it is considered. For pairs drawing to A, B, A the walk takes pair 2 for A and
// pair 1 for B and skips pair 0. If that last pair is not presentable, an earlier one at the same
// address is not tried.
ShownKeys selectShownKeys(const Workload& workload, QueueSharedState& shared) {
    ShownKeys keys;
    std::lock_guard lock(shared.targetMutex);
    shared.presentableColorAddresses.clear();
    shared.seenColorAddresses.clear();
    for (uint32_t p = workload.fbPairCount; p-- > 0;) {
        const FramebufferPair& pair = workload.fbPairs[p];
        const bool presentable = pair.isPresentable();
        if (pair.drawColorRect.isEmpty() || !shared.seenColorAddresses.insert(pair.colorAddress).second) {
            continue;
        }
        if (presentable) {
            shared.presentableColorAddresses.push_back(pair.colorAddress);
        }
        const RenderTargetKey key{pair.colorAddress, pair.colorWidth, pair.colorSiz, RenderTarget::Color};
        if (workload.gameFrameHint != 0 && workload.gameFrameHint == pair.colorAddress && keys.keyB.isNull()) {
            keys.keyB = key;
        }
        if (presentable && keys.keyA.isNull()) {
            const Framebuffer* framebuffer = shared.framebufferManager.find(pair.colorAddress);
            if (framebuffer != nullptr && framebuffer->presentFlag) {
                keys.keyA = key;
                keys.keyAPair = int32_t(p);
            }
        }
    }
    return keys;
}

} // namespace

void WorkloadQueue::processWorkload(uint32_t index) {
    std::lock_guard workloadLock(workloadMutex);
    QueueSharedState& shared = *ext.sharedState;
    Workload& workload = workloads[index];
    if (ext.presentQueue != nullptr) {
        ext.presentQueue->waitForPresentId(workload.presentId);
    }
    if (!threadRunning.load()) {
        return;
    }

    const auto now = [&] { return ext.clock ? ext.clock() : Timestamp::now(); };
    const TimePoint start = now();
    const auto elapsed = [&] {
        return std::chrono::duration_cast<std::chrono::microseconds>(now() - start).count();
    };
    workloadTimer.start(start);
    const WorkloadParameters params = updateParameters(workload.viSize);

    // A paused repeat of the workload the current record starts with keeps
    // both records as they are.
    std::vector<uint32_t>& current = gameFrames[currentGameFrame];
    if (!(workload.paused && (current.empty() || current.front() == index))) {
        previousGameFrame = currentGameFrame;
        currentGameFrame = 1 - currentGameFrame;
    }
    gameFrames[currentGameFrame].assign(1, index);
    if (ext.gameFrameMatching != nullptr) {
        ext.gameFrameMatching->buildGameFrame(*this, currentGameFrame, gameFrames[currentGameFrame]);
    }

    const ShownKeys keys = selectShownKeys(workload, shared);

    MatchFlags flags;
    if (params.targetRate > 0 && ext.gameFrameMatching != nullptr) {
        matchTimer.reset();
        matchTimer.start(now());
        flags = ext.gameFrameMatching->matchWorkloads(*this, currentGameFrame, previousGameFrame);
        matchTimer.end(now());
        matchTimer.addToHistory();
    }

    const uint32_t gameRate = workload.refreshRate;
    const bool interpolating = interpolatesWorkload(workload.paused, host_values::photo_mode_open.load() != 0,
                                                    gameRate, params.targetRate, !keys.keyA.isNull());
    const uint32_t frameCount = interpolating ? pacing.beginWorkload(gameRate, params.targetRate) : 1;

    // The hand-over record of this workload's frames: a new present id takes
    // the other record; the same one waits until the present thread showed
    // what it was given before it is reused.
    shared.gameRefreshRate.store(gameRate);
    // old is bound before the index flips. With a new present id it stays on the record the
    // present thread may still be showing; with the same id, old and frames are one record.
    PresentFrames& old = shared.currentPresentFrames();
    const bool newPresent = lastPresentId != workload.presentId;
    if (newPresent) {
        shared.presentFramesIndex.fetch_xor(1);
        lastPresentId = workload.presentId;
    } else if (interpolating) {
        std::unique_lock lock(shared.presentMutex);
        waitForPresent(lock, [&] { return old.presentedCount == 0 || old.presentedCount >= old.renderedCount; });
    }
    PresentFrames& frames = shared.currentPresentFrames();
    // Saved now, because with an unchanged present id the reset below clears this same record.
    const uint32_t oldRendered = old.renderedCount;
    {
        std::lock_guard lock(shared.presentMutex);
        frames = PresentFrames{0, 0, frameCount, false};
    }

    // Interpolated frames go to targets of their own; a single-sampled first
    // frame draws into the shown framebuffer's target.
    const uint32_t sampleCount = shared.renderTargetManager.multisampling.sampleCount;
    const bool firstFrameShared = sampleCount < 2;
    // Three interpolated frames need 2 targets when single-sampled, as the first draws into the
    // shown target, and 3 when multisampled. Without interpolation 1 - 1 gives 0.
    const uint32_t needed = frameCount - ((interpolating && !firstFrameShared) ? 0 : 1);
    {
        std::lock_guard lock(shared.targetMutex);
        while (shared.interpolatedTargets.size() < needed) {
            shared.interpolatedTargets.push_back(std::make_unique<RenderTarget>(
                keys.keyA.address, RenderTarget::Color, rhi::RenderMultisampling{},
                shared.renderTargetManager.highPrecision));
        }
    }

    FrameBudget budget(gameRate, elapsed(), frameCount);
    bool dropped = false;
    bool stop = false;
    uint32_t k = 0;
    for (uint32_t i = 0; i < frameCount && !stop; i++) {
        if (budget.dropsFrame(i, elapsed())) {
            // A dropped frame still uses up its place in the pacing, so the later frames keep
            // their weights, but it does not advance k, so the targets used stay consecutive.
            pacing.skipFrames(gameRate, 1);
            dropped = true;
            continue;
        }

        WorkloadFrame frame;
        frame.workloadIndex = index;
        frame.currentGameFrame = currentGameFrame;
        frame.previousGameFrame = previousGameFrame;
        frame.params = &params;
        frame.keyA = keys.keyA;
        frame.keyAPair = keys.keyAPair;
        frame.keyB = keys.keyB;
        frame.flags = flags;
        const bool ownTarget = interpolating && !(firstFrameShared && i == 0);
        if (interpolating) {
            const auto [previousWeight, currentWeight] = pacing.nextWeights(gameRate, params.targetRate);
            frame.previousWeight = previousWeight;
            frame.currentWeight = currentWeight;
            if (ownTarget) {
                frame.target = shared.interpolatedTargets[k].get();
                frame.targetIndex = k + 1;
                // The previous record may still be showing this target.
                if (newPresent && oldRendered > 0 && k < oldRendered) {
                    std::unique_lock lock(shared.presentMutex);
                    // Target k is free once the old record has shown more than k frames. With 2
                    // frames rendered and 1 shown, k = 0 goes ahead and k = 1 waits. Targets from
                    // oldRendered upwards were not used by that record.
                    if (k >= old.presentedCount) {
                        pacing.waited = true;
                        stop = !waitForPresent(lock, [&] { return k < old.presentedCount; });
                    }
                }
                k += 1;
            }
        } else if (workload.paused) {
            frame.currentWeight = workload.debugLimits.interpolationWeight;
            frame.previousWeight = 1.0f - frame.currentWeight;
        }
        if (stop) {
            break;
        }
        // When the keys differ, the frames before the last draw the hinted target into a scratch
        // copy and leave the real one alone. Of 3 frames, 0 and 1 use the copy and 2 draws into
        // the original.
        frame.keyBDiffers = !keys.keyB.isNull() && keys.keyB.hash() != keys.keyA.hash() && i + 1 < frameCount;

        const int64_t t0 = elapsed();
        if (ext.frameRenderer != nullptr) {
            std::lock_guard renderLock(shared.renderMutex);
            renderTimer.start(now());
            ext.frameRenderer->renderWorkload(*this, frame);
            renderTimer.end(now());
            renderTimer.addToHistory();
            renderTimer.reset();
        }
        const int64_t renderTime = elapsed() - t0;

        if (i == 0) {
            // The id is published after the first frame, so a thread waiting for it is not held up
            // by the interpolated ones that follow.
            ring.setCompletedWorkloadId(workload.submissionIndex);
        }
        if (ownTarget) {
            // A newer workload waiting ends this one after the frame just
            // rendered; its remaining frames count as shown.
            const bool more = i + 1 < frameCount && ring.hasPending();
            {
                std::lock_guard lock(shared.presentMutex);
                frames.finished = more;
                frames.renderedCount += 1;
            }
            if (more) {
                pacing.skipFrames(gameRate, frameCount - i - 1);
            }
            shared.presentCondition.notify_all();
            stop = more;
        }
        budget.addRendered(renderTime);
    }

    // Dropped frames keep renderedCount below the announced frameCount, so finished has to tell
    // the present thread that no more will come.
    if (dropped && !stop) {
        {
            std::lock_guard lock(shared.presentMutex);
            frames.finished = true;
        }
        shared.presentCondition.notify_all();
    }

    acknowledgeUserConfig();
    ring.finishTaken(workload.paused);
    workloadTimer.end(now());
    workloadTimer.addToHistory();
    workloadTimer.reset();
}

void WorkloadQueue::idleThreadLoop() {
    Thread::setCurrentThreadName("Prism Idle");
    while (threadRunning.load()) {
        {
            std::unique_lock lock(idleMutex);
            idleCondition.wait(lock, [&] { return idleActive || !threadRunning.load(); });
        }
        if (!threadRunning.load()) {
            break;
        }
        // Gives way to renderOne, which holds this mutex while it uses the shared command list;
        // the turn is skipped and not queued up.
        std::unique_lock work(idleWorkMutex, std::try_to_lock);
        if (work.owns_lock()) {
            dispatchIdleWork();
            work.unlock();
        }
        Thread::sleepMilliseconds(1);
    }
}

// The caller must hold idleWorkMutex, because this records into the same command list as
// renderOne. The wait at the end leaves the list free before the mutex is released.
void WorkloadQueue::dispatchIdleWork() {
    if (ext.workloadWorker == nullptr || ext.shaderLibrary == nullptr || !ext.shaderLibrary->idle.pipeline) {
        return;
    }
    rhi::RenderCommandList* list = ext.workloadWorker->commandList.get();
    list->begin();
    list->setPipeline(ext.shaderLibrary->idle.pipeline.get());
    list->setComputePipelineLayout(ext.shaderLibrary->idle.pipelineLayout.get());
    list->dispatch(1, 1, 1);
    list->end();
    ext.workloadWorker->execute();
    ext.workloadWorker->wait();
}

} // namespace Prism
