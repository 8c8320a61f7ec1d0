#pragma once
// The GPU vertex processing of a workload, as compute passes: the RSP
// processor turns the workload's vertices into screen positions, texture
// coordinates and colours and applies vertex modifications; the world
// processor gives world positions, normals and velocities for frame
// interpolation. Binding reads a workload's buffers into the passes' sets;
// recording adds the dispatches to a worker's command list.
#include <array>
#include <memory>

#include "prism/frame/draw_records.h"
#include "prism/frame/workload.h"
#include "prism/framebuffers/descriptor_sets.h"
#include "rhi/rhi.h"

namespace Prism {

struct QueueWorker;
struct ShaderLibrary;

struct RSPProcessorInputs {
    const DrawData* drawData = nullptr;
    std::array<DrawBuffer, DrawBufferSlot::Count>* drawBuffers = nullptr;
    OutputBuffers* outputBuffers = nullptr;
    float firstWeight = 1.0f;
    float secondWeight = 1.0f;
};

// Stands in for draw buffers a workload has not filled (no fog, no lights):
// every binding a program declares must hold a buffer when it runs.
struct PlaceholderBuffer {
    std::unique_ptr<rhi::RenderBuffer> buffer;
    std::array<std::unique_ptr<rhi::RenderBufferFormattedView>, 5> views; // by viewFor's formats

    explicit PlaceholderBuffer(rhi::RenderDevice* device);
    const rhi::RenderBufferFormattedView* viewFor(rhi::RenderFormat format) const;
};

class RSPProcessor {
public:
    explicit RSPProcessor(QueueWorker* worker);

    // The vertices added since the last binding of this workload, and its
    // modification list.
    void bindDrawBuffers(const RSPProcessorInputs& inputs);
    void recordCommands(QueueWorker* worker, const ShaderLibrary* library, OutputBuffers& outputs);

    const RSPProcessCB& processConstants() const { return processCB; }
    const RSPModifyCB& modifyConstants() const { return modifyCB; }

private:
    RSPProcessCB processCB;
    RSPModifyCB modifyCB;
    RSPProcessDescriptorSet processSet;
    RSPModifyDescriptorSet modifySet;
    PlaceholderBuffer placeholder;
};

class RSPWorldProcessor {
public:
    explicit RSPWorldProcessor(QueueWorker* worker);

    void bindInterpolationBuffers(const RSPProcessorInputs& inputs);
    void recordCommands(QueueWorker* worker, const ShaderLibrary* library, OutputBuffers& outputs);

    const RSPWorldCB& worldConstants() const { return worldCB; }

private:
    RSPWorldCB worldCB;
    RSPWorldDescriptorSet worldSet;
    PlaceholderBuffer placeholder;
};

// Thread groups of a vertex-processing dispatch for `count` threads.
constexpr uint32_t vertexGroupCount(uint32_t count) { return (count + 63) / 64; }

} // namespace Prism
