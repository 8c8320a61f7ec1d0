/*
 * Copies CPU lists into GPU buffers in two stages: a memcpy into a mapped upload buffer, then a
 * recorded GPU copy into the default buffer that draws read. A submission sizes the buffers on the
 * calling thread and copies a small amount there, while a larger one goes to the uploader's own
 * thread. The list of pending entries is shared by both stages, so it must stay unchanged from
 * submission until the barriers and copies are recorded. The recorded copies read the upload
 * buffers, so the GPU may run them after the wait for idle has returned.
 */
#include "prism/frame/buffer_uploader.h"

#include <cstring>

#include "platform/thread.h"
#include "prism/frame/queue_worker.h"
#include "prism/frame/thread.h"

namespace Prism {

BufferUploader::BufferUploader(rhi::RenderDevice* device) : device(device) {
    running = true;
    thread = platform::start_needed_thread("renderer's buffer upload thread", [this] { threadLoop(); });
}

// Clears the flag under the lock, so the thread cannot test its wait condition just before the
// change and then miss the notification. The join keeps the members alive until the loop has left
// them.
BufferUploader::~BufferUploader() {
    {
        std::lock_guard<std::mutex> lock(uploadMutex);
        running = false;
    }
    uploadCondition.notify_all();
    thread.join();
}

// Adds half again as headroom, so a list that grows a little keeps its buffers, and rounds up to a
// multiple of 256 bytes with 256 as the minimum. A need of 1000 gives 1500, then 1536.
uint64_t BufferUploader::allocationSize(uint64_t need) {
    const uint64_t size = 3 * need < 512 ? 256 : (3 * need) / 2;
    return (size + 255) / 256 * 256;
}

void BufferUploader::submit(QueueWorker* worker, std::span<const BufferUpload> entries) {
    {
        std::lock_guard<std::mutex> lock(uploadMutex);
        // A caller may pass the pending list itself; assigning a vector from its own elements is
        // not allowed, so that case keeps the list as it is.
        if (entries.data() != pending.data()) pending.assign(entries.begin(), entries.end());
        rhi::RenderDevice* workerDevice = worker->device;
        for (BufferUpload& entry : pending) {
            DrawBuffer& target = *entry.destination;
            const uint64_t need = entry.stride * entry.range.end;
            // An entry without data still gets a buffer when it has none, so its views exist to be
            // bound; an existing one is then kept whatever its size.
            if (target.buffer && (!entry.hasData() || target.allocatedBytes >= need)) continue;

            // Views belong to the buffer they were made from, so they go before it is replaced.
            target.formattedViews.clear();
            target.allocatedBytes = allocationSize(need);
            target.uploadBuffer = workerDevice->createBuffer(rhi::RenderBufferDesc::UploadBuffer(target.allocatedBytes));
            target.buffer = workerDevice->createBuffer(rhi::RenderBufferDesc::DefaultBuffer(target.allocatedBytes, entry.bufferFlags));
            target.formattedViews.reserve(entry.viewFormatCount);
            for (uint32_t i = 0; i < entry.viewFormatCount; i++)
                target.formattedViews.push_back(target.buffer->createBufferFormattedView(entry.viewFormats[i]));
            // The new buffers hold nothing yet: upload the whole list.
            entry.range.start = 0;
        }
        uint64_t bytes = 0;
        for (const BufferUpload& entry : pending) {
            if (entry.hasData()) bytes += (entry.range.end - entry.range.start) * entry.stride;
        }
        // Waking the thread and waiting for it costs more than copying a
        // small submission here (a frame's lists are mostly a few KiB).
        if (bytes <= InlineCopyBytes && !workPending) {
            // Runs under the lock with workPending still false, so waitForIdle returns at once
            // after an inline copy.
            copyPending();
            return;
        }
        workPending = true;
    }
    uploadCondition.notify_all();
}

// Source and upload buffer use the same byte offsets: elements 10 to 30 with a stride of 16 copy
// bytes 160 to 480. Unmapping names just the written bytes.
void BufferUploader::copyPending() {
    for (const BufferUpload& entry : pending) {
        if (!entry.hasData()) continue;
        const uint64_t begin = entry.range.start * entry.stride;
        const uint64_t end = entry.range.end * entry.stride;
        auto* mapped = static_cast<uint8_t*>(entry.destination->uploadBuffer->map());
        std::memcpy(mapped + begin, static_cast<const uint8_t*>(entry.source) + begin, end - begin);
        const rhi::RenderRange written{begin, end};
        entry.destination->uploadBuffer->unmap(0, &written);
    }
}

void BufferUploader::waitForIdle() {
    std::unique_lock<std::mutex> lock(idleMutex);
    idleCondition.wait(lock, [this] { return !workPending; });
}

// Covers the entries that carry data, the same ones recordCopies handles. The vector is kept per
// thread to reuse its storage between calls.
void BufferUploader::recordBarriers(QueueWorker* worker, uint32_t stages, uint32_t access) {
    thread_local std::vector<rhi::RenderBufferBarrier> barriers;
    barriers.clear();
    for (const BufferUpload& entry : pending) {
        if (entry.hasData()) barriers.push_back(rhi::RenderBufferBarrier::Access(entry.destination->buffer.get(), access));
    }
    if (!barriers.empty())
        worker->commandList->barriers(stages, barriers.data(), uint32_t(barriers.size()), nullptr, 0);
}

void BufferUploader::recordPreCopyBarriers(QueueWorker* worker) {
    recordBarriers(worker, rhi::RenderBarrierStage::COPY, rhi::RenderBufferAccess::WRITE);
}

void BufferUploader::recordCopies(QueueWorker* worker) {
    for (const BufferUpload& entry : pending) {
        if (!entry.hasData()) continue;
        const uint64_t offset = entry.range.start * entry.stride;
        const uint64_t size = (entry.range.end - entry.range.start) * entry.stride;
        worker->commandList->copyBufferRegion(entry.destination->buffer->at(offset), entry.destination->uploadBuffer->at(offset), size);
    }
}

void BufferUploader::recordPostCopyBarriers(QueueWorker* worker) {
    recordBarriers(worker, rhi::RenderBarrierStage::ALL, rhi::RenderBufferAccess::READ);
}

void BufferUploader::threadLoop() {
    Thread::setCurrentThreadName("Prism Buffer");
    while (running) {
        std::unique_lock<std::mutex> lock(uploadMutex);
        uploadCondition.wait(lock, [this] { return !running || workPending; });
        // On shutdown the copy is skipped, but the flag below is still cleared so that anyone in
        // waitForIdle gets released.
        if (running) copyPending();
        {
            std::lock_guard<std::mutex> idle(idleMutex);
            workPending = false;
        }
        idleCondition.notify_all();
    }
}

} // namespace Prism
