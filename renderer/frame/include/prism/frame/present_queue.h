#pragma once
// The ring of four video-interface updates between the display-list thread
// and the "Prism Present" thread, which waits for the workload that drew
// each update, picks the target to show (the tracked framebuffer's, one of
// the workload thread's interpolated frames, or one filled from console
// memory), draws it into the swap chain through the VI renderer with the
// host's interface on top, paces and presents. It also owns the swap
// chain's life: resizes, per-image framebuffers and semaphores, and the
// window's refresh rate.
//
// Lock order on the present thread: presentThreadMutex (one record), then
// the shared mainMutex (briefly), ramUploadMutex, the shared renderMutex
// (first frame of a record that is not interpolated), the shared
// presentMutex (briefly), inspectorMutex.
#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "prism/frame/presented_frames.h"
#include "prism/frame/queue_shared_state.h"
#include "prism/frame/timing.h"
#include "prism/frame/vi.h"
#include "prism/frame/vi_renderer.h"
#include "prism/frame/workload_queue.h"
#include "prism/frame/workload_ring.h"
#include "prism/framebuffers/framebuffer.h"
#include "prism/framebuffers/framebuffer_operation.h"
#include "prism/framebuffers/texture_pool.h"
#include "rhi/rhi.h"

namespace Prism {

struct QueueWorker;
struct ShaderLibrary;

// The application window as the present thread sees it.
struct PresentWindow {
    virtual ~PresentWindow() = default;
    // Whether the window moved (perhaps to another display) since asked.
    virtual bool detectWindowMoved() = 0;
    // Reads the refresh rate of the display the window is on.
    virtual void detectRefreshRate() = 0;
    virtual uint32_t getRefreshRate() const = 0;
};

// The developer inspector, drawn over each presented frame.
struct PresentInspector {
    virtual ~PresentInspector() = default;
    virtual void draw(rhi::RenderCommandList* commandList) = 0;
    virtual void shutdown() {}
};

// When each present may happen: with interpolated output (a target rate
// above the game's) one target-rate period after the last present; none
// otherwise or before the first present.
std::optional<TimePoint> presentDeadline(TimePoint lastPresent, uint32_t targetRate, uint32_t gameRate);

// The window refresh rate published after the swap chain reported
// swapChainRate (0: unknown): the smaller of the two known rates. Tracks
// the last reported rate; nothing to publish when it did not change.
struct SwapChainRateTracker {
    static constexpr uint32_t Unknown = 0xFFFFFFFF;
    uint32_t lastSwapChainRate = Unknown;

    // The rate to publish once the window reported its own.
    uint32_t windowRate(uint32_t windowRefreshRate) const { return std::min(lastSwapChainRate, windowRefreshRate); }
    std::optional<uint32_t> swapChainReported(uint32_t swapChainRate, uint32_t windowRefreshRate);
};

struct PresentQueue : PresentProgress {
    struct External {
        PresentWindow* appWindow = nullptr;
        rhi::RenderDevice* device = nullptr;
        rhi::RenderSwapChain* swapChain = nullptr;
        QueueWorker* presentWorker = nullptr; // "Present Graphics"
        WorkloadQueue* workloadQueue = nullptr;
        QueueSharedState* sharedState = nullptr;
        const ShaderLibrary* shaderLibrary = nullptr;
        uint32_t graphicsAPI = 4; // none chosen
    };

    // One video-interface update.
    struct Present {
        VI vi;
        // The shown framebuffer's console memory (16- and 32-bit modes).
        std::vector<uint8_t> rdramBytes;
        // Empty, or one "WriteChanges" whose pool texture lives in
        // fbOperationTexturePool.
        std::vector<FramebufferOperation> fbOperations;
        uint32_t frameHintAddress = 0;
        bool frameHintValid = false;
        // Repeats the previous record while the game is held paused: changes
        // no history and releases nothing.
        bool paused = false;
        uint64_t presentId = 0;
        uint64_t workloadId = 0; // the last workload submitted before it

        // Copies the shown framebuffer's bytes for the VI (16- and 32-bit
        // modes only); a view reaching past console memory keeps only the
        // bytes inside, and the rows it lacks are shown black.
        void copyShownBytes(ConsoleBytes rdram);
    };

