// Queue workers: recording, submission and the wait form one blocking unit,
// and the five renderer workers can submit at once over a single GPU queue.
#include <cstring>
#include <thread>

#include "gpu_fixture.h"
#include "prism/frame/queue_worker.h"

namespace {

using namespace rhi;

class QueueWorkerTest : public rhitest::GpuTest {};

// Each submission copies its own counter into a readback buffer; reading the
// counter right after the execution scope proves the wait covered the copy.
void submitCounters(RenderDevice* device, Prism::QueueWorker* worker, uint32_t submissions, uint32_t* failures) {
    auto upload = device->createBuffer(RenderBufferDesc::UploadBuffer(4 * submissions));
    auto readback = device->createBuffer(RenderBufferDesc::ReadbackBuffer(4));
    auto* counters = static_cast<uint32_t*>(upload->map());
    const auto* result = static_cast<const uint32_t*>(readback->map());
    for (uint32_t i = 0; i < submissions; i++) {
        counters[i] = i + 1;
        {
            Prism::QueueWorkerExecution execution(worker);
            worker->commandList->copyBufferRegion(readback->at(0), upload->at(4 * i), 4);
        }
        if (*result != i + 1) ++*failures;
    }
}

TEST_F(QueueWorkerTest, ExecutionScopeWaitsForTheWork) {
    Prism::QueueWorker worker(device.get(), "Framebuffer Graphics", RenderCommandListType::DIRECT);
    EXPECT_EQ(worker.name, "Framebuffer Graphics");
    EXPECT_EQ(worker.device, device.get());
    ASSERT_TRUE(worker.commandQueue && worker.commandList && worker.commandFence);
    uint32_t failures = 0;
    submitCounters(device.get(), &worker, 20, &failures);
    EXPECT_EQ(failures, 0u);
    worker.wait(); // a second wait on finished work returns at once
}

TEST_F(QueueWorkerTest, WaitBeforeAnyExecutionReturns) {
    Prism::QueueWorker worker(device.get(), "Texture Copy", RenderCommandListType::COPY);
    EXPECT_EQ(worker.commandQueue->getType(), RenderCommandListType::COPY);
    worker.wait();
}

TEST_F(QueueWorkerTest, FiveWorkersSubmitConcurrentlyOnOneQueue) {
    const struct {
        const char* name;
        RenderCommandListType type;
    } roles[] = {
        {"Framebuffer Graphics", RenderCommandListType::DIRECT}, {"Texture Direct", RenderCommandListType::DIRECT},
        {"Texture Copy", RenderCommandListType::COPY},           {"Workload Graphics", RenderCommandListType::DIRECT},
        {"Present Graphics", RenderCommandListType::DIRECT},
    };
    std::vector<std::unique_ptr<Prism::QueueWorker>> workers;
    for (const auto& role : roles) workers.push_back(std::make_unique<Prism::QueueWorker>(device.get(), role.name, role.type));
    uint32_t failures[std::size(roles)] = {};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < workers.size(); i++) {
        threads.emplace_back(submitCounters, device.get(), workers[i].get(), 1000u, &failures[i]);
    }
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < workers.size(); i++) EXPECT_EQ(failures[i], 0u) << roles[i].name;
}

} // namespace
