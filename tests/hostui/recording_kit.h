#pragma once
// A graphics kit that draws nothing and writes down what it is asked:
// object creations and destructions and every recorded command, as lines
// of text, with buffers that hold real memory. Its device offers the
// sample counts a test chooses, so the 8-sample path runs without a GPU.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rhi/rhi.h"

namespace hostui::test {

struct KitLog {
    std::vector<std::string> lines;
    // Live buffers by id, so that tests can read what the CPU wrote.
    std::map<int, std::vector<uint8_t>*> buffers;
    // The data of the last push-constant call.
    std::vector<float> push_constants;
    // What a texture last received from a buffer in RGBA8: the texels the
    // copy read, rows packed one after the other.
    struct CopiedImage {
        uint32_t width = 0, height = 0;
        std::vector<uint8_t> texels;
    };
    std::map<int, CopiedImage> copied_images; // by texture id
    int next_id = 1;

    void add(std::string line) { lines.push_back(std::move(line)); }
    // The lines since `from` that begin with `prefix`.
    std::vector<std::string> find(const std::string& prefix, size_t from = 0) const;
    size_t mark() const { return lines.size(); }
};

class RecordingDevice : public rhi::RenderDevice {
public:
    RecordingDevice(KitLog& log, uint32_t sample_counts) : log_(log), sample_counts_(sample_counts) {}

    std::unique_ptr<rhi::RenderCommandQueue> createCommandQueue(rhi::RenderCommandListType type) override;
    std::unique_ptr<rhi::RenderDescriptorSet> createDescriptorSet(const rhi::RenderDescriptorSetDesc& desc) override;
    std::unique_ptr<rhi::RenderShader> createShader(const void* data, uint64_t size, const char* entry,
                                                    rhi::RenderShaderFormat format) override;
    std::unique_ptr<rhi::RenderSampler> createSampler(const rhi::RenderSamplerDesc& desc) override;
    std::unique_ptr<rhi::RenderPipeline> createComputePipeline(const rhi::RenderComputePipelineDesc& desc) override;
    std::unique_ptr<rhi::RenderPipeline> createGraphicsPipeline(const rhi::RenderGraphicsPipelineDesc& desc) override;
    std::unique_ptr<rhi::RenderPipelineLayout> createPipelineLayout(const rhi::RenderPipelineLayoutDesc& desc) override;
    std::unique_ptr<rhi::RenderCommandFence> createCommandFence() override;
    std::unique_ptr<rhi::RenderCommandSemaphore> createCommandSemaphore() override;
    std::unique_ptr<rhi::RenderBuffer> createBuffer(const rhi::RenderBufferDesc& desc) override;
    std::unique_ptr<rhi::RenderTexture> createTexture(const rhi::RenderTextureDesc& desc) override;
    std::unique_ptr<rhi::RenderFramebuffer> createFramebuffer(const rhi::RenderFramebufferDesc& desc) override;
    std::unique_ptr<rhi::RenderQueryPool> createQueryPool(uint32_t queryCount) override { return nullptr; }
    std::unique_ptr<rhi::RenderPool> createPool(const rhi::RenderPoolDesc& desc) override { return nullptr; }
    const rhi::RenderDeviceCapabilities& getCapabilities() const override { return capabilities_; }
    const rhi::RenderDeviceDescription& getDescription() const override { return description_; }
    uint32_t getSampleCountsSupported(rhi::RenderFormat format) const override { return sample_counts_; }
    void waitIdle() const override {}

    // A list recording into the log under `name` (for the caller's frame).
    std::unique_ptr<rhi::RenderCommandList> createList(const std::string& name);

    rhi::RenderSamplerDesc last_sampler;
    rhi::RenderPipelineLayoutDesc last_layout;

    // What the device reports about itself, for tests that choose devices.
    rhi::RenderDeviceCapabilities& capabilities() { return capabilities_; }
    rhi::RenderDeviceDescription& description() { return description_; }

private:
    KitLog& log_;
    uint32_t sample_counts_;
    rhi::RenderDeviceCapabilities capabilities_;
    rhi::RenderDeviceDescription description_{"recording"};
};

class RecordingInterface : public rhi::RenderInterface {
public:
    std::unique_ptr<rhi::RenderDevice> createDevice(const std::string&) override { return nullptr; }
    const rhi::RenderInterfaceCapabilities& getCapabilities() const override { return capabilities_; }
    std::vector<std::string> getDeviceNames() const override { return {}; }

private:
    rhi::RenderInterfaceCapabilities capabilities_{rhi::RenderShaderFormat::SPIRV};
};

// The id the kit gave an object (0 for null).
int kit_id(const rhi::RenderBuffer* buffer);
int kit_id(const rhi::RenderTexture* texture);

} // namespace hostui::test
