/*
 * Bundles a command queue, a command list and a fence. A scoped execution object drives them: its
 * constructor begins recording, and its destructor ends the list, submits it with the fence and
 * blocks until that fence signals.
 */
#include "prism/frame/queue_worker.h"

namespace Prism {

QueueWorker::QueueWorker(rhi::RenderDevice* device, const std::string& name, rhi::RenderCommandListType queueType)
    : device(device), name(name) {
    commandQueue = device->createCommandQueue(queueType);
    commandList = commandQueue->createCommandList(queueType);
    commandFence = device->createCommandFence();
}

QueueWorker::~QueueWorker() {
    // Released in reverse order of creation, so the queue outlives the list it made.
    commandFence.reset();
    commandList.reset();
    commandQueue.reset();
}

void QueueWorker::execute() {
    const rhi::RenderCommandList* list = commandList.get();
    commandQueue->executeCommandLists(&list, 1, nullptr, 0, nullptr, 0, commandFence.get());
}

void QueueWorker::wait() { commandQueue->waitForCommandFence(commandFence.get()); }

QueueWorkerExecution::QueueWorkerExecution(QueueWorker* worker) : worker(worker) { worker->commandList->begin(); }

QueueWorkerExecution::~QueueWorkerExecution() {
    worker->commandList->end();
    worker->execute();
    worker->wait();
}

} // namespace Prism
