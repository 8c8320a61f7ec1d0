#pragma once
// The ring of four workloads between the display-list thread and the GPU,
// with the "Prism Workload" thread that renders them in order (several
// interpolated frames per workload when the display runs faster than the
// game) and the "Prism Idle" thread that keeps the GPU busy on request.
//
// Lock order on the workload thread: workloadMutex (one whole workload),
// then the shared state's mainMutex, targetMutex and presentMutex; inside
// rendering the shared renderMutex, then idleWorkMutex. Every wait that
// depends on another thread's progress also ends once the queue stops.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "prism/frame/frame_pacing.h"
#include "prism/frame/queue_shared_state.h"
#include "prism/frame/timing.h"
#include "prism/frame/workload.h"
#include "prism/frame/workload_ring.h"
#include "prism/framebuffers/render_target.h"
#include "shaders/shader_adoption.h"
#include "rhi/rhi.h"

namespace Prism {

struct BufferUploader;
struct QueueWorker;
struct ShaderLibrary;
class RasterShaderCache;
struct RenderTextureCache;
struct RenderProcessing;
struct WorkloadQueue;

// What game-frame matching found for a workload; passed unchanged to every
// frame it renders.
struct MatchFlags {
    bool uploadsPending = false;      // matching queued uploads rendering must wait for
    bool interpolateTiles = false;    // tile records need interpolation
    bool processInterpolated = false; // interpolated pairs need processing
    bool previousMatched = false;     // the previous game frame matched: transforms interpolate
};

// One frame of one workload, as the frame loop hands it to rendering.
struct WorkloadFrame {
    uint32_t workloadIndex = 0;
    uint32_t currentGameFrame = 0;
    uint32_t previousGameFrame = 1;
    const WorkloadParameters* params = nullptr;
    float currentWeight = 1.0f;
    float previousWeight = 0.0f;
    RenderTargetKey keyA;     // the shown framebuffer's target
    int32_t keyAPair = -1;    // the pair that draws it
    RenderTarget* target = nullptr; // interpolated frames draw here instead
    uint32_t targetIndex = 0;       // 1 + the interpolated target's index, 0 for none
    RenderTargetKey keyB;     // the game-frame hint's target
    bool keyBDiffers = false;
    MatchFlags flags;
};

// Renders one frame of a workload into the shared state's targets. Called
// on the workload thread with workloadMutex and the shared renderMutex held.
struct WorkloadFrameRenderer {
    virtual ~WorkloadFrameRenderer() = default;
    virtual void renderWorkload(WorkloadQueue& queue, const WorkloadFrame& frame) = 0;
    // The render targets were dropped: what was made to stand beside them
    // (for their sample count) goes too, and is made again on demand.
    virtual void releaseTargetResources() {}
};

// Matches a game frame against the previous one so that frames between them
// can be interpolated. Records are numbered 0 and 1.
struct GameFrameMatching {
    virtual ~GameFrameMatching() = default;
    // Rebuilds the record from the given workloads of the queue.
    virtual void buildGameFrame(WorkloadQueue& queue, uint32_t record, const std::vector<uint32_t>& workloads) = 0;
    virtual MatchFlags matchWorkloads(WorkloadQueue& queue, uint32_t currentRecord, uint32_t previousRecord) = 0;
};

// The present side as the workload thread sees it.
struct PresentProgress {
    virtual ~PresentProgress() = default;
    // Returns once the record with this id was presented or skipped, or the
    // present thread stopped.
    virtual void waitForPresentId(uint64_t id) = 0;
};

struct WorkloadQueue {
    struct External {
        rhi::RenderDevice* device = nullptr;
        QueueWorker* workloadWorker = nullptr; // records the rendering and the idle dispatch
        BufferUploader* uploaderA = nullptr;
        BufferUploader* uploaderB = nullptr; // game-frame matching
        BufferUploader* uploaderC = nullptr; // GPU tile records
        PresentProgress* presentQueue = nullptr;
        QueueSharedState* sharedState = nullptr;
        RasterShaderCache* shaderCache = nullptr;
        RenderTextureCache* textureCache = nullptr;
        const ShaderLibrary* shaderLibrary = nullptr;
        uint32_t graphicsAPI = 4; // none chosen
        // When empty and the device, the worker, the shader library, the
        // texture cache and uploaderC are given, setup makes the GPU
        // renderer; without one, each frame only advances the bookkeeping.
        WorkloadFrameRenderer* frameRenderer = nullptr;
        // Until set, workloads are not matched and flags stay false. When
        // empty and the device, the worker and uploaderB are given, setup
        // makes the game-frame matcher.
        GameFrameMatching* gameFrameMatching = nullptr;
        // Until set, frames render the game frame as it was drawn. When
        // empty and setup makes the game-frame matcher, setup makes the
        // render processors over its records.
        RenderProcessing* renderProcessing = nullptr;
        // The clock of the frame budget; the steady clock when empty.
        std::function<TimePoint()> clock;
    };

