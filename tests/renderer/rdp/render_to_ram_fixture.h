#pragma once
// A State drawing on the software device with render to RAM: a frame
// submitted at the full sync is drawn by the State itself and written back
// into console memory, its own 8 MiB or a console fixture's (`consoleMemory`,
// set before SetUp). A console fixture owns one as a member (see
// `RenderToRamOver`) to run game routines over the memory the State draws
// into.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "framebuffer_gpu_fixture.h"
#include "prism/rdp/state.h"
#include "prism/texture_cache.h"
#include "shaders/raster_shader_cache.h"
#include "support/renderer_kit.h"

namespace prismtest {

class RenderToRam : public FramebufferGpuTest {
protected:
    static constexpr uint32_t RamSize = 8u << 20;

    void SetUp() override {
        FramebufferGpuTest::SetUp();
        if (!device) return;
        if (consoleMemory == nullptr) {
            memory.assign(RamSize, 0);
            consoleMemory = memory.data();
        }
        shaderCache = std::make_unique<Prism::RasterShaderCache>(1, 2);
        shaderCache->setup(device.get(), rhi::RenderShaderFormat::SPIRV, library.get(), multisampling(1));
        shaderCache->getUbershader()->waitForPipelineCreation();
        for (auto& u : uploaders) u = std::make_unique<Prism::BufferUploader>(device.get());
        state = std::make_unique<Prism::State>(consoleMemory, RamSize, &interrupts.miRegister, interrupts.callback());
        Prism::StateSetup setup;
        setup.device = device.get();
        setup.framebufferGraphicsWorker = worker.get();
        setup.shaderLibrary = library.get();
        for (size_t k = 0; k < uploaders.size(); k++) setup.bufferUploaders[k] = uploaders[k].get();
        setup.workloadQueue = &workloads;
        setup.rasterShaderCache = shaderCache.get();
        setup.textureCache = &textureQueries;
        setup.renderTextureCache = &textures;
        setup.userConfig = &userConfig;
        setup.emulatorConfig = &emulatorConfig;
        setup.enhancementConfig = &enhancementConfig;
        state->setup(setup);
    }
    void releaseFramebufferObjects() override {
        state.reset(); // before the cache it draws with
        textureCache.reset();
        copyWorker.reset();
        directWorker.reset();
        workloadSource.reset();
        for (auto& u : uploaders) u.reset();
        shaderCache.reset();
    }

    // Draws textures through a texture cache on the device in place of the
    // fake that knows none.
    void useTextureCache() {
        using rhi::RenderCommandListType;
        directWorker = std::make_unique<Prism::QueueWorker>(device.get(), "Texture Direct", RenderCommandListType::DIRECT);
        copyWorker = std::make_unique<Prism::QueueWorker>(device.get(), "Texture Copy", RenderCommandListType::COPY);
        textureCache = std::make_unique<Prism::TextureCache>(directWorker.get(), copyWorker.get(), 1, library.get());
        state->ext.textureCache = textureCache.get();
        state->ext.renderTextureCache = textureCache.get();
    }

    Prism::RDP& rdp() { return *state->rdp; }
    // Console memory holds 32-bit words in host order: a halfword lies at
    // its address XOR 2.
    uint16_t halfword(uint32_t address) const {
        const uint32_t a = address ^ 2;
        return uint16_t(consoleMemory[a] | (consoleMemory[a + 1] << 8));
    }
    void fullSync() {
        state->submitWorkload();
        state->raiseDpInterrupt();
    }

    uint8_t* consoleMemory = nullptr;
    std::vector<uint8_t> memory; // when no console memory is given
    std::unique_ptr<Prism::RasterShaderCache> shaderCache;
    std::array<std::unique_ptr<Prism::BufferUploader>, 3> uploaders;
    // Holds GPU buffers: released before the device.
    std::unique_ptr<test::FakeWorkloadSource> workloadSource = std::make_unique<test::FakeWorkloadSource>();
    test::FakeWorkloadSource& workloads = *workloadSource;
    test::FakeTextureCache textureQueries;
    test::FakeInterrupts interrupts;
    NoTextures textures;
    std::unique_ptr<Prism::QueueWorker> directWorker, copyWorker;
    std::unique_ptr<Prism::TextureCache> textureCache;
    Prism::UserConfiguration userConfig;
    Prism::EmulatorConfiguration emulatorConfig;
    Prism::EnhancementConfiguration enhancementConfig;
    std::unique_ptr<Prism::State> state;
};

// The fixture as a member of a console fixture, over its memory: open() in
// the console's SetUp (a machine without a Vulkan device skips the test),
// close() in its TearDown before the memory goes.
struct RenderToRamOver : RenderToRam {
    void TestBody() override {}
    void open(uint8_t* rdram) {
        consoleMemory = rdram;
        SetUp();
    }
    void close() { TearDown(); }
    using RenderToRam::device;
    using RenderToRam::interrupts;
    using RenderToRam::state;
    using RenderToRam::useTextureCache;
    using RenderToRam::workloads;
};

} // namespace prismtest
