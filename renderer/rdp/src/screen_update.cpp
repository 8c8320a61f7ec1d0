// Screen updates: a new present record is queued only when the video
// registers changed, the game's CPU code drew into the shown framebuffer,
// or the shown bytes of console memory changed; and, while the UI shows
// something, the last record again when the game shows nothing new.
#include <mutex>

#include "prism/frame/present_queue.h"
#include "prism/frame/queue_worker.h"
#include "prism/frame/render_hooks.h"
#include "prism/framebuffers/render_texture_cache.h"
#include "prism/host_values.h"
#include "prism/rdp/state.h"

namespace Prism {
namespace {

// A menu or a message must answer in the window even while the game shows
// no new frame (stopped on an error, or drawing nothing this renderer
// knows): after this many retraces without a present, the last one is shown
// again with the UI over it. Above a game's slowest frame pace, so a game
// that presents is never shown twice.
constexpr uint32_t uiRepeatRetraces = 6;

bool uiWantsFrames() { return host_values::ui_redraw_wanted.exchange(0, std::memory_order_relaxed) != 0; }

void stampPresent(State& state, PresentQueue::Present& present, bool repeat) {
    present.presentId = ++state.presentStampCounter;
    present.workloadId = state.workloadStampCounter;
    present.paused = repeat;
    // The image the debugger chose to view is shown in place of the VI's.
    present.frameHintAddress = state.debuggerInspector.viewFramebufferAddress;
    present.frameHintValid = state.debuggerInspector.viewFramebufferIndex >= 0;
    state.lastPresentVI = present.vi;
}

// The interface is drawn only with a present: while it is shown, a screen
// update after which nothing else was presented presents the last frame
// again, whatever the game's video output does (blanked, or still while
// presents come only from the full sync).
bool interfaceWantsFrame(const State& state) {
    RenderHookShown* shown = getRenderHookShown();
    return shown != nullptr && state.presentStampCounter == state.presentsAtLastUpdate && shown();
}

// Uploads the shown framebuffer into the present record when the game's CPU
// code changed its console memory since it was rendered or last uploaded.
bool uploadCpuDrawnFramebuffer(State& state, const VI& vi, PresentQueue::Present& present) {
    const uint32_t viewWidth = vi.viewRect()[0];
    Framebuffer* fb = state.framebufferManager.find(vi.framebufferAddress());
    if (fb == nullptr || fb->width != viewWidth || fb->siz != vi.pixelSizeCode()) return false;
    const ConsoleBytes memory{state.rdram, state.rdramSize};
    const uint64_t hash = fb->hashRAM(memory);
    if (hash == fb->RAMHash || state.ext.framebufferGraphicsWorker == nullptr) return false;
    // The upload lands in this side's own targets now, so that a frame it
    // draws into the framebuffer later starts from what the CPU drew (the
    // check for changed memory will not find it again); the present thread
    // performs the same upload, which it finds in the record, on the targets
    // it shows.
    thread_local std::vector<uint32_t> discarded;
    {
        std::lock_guard lock(state.ext.presentQueue->ramUploadMutex);
        QueueWorker* worker = state.ext.framebufferGraphicsWorker;
        TexturePool* pool = &state.ext.presentQueue->fbOperationTexturePool;
        QueueWorkerExecution recording(worker);
        state.framebufferManager.uploadRAM(worker, &fb, 1, pool, memory, false, present.fbOperations, discarded,
                                           state.ext.shaderLibrary);
        state.framebufferManager.uploadAndPerformOperations(worker, pool, nullptr, state.ext.shaderLibrary,
                                                            state.ext.renderTextureCache, present.fbOperations,
                                                            state.renderTargetManager, {1.0f, 1.0f}, 0,
                                                            state.workloadCounter, nullptr);
    }
    if (present.fbOperations.empty() || present.fbOperations.front().type != FramebufferOperation::WriteChanges) {
        present.fbOperations.clear();
        return false;
    }
    fb->RAMHash = hash;
    return true;
}

} // namespace

// With the rendered framebuffers ignored (F3), presentation shows console
// memory as the VI finds it: the video updates present, as in the other modes.
bool State::presentEarlyMode() const {
    return ext.enhancementConfig != nullptr &&
           ext.enhancementConfig->presentationMode == EnhancementConfiguration::PresentationMode::PresentEarly &&
           (ext.presentQueue == nullptr || !ext.presentQueue->ignoreRenderTargets.load());
}

void State::repeatWhilePaused() {
    WorkloadSource* workloads = ext.workloadQueue;
    PresentQueue* presents = ext.presentQueue;
    if (workloads != nullptr) workloads->waitForWorkloadId(workloadStampCounter);
    if (presents != nullptr) presents->waitForPresentId(presentStampCounter);
    if (workloads != nullptr) {
        workloads->syncWithThread();
        if (Workload* last = workloads->lastSubmittedWorkload()) stampWorkload(*last, true);
    }
    if (presents != nullptr) {
        presents->syncWithThread();
        stampPresent(*this, presents->presents[presents->previousWriteCursor()], true);
    }
    if (workloads != nullptr) workloads->repeatPreviousWorkload();
    if (presents != nullptr) presents->repeatPreviousPresent();
}

void State::updateScreen(const VI& record, bool early) {
    if (debuggerInspector.paused && !early) {
        inspectorPanel();
        repeatWhilePaused();
        if (debuggerInspector.paused) return;
    }
    bool viChanged = false;
    bool interfaceFrame = false;
    const VI* shown = &record;
    if (!early) {
        interfaceFrame = interfaceWantsFrame(*this);
        viChanged = record.differs(lastScreenUpdate);
        lastScreenUpdate = record;
        if (record.visible()) {
            if (viChanged) {
                viChangedTimer.log();
                viHistory.pushVI(record, record.viewRect()[0]);
                viHistory.pushInterval(viUpdateCount + 1);
                viUpdateCount = 0;
            } else {
                viUpdateCount++;
            }
        }
        // The full sync presents in this mode, the interface's frames aside.
        if (presentEarlyMode()) {
            if (!interfaceFrame) {
                presentsAtLastUpdate = presentStampCounter;
                repeatForUi(presentStampCounter != presentsSeen);
                return;
            }
            shown = &lastPresentVI;
        }
    }
    const bool visible = shown->visible();
    if (ext.presentQueue == nullptr) return;
    PresentQueue::Present& present = ext.presentQueue->writePresent();
    present.fbOperations.clear();
    present.rdramBytes.clear();

    updateScreenTimer.start();
    bool uploaded = false;
    bool bytesChanged = false;
    if (visible) {
        uploaded = uploadCpuDrawnFramebuffer(*this, *shown, present);
        present.vi = *shown;
        const uint32_t sizeCode = shown->pixelSizeCode();
        if (sizeCode == 2 || sizeCode == 3) {
            present.copyShownBytes({rdram, rdramSize});
        }
        // The last frame shown again for the interface changes nothing the
        // screen updates measure.
        if ((sizeCode == 2 || sizeCode == 3) && shown == &record) {
            const uint32_t length = uint32_t(present.rdramBytes.size());
            const uint64_t hash = ConsoleBytes{present.rdramBytes.data(), length}.hash(0, length);
            bytesChanged = hash != displayedBytesHash;
            displayedBytesHash = hash;
        }
    }
    if (early || viChanged || uploaded || bytesChanged || interfaceFrame) {
        present.vi = *shown;
        stampPresent(*this, present, false);
        ext.presentQueue->advanceWriteCursor();
        if (bytesChanged && !early && !viChanged && !uploaded) {
            viHistory.pushInterval(viUpdateCount);
            viUpdateCount = 0;
        }
    }
    if (!early) presentsAtLastUpdate = presentStampCounter;
    updateScreenTimer.end();
    if (!early) repeatForUi(presentStampCounter != presentsSeen);
}

void State::repeatForUi(bool presented) {
    presentsSeen = presentStampCounter;
    if (presented || presentStampCounter == 0) {
        retracesWithoutPresent = 0;
        return;
    }
    if (++retracesWithoutPresent < uiRepeatRetraces || !uiWantsFrames()) return;
    retracesWithoutPresent = 0;
    // Only the present: the last workload's results stand as they are. A
    // present was stamped, so there is a queue.
    PresentQueue* presents = ext.presentQueue;
    presents->waitForPresentId(presentStampCounter);
    presents->syncWithThread();
    stampPresent(*this, presents->presents[presents->previousWriteCursor()], true);
    presents->repeatPreviousPresent();
    presentsSeen = presentStampCounter;
}

} // namespace Prism
