/*
 * Computes transforms, tiles and look-at vectors that lie between two game frames and queues them
 * for upload into the workloads' draw buffers. RenderProcessors builds one RenderProcessorParams
 * from the current workload frame, then runs the chosen processor's pass followed by its process.
 * The interpolating methods fill lists in DrawData, and addUploads records raw pointers into those
 * lists, so they must be filled first and stay unchanged until the uploader has read them. Both
 * halves ask interpolableRecord, so they agree on which workloads have interpolated data.
 */
#include "prism/framebuffers/render_processors.h"

#include "prism/frame/queue_worker.h"
#include "prism/transform_math.h"

namespace Prism {

namespace {

// A workload whose previous game frame's workload is known.
const WorkloadMatch* interpolableRecord(const RenderProcessorParams& params, uint32_t w) {
    // Both ways of lacking a predecessor end in null, so callers need one test. Parameters built
    // by RenderProcessors::params always point at a previous frame, and there hasPrevious decides.
    if (params.previousGameFrame == nullptr) return nullptr;
    const WorkloadMatch& record = params.gameFrame->workloadMatches[w];
    return record.hasPrevious ? &record : nullptr;
}

float4x4 transposed(const float4x4& m) {
    float4x4 r;
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) r(i, j) = m(j, i);
    }
    return r;
}

// Normals of a singular world matrix keep the identity instead of NaN.
float4x4 inverseTranspose(const float4x4& m) { return transposed(invertMatrix(m)); }

} // namespace

RenderProcessor::~RenderProcessor() = default;

void RenderProcessor::setup(QueueWorker* worker) {
    // Assigning alone would build the new uploader before destroying the old one; the reset makes
    // sure the two never exist together.
    uploader.reset();
    uploader = std::make_unique<BufferUploader>(worker->device);
}

// Returns whether a list was submitted. An entry with a count of zero still makes the list
// non-empty, so only a processor that adds no entry at all can return false.
bool RenderProcessor::process(const RenderProcessorParams& params) {
    uploads.clear();
    addUploads(params);
    if (uploads.empty() && !submitsEmptyList()) return false;
    if (uploader) uploader->submit(params.worker, uploads);
    return true;
}

// The entry keeps the addresses of the source data and of the destination buffer, not copies. The
// count is in elements and the stride is the size of one in bytes; the range starts at 0, so the
// list is sent from its first element.
void RenderProcessor::addUpload(const void* source, uint64_t count, uint64_t stride, DrawBuffer& destination) {
    BufferUpload entry;
    entry.source = source;
    entry.range = {0, count};
    entry.stride = stride;
    entry.bufferFlags = rhi::RenderBufferFlag::STORAGE;
    entry.destination = &destination;
    uploads.push_back(entry);
}

// Leaves invTWorldTransforms with one entry per world transform in every case. The other two lists
// are either just as long or, for a workload without a previous one, empty, and addUploads then
// sends worldTransforms in their place.
void TransformProcessor::processTransforms(const RenderProcessorParams& params) {
    for (uint32_t w : params.gameFrame->workloadIndices) {
        DrawData& d = params.workloads[w].drawData;
        d.interpWorldTransforms.clear();
        d.invTWorldTransforms.clear();
        d.prevWorldTransforms.clear();
        const WorkloadMatch* record = interpolableRecord(params, w);
        if (record == nullptr) {
            for (const float4x4& m : d.worldTransforms) d.invTWorldTransforms.push_back(inverseTranspose(m));
            continue;
        }
        const DrawData& previous = params.workloads[record->prevWorkloadIndex].drawData;
        for (size_t i = 0; i < d.worldTransforms.size(); i++) {
            const float4x4& m1 = d.worldTransforms[i];
            // The match list may be shorter than the transform list, and a match may point past
            // the end of the previous workload's list. Either case is handled as unmatched.
            const TransformMatch* match = i < record->worldMatches.size() ? &record->worldMatches[i] : nullptr;
            if (match != nullptr && match->matched && match->prevIndex < previous.worldTransforms.size()) {
                const float4x4& m0 = previous.worldTransforms[match->prevIndex];
                // Both results blend the same pair of matrices and differ only in weight:
                // prevWeight gives the previous position, weight the current one.
                d.prevWorldTransforms.push_back(match->interpolation.interpolate(m0, m1, params.prevWeight, true));
                const float4x4 mw = match->interpolation.interpolate(m0, m1, params.weight, true);
                d.interpWorldTransforms.push_back(mw);
                d.invTWorldTransforms.push_back(inverseTranspose(mw));
            } else {
                // An unmatched transform takes its own matrix as current and previous, so it shows
                // no movement. Pushing to all three lists keeps index i the same transform in
                // each.
                d.interpWorldTransforms.push_back(m1);
                d.invTWorldTransforms.push_back(inverseTranspose(m1));
                d.prevWorldTransforms.push_back(m1);
            }
        }
    }
}

