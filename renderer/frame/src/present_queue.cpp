/*
 * Shows queued screen updates in the window from a thread of its own. threadLoop takes a slot from
 * the ring, renews the swap chain when needed, waits for the record's workload and passes the
 * record to present, which picks a picture through chooseShownTarget and draws its frames with
 * presentFrame. Progress goes back to other threads in two ways: presentedId for whole records and
 * presentedCount in the shared frame counters for single frames. On teardown the workload queue is
 * stopped first, because the present thread may be waiting on it.
 */
#include "prism/frame/present_queue.h"

#include <cstdlib>
#include <cstring>

#include "platform/thread.h"
#include "prism/frame/format_bytes.h"
#include "prism/frame/queue_worker.h"
#include "prism/frame/render_hooks.h"
#include "prism/frame/thread.h"
#include "prism/framebuffers/framebuffer_manager.h"
#include "prism/host_values.h"
#include "shaders/shader_library.h"

namespace Prism {

namespace {

// Counts calls to swapChain.present, whether or not they succeed. Every frame of a multi-frame
// record adds one; a skipped record adds none.
std::atomic<uint64_t> presentedFrames{0};

int64_t steadyMicroseconds(TimePoint t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

} // namespace

uint64_t presentedFrameCount() { return presentedFrames.load(); }

// Paces output one target period after the previous present. At a target of 120 over a game rate
// of 60 the deadline is 8333333 ns later; at 60 over 60 there is none. The first present has a
// zero lastPresent and so nothing to count from.
std::optional<TimePoint> presentDeadline(TimePoint lastPresent, uint32_t targetRate, uint32_t gameRate) {
    if (lastPresent == TimePoint{} || targetRate == 0 || targetRate <= gameRate) {
        return std::nullopt;
    }
    return lastPresent + std::chrono::nanoseconds(1000000000LL / targetRate);
}

// Yields a rate only when the swap chain's own report changes, so the caller does not store the
// same value on every record. A report of 120 with a window rate of 60 gives 60, and a second
// report of 120 gives nothing, even if the window rate has changed meanwhile.
std::optional<uint32_t> SwapChainRateTracker::swapChainReported(uint32_t swapChainRate, uint32_t windowRefreshRate) {
    const uint32_t rate = swapChainRate == 0 ? Unknown : swapChainRate;
    if (rate == lastSwapChainRate) {
        return std::nullopt;
    }
    lastSwapChainRate = rate;
    return std::min(rate, windowRefreshRate);
}

void PresentQueue::Present::copyShownBytes(ConsoleBytes rdram) {
    rdramBytes.clear();
    // Codes below 2 leave the copy empty, which also keeps the shift below from going negative.
    const uint32_t sizeCode = vi.pixelSizeCode();
    if (sizeCode < 2) {
        return;
    }
    const auto [w, h] = vi.viewRect();
    // Code 2 means 2 bytes a pixel and code 3 means 4: a 320x240 view at code 2 takes 76800 << 1 =
    // 153600 bytes. The product is formed in 64 bits and clamped before it is narrowed, so a huge
    // view cannot wrap to a small length.
    const uint64_t length = (uint64_t(w) * h) << (sizeCode - 1);
    const uint32_t address = vi.framebufferAddress();
    // Kept as they lie in memory; a view reaching past its end keeps only
    // the bytes inside.
    rdramBytes.resize(rdram.clippedLength(address, uint32_t(std::min<uint64_t>(length, UINT32_MAX))));
    if (!rdramBytes.empty()) {
        std::memcpy(rdramBytes.data(), rdram.base + address, rdramBytes.size());
    }
}

PresentQueue::~PresentQueue() {
    // The thread is joined before the inspector goes away, since presentFrame draws with it.
    shutdown();
    std::lock_guard lock(inspectorMutex);
    if (inspector) {
        inspector->shutdown();
        inspector.reset();
    }
}

void PresentQueue::setup(const External& external) {
    ext = external;
    viRenderer = std::make_unique<VIRenderer>();
    // The flag and the ring are set before the thread starts: threadLoop tests the flag at once
    // and would end if it were still false.
    presentThreadRunning.store(true);
    ring.start();
    presentThread = platform::start_needed_thread("renderer's present thread", [this] { threadLoop(); });
}

// Clears the flag first, then wakes the waits that test it, then joins. Calling it again is
// harmless, as the thread is no longer joinable; the destructor relies on this after an explicit
// shutdown.
void PresentQueue::shutdown() {
    presentThreadRunning.store(false);
    ring.stop();
    if (ext.sharedState != nullptr) {
        ext.sharedState->notifyPresent();
    }
    if (presentThread.joinable()) {
        presentThread.join();
    }
    { std::lock_guard lock(presentedIdMutex); }
    // Taking and dropping the mutex just above closes a gap: a waiter that has already found the
    // flag true is then really asleep when the notification comes, and cannot miss it.
    presentedIdCondition.notify_all();
}

// Also returns when the queue stops, so a return does not prove that the record was shown. The >=
// test expects ids to grow from record to record.
void PresentQueue::waitForPresentId(uint64_t id) {
    std::unique_lock lock(presentedIdMutex);
    presentedIdCondition.wait(lock, [&] { return presentedId >= id || !presentThreadRunning.load(); });
}

// threadLoop holds this mutex while it works on a record, so taking it once waits for the record
// in hand. Records still in the ring are not waited for.
void PresentQueue::syncWithThread() { std::lock_guard lock(presentThreadMutex); }

uint64_t PresentQueue::getPresentedId() {
    std::lock_guard lock(presentedIdMutex);
    return presentedId;
}

FILE* PresentQueue::presentLogFile() {
    // The path is read on the first call and kept for the life of the process. The result is null
    // when the variable is unset or the file cannot be opened, so callers test it.
    static FILE* const file = [] {
        const char* path = std::getenv("PRISM_PRESENT_LOG");
        return path != nullptr ? std::fopen(path, "w") : nullptr;
    }();
    return file;
}

void PresentQueue::markPresented(const Present& record) {
    {
        std::lock_guard lock(presentedIdMutex);
        presentedId = record.presentId;
    }
    presentedIdCondition.notify_all();
}

// Counts the frames of a skipped record as presented, so that a thread waiting for presentedCount
// to rise is not held up by a record that draws nothing.
void PresentQueue::consumeAllFrames() {
    QueueSharedState& shared = *ext.sharedState;
    {
        std::lock_guard lock(shared.presentMutex);
        PresentFrames& frames = shared.currentPresentFrames();
        frames.presentedCount = frames.frameCount;
    }
    shared.presentCondition.notify_all();
}

void PresentQueue::rebuildSwapChainObjects() {
    // One semaphore per swap chain image, picked by the acquired index. The list only grows; after
    // a resize to fewer images the extra ones stay unused.
    while (presentSemaphores.size() < ext.swapChain->getTextureCount()) {
        presentSemaphores.push_back(ext.device->createCommandSemaphore());
    }
}

void PresentQueue::threadLoop() {
    Thread::setCurrentThreadName("Prism Present");
    QueueSharedState& shared = *ext.sharedState;
    rhi::RenderSwapChain& swapChain = *ext.swapChain;
    // One acquire semaphore is enough because presentFrame waits for its submission to finish
    // before the next image is acquired.
    acquireSemaphore = ext.device->createCommandSemaphore();
    rebuildSwapChainObjects();
    const rhi::RenderDeviceCapabilities& caps = ext.device->getCapabilities();
    presentWaitSupported = caps.presentWait;
    const bool displayTiming = caps.displayTiming;
    SwapChainRateTracker rates;
    bool swapChainValid = !swapChain.needsResize();

    while (presentThreadRunning.load()) {
        // An empty result leads back to the loop condition, which ends the thread once shutdown
        // has cleared the flag.
        const std::optional<uint32_t> slot = ring.takeNext();
        if (!slot) {
            continue;
        }
        // A newer record already queued supersedes this one.
        bool skip = ring.hasPending();
        // Held to the end of the iteration, which is what syncWithThread depends on.
        std::lock_guard recordLock(presentThreadMutex);
        const Present& record = presents[*slot];

        bool windowChanged = false;
        if (swapChain.needsResize() || !swapChainValid) {
            QueueWorker* worker = ext.presentWorker;
            // Running an empty list and waiting for it drains the queue, so no earlier submission
            // still uses the images that resize replaces.
            worker->commandList->begin();
            worker->commandList->end();
            worker->execute();
            worker->wait();
            swapChainValid = swapChain.resize();
            // These framebuffers refer to the old images, so they go even if the resize failed.
            // present builds new ones when it finds the list empty.
            swapChainFramebuffers.clear();
            if (swapChainValid) {
                shared.setSwapChainSize(swapChain.getWidth(), swapChain.getHeight());
                rebuildSwapChainObjects();
            }
            windowChanged = true;
        } else if (ext.appWindow != nullptr) {
            windowChanged = ext.appWindow->detectWindowMoved();
        }
        if (windowChanged && ext.appWindow != nullptr) {
            // The rate is detected anew before it is read, because the window may now be on
            // another display.
            ext.appWindow->detectRefreshRate();
            shared.setSwapChainRate(rates.windowRate(ext.appWindow->getRefreshRate()));
        }
        if (displayTiming) {
            const uint32_t windowRate = ext.appWindow != nullptr ? ext.appWindow->getRefreshRate() : 0;
            // Runs after the window's rate has been stored, so a newly changed swap chain report
            // replaces it.
            if (const auto rate = rates.swapChainReported(swapChain.getRefreshRate(), windowRate)) {
                shared.setSwapChainRate(*rate);
            }
        }
        skip = skip || swapChain.isEmpty();

        // The picture may depend on this workload's rendering. Skipped records wait too, so an id
        // is not marked presented ahead of its workload.
        if (ext.workloadQueue != nullptr) {
            ext.workloadQueue->waitForWorkloadId(record.workloadId);
        }
        // Tested again because shutdown may have come during the wait. The record is then neither
        // drawn nor marked; shutdown itself releases those waiting for its id.
        if (presentThreadRunning.load()) {
            if (skip) {
                consumeAllFrames();
                markPresented(record);
            } else {
                present(record, swapChainValid);
            }
        }
        // A paused record keeps its operations and their texture, so they are still there if the
        // slot is presented again.
        if (!record.paused && !record.fbOperations.empty()) {
            Present& released = presents[*slot];
            std::lock_guard lock(ramUploadMutex);
            fbOperationTexturePool.release(released.fbOperations.front().writeChanges.textureId);
            released.fbOperations.clear();
        }
        // Comes last because record refers to the slot until here.
        ring.finishTaken(record.paused);
    }

    // Leaves no acquisition pending when the swap chain is destroyed.
    uint32_t index = 0;
    if (!swapChain.isEmpty() && swapChain.acquireTexture(acquireSemaphore.get(), &index)) {
        QueueWorker* worker = ext.presentWorker;
        rhi::RenderCommandList* list = worker->commandList.get();
        // The submission waits on the semaphore that the acquisition signals, which uses up the
        // signal, and the fence wait then leaves the GPU done with both image and semaphore.
        list->begin();
        list->barriers(rhi::RenderBarrierStage::NONE,
                       rhi::RenderTextureBarrier::Layout(swapChain.getTexture(index), rhi::RenderTextureLayout::COLOR_WRITE));
        list->end();
        const rhi::RenderCommandList* lists[] = {list};
        rhi::RenderCommandSemaphore* waits[] = {acquireSemaphore.get()};
        worker->commandQueue->executeCommandLists(lists, 1, waits, 1, nullptr, 0, worker->commandFence.get());
        worker->wait();
    }
}

// An entry must agree with the framebuffer in address, width and pixel size, and with the given VI
// in geometry. Buffers shown under another screen layout therefore do not count.
bool PresentQueue::matchesHistory(const Framebuffer& f, const VI& vi) const {
    for (const VIHistory::Entry& entry : viHistory.entries) {
        if (f.addressStart == entry.vi.framebufferAddress() && f.width == entry.width &&
            f.siz == entry.vi.pixelSizeCode() && entry.vi.sameDisplayGeometry(vi)) {
            return true;
        }
    }
    return false;
}

// Picks the picture for a record: a tracked framebuffer's render target, or else one filled from
// the record's copy of console memory. The result is null if the tracked target is empty.
// renderLock may come back locked, and the caller must hold it until the first frame has been
// drawn. framesToPresent changes only for a framebuffer flagged as presentable.
RenderTarget* PresentQueue::chooseShownTarget(const Present& record, uint32_t presentationMode,
                                              const PresentFrames& progress, uint32_t& framesToPresent,
                                              std::unique_lock<std::mutex>& renderLock) {
    QueueSharedState& shared = *ext.sharedState;
    QueueWorker* worker = ext.presentWorker;
    const VI& vi = record.vi;
    const auto [w, h] = vi.viewRect();

    Framebuffer* fb = nullptr;
    if (!ignoreRenderTargets.load()) {
        fb = shared.framebufferManager.find(vi.framebufferAddress());
    }
    if (fb != nullptr) {
        // A valid hint replaces the framebuffer the registers point at, but only if the hinted
        // address is tracked.
        Framebuffer* shown = fb;
        if (record.frameHintValid) {
            if (Framebuffer* hinted = shared.framebufferManager.find(record.frameHintAddress)) {
                shown = hinted;
            }
        }
        {
            std::lock_guard lock(shared.targetMutex);
            // The search stops at the first match, so in presentation mode 1 the order of the
            // addresses decides between several buffers found in the history.
            for (uint32_t address : shared.presentableColorAddresses) {
                Framebuffer* f = shared.framebufferManager.find(address);
                if (f == nullptr) {
                    continue;
                }
                f->presentFlag = false;
                // Skip Buffering shows the first framebuffer the VI showed
                // lately, whichever the registers point at now.
                if (!record.frameHintValid && presentationMode == 1 && matchesHistory(*f, vi)) {
                    shown = f;
                    f->presentFlag = true;
                    break;
                }
                if (f == shown) {
                    f->presentFlag = true;
                    break;
                }
            }
        }
        // A flagged framebuffer is shown with the frames counted in the shared progress. Any other
        // gives a single frame, read straight from its target, so rendering is locked out until
        // that frame is drawn.
        if (shown->presentFlag) {
            framesToPresent = progress.frameCount;
        } else {
            renderLock.lock();
        }

        RenderTarget* colorTarget =
            &shared.renderTargetManager.get(RenderTargetKey{shown->addressStart, shown->width, shown->siz, 1});
        if (colorTarget->isEmpty()) {
            colorTarget = nullptr;
        } else if (shown->isLastWriteDifferent(Framebuffer::WriteColor) && !shown->lastWriteRect.isEmpty()) {
            // The last write was of another type, so its pixels lie in a separate target with the
            // same address, width and size. Copying the written rectangle brings the colour target
            // up to date before it is shown.
            RenderTarget& other = shared.renderTargetManager.get(
                RenderTargetKey{shown->addressStart, shown->width, shown->siz, uint32_t(shown->lastWriteType)});
            if (!other.isEmpty()) {
                QueueWorkerExecution execution(worker);
                colorTarget->copyWrittenRect(worker, &other, shown->lastWriteRect, ext.shaderLibrary);
            }
        }
        // Pushed only when the VI changes, so repeated updates do not crowd older buffers out of
        // the history. Paused records leave it alone.
        if (!record.paused && viHistory.current().vi.differs(vi)) {
            viHistory.pushVI(vi, fb->width);
        }
        return colorTarget;
    }

    // Untracked (or render targets ignored): the view from console memory.
    ramFramebuffer.addressStart = vi.framebufferAddress();
    ramFramebuffer.width = w;
    ramFramebuffer.height = h;
    ramFramebuffer.siz = uint8_t(vi.pixelSizeCode());
    // Stays locked on return: the target filled below is read later, in presentFrame.
    renderLock.lock();
    RenderTarget* colorTarget = &shared.renderTargetManager.get(RenderTargetKey{ramFramebuffer.addressStart, w,
                                                                                ramFramebuffer.siz, 1});
    ramFramebuffer.storage.resetSlots();
    {
        QueueWorkerExecution execution(worker);
        colorTarget->resize(worker, w, h);
        // Console memory holds the picture at its own size. A multiplier of 1 also sends
        // presentFrame down its resolve path.
        colorTarget->resolutionScale = {1.0f, 1.0f};
        colorTarget->downsampleMultiplier = 1;
        colorTarget->clearColorTarget(worker);
        // Rows the copy does not hold (a view past console memory) stay black.
        const uint32_t rowBytes = ramFramebuffer.imageRowBytes(w);
        // Only whole rows count: with 640 bytes a row and 64000 bytes kept, 100 rows of a 240-row
        // view are uploaded. The zero test guards the division.
        const uint32_t rows = rowBytes != 0 ? std::min<uint32_t>(h, uint32_t(record.rdramBytes.size() / rowBytes)) : 0;
        const ConsoleBytes bytes{record.rdramBytes.data(), uint32_t(record.rdramBytes.size())};
        PoolTexture* entry = ramFramebuffer.uploadRamToPoolTexture(worker, &ramTexturePool, Framebuffer::WriteColor, 0,
                                                                   bytes, 0, rows, ext.shaderLibrary);
        if (entry != nullptr) {
            colorTarget->copyFromRAM(worker, entry, w, rows, 0, ext.shaderLibrary);
        }
    }
    // Done after the execution block has closed, because the commands in it read the uploaded
    // texture.
    ramTexturePool.releaseAll();
    if (!record.paused && viHistory.current().vi.differs(vi)) {
        viHistory.pushVI(vi, w);
    }
    return colorTarget;
}

// Draws and presents the frames of one record. swapChainValid is passed by reference, so a failed
// acquire or present here makes threadLoop resize before the next record.
void PresentQueue::present(const Present& record, bool& swapChainValid) {
    QueueSharedState& shared = *ext.sharedState;
    QueueWorker* worker = ext.presentWorker;
    rhi::RenderSwapChain& swapChain = *ext.swapChain;

    VIRenderer::RenderParams params;
    uint32_t presentationMode = 0;
    uint32_t targetRate = 0;
    {
        // Settings are copied under the lock, which is then dropped, so the long waits below do
        // not block threads that change the configuration.
        std::lock_guard lock(shared.mainMutex);
        params.resolutionScale = {shared.resolutionScale[0], shared.resolutionScale[1]};
        presentationMode = uint32_t(shared.enhancementConfig.presentationMode);
        params.removeBlackBorders = shared.enhancementConfig.presentationRemoveBlackBorders;
        params.filtering = uint32_t(shared.userConfig.filtering);
        targetRate = shared.targetRate;
    }
    const uint32_t gameRate = shared.gameRefreshRate.load();
    const uint32_t sampleCount = shared.renderTargetManager.multisampling.sampleCount;
    PresentFrames& progress = shared.currentPresentFrames();
    uint32_t framesToPresent = 1;
    // Created unlocked; chooseShownTarget decides whether rendering must be kept out.
    std::unique_lock renderLock(shared.renderMutex, std::defer_lock);

    // Performed before the target is chosen, since they can change the framebuffers and targets
    // that the choice looks at.
    if (!record.fbOperations.empty()) {
        std::lock_guard lock(ramUploadMutex);
        QueueWorkerExecution execution(worker);
        shared.framebufferManager.uploadAndPerformOperations(
            worker, &fbOperationTexturePool, nullptr, ext.shaderLibrary, nullptr, record.fbOperations,
            shared.renderTargetManager, float2{params.resolutionScale[0], params.resolutionScale[1]}, 0, 0, nullptr);
    }

    RenderTarget* colorTarget = nullptr;
    const auto [viewWidth, viewHeight] = record.vi.viewRect();
    // A hidden or zero-sized view leaves the target null, and presentFrame then clears the window
    // to black.
    if (record.vi.visible() && viewWidth != 0 && viewHeight != 0) {
        colorTarget = chooseShownTarget(record, presentationMode, progress, framesToPresent, renderLock);
    }

    if (swapChainFramebuffers.empty()) {
        for (uint32_t i = 0; i < swapChain.getTextureCount(); i++) {
            swapChainFramebuffers.push_back(ext.device->createFramebuffer({{swapChain.getTexture(i)}}));
        }
    }

    params.device = ext.device;
    params.swapChain = &swapChain;
    params.shaderLibrary = ext.shaderLibrary;
    params.vi = record.vi;
    for (uint32_t n = 0; n < framesToPresent; n++) {
        uint32_t publish = 0;
        if (framesToPresent > 1) {
            // Without multisampling, frame 0 is the chosen target and the interpolated ones
            // follow: frames 0, 1, 2 use the target, then k = 0 and 1. With multisampling every
            // frame comes from the interpolated list, k = 0, 1, 2.
            if (!(sampleCount <= 1 && n == 0)) {
                const uint32_t k = sampleCount > 1 ? n : n - 1;
                std::unique_lock lock(shared.presentMutex);
                // Waits until frame k is rendered, until rendering has finished with exactly k
                // frames, or until the queue stops.
                shared.presentCondition.wait(lock, [&] {
                    return progress.renderedCount > k || (progress.renderedCount == k && progress.finished) ||
                           !presentThreadRunning.load();
                });
                if (progress.renderedCount <= k) {
                    // The workload thread rendered no further frame (or the
                    // queue stops): the record ends here.
                    framesToPresent = std::min(n + 1, progress.renderedCount);
                    // Publishing the full count releases anyone waiting for the remaining frames.
                    // Say 4 frames are planned without multisampling but one is rendered: at n =
                    // 2, k is 1, framesToPresent drops to 1, and this pass draws nothing and ends
                    // the loop.
                    publish = progress.frameCount;
                } else {
                    publish = progress.presentedCount + 1;
                }
                colorTarget = nullptr;
                if (n < framesToPresent && k < shared.interpolatedTargets.size()) {
                    colorTarget = shared.interpolatedTargets[k].get();
                }
            }
        } else {
            publish = progress.frameCount;
        }

        bool presented = false;
        uint32_t index = 0;
        if (n < framesToPresent && swapChainValid) {
            presented = true;
            swapChainValid = swapChain.acquireTexture(acquireSemaphore.get(), &index);
            if (swapChainValid) {
                presentFrame(worker->commandList.get(), index, colorTarget, params);
            }
        }
        // presentFrame has waited for the GPU by now, so the targets may be written again. Later
        // frames run without this lock.
        if (renderLock.owns_lock()) {
            renderLock.unlock();
        }
        // Raised after drawing, so a thread that reuses an interpolated target once it is counted
        // cannot overwrite one still being read. Zero means the first of several frames was the
        // chosen target, which is not counted here.
        if (publish != 0) {
            {
                std::lock_guard lock(shared.presentMutex);
                progress.presentedCount = publish;
            }
            shared.presentCondition.notify_all();
        }
        // Those waiting for the id are released once the first frame is drawn, before the pacing
        // sleep and the remaining frames.
        if (n == 0) {
            markPresented(record);
        }
        if (presented && swapChainValid) {
            // The sleep falls between drawing and presenting, so drawing time does not delay the
            // frame unless it runs past the deadline.
            if (const auto deadline = presentDeadline(lastPresentTime, targetRate, gameRate)) {
                Timer::sleepUntil(*deadline);
            }
            if (presentWaitSupported) {
                swapChain.wait();
            }
            // Read after the waits, so the next deadline counts from the actual present. A late
            // frame moves the following ones back instead of making them hurry.
            lastPresentTime = Timestamp::now();
            rhi::RenderCommandSemaphore* signal = presentSemaphores[index].get();
            swapChainValid = swapChain.present(index, &signal, 1);
            presentedFrames.fetch_add(1);
            presentTimer.log(lastPresentTime);
            if (FILE* log = presentLogFile()) {
                // What was shown, as console memory held it at the screen
                // update: a reader holding a copy of that memory can tell
                // which of its frames the window shows.
                const uint32_t length = uint32_t(record.rdramBytes.size());
                const uint64_t shown = ConsoleBytes{record.rdramBytes.data(), length}.hash(0, length);
                std::fprintf(log, "%lld %d %d %u %u %016llx\n",
                             static_cast<long long>(steadyMicroseconds(Timestamp::now())), int(n), int(framesToPresent),
                             record.vi.framebufferAddress(), length, static_cast<unsigned long long>(shown));
                // Flushed line by line so that a reader following the file sees each frame as it
                // is shown.
                std::fflush(log);
            }
        }
    }
}

// Records one window image, submits it and waits for the GPU. Layers go down in a fixed order:
// black, the picture, the render hook, the inspector. With no target, the last two are still drawn
// over black.
void PresentQueue::presentFrame(rhi::RenderCommandList* list, uint32_t index, RenderTarget* colorTarget,
                                const VIRenderer::RenderParams& baseParams) {
    QueueWorker* worker = ext.presentWorker;
    rhi::RenderSwapChain& swapChain = *ext.swapChain;
    rhi::RenderTexture* swapTexture = swapChain.getTexture(index);
    list->begin();
    list->barriers(rhi::RenderBarrierStage::GRAPHICS,
                   rhi::RenderTextureBarrier::Layout(swapTexture, rhi::RenderTextureLayout::COLOR_WRITE));

    VIRenderer::RenderParams params = baseParams;
    params.commandList = list;
    rhi::RenderTexture* texture = nullptr;
    if (colorTarget != nullptr && !colorTarget->isEmpty()) {
        params.resolutionScale = {colorTarget->resolutionScale.x, colorTarget->resolutionScale.y};
        const uint32_t m = colorTarget->downsampleMultiplier;
        // A target rendered at a multiple is reduced first: 1280 wide with a multiplier of 2 is
        // drawn as a 640-wide texture.
        if (m > 1) {
            colorTarget->downsampleTarget(worker, ext.shaderLibrary);
            texture = colorTarget->downsampledTexture.get();
            params.width = colorTarget->width / m;
            params.height = colorTarget->height / m;
            params.downsample = m;
        } else {
            colorTarget->resolveTarget(worker, ext.shaderLibrary);
            texture = colorTarget->getResolvedTexture();
            params.width = colorTarget->width;
            params.height = colorTarget->height;
        }
    }

    // A capture asked for takes this image, copied before it is drawn.
    std::unique_ptr<rhi::RenderBuffer> capture;
    uint32_t captureWidth = 0, captureHeight = 0, rowPitch = 0, captureBpp = 0;
    bool sixteenBit = false;
    host_values::FrameCaptureCallback* callback = host_values::frame_capture_callback.load();
    // The request is tested last and cleared by the same exchange. It therefore stays pending
    // while there is no picture or callback, and one request yields at most one capture.
    if (texture != nullptr && callback != nullptr && host_values::frame_capture_requested.exchange(0) != 0) {
        const rhi::RenderFormat format = texture->getDesc().format;
        const uint32_t bpp = captureBpp = formatBytesPerPixel(format);
        // Only what the screen shows of the target: columns and rows it
        // holds past the view are no part of the picture.
        const std::array<uint32_t, 2> shownRegion = VIRenderer::shownTexels(params);
        captureWidth = shownRegion[0];
        captureHeight = shownRegion[1];
        // Rounds the row up to a multiple of 256 bytes: 300 pixels of 4 bytes make 1200, which
        // becomes 1280. Readers of the buffer must step by rowPitch, not by the width.
        rowPitch = (bpp * captureWidth + 255) & ~255u;
        sixteenBit = bpp == 8;
        capture = ext.device->createBuffer(rhi::RenderBufferDesc::ReadbackBuffer(uint64_t(rowPitch) * captureHeight));
        list->barriers(rhi::RenderBarrierStage::COPY,
                       rhi::RenderTextureBarrier::Layout(texture, rhi::RenderTextureLayout::COPY_SOURCE));
        const rhi::RenderBox shownBox{0, 0, 0, int32_t(captureWidth), int32_t(captureHeight), 1};
        list->copyTextureRegion(
            rhi::RenderTextureCopyLocation::PlacedFootprint(capture.get(), format, captureWidth, captureHeight, 1,
                                                            rowPitch / bpp),
            rhi::RenderTextureCopyLocation::Subresource(texture, 0), 0, 0, 0, &shownBox);
    }

    list->setFramebuffer(swapChainFramebuffers[index].get());
    list->clearColor(0, rhi::RenderColor{0.0f, 0.0f, 0.0f, 1.0f});
    if (texture != nullptr) {
        // Needed on both paths: after a capture the texture is still laid out as a copy source.
        list->barriers(rhi::RenderBarrierStage::GRAPHICS,
                       rhi::RenderTextureBarrier::Layout(texture, rhi::RenderTextureLayout::SHADER_READ));
        params.texture = texture;
        viRenderer->render(params);
    }
    if (RenderHookDraw* draw = getRenderHookDraw()) {
        draw(list, swapChainFramebuffers[index].get());
    }
    {
        // Held through the submission and the fence wait, so the inspector cannot be shut down
        // while the GPU still uses what it drew.
        std::lock_guard lock(inspectorMutex);
        if (inspector) {
            inspector->draw(list);
        }
        list->barriers(rhi::RenderBarrierStage::NONE,
                       rhi::RenderTextureBarrier::Layout(swapTexture, rhi::RenderTextureLayout::PRESENT));
        list->end();
        const rhi::RenderCommandList* lists[] = {list};
        rhi::RenderCommandSemaphore* waits[] = {acquireSemaphore.get()};
        rhi::RenderCommandSemaphore* signals[] = {presentSemaphores[index].get()};
        worker->commandQueue->executeCommandLists(lists, 1, waits, 1, signals, 1, worker->commandFence.get());
        // After this the command list and the acquire semaphore can be used again, and a capture
        // buffer holds its finished pixels.
        worker->wait();
    }

    if (capture) {
        if (const auto* pixels = static_cast<const uint8_t*>(capture->map())) {
            // A picture is taken at the size the player sees it: an image
            // drawn enlarged in the window is enlarged as drawn, pixel by
            // pixel; one larger than its place in the window keeps its own.
            VIRenderer::RenderParams captured = params;
            captured.width = captureWidth;
            captured.height = captureHeight;
            const auto [shownWidth, shownHeight] =
                VIRenderer::shownImageSize(swapChain.getWidth(), swapChain.getHeight(), captured);
            // A 320x240 capture shown at 960x720 is enlarged and passed on with tightly packed
            // rows; one shown at 200x150 goes out unchanged with its padded rowPitch. In both
            // cases the pixels last only for the call, so the callback must copy what it keeps.
            if (uint64_t(shownWidth) * shownHeight > uint64_t(captureWidth) * captureHeight) {
                const std::vector<uint8_t> shown = resizePixelsNearest(pixels, captureWidth, captureHeight, rowPitch,
                                                                       captureBpp, shownWidth, shownHeight);
                callback(shown.data(), shownWidth, shownHeight, shownWidth * captureBpp, sixteenBit);
            } else {
                callback(pixels, captureWidth, captureHeight, rowPitch, sixteenBit);
            }
            capture->unmap();
        }
    }
}

// The order matters: the present thread calls into the workload queue, so that queue is stopped
// first but destroyed only after the present queue's destructor has joined its thread.
void releaseRenderQueues(std::unique_ptr<WorkloadQueue>& workloadQueue, std::unique_ptr<PresentQueue>& presentQueue) {
    if (workloadQueue) workloadQueue->shutdown();
    presentQueue.reset();
    workloadQueue.reset();
}

} // namespace Prism
