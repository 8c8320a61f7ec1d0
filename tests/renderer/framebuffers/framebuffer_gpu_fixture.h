/*
 * Gives GPU tests a device with a buffer uploader and a started workload, and lets them compare
 * what reaches the GPU with what they put in. A test fills the workload, calls uploadWorkload to
 * send its draw data and size its output buffers, records its own work, and fetches results with
 * readBack. Uploading and reading back both run through a queue worker inside a scoped execution.
 * The texture cache stub answers lookups with a miss, for code that needs a cache but no textures.
 */
#pragma once
// The shader library's device with a workload, its buffer uploader and
// read-back of GPU buffers, for the framebuffer renderer's GPU tests.
#include <cstring>
#include <memory>
#include <vector>

#include "library_fixture.h"
#include "prism/frame/buffer_uploader.h"
#include "prism/frame/workload.h"
#include "prism/framebuffers/render_texture_cache.h"

namespace prismtest {

// A texture cache that knows no texture and counts its locks.
struct NoTextures : Prism::RenderTextureCache {
    // Goes up with each lock and down with each release, so it is the number still held and
    // returns to 0 when the calls are balanced.
    int locks = 0;
    void snapshotSlots(Prism::TextureSlotSnapshot& out) override { out = {}; }
    bool lookupTexture(uint64_t, uint64_t, Prism::TextureLookup& lookup) override {
        // Clears the result even on a miss, so no values from an earlier lookup remain in it.
        lookup = {};
        return false;
    }
    bool lookupTextureScaled(uint64_t, uint64_t, uint32_t&) override { return false; }
    rhi::RenderTexture* textureAt(uint32_t) override { return nullptr; }
    void incrementLockCounter() override { locks++; }
    void decrementLockCounter() override { locks--; }
};

class FramebufferGpuTest : public LibraryGpuTest {
protected:
    void SetUp() override {
        LibraryGpuTest::SetUp();
        if (!device) return;
        uploader = std::make_unique<Prism::BufferUploader>(device.get());
        workload = std::make_unique<Prism::Workload>();
        workload->begin(1);
    }
    // The derived test's objects go first, since they may still refer to the uploader or the
    // workload. Resetting an empty pointer does nothing, so this also works after a SetUp that
    // found no device.
    void releaseTestObjects() override {
        releaseFramebufferObjects();
        uploader.reset();
        workload.reset();
    }
    virtual void releaseFramebufferObjects() {}

    // Uploads the workload's draw data and sizes its outputs, as a
    // submission step does.
    void uploadWorkload() {
        workload->updateDrawDataCounts();
        workload->uploadDrawData(worker.get(), uploader.get());
        workload->createDrawBuffers(worker.get());
        {
            Prism::QueueWorkerExecution execution(worker.get());
            recordUploads();
        }
        workload->resetDrawDataRanges();
    }
    // Records into the worker's command list, so the caller must hold an open
    // QueueWorkerExecution, as uploadWorkload does.
    void recordUploads() {
        uploader->recordPreCopyBarriers(worker.get());
        uploader->recordCopies(worker.get());
        uploader->recordPostCopyBarriers(worker.get());
        uploader->waitForIdle();
    }

    // On the test's worker unless another (idle) one is given.
    template <typename T>
    std::vector<T> readBack(const rhi::RenderBuffer* buffer, size_t count, size_t first = 0,
                            Prism::QueueWorker* on = nullptr) {
        Prism::QueueWorker* w = on != nullptr ? on : worker.get();
        const uint64_t bytes = count * sizeof(T);
        auto readback = device->createBuffer(rhi::RenderBufferDesc::ReadbackBuffer(bytes));
        {
            Prism::QueueWorkerExecution execution(w);
            w->commandList->barriers(rhi::RenderBarrierStage::COPY,
                                     rhi::RenderBufferBarrier::Access(const_cast<rhi::RenderBuffer*>(buffer),
                                                                      rhi::RenderBufferAccess::READ));
            // The start is counted in elements, not bytes: first = 3 with 4-byte values copies
            // from byte 12. The block closes before the buffer is mapped below, because the copy
            // has to be submitted and finished by then.
            w->commandList->copyBufferRegion(readback->at(0), buffer->at(first * sizeof(T)), bytes);
        }
        std::vector<T> values(count);
        std::memcpy(values.data(), readback->map(), bytes);
        readback->unmap();
        return values;
    }

    std::unique_ptr<Prism::BufferUploader> uploader;
    std::unique_ptr<Prism::Workload> workload;
};

} // namespace prismtest
