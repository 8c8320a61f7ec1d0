#pragma once
// A named command queue with its command list and fence, so that a thread
// can record work, submit it and wait for it.
#include <memory>
#include <string>

#include "rhi/rhi.h"

namespace Prism {

struct QueueWorker {
    rhi::RenderDevice* device = nullptr;
    std::string name;
    std::unique_ptr<rhi::RenderCommandQueue> commandQueue;
    std::unique_ptr<rhi::RenderCommandList> commandList;
    std::unique_ptr<rhi::RenderCommandFence> commandFence;

    QueueWorker(rhi::RenderDevice* device, const std::string& name, rhi::RenderCommandListType queueType);
    ~QueueWorker();
    QueueWorker(const QueueWorker&) = delete;
    QueueWorker& operator=(const QueueWorker&) = delete;

    // Submits the command list alone, signalling the fence.
    void execute();
    // Returns once the last execute has finished on the GPU.
    void wait();
};

// Begins recording on construction; ends, executes and waits on destruction.
struct QueueWorkerExecution {
    QueueWorker* worker;

    explicit QueueWorkerExecution(QueueWorker* worker);
    ~QueueWorkerExecution();
    QueueWorkerExecution(const QueueWorkerExecution&) = delete;
    QueueWorkerExecution& operator=(const QueueWorkerExecution&) = delete;
};

} // namespace Prism
