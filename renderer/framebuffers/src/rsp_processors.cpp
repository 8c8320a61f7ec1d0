/*
 * Runs the compute passes that turn a workload's vertices into screen-space and world-space
 * buffers. Each processor works in two steps: a bind call takes the vertices not yet processed,
 * fills the push constants and writes the descriptor sets, then recordCommands dispatches from
 * that stored state. Binding has to come first, because recording reads its counts and sets from
 * the members. Progress lives in the producedBytes of the output buffers, which the bind step
 * moves forward. Draw or output buffers that do not exist are replaced by a small placeholder
 * buffer.
 */
#include "prism/framebuffers/rsp_processors.h"

#include <algorithm>
#include <iterator>

#include "prism/frame/queue_worker.h"
#include "shaders/shader_library.h"

namespace Prism {
namespace {

using Format = rhi::RenderFormat;
// The order matters to PlaceholderBuffer: view i is created with format i, and viewFor turns a
// position in this list back into a view index. A new format needs a matching entry in views, or
// the modulo in viewFor would fold it onto another view.
constexpr Format placeholderFormats[] = {Format::R32_FLOAT, Format::R32_UINT, Format::R16_UINT, Format::R8_UINT,
                                         Format::R8_SINT};

// Writes a formatted draw buffer, or the placeholder in its place.
void setFormatted(rhi::RenderDescriptorSet* set, uint32_t index, const DrawBuffer& buffer, uint32_t viewIndex,
                  Format format, const PlaceholderBuffer& placeholder) {
    // A draw buffer can exist without the requested view, so both are checked. The format argument
    // only picks the placeholder view; a real buffer is bound with the view it already has, which
    // must suit the shader.
    if (buffer.buffer && viewIndex < buffer.formattedViews.size()) {
        set->setBuffer(index, buffer.buffer.get(), ~0ull, 0, buffer.formattedViews[viewIndex].get());
    } else {
        set->setBuffer(index, placeholder.buffer.get(), ~0ull, 0, placeholder.viewFor(format));
    }
}

// Structured buffers are bound by stride and need no view, so the one placeholder buffer can stand
// in for elements of different sizes.
void setStructured(rhi::RenderDescriptorSet* set, uint32_t index, const DrawBuffer& buffer, uint32_t stride,
                   const PlaceholderBuffer& placeholder) {
    set->setBuffer(index, buffer.buffer ? buffer.buffer.get() : placeholder.buffer.get(), ~0ull, stride);
}

void setOutput(rhi::RenderDescriptorSet* set, uint32_t index, const OutputBuffer& output, uint32_t stride,
               const PlaceholderBuffer& placeholder) {
    set->setBuffer(index, output.buffer ? output.buffer.get() : placeholder.buffer.get(), ~0ull, stride);
}

// Vertices of the workload not yet processed for this output, and moves the
// output's offsets past them.
uint32_t takeVertices(const DrawData& data, OutputBuffer& positions, std::initializer_list<std::pair<OutputBuffer*, uint64_t>> advance,
                      uint32_t& vertexStart) {
    // A position takes 16 bytes, so the bytes produced so far give the first vertex still to do.
    // With 640 bytes produced and 100 world indices, the start is 40 and the count 60. The
    // comparison below keeps the unsigned subtraction from wrapping when nothing is left.
    vertexStart = uint32_t(positions.producedBytes / 16);
    const uint32_t total = uint32_t(data.worldIndices.size());
    const uint32_t count = total > vertexStart ? total - vertexStart : 0;
    // Each output advances by its own stride but by the same vertex count, which keeps the outputs
    // in step. The position buffer has to be in this list, since it alone decides where the next
    // call starts.
    for (const auto& [output, stride] : advance) output->producedBytes += uint64_t(count) * stride;
    return count;
}

// Barriers on a list of buffers, all to one access at one stage.
void bufferBarriers(QueueWorker* worker, uint32_t stage, uint32_t access, std::initializer_list<OutputBuffer*> outputs) {
    // The array is not bounds-checked, so a list may name at most eight buffers; the calls here
    // pass three or fewer. Outputs without a buffer are left out, and an empty result records no
    // barrier.
    rhi::RenderBufferBarrier barriers[8];
    uint32_t count = 0;
    for (OutputBuffer* output : outputs) {
        if (output->buffer) barriers[count++] = rhi::RenderBufferBarrier::Access(output->buffer.get(), access);
    }
    if (count > 0) worker->commandList->barriers(stage, barriers, count, nullptr, 0);
}

// The threads argument counts items, not groups; vertexGroupCount converts it. Callers skip zero
// counts before coming here. As constants is untyped, it has to point at the push constant block
// that the layout of this pipeline expects.
void dispatch(QueueWorker* worker, const LibraryPipeline& pipeline, const void* constants, rhi::RenderDescriptorSet* set,
              uint32_t threads) {
    rhi::RenderCommandList* list = worker->commandList.get();
    list->setPipeline(pipeline.pipeline.get());
    list->setComputePipelineLayout(pipeline.pipelineLayout.get());
    list->setComputePushConstants(0, constants);
    list->setComputeDescriptorSet(set, 0);
    list->dispatch(vertexGroupCount(threads), 1, 1);
}

} // namespace

// Without a device the buffer and the views stay null, and viewFor then returns null as well. The
// buffer has to be created before the loop, because the views are made from it.
PlaceholderBuffer::PlaceholderBuffer(rhi::RenderDevice* device) {
    if (device == nullptr) return;
    buffer = device->createBuffer(rhi::RenderBufferDesc::DefaultBuffer(
        256, rhi::RenderBufferFlag::FORMATTED | rhi::RenderBufferFlag::STORAGE | rhi::RenderBufferFlag::UNORDERED_ACCESS));
    for (size_t i = 0; i < views.size(); i++) views[i] = buffer->createBufferFormattedView(placeholderFormats[i]);
}

const rhi::RenderBufferFormattedView* PlaceholderBuffer::viewFor(rhi::RenderFormat format) const {
    const auto* found = std::find(std::begin(placeholderFormats), std::end(placeholderFormats), format);
    // A format that is not in the list gives the end position, one past the last entry. With five
    // views, position 5 wraps to 0 and yields the R32_FLOAT view instead of reading out of range.
    return views[size_t(found - std::begin(placeholderFormats)) % views.size()].get();
}

RSPProcessor::RSPProcessor(QueueWorker* worker)
    : processSet(worker->device), modifySet(worker->device), placeholder(worker->device) {}

void RSPProcessor::bindDrawBuffers(const RSPProcessorInputs& in) {
    OutputBuffers& out = *in.outputBuffers;
    // This call has a lasting effect: it moves the produced offsets, so binding the same workload
    // twice leaves a count of zero the second time. It runs before the descriptor set is tested,
    // so offsets and constants advance even when no set exists.
    processCB.vertexCount = takeVertices(*in.drawData, out.screenPosBuffer,
                                         {{&out.screenPosBuffer, 16}, {&out.texcoordBuffer, 8}, {&out.colorBuffer, 16}},
                                         processCB.vertexStart);
    processCB.prevFrameWeight = in.firstWeight;
    processCB.curFrameWeight = in.secondWeight;
    // Each modification takes two words of modifyPositions, so six words make a count of 3.
    modifyCB.modifyCount = uint32_t(in.drawData->modifyPositions.size() / 2) & 0x7FFFFFFFu;

    const auto& b = *in.drawBuffers;
    namespace Slot = DrawBufferSlot;
    rhi::RenderDescriptorSet* set = processSet.get();
    if (set == nullptr) return;
    const RSPProcessDescriptorSet& s = processSet;
    // Each row names a descriptor, the draw buffer slot, the view within that slot and the
    // placeholder format. NormalColors appears twice because the same bytes are read unsigned as
    // colours through view 0 and signed as normals through view 1.
    const struct {
        uint32_t index, slot, view;
        Format format;
    } formatted[] = {
        {s.srcPos, Slot::Positions, 0, Format::R32_FLOAT},          {s.srcVel, Slot::Velocities, 0, Format::R32_FLOAT},
        {s.srcTc, Slot::Texcoords, 0, Format::R32_FLOAT},           {s.srcTcVel, Slot::TexcoordVelocities, 0, Format::R32_FLOAT},
        {s.srcCol, Slot::NormalColors, 0, Format::R8_UINT},         {s.srcNorm, Slot::NormalColors, 1, Format::R8_SINT},
        {s.srcViewProjIndices, Slot::ViewProjIndices, 0, Format::R16_UINT},
        {s.srcWorldIndices, Slot::WorldIndices, 0, Format::R16_UINT},
        {s.srcFogIndices, Slot::FogIndices, 0, Format::R16_UINT},   {s.srcLightIndices, Slot::LightIndices, 0, Format::R16_UINT},
        {s.srcLightCounts, Slot::LightCounts, 0, Format::R8_UINT},  {s.srcLookAtIndices, Slot::LookAtIndices, 0, Format::R16_UINT},
    };
    for (const auto& f : formatted) setFormatted(set, f.index, b[f.slot], f.view, f.format, placeholder);
    // The strides are bytes per element and must agree with the structures the shader reads; 64 is
    // one 4x4 float matrix.
    const struct {
        uint32_t index, slot, stride;
    } structured[] = {
        {s.rspViewportVector, Slot::RSPViewports, 24}, {s.rspFogVector, Slot::RSPFogs, 8},
        {s.rspLightVector, Slot::RSPLights, 48},       {s.rspLookAtVector, Slot::RSPLookAts, 24},
        {s.viewProjTransforms, Slot::ViewProjTransforms, 64}, {s.worldTransforms, Slot::WorldTransforms, 64},
    };
    for (const auto& st : structured) setStructured(set, st.index, b[st.slot], st.stride, placeholder);
    setOutput(set, s.dstPos, out.screenPosBuffer, 16, placeholder);
    setOutput(set, s.dstTc, out.texcoordBuffer, 8, placeholder);
    setOutput(set, s.dstCol, out.colorBuffer, 16, placeholder);

    setFormatted(modifySet.get(), modifySet.srcModifyPos, b[Slot::ModifyPositions], 0, Format::R32_UINT, placeholder);
    setOutput(modifySet.get(), modifySet.screenPos, out.screenPosBuffer, 16, placeholder);
}

void RSPProcessor::recordCommands(QueueWorker* worker, const ShaderLibrary* library, OutputBuffers& out) {
    namespace Stage = rhi::RenderBarrierStage;
    namespace Access = rhi::RenderBufferAccess;
    if (processCB.vertexCount != 0) {
        bufferBarriers(worker, Stage::COMPUTE, Access::WRITE, {&out.screenPosBuffer, &out.texcoordBuffer, &out.colorBuffer});
        dispatch(worker, library->rspProcess, &processCB, processSet.get(), processCB.vertexCount);
        bufferBarriers(worker, Stage::GRAPHICS, Access::READ, {&out.screenPosBuffer, &out.texcoordBuffer, &out.colorBuffer});
    }
    // Modification writes into the screen positions, so it has to follow the process pass, which
    // would otherwise overwrite it. It has its own count and barriers and can run when no new
    // vertices were taken.
    if (modifyCB.modifyCount != 0) {
        bufferBarriers(worker, Stage::COMPUTE, Access::WRITE, {&out.screenPosBuffer});
        dispatch(worker, library->rspModify, &modifyCB, modifySet.get(), modifyCB.modifyCount);
        bufferBarriers(worker, Stage::GRAPHICS, Access::READ, {&out.screenPosBuffer});
    }
}

RSPWorldProcessor::RSPWorldProcessor(QueueWorker* worker) : worldSet(worker->device), placeholder(worker->device) {}

void RSPWorldProcessor::bindInterpolationBuffers(const RSPProcessorInputs& in) {
    OutputBuffers& out = *in.outputBuffers;
    // All three world outputs use 16 bytes per vertex, and the start comes from worldPosBuffer
    // alone.
    worldCB.vertexCount = takeVertices(*in.drawData, out.worldPosBuffer,
                                       {{&out.worldPosBuffer, 16}, {&out.worldNormBuffer, 16}, {&out.worldVelBuffer, 16}},
                                       worldCB.vertexStart);
    // The caller passes the weights in the opposite order for this pass.
    worldCB.prevFrameWeight = in.secondWeight;
    // With a first weight of 0.25 and a second of 0.75, the previous frame gets 0.75 and the
    // current one 0.25 here, while bindDrawBuffers gives the previous frame 0.25.
    worldCB.curFrameWeight = in.firstWeight;

    rhi::RenderDescriptorSet* set = worldSet.get();
    if (set == nullptr) return;
    const auto& b = *in.drawBuffers;
    namespace Slot = DrawBufferSlot;
    const RSPWorldDescriptorSet& s = worldSet;
    setFormatted(set, s.srcPos, b[Slot::Positions], 0, Format::R32_FLOAT, placeholder);
    setFormatted(set, s.srcVel, b[Slot::Velocities], 0, Format::R32_FLOAT, placeholder);
    setFormatted(set, s.srcNorm, b[Slot::NormalColors], 1, Format::R8_SINT, placeholder);
    setFormatted(set, s.srcIndices, b[Slot::WorldIndices], 0, Format::R16_UINT, placeholder);
    setStructured(set, s.worldMats, b[Slot::WorldTransforms], 64, placeholder);
    setStructured(set, s.invTWorldMats, b[Slot::InvTWorldTransforms], 64, placeholder);
    setStructured(set, s.prevWorldMats, b[Slot::PrevWorldTransforms], 64, placeholder);
    setOutput(set, s.dstPos, out.worldPosBuffer, 16, placeholder);
    setOutput(set, s.dstNorm, out.worldNormBuffer, 16, placeholder);
    setOutput(set, s.dstVel, out.worldVelBuffer, 16, placeholder);
}

void RSPWorldProcessor::recordCommands(QueueWorker* worker, const ShaderLibrary* library, OutputBuffers& out) {
    if (worldCB.vertexCount == 0) return;
    namespace Stage = rhi::RenderBarrierStage;
    namespace Access = rhi::RenderBufferAccess;
    bufferBarriers(worker, Stage::COMPUTE, Access::WRITE, {&out.worldPosBuffer, &out.worldNormBuffer, &out.worldVelBuffer});
    dispatch(worker, library->rspWorld, &worldCB, worldSet.get(), worldCB.vertexCount);
    // The results are made readable for the compute stage, not for graphics as in RSPProcessor, so
    // a draw that reads them would need a barrier of its own.
    bufferBarriers(worker, Stage::COMPUTE, Access::READ, {&out.worldPosBuffer, &out.worldNormBuffer, &out.worldVelBuffer});
}

} // namespace Prism
