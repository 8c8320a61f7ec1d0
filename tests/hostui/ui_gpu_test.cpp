// The UI as the renderer runs it, on the software Vulkan device: the init
// hook on the device, a menu with a label and a button, three frames drawn
// into an offscreen target, the deinit hook. The picture matches the CPU
// rasteriser's picture of the same page, with no validation message.
#include "gpu_fixture.h"
#include "hostui/basic_elements.h"
#include "hostui/buttons.h"
#include "ui_state_fixture.h"
#include "uidoc/software_renderer.h"
#include "support/needs.h"

namespace {

constexpr int W = 960, H = 540;

class UiGpu : public rhitest::GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        if (IsSkipped()) return;
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        hostui::programconfig::set_program_name("Fennik LNO: Encore");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("test", 0, 0, W, H, 0);
        hostui::set_main_window(window);
        previous_folder = std::filesystem::current_path();
        if (!hostui::test::enter_assets_folder(folder.path())) {
            SKIP_FOR_MISSING_NEED("the build's assets are missing (build the fennik_assets target; its fonts come "
                                  "from the font packages .ci/install-deps names)");
        }
        hostui::register_primary_font("InterVariable.ttf", "Inter Variable");
        target = device->createTexture(rhi::RenderTextureDesc::ColorTarget(W, H, rhi::RenderFormat::B8G8R8A8_UNORM));
        framebuffer = device->createFramebuffer({{target.get()}});
    }
    void releaseDeviceObjects() override {
        hostui::deinit_hook();
        framebuffer.reset();
        target.reset();
        hostui::set_main_window(nullptr);
        if (window != nullptr) {
            SDL_DestroyWindow(window);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        if (!previous_folder.empty()) {
            std::filesystem::current_path(previous_folder);
        }
    }

    // One presented frame: the game image (cleared), then the UI over it.
    void present() {
        list->begin();
        list->barriers(rhi::RenderBarrierStage::GRAPHICS,
                       rhi::RenderTextureBarrier::Layout(target.get(), rhi::RenderTextureLayout::COLOR_WRITE));
        list->setFramebuffer(framebuffer.get());
        list->clearColor(0, rhi::RenderColor{0, 0, 0, 1});
        hostui::draw_hook(list.get(), framebuffer.get());
        list->end();
        executeAndWait(list.get());
    }

    ::test::TempFolder folder;
    std::filesystem::path previous_folder;
    SDL_Window* window = nullptr;
    std::unique_ptr<rhi::RenderTexture> target;
    std::unique_ptr<rhi::RenderFramebuffer> framebuffer;
};

TEST_F(UiGpu, AMenuIsDrawnOverTheGameImage) {
    using namespace hostui;
    init_hook(renderInterface.get(), device.get());
    const ContextId menu = create_context();
    menu.open();
    Element* window_element = menu.create_element<Element>(menu.get_root_element(), 0, "div", false);
    window_element->set_id("window");
    window_element->set_padding(40, Unit::Dp);
    menu.create_element<Label>(window_element, "Fennik", LabelStyle::Header);
    Button* button = menu.create_element<Button>(window_element, "Play", ButtonStyle::Primary, 72);
    button->set_width(300, Unit::Dp);
    menu.close();
    show_context(menu);
    for (int i = 0; i < 3; ++i) {
        present();
    }
    uidoc::Image drawn{W, H, readTexture(target.get())};
    for (size_t i = 0; i < drawn.pixels.size(); i += 4) std::swap(drawn.pixels[i], drawn.pixels[i + 2]);

    // The same page on the CPU, over the same black game image.
    uidoc::SoftwareRenderer reference(W, H);
    get_library_context()->render(reference);
    uidoc::Image expected = reference.image();
    for (size_t i = 0; i < expected.pixels.size(); i += 4) {
        const uint8_t alpha = expected.pixels[i + 3];
        for (int c = 0; c < 3; ++c) expected.pixels[i + c] = uint8_t(expected.pixels[i + c] * alpha / 255);
        expected.pixels[i + 3] = 255;
    }

    // The button's label is drawn in the pill text's green inside its box.
    const uidoc::Box box = button->get_base()->box();
    ASSERT_GT(box.width, 100.0f);
    int green = 0;
    for (int y = int(box.top); y < int(box.top + box.height); ++y) {
        for (int x = int(box.left); x < int(box.left + box.width); ++x) {
            const uint8_t* p = drawn.at(x, y);
            green += p[1] > 120 && p[1] > p[0] + 40 && p[1] > p[2] + 40;
        }
    }
    EXPECT_GT(green, 20) << "the button's label";
    int far = 0;
    uint64_t total = 0;
    for (size_t i = 0; i < drawn.pixels.size(); i++) {
        if (i % 4 == 3) continue;
        const int d = std::abs(int(drawn.pixels[i]) - int(expected.pixels[i]));
        total += uint64_t(d);
        if (d > 48) far++;
    }
    EXPECT_LT(far, W * H * 3 / 50) << "channels far apart";
    EXPECT_LT(double(total) / double(W * H * 3), 2.0);
    if (HasFailure()) {
        uidoc::write_png(drawn, (previous_folder / "ui_gpu_drawn.png").string());
        uidoc::write_png(expected, (previous_folder / "ui_gpu_expected.png").string());
    }
}

} // namespace
