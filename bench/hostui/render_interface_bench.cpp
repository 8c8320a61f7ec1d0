// The render part of a UI frame on the software Vulkan device: a 1,500-
// element mod list painted through the UI render interface, from `start`
// to `end`, recording only (the GPU's work is not timed). Reference: the
// same paint into an interface that records nothing, so the ratio is the
// cost of the kit work per frame. Goal: no buffer growth, hence no
// allocation per draw, once the first frame has grown the buffers.

#include <benchmark/benchmark.h>

#include "hostui/render_interface.h"
#include "rhi/vulkan.h"
#include "mod_list_page.h"

namespace {

struct NullRenderer : uidoc::RenderInterface {
    void draw_geometry(const uidoc::Vertex*, int, const uint32_t*, int, uidoc::TextureHandle, float, float) override {
        draws++;
    }
    void enable_scissor(bool) override {}
    void set_scissor(int, int, int, int) override {}
    bool load_texture(uidoc::TextureHandle& handle, int& width, int& height, const std::string&) override {
        handle = 1, width = height = 1;
        return true;
    }
    bool generate_texture(uidoc::TextureHandle& handle, const uint8_t*, int, int) override {
        handle = next++;
        return true;
    }
    void release_texture(uidoc::TextureHandle) override {}
    void set_transform(const uidoc::Matrix4*) override {}
    uint64_t draws = 0;
    uidoc::TextureHandle next = 2;
};

void BM_UiFramePaintOnly(benchmark::State& state) {
    uidoc::bench::ModListPage page;
    NullRenderer renderer;
    for (auto _ : state) page.context.render(renderer);
    state.counters["draws"] = benchmark::Counter(double(renderer.draws), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_UiFramePaintOnly)->Unit(benchmark::kMillisecond);

void BM_UiFrameOnKit(benchmark::State& state) {
    auto kit = rhi::CreateVulkanInterface({.validation = false, .messageCallback = {}, .windowSurfaces = false});
    auto device = kit ? kit->createDevice() : nullptr;
    if (!device) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    {
        uidoc::bench::ModListPage page;
        auto target = device->createTexture(rhi::RenderTextureDesc::ColorTarget(1920, 1080, rhi::RenderFormat::B8G8R8A8_UNORM));
        auto framebuffer = device->createFramebuffer({{target.get()}});
        auto queue = device->createCommandQueue(rhi::RenderCommandListType::DIRECT);
        auto list = queue->createCommandList(rhi::RenderCommandListType::DIRECT);
        auto fence = device->createCommandFence();
        hostui::RmlRenderInterface_Prism_impl ui(kit.get(), device.get());
        auto frame = [&] {
            list->begin();
            list->barriers(rhi::RenderBarrierStage::GRAPHICS,
                           rhi::RenderTextureBarrier::Layout(target.get(), rhi::RenderTextureLayout::COLOR_WRITE));
            list->setFramebuffer(framebuffer.get());
            ui.start(list.get(), 1920, 1080);
            page.context.render(ui);
            ui.end(list.get(), framebuffer.get());
            list->end();
        };
        auto run = [&] {
            queue->executeCommandLists(list.get(), fence.get());
            queue->waitForCommandFence(fence.get());
        };
        frame(); // grows the buffers and uploads the glyph textures
        run();
        for (auto _ : state) {
            frame();
            state.PauseTiming();
            run();
            state.ResumeTiming();
        }
        device->waitIdle();
    }
}
BENCHMARK(BM_UiFrameOnKit)->Unit(benchmark::kMillisecond);

} // namespace
