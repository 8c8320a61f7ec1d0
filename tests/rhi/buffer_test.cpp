// Buffers: CPU → device-local → CPU round trips, sub-allocation, and a
// compute pass reading and writing through formatted (texel) views.
#include <cstring>
#include <numeric>
#include <random>
#include <thread>

#include "gpu_fixture.h"

namespace {

using namespace rhi;
using rhitest::GpuTest;

// The standard fixes the output of mt19937 for a given seed, so equal arguments give equal bytes
// on every platform and a failure can be reproduced. Each draw supplies one byte, its low eight
// bits.
std::vector<uint8_t> pattern(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    std::mt19937 random(seed);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

class BufferTest : public GpuTest {};

TEST_F(BufferTest, RoundTripThroughDeviceLocalMemoryIsByteIdentical) {
    // The last size is 12 bytes past a power of two, so a copy that rounds the length down to a
    // larger unit loses the tail and fails the comparison.
    for (size_t size : {size_t(1024), size_t(1) << 20, (size_t(1) << 20) + 12}) {
        SCOPED_TRACE(size);
        const std::vector<uint8_t> data = pattern(size, static_cast<uint32_t>(size));
        auto upload = device->createBuffer(RenderBufferDesc::UploadBuffer(size));
        auto local = device->createBuffer(RenderBufferDesc::DefaultBuffer(size, RenderBufferFlag::STORAGE));
        auto readback = device->createBuffer(RenderBufferDesc::ReadbackBuffer(size));
        ASSERT_TRUE(upload && local && readback);
        std::memcpy(upload->map(), data.data(), size);
        upload->unmap();

        list->begin();
        list->barriers(RenderBarrierStage::COPY, RenderBufferBarrier::Access(local.get(), RenderBufferAccess::WRITE));
        list->copyBufferRegion(local->at(0), upload->at(0), size);
        // The second copy reads what the first one wrote. Without this barrier the GPU may run
        // them overlapped, and the readback could receive bytes from before the upload.
        list->barriers(RenderBarrierStage::COPY, RenderBufferBarrier::Access(local.get(), RenderBufferAccess::READ));
        list->copyBuffer(readback.get(), local.get());
        list->end();
        // The commands run only after submission, so the readback buffer may be mapped only once
        // this wait has returned.
        executeAndWait(list.get());

        const auto* result = static_cast<const uint8_t*>(readback->map());
        EXPECT_TRUE(std::equal(data.begin(), data.end(), result));
        readback->unmap();
    }
}

TEST_F(BufferTest, CopiesHonourOffsetsOnBothSides) {
    const std::vector<uint8_t> data = pattern(512, 7);
    auto upload = device->createBuffer(RenderBufferDesc::UploadBuffer(512));
    auto readback = device->createBuffer(RenderBufferDesc::ReadbackBuffer(512));
    std::memcpy(upload->map(), data.data(), 512);
    // The filler marks the bytes that the copy must leave alone. Source bytes 16 to 115 land at
    // 300 to 399, so 299 and 400 must still hold 0xEE; a wrong offset or length would disturb one
    // of them or the compared range.
    std::memset(readback->map(), 0xEE, 512);

    list->begin();
    list->copyBufferRegion(readback->at(300), upload->at(16), 100);
    list->end();
    executeAndWait(list.get());

    const auto* result = static_cast<const uint8_t*>(readback->map());
    EXPECT_EQ(result[299], 0xEE);
    EXPECT_TRUE(std::equal(data.begin() + 16, data.begin() + 116, result + 300));
    EXPECT_EQ(result[400], 0xEE);
}

// Many small buffers share memory blocks; overlapping carve-outs would let
// one buffer's pattern overwrite another's.
TEST_F(BufferTest, SubAllocatedBuffersNeverOverlap) {
    std::mt19937 random(3);
    std::vector<std::unique_ptr<RenderBuffer>> buffers;
    std::vector<std::vector<uint8_t>> contents;
    for (int i = 0; i < 200; i++) {
        // Sizes run from 1 to 40000, never 0, so that tiny and large buffers are mixed within the
        // blocks.
        const size_t size = 1 + random() % 40000;
        // At i = 2, 5, 8 and 11 this frees buffers 1, 2, 4 and 5. The slot stays in the vector as
        // a null pointer, so that buffers[i] and contents[i] keep belonging together.
        if (i % 3 == 2) buffers[i / 2].reset(); // free some while allocating others
        buffers.push_back(device->createBuffer(RenderBufferDesc::UploadBuffer(size)));
        contents.push_back(pattern(size, static_cast<uint32_t>(i)));
        std::memcpy(buffers.back()->map(), contents.back().data(), size);
    }
    // The check waits until everything is allocated, because an overlap shows only after the later
    // of two buffers has been written. Freed slots are skipped.
    for (size_t i = 0; i < buffers.size(); i++) {
        if (!buffers[i]) continue;
        const auto* mapped = static_cast<const uint8_t*>(buffers[i]->map());
        EXPECT_TRUE(std::equal(contents[i].begin(), contents[i].end(), mapped)) << "buffer " << i;
    }
}

TEST_F(BufferTest, ComputeWritesThroughTypedTexelViews) {
    constexpr uint32_t count = 1000, bias = 7;
    auto source = device->createBuffer(RenderBufferDesc::UploadBuffer(count, RenderBufferFlag::FORMATTED));
    // Each source byte becomes a 32-bit result, so the destination needs four bytes per element.
    // The views set the element type: R8_UINT over 1000 bytes and R32_UINT over 4000 bytes both
    // give 1000 elements.
    auto destination = device->createBuffer(
        RenderBufferDesc::DefaultBuffer(count * 4, RenderBufferFlag::FORMATTED | RenderBufferFlag::UNORDERED_ACCESS));
    auto readback = device->createBuffer(RenderBufferDesc::ReadbackBuffer(count * 4));
    ASSERT_TRUE(source && destination && readback);
    auto sourceView = source->createBufferFormattedView(RenderFormat::R8_UINT);
    auto destinationView = destination->createBufferFormattedView(RenderFormat::R32_UINT);
    ASSERT_TRUE(sourceView && destinationView);
    auto* bytes = static_cast<uint8_t*>(source->map());
    // The product wraps at 256: element 20 is 260, stored as 4. The check at the end repeats the
    // same cast and so expects 4 * 3 + 7 = 19 for that element.
    for (uint32_t i = 0; i < count; i++) bytes[i] = static_cast<uint8_t>(i * 13);
    source->unmap();

    RenderDescriptorSetBuilder setBuilder;
    setBuilder.begin();
    // The argument is the binding number, 1 and 2 here, while the return value is the descriptor's
    // position in the set, 0 and 1. setBuffer takes the position, so the two must not be mixed up.
    const uint32_t sourceIndex = setBuilder.addFormattedBuffer(1);
    const uint32_t destinationIndex = setBuilder.addReadWriteFormattedBuffer(2);
    setBuilder.end();
    EXPECT_EQ(sourceIndex, 0u);
    EXPECT_EQ(destinationIndex, 1u);
    auto set = device->createDescriptorSet(setBuilder.getDesc());
    ASSERT_TRUE(set);
    set->setBuffer(sourceIndex, source.get(), ~0ull, 0, sourceView.get());
    set->setBuffer(destinationIndex, destination.get(), ~0ull, 0, destinationView.get());

    RenderPipelineLayoutBuilder layoutBuilder;
    layoutBuilder.begin();
    // The eight bytes are the two 32-bit values in params, count and then bias. Size and order
    // must match what the shader reads.
    layoutBuilder.addPushConstant(0, 0, 8, RenderShaderStageFlag::COMPUTE);
    // The same builder describes the set created above and the layout, which keeps the two
    // compatible. It must be ended before either use.
    layoutBuilder.addDescriptorSet(setBuilder);
    layoutBuilder.end();
    auto layout = device->createPipelineLayout(layoutBuilder.getDesc());
    auto shader = loadShader("texel_scale.comp", "CSMain");
    ASSERT_TRUE(layout && shader);
    RenderComputePipelineDesc pipelineDesc;
    pipelineDesc.pipelineLayout = layout.get();
    pipelineDesc.computeShader = shader.get();
    auto pipeline = device->createComputePipeline(pipelineDesc);
    ASSERT_TRUE(pipeline);

    const uint32_t params[2] = {count, bias};
    list->begin();
    list->barriers(RenderBarrierStage::COMPUTE, RenderBufferBarrier::Access(destination.get(), RenderBufferAccess::WRITE));
    list->setPipeline(pipeline.get());
    list->setComputePipelineLayout(layout.get());
    list->setComputePushConstants(0, params);
    list->setComputeDescriptorSet(set.get(), 0);
    // The division rounds up: (1000 + 63) / 64 is 16 groups. Plain division would give 15, which
    // at 64 elements a group covers only 960.
    list->dispatch((count + 63) / 64, 1, 1);
    // The copy must wait for the shader's writes to finish and become visible; this barrier moves
    // the buffer from compute writes to copy reads.
    list->barriers(RenderBarrierStage::COPY, RenderBufferBarrier::Access(destination.get(), RenderBufferAccess::READ));
    list->copyBuffer(readback.get(), destination.get());
    list->end();
    executeAndWait(list.get());

    const auto* result = static_cast<const uint32_t*>(readback->map());
    // ASSERT stops at the first wrong element, so a broken shader does not report a thousand
    // failures.
    for (uint32_t i = 0; i < count; i++) ASSERT_EQ(result[i], uint8_t(i * 13) * 3u + bias) << "element " << i;
}

// Texture and upload threads create and destroy resources at the same time.
TEST_F(BufferTest, ConcurrentCreationFromSeveralThreads) {
    std::vector<std::thread> threads;
    // The threads count problems here instead of asserting, since an ASSERT inside the lambda
    // would only leave that lambda. The counter is atomic because all four threads may raise it.
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; t++) {
        // t is captured by value because the loop changes it while the threads are already
        // running. failures can be captured by reference, since the threads are joined before it
        // goes out of scope.
        threads.emplace_back([&, t] {
            std::vector<std::unique_ptr<RenderBuffer>> buffers;
            std::vector<std::unique_ptr<RenderTexture>> textures;
            for (int i = 0; i < 100; i++) {
                // Sizes go from 256 to 256 + 64 * 49 = 3392 bytes, and the thread number shifts
                // the sequence, so the threads ask for different sizes at the same step.
                const auto size = static_cast<uint64_t>(256 + 64 * ((i * 7 + t) % 50));
                buffers.push_back(device->createBuffer(RenderBufferDesc::UploadBuffer(size)));
                textures.push_back(device->createTexture(RenderTextureDesc::Texture2D(16 + i % 5, 16, 1, RenderFormat::R8G8B8A8_UNORM)));
                if (!buffers.back() || !textures.back()) failures++;
                else std::memset(buffers.back()->map(), t, size);
                // Every fourth step drops the oldest buffer and texture, so memory is returned
                // while other threads allocate. Of the 100 of each kind, 75 are left for the
                // check.
                if (i % 4 == 3) {
                    buffers.erase(buffers.begin());
                    textures.erase(textures.begin());
                }
            }
            // Each thread filled its buffers with its own number, so any other value means that
            // memory was shared with another thread. The break counts a damaged buffer once, not
            // once per byte.
            for (const auto& buffer : buffers) {
                const auto* bytes = static_cast<const uint8_t*>(buffer->map());
                for (uint64_t b = 0; b < buffer->getDesc().size; b++) {
                    if (bytes[b] != t) {
                        failures++;
                        break;
                    }
                }
            }
        });
    }
    // All threads must have ended before the counter is read, and destroying a std::thread that is
    // still joinable would terminate the program.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
}

// Device-local memory is not offered to the CPU: creation succeeds, and map reports the refusal
// with a null pointer. Code that maps a buffer of unknown kind has to test for it.
TEST_F(BufferTest, MappingADeviceLocalBufferGivesNull) {
    auto local = device->createBuffer(RenderBufferDesc::DefaultBuffer(256));
    ASSERT_TRUE(local);
    EXPECT_EQ(local->map(), nullptr);
}

} // namespace
