#pragma once
// The software device with what a texture cache needs: the shader library
// and the "Texture Direct" and "Texture Copy" workers; `device` is null
// where no Vulkan device exists.
#include <memory>

#include "prism/frame/queue_worker.h"
#include "shaders/shader_library.h"
#include "support/software_device.h"

namespace bench {

struct TextureCacheDevice : SoftwareDevice {
    std::unique_ptr<Prism::ShaderLibrary> library;
    std::unique_ptr<Prism::QueueWorker> direct, copy;

    TextureCacheDevice() {
        if (!device) return;
        library = std::make_unique<Prism::ShaderLibrary>(false, false);
        library->setupCommonShaders(renderInterface.get(), device.get());
        direct = std::make_unique<Prism::QueueWorker>(device.get(), "Texture Direct", rhi::RenderCommandListType::DIRECT);
        copy = std::make_unique<Prism::QueueWorker>(device.get(), "Texture Copy", rhi::RenderCommandListType::COPY);
    }
};

} // namespace bench
