#pragma once
// A device on the software driver with the validation layer on. Every
// validation message is recorded; a test fails when any was reported.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "rhi/rhi.h"
#include "rhi/vulkan.h"

namespace rhitest {

class ValidationLog {
public:
    void add(const std::string& message);
    std::vector<std::string> take();

private:
    std::mutex mutex_;
    std::vector<std::string> messages_;
};

// Creates the interface with validation on, recording into `log`.
std::unique_ptr<rhi::RenderInterface> createValidatedInterface(ValidationLog& log, bool windowSurfaces);

class GpuTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Frees the kit objects a subclass owns; TearDown calls it once the
    // device is idle and before the device is destroyed.
    virtual void releaseDeviceObjects() {}

    // Submits the list on a fresh queue and waits for it.
    void executeAndWait(rhi::RenderCommandList* list);
    std::vector<uint32_t> loadSpirv(const std::string& name);
    std::unique_ptr<rhi::RenderShader> loadShader(const std::string& name, const char* entry);
    // Copies mip 0 of a 4-byte-per-texel texture to the CPU, rows packed.
    std::vector<uint8_t> readTexture(rhi::RenderTexture* texture);

    ValidationLog log;
    std::unique_ptr<rhi::RenderInterface> renderInterface;
    std::unique_ptr<rhi::RenderDevice> device;
    std::unique_ptr<rhi::RenderCommandQueue> queue;
    std::unique_ptr<rhi::RenderCommandList> list;
    std::unique_ptr<rhi::RenderCommandFence> fence;
};

} // namespace rhitest