    External ext;
    std::array<Workload, WorkloadRing::Size> workloads;
    WorkloadRing ring;
    uint64_t lastPresentId = 0;

    std::thread workloadThread;
    std::thread idleThread;
    bool idleActive = false;
    std::mutex idleMutex;
    std::condition_variable idleCondition;
    // Serialises the workload worker's one command list between the threads.
    std::mutex idleWorkMutex;
    std::mutex workloadMutex;
    std::atomic<bool> threadRunning{false};
    std::atomic<bool> ubershadersOnly{false};
    std::atomic<bool> ubershadersVisible{false};
    ShaderAdoption shaderAdoption{ShaderAdoption::Window};

    std::unique_ptr<WorkloadFrameRenderer> ownedRenderer; // made by setup
    std::unique_ptr<GameFrameMatching> ownedMatching;     // made by setup
    std::unique_ptr<RenderProcessing> ownedProcessing;    // made by setup
    std::unique_ptr<RenderFramebufferCache> framebufferCache;
    std::unique_ptr<RenderTarget> dummyDepthTarget;
    std::unique_ptr<RenderTarget> overrideCopyTarget;

    ProfilingTimer renderTimer{120};
    // Filled only while `measureGpuTime` is set (the inspector's timings
    // are shown): the two timestamps that measure a frame's GPU time cost a
    // driver that runs on the CPU a rasterised pass each, which wakes all of
    // its raster threads, and a wait for the results.
    ProfilingTimer gpuTimer{120};
    std::atomic<bool> measureGpuTime{false};
    ProfilingTimer matchTimer{120};
    ProfilingTimer workloadTimer{120};

    // The workloads of the two game-frame records, and which is which.
    std::array<std::vector<uint32_t>, 2> gameFrames;
    uint32_t previousGameFrame = 1;
    uint32_t currentGameFrame = 0;

    // The frame-pacing state the workload thread keeps across workloads.
    FramePacing pacing;

    WorkloadQueue();
    // Stops both threads and joins them; never waits for another thread's
    // progress.
    ~WorkloadQueue();
    WorkloadQueue(const WorkloadQueue&) = delete;
    WorkloadQueue& operator=(const WorkloadQueue&) = delete;

    // Resets the four workloads and the cursors. Not while the threads run.
    void reset();
    // Copies the record and starts "Prism Workload", then "Prism Idle".
    void setup(const External& external);
    // Stops both threads (the destructor does so too); idempotent.
    void shutdown();

    // Producer side.
    Workload& writeWorkload() { return workloads[ring.getWriteCursor()]; }
    uint32_t writeCursor() const { return ring.getWriteCursor(); }
    void advanceToNextWorkload() { ring.advanceToNextWorkload(); }
    uint32_t previousWriteCursor() const { return ring.previousWriteCursor(); }
    void repeatPreviousWorkload() { ring.repeatPreviousWorkload(); }
    void waitForWorkloadId(uint64_t id) { ring.waitForWorkloadId(id); }
    uint64_t completedWorkloadId() { return ring.getCompletedWorkloadId(); }
    // Returns once the workload thread is between workloads.
    void syncWithThread();
    // Drops the framebuffers, the depth target of pairs without one and the
    // renderer's dummy textures; they are made again on demand.
    void resetRenderTargets();

    // The workload thread's parameters for a workload of this VI size; also
    // publishes the scale and target rate, drops every target after a window
    // resize or a discarding configuration change, and passes the idle
    // switch on.
    WorkloadParameters updateParameters(const VISize& viSize);
    // Marks a changed user configuration as applied.
    void acknowledgeUserConfig();

private:
    void threadLoop();
    void idleThreadLoop();
    void processWorkload(uint32_t index);
    void dispatchIdleWork();
    // Waits on the shared presentCondition until done() or the queue stops.
    template <typename Done>
    bool waitForPresent(std::unique_lock<std::mutex>& lock, Done done);
};

} // namespace Prism
