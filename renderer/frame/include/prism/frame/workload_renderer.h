#pragma once
// Renders one displayed frame of a game frame on the workload thread: the
// render processors move the frame towards the previous one, the pairs'
// targets grow to the output size, the framebuffer renderer prepares and
// records every pair (reloading rows the CPU or a differently typed draw
// changed), and the frame runs as one submission on the workload worker
// with its GPU time measured by two timestamps while the queue's
// `measureGpuTime` asks for it. An interpolated frame draws
// the shown framebuffer into its own target, and the framebuffer the game's
// motion-blur pass reads into a scratch copy; the last frame of a workload
// draws into the real targets.
#include <array>
#include <memory>
#include <vector>

#include "prism/frame/pair_targets.h"
#include "prism/frame/workload_queue.h"

namespace Prism {

class FramebufferRenderer;
class RSPProcessor;
class RSPWorldProcessor;

// The processors that interpolate a game frame towards the previous one, in
// the order a frame runs them.
enum class RenderProcessorKind : uint32_t { Projections, Transforms, Tiles, InterpolatedPairs, Count };

struct RenderProcessorInputs {
    QueueWorker* worker = nullptr;
    WorkloadQueue* queue = nullptr;
    const WorkloadFrame* frame = nullptr;
};

// Filled by game-frame matching.
struct RenderProcessing {
    virtual ~RenderProcessing() = default;
    // Whether a workload of the game-frame record asks for its projections
    // to be processed.
    virtual bool anyWorkloadFlagged(WorkloadQueue& queue, uint32_t gameFrame) = 0;
    // Runs one processor (projections also apply the aspect scale); returns
    // the uploader its uploads went through, or null.
    virtual BufferUploader* process(RenderProcessorKind kind, const RenderProcessorInputs& inputs) = 0;
};

// Which processors a frame runs.
std::array<bool, size_t(RenderProcessorKind::Count)> renderProcessorsToRun(const WorkloadFrame& frame, bool anyFlagged);

class WorkloadRenderer final : public WorkloadFrameRenderer {
public:
    WorkloadRenderer(QueueWorker* worker, const ShaderLibrary* library);
    ~WorkloadRenderer() override;

    void renderWorkload(WorkloadQueue& queue, const WorkloadFrame& frame) override;
    void releaseTargetResources() override;
    const FramebufferRenderer& pairRenderer() const { return *framebufferRenderer; }

private:
    struct Pass;
    RenderTarget* prepareScratchCopy(WorkloadQueue& queue, const RenderTargetKey& keyB);
    void renderOne(Pass& pass, Workload& workload);
    void recordPair(Pass& pass, Workload& workload, uint32_t n, uint32_t& entry);

    QueueWorker* worker;
    const ShaderLibrary* library;
    std::unique_ptr<FramebufferRenderer> framebufferRenderer;
    std::unique_ptr<RSPProcessor> rspProcessor;
    std::unique_ptr<RSPWorldProcessor> rspWorldProcessor;
    std::unique_ptr<rhi::RenderQueryPool> timestampQueryPool;
    TargetSizing sizing;
    std::vector<BufferUploader*> uploaderWaitList;
};

} // namespace Prism
