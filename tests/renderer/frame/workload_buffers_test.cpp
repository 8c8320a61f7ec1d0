// The workload's GPU side on the software device: the draw-data lists reach
// their slots with the flags and views their readers need, and the
// vertex-processing outputs are sized for the workload.
#include <cstring>

#include "gpu_fixture.h"
#include "prism/frame/buffer_uploader.h"
#include "prism/frame/queue_worker.h"
#include "prism/frame/workload.h"
#include "prism/framebuffers/descriptor_sets.h"

namespace {

using namespace Prism;
using namespace rhi::RenderBufferFlag;

class WorkloadRecordBuffers : public rhitest::GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        if (!device) return;
        worker = std::make_unique<QueueWorker>(device.get(), "Workload Graphics", rhi::RenderCommandListType::DIRECT);
        uploader = std::make_unique<BufferUploader>(device.get());
        workload = std::make_unique<Workload>();
    }
    void releaseDeviceObjects() override {
        uploader.reset();
        workload.reset();
        worker.reset();
    }

    // One submission step as the HLE state runs it.
    void submitStep() {
        workload->updateDrawDataCounts();
        workload->uploadDrawData(worker.get(), uploader.get());
        workload->createDrawBuffers(worker.get());
        {
            QueueWorkerExecution execution(worker.get());
            uploader->recordPreCopyBarriers(worker.get());
            uploader->recordCopies(worker.get());
            uploader->recordPostCopyBarriers(worker.get());
            uploader->waitForIdle();
        }
        workload->resetDrawDataRanges();
    }

    std::vector<uint8_t> readBack(const rhi::RenderBuffer* buffer, uint64_t bytes) {
        auto readback = device->createBuffer(rhi::RenderBufferDesc::ReadbackBuffer(bytes));
        {
            QueueWorkerExecution execution(worker.get());
            worker->commandList->copyBufferRegion(readback->at(0), buffer->at(0), bytes);
        }
        const auto* mapped = static_cast<const uint8_t*>(readback->map());
        std::vector<uint8_t> result(mapped, mapped + bytes);
        readback->unmap();
        return result;
    }

    std::unique_ptr<QueueWorker> worker;
    std::unique_ptr<BufferUploader> uploader;
    std::unique_ptr<Workload> workload;
};