    External ext;
    std::array<Present, WorkloadRing::Size> presents;
    WorkloadRing ring{0};
    uint64_t presentedId = 0;
    std::mutex presentedIdMutex;
    std::condition_variable presentedIdCondition;
    std::thread presentThread;
    std::mutex presentThreadMutex;
    std::atomic<bool> presentThreadRunning{false};
    std::recursive_mutex inspectorMutex;
    std::mutex ramUploadMutex;
    Framebuffer ramFramebuffer;
    TexturePool ramTexturePool;
    TexturePool fbOperationTexturePool;
    // Developer switch: show console memory instead of render targets.
    std::atomic<bool> ignoreRenderTargets{false};
    std::vector<std::unique_ptr<rhi::RenderFramebuffer>> swapChainFramebuffers;
    std::unique_ptr<rhi::RenderCommandSemaphore> acquireSemaphore;
    std::vector<std::unique_ptr<rhi::RenderCommandSemaphore>> presentSemaphores;
    std::unique_ptr<VIRenderer> viRenderer;
    std::unique_ptr<PresentInspector> inspector; // under inspectorMutex
    ProfilingTimer presentTimer{120};
    TimePoint lastPresentTime{}; // the epoch: none yet
    VIHistory viHistory;
    bool presentWaitSupported = false;

    PresentQueue() = default;
    // Stops the thread, which finishes its record and leaves no image
    // acquisition pending, and releases every waiter.
    ~PresentQueue() override;
    PresentQueue(const PresentQueue&) = delete;
    PresentQueue& operator=(const PresentQueue&) = delete;

    void setup(const External& external);
    void shutdown();

    // Producer side: fill presents[writeCursor()], then advance.
    Present& writePresent() { return presents[ring.getWriteCursor()]; }
    uint32_t writeCursor() const { return ring.getWriteCursor(); }
    void advanceWriteCursor() { ring.advanceToNextWorkload(); }
    uint32_t previousWriteCursor() const { return ring.previousWriteCursor(); }
    void repeatPreviousPresent() { ring.repeatPreviousWorkload(); }
    // Returns once the record with this id was presented or skipped, or the
    // thread stopped.
    void waitForPresentId(uint64_t id) override;
    // Returns once the thread is between records.
    void syncWithThread();
    uint64_t getPresentedId();

    // Opens the file PRISM_PRESENT_LOG names, once per process; null when
    // it is not set or cannot be opened. It gets one line a swap-chain
    // present: "t n count address length hash", the steady clock in
    // microseconds, the frame of the record and the record's frame count,
    // then the console address and length of the frame buffer bytes the
    // record shows and their XXH3 hash (hexadecimal) as console memory held
    // them at the screen update.
    static FILE* presentLogFile();

private:
    void threadLoop();
    // Shows one record: one or more swap-chain presents.
    void present(const Present& record, bool& swapChainValid);
    void markPresented(const Present& record);
    void consumeAllFrames();
    void rebuildSwapChainObjects();
    // The target to show for a visible record, under the rules of the
    // presentation mode; sets framesToPresent for interpolated frames.
    RenderTarget* chooseShownTarget(const Present& record, uint32_t presentationMode, const PresentFrames& progress,
                                    uint32_t& framesToPresent, std::unique_lock<std::mutex>& renderLock);
    // Whether the framebuffer is one a recent VI showed with this geometry.
    bool matchesHistory(const Framebuffer& f, const VI& vi) const;
    void presentFrame(rhi::RenderCommandList* list, uint32_t index, RenderTarget* colorTarget,
                      const VIRenderer::RenderParams& baseParams);
};

// Ends both render threads and frees their queues. The present thread waits
// on the workload queue's completions, so that queue stops first (which ends
// those waits), then the present thread, and only then is the workload queue
// freed: freed first, a waiting present thread would wake inside it.
void releaseRenderQueues(std::unique_ptr<WorkloadQueue>& workloadQueue, std::unique_ptr<PresentQueue>& presentQueue);

} // namespace Prism