void TransformProcessor::addUploads(const RenderProcessorParams& params) {
    for (uint32_t w : params.gameFrame->workloadIndices) {
        Workload& workload = params.workloads[w];
        DrawData& d = workload.drawData;
        const bool interpolable = interpolableRecord(params, w) != nullptr;
        // One count serves all three uploads, which holds because processTransforms pushes one
        // entry per transform to each list used here.
        const uint64_t count = d.worldTransforms.size();
        const float4x4* current = interpolable ? d.interpWorldTransforms.data() : d.worldTransforms.data();
        const float4x4* before = interpolable ? d.prevWorldTransforms.data() : d.worldTransforms.data();
        addUpload(current, count, sizeof(float4x4), workload.drawBuffers[DrawBufferSlot::WorldTransforms]);
        addUpload(before, count, sizeof(float4x4), workload.drawBuffers[DrawBufferSlot::PrevWorldTransforms]);
        addUpload(d.invTWorldTransforms.data(), count, sizeof(float4x4),
                  workload.drawBuffers[DrawBufferSlot::InvTWorldTransforms]);
    }
}

void TileProcessor::processTiles(const RenderProcessorParams& params) {
    for (uint32_t w : params.gameFrame->workloadIndices) {
        DrawData& d = params.workloads[w].drawData;
        const WorkloadMatch* record = interpolableRecord(params, w);
        if (record == nullptr || d.rdpTiles.empty()) continue;
        // Starting from a full copy lets tiles without a valid match keep their current values and
        // leaves fields other than the four edges alone.
        d.interpRdpTiles = d.rdpTiles;
        for (size_t i = 0; i < d.interpRdpTiles.size() && i < record->tileMatches.size(); i++) {
            const TileMatch& match = record->tileMatches[i];
            if (!match.valid) continue;
            RDPTile& tile = d.interpRdpTiles[i];
            float* values[] = {&tile.uls, &tile.ult, &tile.lrs, &tile.lrt};
            // Moves each edge from its base towards the current value. With base 10, value 14 and
            // weight 0.25 the result is 10 + 4 * 0.25 = 11; weight 1 gives 14.
            for (int k = 0; k < 4; k++) *values[k] = match.bases[k] + (*values[k] - match.bases[k]) * params.weight;
        }
    }
}

void TileProcessor::addUploads(const RenderProcessorParams& params) {
    for (uint32_t w : params.gameFrame->workloadIndices) {
        if (interpolableRecord(params, w) == nullptr) continue;
        Workload& workload = params.workloads[w];
        // The count comes from rdpTiles because processTiles skips an empty list and leaves
        // interpRdpTiles as it was; a count of 0 then keeps old entries from being sent.
        addUpload(workload.drawData.interpRdpTiles.data(), workload.drawData.rdpTiles.size(), sizeof(RDPTile),
                  workload.drawBuffers[DrawBufferSlot::RDPTiles]);
    }
}