TEST_F(WorkloadRecordBuffers, DrawDataReachesItsSlotsWithTheFlagsAndViewsItsReadersNeed) {
    DrawData& d = workload->drawData;
    const uint32_t vertices = 30;
    for (uint32_t v = 0; v < vertices; v++) {
        for (int c = 0; c < 3; c++) d.positionFloats.push_back(float(v * 3 + c)), d.velocityFloats.push_back(0.0f);
        for (int c = 0; c < 2; c++) d.texcoordFloats.push_back(float(v)), d.texcoordVelocityFloats.push_back(0.0f);
        for (int c = 0; c < 4; c++) d.normalColorBytes.push_back(uint8_t(v * 4 + c));
        d.viewProjIndices.push_back(0), d.worldIndices.push_back(0), d.fogIndices.push_back(0);
        d.lightIndices.push_back(0), d.lightCounts.push_back(0), d.lookAtIndices.push_back(0);
    }
    d.faceIndices = {0, 1, 2};
    d.rspFogs.push_back({2.0f, 0.5f});
    d.pixelLightSets[0].count = 3;
    d.pixelLightSets.emplace_back().count = 7;
    submitStep();

    // Every uploaded slot with its readers' flags and views; slots that only
    // the workload thread and the render processors fill stay empty.
    const uint32_t formattedStorage = FORMATTED | STORAGE;
    const struct {
        uint32_t slot;
        uint32_t flags;
        size_t views;
    } slots[] = {
        {0, FORMATTED, 1},         {1, FORMATTED, 1},         {2, FORMATTED, 1},         {3, FORMATTED, 1},
        {4, formattedStorage, 2},  {5, formattedStorage, 1},  {6, formattedStorage, 1},  {7, formattedStorage, 1},
        {8, formattedStorage, 1},  {9, formattedStorage, 1},  {10, formattedStorage, 1}, {11, STORAGE | INDEX, 0},
        {12, FORMATTED, 1},        {13, STORAGE, 0},          {16, STORAGE, 0},          {17, STORAGE, 0},
        {19, STORAGE, 0},          {20, STORAGE, 0},          {21, STORAGE, 0},          {22, STORAGE, 0},
        {27, VERTEX, 0},           {28, VERTEX, 0},           {29, VERTEX, 0},           {30, VERTEX, 0},
        {31, VERTEX, 0},           {32, VERTEX, 0},           {33, STORAGE, 0},
    };
    std::vector<bool> uploaded(DrawBufferSlot::Count);
    for (const auto& s : slots) {
        const DrawBuffer& buffer = workload->drawBuffers[s.slot];
        uploaded[s.slot] = true;
        ASSERT_TRUE(buffer.buffer) << "slot " << s.slot;
        EXPECT_EQ(buffer.buffer->getDesc().flags, s.flags) << "slot " << s.slot;
        EXPECT_EQ(buffer.formattedViews.size(), s.views) << "slot " << s.slot;
        EXPECT_GE(buffer.allocatedBytes, 256u);
    }
    for (uint32_t slot = 0; slot < DrawBufferSlot::Count; slot++) {
        if (!uploaded[slot]) {
            EXPECT_FALSE(workload->drawBuffers[slot].buffer) << "slot " << slot;
        }
    }
    EXPECT_EQ(workload->drawBuffers[DrawBufferSlot::Positions].allocatedBytes, 768u); // 360 bytes
    EXPECT_EQ(workload->drawBuffers[DrawBufferSlot::PixelLightSets].allocatedBytes, 1536u); // 992 bytes

    const std::vector<uint8_t> colors = readBack(workload->drawBuffers[DrawBufferSlot::NormalColors].buffer.get(), 120);
    EXPECT_EQ(colors, d.normalColorBytes);
    const std::vector<uint8_t> sets =
        readBack(workload->drawBuffers[DrawBufferSlot::PixelLightSets].buffer.get(), 2 * sizeof(FLNOPixelLightSet));
    EXPECT_EQ(std::memcmp(sets.data(), d.pixelLightSets.data(), sets.size()), 0);
    const std::vector<uint8_t> fogs = readBack(workload->drawBuffers[DrawBufferSlot::RSPFogs].buffer.get(), 8);
    EXPECT_EQ(std::memcmp(fogs.data(), d.rspFogs.data(), 8), 0);

    // The vertex-processing set takes the slots and their views as they are.
    RSPProcessDescriptorSet process(device.get());
    const auto& b = workload->drawBuffers;
    const struct {
        uint32_t index, slot, view;
    } formatted[] = {
        {process.srcPos, 0, 0},          {process.srcVel, 1, 0},           {process.srcTc, 2, 0},
        {process.srcTcVel, 3, 0},        {process.srcCol, 4, 0},           {process.srcNorm, 4, 1},
        {process.srcViewProjIndices, 5, 0}, {process.srcWorldIndices, 6, 0}, {process.srcFogIndices, 7, 0},
        {process.srcLightIndices, 8, 0}, {process.srcLightCounts, 9, 0},   {process.srcLookAtIndices, 10, 0},
    };
    for (const auto& f : formatted) process.get()->setBuffer(f.index, b[f.slot].buffer.get(), ~0ull, 0, b[f.slot].formattedViews[f.view].get());
    process.get()->setBuffer(process.rspFogVector, b[DrawBufferSlot::RSPFogs].buffer.get(), ~0ull, sizeof(RSPFog));
    EXPECT_TRUE(log.take().empty());
}

