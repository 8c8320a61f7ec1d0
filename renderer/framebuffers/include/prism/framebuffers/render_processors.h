#pragma once
// The render processors: before a batch of workloads is drawn, they compute
// the matrices, texture tiles and look-ats of the moment being shown (part
// of the way from the previous game frame to the current one) and widen the
// views that span the screen to the output's aspect ratio, then hand the
// results to their own buffer uploaders. All passes run on the workload
// thread; each uploader copies on its own "Prism Buffer" thread.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "prism/frame/buffer_uploader.h"
#include "prism/frame/workload_renderer.h"
#include "prism/framebuffers/game_frame_matcher.h"

namespace Prism {

// The one input record of every processor.
struct RenderProcessorParams {
    QueueWorker* worker = nullptr;
    std::span<Workload> workloads;
    const GameFrame* gameFrame = nullptr;
    // Null: no interpolation data.
    const GameFrame* previousGameFrame = nullptr;
    float weight = 1.0f;     // the moment drawn: 0 previous game frame, 1 current
    float prevWeight = 0.0f; // the moment presented before
    float aspectRatioScale = 1.0f;
};

// The shape the four processors share: a pass that computes into the
// workloads, and `process`, which queues the uploads of the results and
// submits them.
class RenderProcessor {
public:
    virtual ~RenderProcessor();

    // A new uploader on the worker's device; an earlier one is stopped.
    void setup(QueueWorker* worker);
    virtual void pass(const RenderProcessorParams& params) = 0;
    // Rebuilds `uploads` and submits them unless the processor skips an
    // empty list. True when the list was (or, without an uploader, would
    // have been) submitted.
    bool process(const RenderProcessorParams& params);

    std::unique_ptr<BufferUploader> uploader;
    std::vector<BufferUpload> uploads;

protected:
    virtual void addUploads(const RenderProcessorParams& params) = 0;
    virtual bool submitsEmptyList() const { return true; }
    void addUpload(const void* source, uint64_t count, uint64_t stride, DrawBuffer& destination);
};

// View and projection matrices: wide-screen widening, the free camera and
// interpolation of cameras.
class ProjectionProcessor final : public RenderProcessor {
public:
    void pass(const RenderProcessorParams& params) override { processProjections(params); }
    void processProjections(const RenderProcessorParams& params);
    void processSceneProjections(const RenderProcessorParams& params, const Scene& scene, size_t sceneIndex);

protected:
    void addUploads(const RenderProcessorParams& params) override;
};

// World matrices, their transposed inverses and those of the moment before.
class TransformProcessor final : public RenderProcessor {
public:
    void pass(const RenderProcessorParams& params) override { processTransforms(params); }
    void processTransforms(const RenderProcessorParams& params);

protected:
    void addUploads(const RenderProcessorParams& params) override;
};

// Texture tile coordinates, so that scrolling textures move smoothly.
class TileProcessor final : public RenderProcessor {
public:
    void pass(const RenderProcessorParams& params) override { processTiles(params); }
    void processTiles(const RenderProcessorParams& params);

protected:
    void addUploads(const RenderProcessorParams& params) override;
    bool submitsEmptyList() const override { return false; }
};

// The look-at directions of texture-coordinate generation.
class InterpolatedPairProcessor final : public RenderProcessor {
public:
    void pass(const RenderProcessorParams& params) override { processInterpolation(params); }
    void processInterpolation(const RenderProcessorParams& params);

protected:
    void addUploads(const RenderProcessorParams& params) override;
    bool submitsEmptyList() const override { return false; }
};

// Squeezes normalised x of the projection by c about the normalised point b.
void adjustProjectionAspect(float4x4& m, float c, float b);
// The depth halfway between the near and far planes of a projection with
// m[2][3] = -1; false when the planes are unusable.
bool projectionMidDepth(const float4x4& m, float& out);

// The four processors as the workload thread runs them, over the game-frame
// records of the matcher.
class RenderProcessors final : public RenderProcessing {
public:
    explicit RenderProcessors(GameFrameMatcher& matcher) : matcher(matcher) {}

    void setup(QueueWorker* worker);
    RenderProcessor& processor(RenderProcessorKind kind);
    RenderProcessorParams params(const RenderProcessorInputs& inputs) const;

    bool anyWorkloadFlagged(WorkloadQueue& queue, uint32_t gameFrame) override;
    BufferUploader* process(RenderProcessorKind kind, const RenderProcessorInputs& inputs) override;

    ProjectionProcessor projections;
    TransformProcessor transforms;
    TileProcessor tiles;
    InterpolatedPairProcessor interpolatedPairs;

private:
    GameFrameMatcher& matcher;
};

} // namespace Prism