void InterpolatedPairProcessor::processInterpolation(const RenderProcessorParams& params) {
    for (uint32_t w : params.gameFrame->workloadIndices) {
        DrawData& d = params.workloads[w].drawData;
        const WorkloadMatch* record = interpolableRecord(params, w);
        if (record == nullptr) continue;
        d.interpLookAts = d.rspLookAts;
        // The matches hold the change since the previous frame, so the vectors are moved back from
        // their current values. With weight 0.25, a component of 0.8 and a delta of 0.4, the
        // result is 0.8 - 0.75 * 0.4 = 0.5.
        const float back = 1.0f - params.weight;
        for (size_t i = 0; i < d.interpLookAts.size() && i < record->lookAtMatches.size(); i++) {
            const LookAtMatch& match = record->lookAtMatches[i];
            if (!match.valid) continue;
            RSPLookAt& lookAt = d.interpLookAts[i];
            lookAt.x = {lookAt.x.x - back * match.xDelta.x, lookAt.x.y - back * match.xDelta.y,
                        lookAt.x.z - back * match.xDelta.z};
            lookAt.y = {lookAt.y.x - back * match.yDelta.x, lookAt.y.y - back * match.yDelta.y,
                        lookAt.y.z - back * match.yDelta.z};
        }
    }
}

void InterpolatedPairProcessor::addUploads(const RenderProcessorParams& params) {
    for (uint32_t w : params.gameFrame->workloadIndices) {
        if (interpolableRecord(params, w) == nullptr) continue;
        Workload& workload = params.workloads[w];
        addUpload(workload.drawData.interpLookAts.data(), workload.drawData.rspLookAts.size(), sizeof(RSPLookAt),
                  workload.drawBuffers[DrawBufferSlot::RSPLookAts]);
    }
}

void RenderProcessors::setup(QueueWorker* worker) {
    for (uint32_t k = 0; k < uint32_t(RenderProcessorKind::Count); k++) processor(RenderProcessorKind(k)).setup(worker);
}

RenderProcessor& RenderProcessors::processor(RenderProcessorKind kind) {
    switch (kind) {
    case RenderProcessorKind::Projections: return projections;
    case RenderProcessorKind::Transforms: return transforms;
    case RenderProcessorKind::Tiles: return tiles;
    // Any kind without its own case lands here, so a new kind needs a case of its own, or setup
    // would run again on interpolatedPairs instead of on the new processor.
    default: return interpolatedPairs;
    }
}

RenderProcessorParams RenderProcessors::params(const RenderProcessorInputs& inputs) const {
    const WorkloadFrame& frame = *inputs.frame;
    RenderProcessorParams params;
    params.worker = inputs.worker;
    params.workloads = inputs.queue->workloads;
    // These point into the matcher's frames, so the parameters are valid only while those stay in
    // place.
    params.gameFrame = &matcher.frames[frame.currentGameFrame];
    params.previousGameFrame = &matcher.frames[frame.previousGameFrame];
    params.weight = frame.currentWeight;
    params.prevWeight = frame.previousWeight;
    params.aspectRatioScale = frame.params != nullptr ? frame.params->aspectScale : 1.0f;
    return params;
}

bool RenderProcessors::anyWorkloadFlagged(WorkloadQueue& queue, uint32_t gameFrame) {
    // The flag in question is an active free camera, looked up in the matcher's record of that
    // game frame.
    return matcher.frames[gameFrame].anyFreeCameraActive(queue);
}

BufferUploader* RenderProcessors::process(RenderProcessorKind kind, const RenderProcessorInputs& inputs) {
    RenderProcessor& chosen = processor(kind);
    const RenderProcessorParams p = params(inputs);
    // pass must come before process, which takes the sizes and addresses of the lists as they are
    // at that moment.
    chosen.pass(p);
    // Null means there is nothing to wait for or run: either no list was submitted or setup has
    // not created an uploader.
    return chosen.process(p) ? chosen.uploader.get() : nullptr;
}

} // namespace Prism
