// One UI frame as the renderer's present thread runs it (the draw hook: input,
// update passes, layout, and the render interface's recording) on the
// software Vulkan device, over the 1,500-element mod list shown in a UI
// context; once with nothing changed and once with one pulse colour changed
// per frame. The GPU's work is not timed. Reference: the same page updated
// and painted into an interface that records nothing, in the same run.
// Goals: 2 ms for the frame, 0.3 ms for what a changed colour adds.
#include <benchmark/benchmark.h>

#include <mutex>

#include "mod_list_page.h"
#include "support/ui_on_device.h"
#include "uidoc/document.h"

namespace {

// The mod list shown in a UI context of its own.
struct ModListOnDevice : bench::UiOnDevice {
    ModListOnDevice() {
        if (!device) return;
        uidoc::Document* document;
        {
            std::lock_guard lock(hostui::ui_mutex());
            document = hostui::get_library_context()->load_document(uidoc::bench::mod_list_markup());
        }
        page = hostui::create_context(document);
        hostui::show_context(page);
        pulse = document->child(0)->child(50);
    }

    hostui::ContextId page;
    uidoc::Element* pulse = nullptr;
};

void frames(benchmark::State& state, bool change_colour) {
    ModListOnDevice ui;
    if (!ui.device) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    ui.record(); // grows the buffers and uploads the glyph textures
    ui.run();
    uint8_t shade = 0;
    for (auto _ : state) {
        if (change_colour) {
            std::lock_guard lock(hostui::ui_mutex());
            ui.pulse->set_property(uidoc::PropertyId::BackgroundColor, uidoc::Property::colour({++shade, 80, 160, 255}));
        }
        ui.record();
        state.PauseTiming();
        ui.run();
        state.ResumeTiming();
    }
}

void BM_UiFrame(benchmark::State& state) { frames(state, false); }
BENCHMARK(BM_UiFrame)->Unit(benchmark::kMillisecond);

void BM_UiFramePulseColour(benchmark::State& state) { frames(state, true); }
BENCHMARK(BM_UiFramePulseColour)->Unit(benchmark::kMillisecond);

// The reference: update and paint of the same page, drawing nothing.
struct NullRenderer : uidoc::RenderInterface {
    void draw_geometry(const uidoc::Vertex*, int, const uint32_t*, int, uidoc::TextureHandle, float, float) override {}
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
    uidoc::TextureHandle next = 2;
};

void BM_PageUpdateAndPaintOnly(benchmark::State& state) {
    uidoc::bench::ModListPage page;
    NullRenderer renderer;
    for (auto _ : state) {
        page.context.update();
        page.context.render(renderer);
    }
}
BENCHMARK(BM_PageUpdateAndPaintOnly)->Unit(benchmark::kMillisecond);

} // namespace