TEST_F(WorkloadRecordBuffers, StepsWithoutNewDataCopyNothingAndGrowthKeepsEarlierData) {
    DrawData& d = workload->drawData;
    d.rspLights.resize(4);
    d.rspLights[3].kq = 0xAB;
    submitStep();
    const rhi::RenderBuffer* lights = workload->drawBuffers[DrawBufferSlot::RSPLights].buffer.get();
    submitStep(); // nothing new
    for (const BufferUpload& entry : uploader->pending) EXPECT_FALSE(entry.hasData());
    EXPECT_EQ(workload->drawBuffers[DrawBufferSlot::RSPLights].buffer.get(), lights);

    d.rspLights.resize(40); // past the 512 bytes of the first buffer
    d.rspLights[39].kc = 0xCD;
    submitStep();
    EXPECT_NE(workload->drawBuffers[DrawBufferSlot::RSPLights].buffer.get(), lights);
    const std::vector<uint8_t> bytes =
        readBack(workload->drawBuffers[DrawBufferSlot::RSPLights].buffer.get(), 40 * sizeof(RSPLight));
    EXPECT_EQ(std::memcmp(bytes.data(), d.rspLights.data(), bytes.size()), 0);
}

TEST_F(WorkloadRecordBuffers, OutputBuffersFollowTheVertexCountAndOnlyGrow) {
    OutputBuffers& o = workload->outputBuffers;
    workload->createDrawBuffers(worker.get());
    for (const OutputBuffer* output : {&o.screenPosBuffer, &o.texcoordBuffer, &o.colorBuffer, &o.worldPosBuffer,
                                       &o.worldNormBuffer, &o.worldVelBuffer, &o.testZIndexBuffer}) {
        EXPECT_FALSE(output->buffer) << "no vertices, no buffers";
        EXPECT_EQ(output->allocatedBytes, 0u);
    }

    workload->drawData.worldIndices.resize(100);
    workload->testZIndexCount = 10;
    workload->createDrawBuffers(worker.get());
    const struct {
        const OutputBuffer* output;
        uint64_t bytes;
        uint32_t flags;
    } rows[] = {
        {&o.screenPosBuffer, 2560, STORAGE | UNORDERED_ACCESS | VERTEX},
        {&o.texcoordBuffer, 1280, STORAGE | UNORDERED_ACCESS | VERTEX},
        {&o.colorBuffer, 2560, STORAGE | UNORDERED_ACCESS | VERTEX},
        {&o.worldPosBuffer, 2560, STORAGE | UNORDERED_ACCESS},
        {&o.worldNormBuffer, 2560, STORAGE | UNORDERED_ACCESS},
        {&o.worldVelBuffer, 2560, STORAGE | UNORDERED_ACCESS},
        {&o.testZIndexBuffer, 256, STORAGE | UNORDERED_ACCESS | INDEX},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(row.output->buffer);
        EXPECT_EQ(row.output->allocatedBytes, row.bytes);
        EXPECT_EQ(row.output->buffer->getDesc().size, row.bytes);
        EXPECT_EQ(row.output->buffer->getDesc().flags, row.flags);
        EXPECT_EQ(row.output->buffer->getDesc().heapType, rhi::RenderHeapType::DEFAULT);
    }

    // A smaller frame keeps the buffers and where the passes got to; a larger
    // one replaces a buffer and starts it over.
    const rhi::RenderBuffer* screen = o.screenPosBuffer.buffer.get();
    o.screenPosBuffer.producedBytes = 160;
    o.testZIndexBuffer.producedBytes = 8;
    workload->begin(2);
    workload->drawData.worldIndices.resize(10);
    workload->createDrawBuffers(worker.get());
    EXPECT_EQ(o.screenPosBuffer.buffer.get(), screen);
    EXPECT_EQ(o.testZIndexBuffer.producedBytes, 8u);
    workload->drawData.worldIndices.resize(200);
    o.screenPosBuffer.producedBytes = 160;
    workload->createDrawBuffers(worker.get());
    EXPECT_EQ(o.screenPosBuffer.allocatedBytes, 4864u);
    EXPECT_EQ(o.screenPosBuffer.producedBytes, 0u);
    EXPECT_TRUE(log.take().empty());
}

} // namespace
