// The workload's GPU side: uploading the draw-data lists and sizing the
// outputs of the vertex-processing passes.
#include <array>
#include <type_traits>

#include "prism/frame/buffer_uploader.h"
#include "prism/frame/queue_worker.h"
#include "prism/frame/workload.h"

namespace Prism {
namespace {

using Format = rhi::RenderFormat;
namespace Flag = rhi::RenderBufferFlag;

// One row ties a CPU list to a GPU buffer. The range value indexes both the list views and the
// draw ranges, and slot indexes the workload's draw buffers. At most two typed views are possible;
// an entry left as {} is taken as Format::UNKNOWN and makes no view.
struct UploadRow {
    uint32_t range;
    uint32_t flags;
    Format views[2];
    uint32_t slot;
};

// Which lists reach which draw-buffer slots, and how the GPU reads them. The
// element size of each list is its stride.
constexpr uint32_t FormattedStorage = Flag::FORMATTED | Flag::STORAGE;
// NormalColorBytes is the one row with two views, so the same bytes can be read as unsigned or
// signed. Rows without FORMATTED leave the views empty. A new counted list needs a row here before
// uploadDrawData or drawListUpload will handle it.
constexpr UploadRow uploadRows[] = {
    {DrawRangeIndex::PositionFloats, Flag::FORMATTED, {Format::R32_FLOAT}, DrawBufferSlot::Positions},
    {DrawRangeIndex::VelocityFloats, Flag::FORMATTED, {Format::R32_FLOAT}, DrawBufferSlot::Velocities},
    {DrawRangeIndex::TexcoordFloats, Flag::FORMATTED, {Format::R32_FLOAT}, DrawBufferSlot::Texcoords},
    {DrawRangeIndex::TexcoordVelocityFloats, Flag::FORMATTED, {Format::R32_FLOAT}, DrawBufferSlot::TexcoordVelocities},
    {DrawRangeIndex::NormalColorBytes, FormattedStorage, {Format::R8_UINT, Format::R8_SINT}, DrawBufferSlot::NormalColors},
    {DrawRangeIndex::ViewProjIndices, FormattedStorage, {Format::R16_UINT}, DrawBufferSlot::ViewProjIndices},
    {DrawRangeIndex::WorldIndices, FormattedStorage, {Format::R16_UINT}, DrawBufferSlot::WorldIndices},
    {DrawRangeIndex::FogIndices, FormattedStorage, {Format::R16_UINT}, DrawBufferSlot::FogIndices},
    {DrawRangeIndex::LightIndices, FormattedStorage, {Format::R16_UINT}, DrawBufferSlot::LightIndices},
    {DrawRangeIndex::LightCounts, FormattedStorage, {Format::R8_UINT}, DrawBufferSlot::LightCounts},
    {DrawRangeIndex::LookAtIndices, FormattedStorage, {Format::R16_UINT}, DrawBufferSlot::LookAtIndices},
    {DrawRangeIndex::FaceIndices, Flag::STORAGE | Flag::INDEX, {}, DrawBufferSlot::FaceIndices},
    {DrawRangeIndex::ModifyPositions, Flag::FORMATTED, {Format::R32_UINT}, DrawBufferSlot::ModifyPositions},
    {DrawRangeIndex::RDPParams, Flag::STORAGE, {}, DrawBufferSlot::RDPParams},
    {DrawRangeIndex::RenderParams, Flag::STORAGE, {}, DrawBufferSlot::RenderParams},
    {DrawRangeIndex::RDPTiles, Flag::STORAGE, {}, DrawBufferSlot::RDPTiles},
    {DrawRangeIndex::RSPViewports, Flag::STORAGE, {}, DrawBufferSlot::RSPViewports},
    {DrawRangeIndex::RSPFogs, Flag::STORAGE, {}, DrawBufferSlot::RSPFogs},
    {DrawRangeIndex::RSPLights, Flag::STORAGE, {}, DrawBufferSlot::RSPLights},
    {DrawRangeIndex::RSPLookAts, Flag::STORAGE, {}, DrawBufferSlot::RSPLookAts},
    {DrawRangeIndex::TriPositionFloats, Flag::VERTEX, {}, DrawBufferSlot::TriPositions},
    {DrawRangeIndex::TriTexcoordFloats, Flag::VERTEX, {}, DrawBufferSlot::TriTexcoords},
    {DrawRangeIndex::TriColorFloats, Flag::VERTEX, {}, DrawBufferSlot::TriColors},
    {DrawRangeIndex::LightPositions, Flag::VERTEX, {}, DrawBufferSlot::LightPositions},
    {DrawRangeIndex::LightBases, Flag::VERTEX, {}, DrawBufferSlot::LightBases},
    {DrawRangeIndex::LightNormals, Flag::VERTEX, {}, DrawBufferSlot::LightNormals},
    {DrawRangeIndex::PixelLightSets, Flag::STORAGE, {}, DrawBufferSlot::PixelLightSets},
};
// A row added or lost by accident stops the build; a deliberate change must update this number
// too.
static_assert(std::size(uploadRows) == 27);

struct ListView {
    const void* data;
    uint64_t stride;
};

// The running index is the only link between a list and its DrawRangeIndex, so forEachCountedList
// must visit exactly Count lists in the order of the indices. One visit too many would write past
// the array, and one out of place would upload the wrong data to a valid slot.
std::array<ListView, DrawRangeIndex::Count> listViews(const DrawData& drawData) {
    std::array<ListView, DrawRangeIndex::Count> lists;
    size_t index = 0;
    drawData.forEachCountedList([&](const auto& list) {
        // The decay strips const and the reference from the parameter's type, which is needed to
        // name value_type. A vector of uint16_t gives a stride of 2.
        lists[index++] = {list.data(), sizeof(typename std::decay_t<decltype(list)>::value_type)};
    });
    return lists;
}

BufferUpload uploadEntry(const UploadRow& row, const ListView& list, const DrawRange& elements,
                         DrawBuffer& destination) {
    BufferUpload entry;
    entry.source = list.data;
    entry.range = elements;
    entry.stride = list.stride;
    entry.bufferFlags = row.flags;
    for (Format format : row.views) {
        if (format != Format::UNKNOWN) entry.viewFormats[entry.viewFormatCount++] = format;
    }
    entry.destination = &destination;
    return entry;
}

} // namespace

// Builds the entry for a single list, with the caller's element range instead of the one in
// drawRanges. A range that has no row in the table gives a default BufferUpload.
BufferUpload drawListUpload(Workload& workload, uint32_t range, const DrawRange& elements) {
    for (const UploadRow& row : uploadRows) {
        if (row.range == range) {
            return uploadEntry(row, listViews(workload.drawData)[range], elements, workload.drawBuffers[row.slot]);
        }
    }
    return {};
}

void Workload::uploadDrawData(QueueWorker* worker, BufferUploader* uploader) {
    const std::array<ListView, DrawRangeIndex::Count> lists = listViews(drawData);
    const bool raytracing = worker->device->getCapabilities().raytracing;
    std::array<BufferUpload, std::size(uploadRows)> entries;
    for (size_t i = 0; i < entries.size(); i++) {
        const UploadRow& row = uploadRows[i];
        entries[i] = uploadEntry(row, lists[row.range], drawRanges[row.range], drawBuffers[row.slot]);
        // Ray tracing reads the triangle indices as geometry input, which needs this extra usage;
        // it is added only where the device reports support.
        if (row.range == DrawRangeIndex::FaceIndices && raytracing) entries[i].bufferFlags |= Flag::RT_INPUT;
    }
    uploader->submit(worker, entries);
}

// Both matrix lists are sent whole, from element 0 to the list's size, and do not go through
// uploadRows or drawRanges.
void uploadWorkloadTransforms(Workload& workload, QueueWorker* worker, BufferUploader* uploader) {
    std::array<BufferUpload, 2> entries;
    const struct {
        const std::vector<float4x4>& list;
        uint32_t slot;
    } rows[] = {{workload.drawData.viewProjTransforms, DrawBufferSlot::ViewProjTransforms},
                {workload.drawData.worldTransforms, DrawBufferSlot::WorldTransforms}};
    for (size_t i = 0; i < entries.size(); i++) {
        entries[i].source = rows[i].list.data();
        entries[i].range = {0, rows[i].list.size()};
        entries[i].stride = sizeof(float4x4);
        entries[i].bufferFlags = Flag::STORAGE;
        entries[i].destination = &workload.drawBuffers[rows[i].slot];
    }
    uploader->submit(worker, entries);
}

void Workload::createDrawBuffers(QueueWorker* worker) {
    const bool raytracing = worker->device->getCapabilities().raytracing;
    // The count is cut to 32 bits and then widened, so the products below are worked out in 64
    // bits and cannot wrap.
    const uint64_t vertices = uint32_t(drawData.worldIndices.size());
    const struct {
        OutputBuffer* output;
        uint64_t bytes;
        uint32_t flags;
    } outputs[] = {
        {&outputBuffers.screenPosBuffer, 16 * vertices, Flag::VERTEX},
        {&outputBuffers.texcoordBuffer, 8 * vertices, Flag::VERTEX},
        {&outputBuffers.colorBuffer, 16 * vertices, Flag::VERTEX},
        {&outputBuffers.worldPosBuffer, 16 * vertices, raytracing ? uint32_t(Flag::RT_INPUT) : uint32_t(Flag::NONE)},
        {&outputBuffers.worldNormBuffer, 16 * vertices, Flag::NONE},
        {&outputBuffers.worldVelBuffer, 16 * vertices, Flag::NONE},
        {&outputBuffers.testZIndexBuffer, 4 * uint64_t(testZIndexCount), Flag::STORAGE | Flag::INDEX},
    };
    for (const auto& [output, bytes, flags] : outputs) {
        // A buffer that is large enough is kept as it is, and a size of zero bytes never creates
        // one.
        if (output->allocatedBytes >= bytes) continue;
        // Half as much again is reserved, rounded up to 256 bytes, so slow growth does not
        // reallocate each time. For 100 vertices at 16 bytes, 1600 becomes 2400 and then 2560.
        output->allocatedBytes = ((3 * bytes / 2) + 255) / 256 * 256;
        output->buffer = worker->device->createBuffer(rhi::RenderBufferDesc::DefaultBuffer(
            output->allocatedBytes, Flag::STORAGE | Flag::UNORDERED_ACCESS | flags));
        // The new buffer holds none of the earlier output, so the record of what was produced
        // starts again from zero.
        output->producedBytes = 0;
    }
}

} // namespace Prism
