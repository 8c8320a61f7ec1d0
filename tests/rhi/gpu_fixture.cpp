/*
 * Gives each GPU test its own Vulkan device and collects what the validation layer says while the
 * test runs. SetUp builds from the interface down to the fence, and TearDown releases in the
 * reverse direction and turns the messages still in the log into test failures. The helpers share
 * one command list and one fence, so a test must have ended its own recording, and waited for it,
 * before it calls readTexture.
 */
#include "gpu_fixture.h"

#include <algorithm>
#include <fstream>
#include "support/needs.h"

namespace rhitest {

void ValidationLog::add(const std::string& message) {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back(message);
}

std::vector<std::string> ValidationLog::take() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The move leaves the member empty, so each message is handed out once. A test that expects
    // messages takes them itself, and TearDown then finds none.
    return std::move(messages_);
}

std::unique_ptr<rhi::RenderInterface> createValidatedInterface(ValidationLog& log, bool windowSurfaces) {
    rhi::VulkanInterfaceOptions options;
    options.validation = true;
    options.windowSurfaces = windowSurfaces;
    // The callback keeps a reference, so the log must outlive the interface.
    options.messageCallback = [&log](const std::string& message) { log.add(message); };
    return rhi::CreateVulkanInterface(options);
}

void GpuTest::SetUp() {
    renderInterface = createValidatedInterface(log, false);
    if (!renderInterface) SKIP_FOR_MISSING_NEED("no Vulkan loader or instance on this machine");
    device = renderInterface->createDevice("llvmpipe");
    if (!device) SKIP_FOR_MISSING_NEED("no usable Vulkan device on this machine");
    queue = device->createCommandQueue(rhi::RenderCommandListType::DIRECT);
    list = queue->createCommandList(rhi::RenderCommandListType::DIRECT);
    fence = device->createCommandFence();
    ASSERT_TRUE(queue && list && fence);
}

void GpuTest::TearDown() {
    // TearDown also runs after a skipped SetUp, when there may be no device.
    if (device) device->waitIdle();
    releaseDeviceObjects();
    list.reset();
    fence.reset();
    queue.reset();
    device.reset();
    renderInterface.reset();
    // Read last, so that messages raised while objects are destroyed count too.
    for (const std::string& message : log.take()) ADD_FAILURE() << "validation: " << message;
}

void GpuTest::executeAndWait(rhi::RenderCommandList* commandList) {
    queue->executeCommandLists(commandList, fence.get());
    queue->waitForCommandFence(fence.get());
}

std::vector<uint32_t> GpuTest::loadSpirv(const std::string& name) {
    // Opening at the end lets tellg give the file size.
    std::ifstream file(std::string(RHI_TEST_SHADER_DIR) + "/" + name + ".spv", std::ios::binary | std::ios::ate);
    EXPECT_TRUE(file) << name;
    std::vector<uint32_t> words(static_cast<size_t>(file.tellg()) / 4);
    file.seekg(0);
    file.read(reinterpret_cast<char*>(words.data()), static_cast<std::streamsize>(words.size() * 4));
    return words;
}

std::unique_ptr<rhi::RenderShader> GpuTest::loadShader(const std::string& name, const char* entry) {
    std::vector<uint32_t> words = loadSpirv(name);
    return device->createShader(words.data(), words.size() * 4, entry, rhi::RenderShaderFormat::SPIRV);
}

std::vector<uint8_t> GpuTest::readTexture(rhi::RenderTexture* texture) {
    const rhi::RenderTextureDesc& desc = texture->getDesc();
    // Rows in the buffer are padded to a multiple of 256 bytes: a width of 100 needs 400 bytes and
    // gets 512.
    const uint32_t rowPitch = (desc.width * 4 + 255) / 256 * 256;
    auto readback = device->createBuffer(rhi::RenderBufferDesc::ReadbackBuffer(rowPitch * desc.height));
    list->begin();
    // The texture stays in the COPY_SOURCE layout afterwards.
    list->barriers(rhi::RenderBarrierStage::COPY, rhi::RenderTextureBarrier::Layout(texture, rhi::RenderTextureLayout::COPY_SOURCE));
    // The footprint takes its row length in texels, hence the division by 4.
    list->copyTextureRegion(rhi::RenderTextureCopyLocation::PlacedFootprint(readback.get(), desc.format, desc.width, desc.height, 1, rowPitch / 4),
                            rhi::RenderTextureCopyLocation::Subresource(texture));
    list->end();
    executeAndWait(list.get());
    std::vector<uint8_t> pixels(desc.width * desc.height * 4);
    const auto* mapped = static_cast<const uint8_t*>(readback->map());
    // Drops the padding: at width 100, row 1 is read from byte 512 and written to byte 400.
    for (uint32_t y = 0; y < desc.height; y++) std::copy_n(mapped + y * rowPitch, desc.width * 4, pixels.data() + y * desc.width * 4);
    readback->unmap();
    return pixels;
}

} // namespace rhitest
