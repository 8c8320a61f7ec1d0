#pragma once
// The UI started over a dummy SDL window on the software Vulkan device, with
// a 1920 x 1080 target and one command list: `record` runs a UI frame through
// the draw hook (what the renderer's present thread does), `run` lets the
// GPU do the recorded work. `device` is null where no Vulkan device exists.
// Needs FENNIK_ASSETS_DIR (fonts and style sheets).
#include <SDL2/SDL.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "hostui/program_config.h"
#include "hostui/ui_hooks.h"
#include "hostui/ui_state.h"
#include "rhi/vulkan.h"

namespace bench {

struct UiOnDevice {
    UiOnDevice() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        window = SDL_CreateWindow("bench", 0, 0, 1920, 1080, 0);
        hostui::programconfig::set_program_name("Fennik LNO: Encore");
        hostui::set_main_window(window);
        hostui::register_primary_font("InterVariable.ttf", "Inter Variable");
        std::filesystem::current_path(std::filesystem::path(FENNIK_ASSETS_DIR).parent_path());
        kit = rhi::CreateVulkanInterface({.validation = false, .messageCallback = {}, .windowSurfaces = false});
        device = kit ? kit->createDevice() : nullptr;
        if (!device) return;
        hostui::init_hook(kit.get(), device.get());
        target = device->createTexture(rhi::RenderTextureDesc::ColorTarget(1920, 1080, rhi::RenderFormat::B8G8R8A8_UNORM));
        framebuffer = device->createFramebuffer({{target.get()}});
        queue = device->createCommandQueue(rhi::RenderCommandListType::DIRECT);
        list = queue->createCommandList(rhi::RenderCommandListType::DIRECT);
        fence = device->createCommandFence();
    }
    ~UiOnDevice() {
        if (device) {
            device->waitIdle();
            hostui::deinit_hook();
        }
        fence.reset();
        list.reset();
        queue.reset();
        framebuffer.reset();
        target.reset();
        device.reset();
        hostui::set_main_window(nullptr);
        SDL_DestroyWindow(window);
    }
    UiOnDevice(const UiOnDevice&) = delete;
    UiOnDevice& operator=(const UiOnDevice&) = delete;

    void record() {
        list->begin();
        list->barriers(rhi::RenderBarrierStage::GRAPHICS,
                       rhi::RenderTextureBarrier::Layout(target.get(), rhi::RenderTextureLayout::COLOR_WRITE));
        list->setFramebuffer(framebuffer.get());
        hostui::draw_hook(list.get(), framebuffer.get());
        list->end();
    }
    void run() {
        queue->executeCommandLists(list.get(), fence.get());
        queue->waitForCommandFence(fence.get());
    }

    SDL_Window* window = nullptr;
    std::unique_ptr<rhi::RenderInterface> kit;
    std::unique_ptr<rhi::RenderDevice> device;
    std::unique_ptr<rhi::RenderTexture> target;
    std::unique_ptr<rhi::RenderFramebuffer> framebuffer;
    std::unique_ptr<rhi::RenderCommandQueue> queue;
    std::unique_ptr<rhi::RenderCommandList> list;
    std::unique_ptr<rhi::RenderCommandFence> fence;
};

} // namespace bench
