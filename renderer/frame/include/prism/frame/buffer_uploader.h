#pragma once
// Moves growing host lists into device-local GPU buffers. A caller submits
// upload entries; the uploader makes every destination's device buffer and
// staging buffer (upload heap) large enough and its "Prism Buffer" thread
// copies the new elements into the staging buffers while the caller goes on
// recording (a submission of at most InlineCopyBytes the caller copies at
// once: handing it over would cost more than the copy). The caller then
// records the barriers and copies on one command list, waits until the
// uploader is idle, and submits:
//
//   submit; ...; recordPreCopyBarriers; recordCopies; recordPostCopyBarriers;
//   end the list; waitForIdle; execute and wait.
//
// The host lists must not change between submit and waitForIdle.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "prism/frame/workload.h"
#include "rhi/rhi.h"

namespace Prism {

struct QueueWorker;

struct BufferUpload {
    static constexpr uint32_t MaxViewFormats = 4;

    const void* source = nullptr; // first element of the host list
    DrawRange range;              // elements to copy
    uint64_t stride = 0;          // bytes per element
    uint32_t bufferFlags = 0;     // rhi::RenderBufferFlag of the device buffer
    // One formatted view of the device buffer per format, in order.
    std::array<rhi::RenderFormat, MaxViewFormats> viewFormats{};
    uint32_t viewFormatCount = 0;
    DrawBuffer* destination = nullptr;

    bool hasData() const { return source != nullptr && range.start < range.end; }
};

// The entry the workload's draw-data upload makes for one of its lists
// (DrawRangeIndex), over the given elements; empty for a list it does not
// upload.
BufferUpload drawListUpload(Workload& workload, uint32_t range, const DrawRange& elements);
// Hands the display lists' view-projection and world matrices of the
// workload, whole, to the uploader: what the vertex pass draws with when no
// render processor replaces them for a frame.
void uploadWorkloadTransforms(Workload& workload, QueueWorker* worker, BufferUploader* uploader);

struct BufferUploader {
    std::thread thread;
    std::atomic<bool> running{false};
    std::atomic<bool> workPending{false};
    std::mutex uploadMutex;
    std::condition_variable uploadCondition;
    std::mutex idleMutex;
    std::condition_variable idleCondition;
    rhi::RenderDevice* device = nullptr;
    std::vector<BufferUpload> pending;

    explicit BufferUploader(rhi::RenderDevice* device);
    // Stops the thread after its current pass.
    ~BufferUploader();
    BufferUploader(const BufferUploader&) = delete;
    BufferUploader& operator=(const BufferUploader&) = delete;

    // Replaces the pending entries, grows their destinations (a recreated
    // destination is uploaded whole) and copies them, or wakes the thread
    // for a larger submission. Blocks while a copy pass of an earlier
    // submission runs.
    void submit(QueueWorker* worker, std::span<const BufferUpload> entries);
    void waitForIdle();
    void recordPreCopyBarriers(QueueWorker* worker);
    void recordCopies(QueueWorker* worker);
    void recordPostCopyBarriers(QueueWorker* worker);

    // New bytes up to which `submit` copies them itself.
    static constexpr uint64_t InlineCopyBytes = 64 * 1024;

    // Buffers of a destination hold at least this much for `need` bytes:
    // half again the need, rounded up to 256, at least 256.
    static uint64_t allocationSize(uint64_t need);

private:
    void threadLoop();
    void copyPending();
    void recordBarriers(QueueWorker* worker, uint32_t stages, uint32_t access);
};

} // namespace Prism
