#pragma once
// A device on the software driver with a queue worker and a shader library
// built for one sample count.
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gpu_fixture.h"
#include "prism/frame/queue_worker.h"
#include "shaders/shader_library.h"

namespace prismtest {

inline rhi::RenderMultisampling multisampling(uint32_t sampleCount) {
    rhi::RenderMultisampling ms;
    ms.sampleCount = sampleCount;
    return ms;
}

class LibraryGpuTest : public rhitest::GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        if (!device) return;
        worker = std::make_unique<Prism::QueueWorker>(device.get(), "Test Worker", rhi::RenderCommandListType::DIRECT);
        library = makeLibrary(false, 1);
    }
    void releaseDeviceObjects() override {
        releaseTestObjects();
        library.reset();
        worker.reset();
    }
    // Objects of a test that must go before the library and the device.
    virtual void releaseTestObjects() {}

    std::unique_ptr<Prism::ShaderLibrary> makeLibrary(bool usesHDR, uint32_t sampleCount, bool hardwareResolve = false) {
        auto built = std::make_unique<Prism::ShaderLibrary>(usesHDR, hardwareResolve);
        built->setupCommonShaders(renderInterface.get(), device.get());
        built->setupMultisamplingShaders(renderInterface.get(), device.get(), multisampling(sampleCount));
        return built;
    }

    // Copies tightly packed texels into mip 0, leaving it a copy destination.
    void upload(rhi::RenderTexture* texture, const void* texels, uint32_t width, uint32_t height, uint32_t texelBytes) {
        auto buffer = device->createBuffer(rhi::RenderBufferDesc::UploadBuffer(width * height * texelBytes));
        std::memcpy(buffer->map(), texels, width * height * texelBytes);
        buffer->unmap();
        list->begin();
        list->barriers(rhi::RenderBarrierStage::COPY, rhi::RenderTextureBarrier::Layout(texture, rhi::RenderTextureLayout::COPY_DEST));
        list->copyTextureRegion(rhi::RenderTextureCopyLocation::Subresource(texture),
                                rhi::RenderTextureCopyLocation::PlacedFootprint(buffer.get(), texture->getDesc().format, width,
                                                                                height, 1, width));
        list->end();
        executeAndWait(list.get());
    }

#ifdef RHI_TEST_SHADER_DIR
    // A program of this test folder's shaders/ (GpuTest::loadShader reads
    // the kit tests' own).
    std::unique_ptr<rhi::RenderShader> loadTestShader(const std::string& name, const char* entry = "CSMain") {
        std::ifstream file(std::string(RHI_TEST_SHADER_DIR) + "/" + name + ".spv", std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(bytes.empty()) << name;
        return device->createShader(bytes.data(), bytes.size(), entry, rhi::RenderShaderFormat::SPIRV);
    }
#endif

    std::unique_ptr<Prism::QueueWorker> worker;
    std::unique_ptr<Prism::ShaderLibrary> library;
};

} // namespace prismtest
