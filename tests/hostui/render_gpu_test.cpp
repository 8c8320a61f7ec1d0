// The UI render interface on the software Vulkan device: a small page drawn
// through it into a cleared offscreen target matches the CPU rasteriser's
// picture of the same page.
#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

#include <fstream>

#include "gpu_fixture.h"
#include "hostui/render_interface.h"
#include "support/temp_folder.h"
#include "uidoc/context.h"
#include "uidoc/document.h"
#include "uidoc/element.h"
#include "uidoc/layout_fixture.h"
#include "uidoc/software_renderer.h"
#include "support/needs.h"

namespace {

constexpr int W = 160, H = 120;

struct Spot {
    int x, y;
    uint8_t r, g, b, a;
};

// Both pictures hold each spot's colour, within 2 of each channel.
void expect_spots(const uidoc::Image& drawn, const uidoc::Image& software, std::initializer_list<Spot> spots) {
    for (const Spot& s : spots) {
        for (const uidoc::Image* image : {&drawn, &software}) {
            const uint8_t* p = image->at(s.x, s.y);
            const uint8_t want[4] = {s.r, s.g, s.b, s.a};
            for (int k = 0; k < 4; k++)
                EXPECT_NEAR(p[k], want[k], 2) << (image == &drawn ? "drawn " : "software ") << s.x << "," << s.y;
        }
    }
}

class UiRenderGpu : public rhitest::GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        if (IsSkipped()) return;
        if (!uidoc::test::load_test_fonts()) SKIP_FOR_MISSING_NEED("test fonts are not installed");
        target = device->createTexture(rhi::RenderTextureDesc::ColorTarget(W, H, rhi::RenderFormat::B8G8R8A8_UNORM));
        ASSERT_TRUE(target);
        framebuffer = device->createFramebuffer({{target.get()}});
        ui = std::make_unique<hostui::RmlRenderInterface_Prism_impl>(renderInterface.get(), device.get());
    }
    void releaseDeviceObjects() override {
        ui.reset();
        framebuffer.reset();
        target.reset();
    }

    // One frame of the context through the interface; the target's pixels
    // as R, G, B, A rows.
    uidoc::Image draw(uidoc::Context& context) {
        list->begin();
        list->barriers(rhi::RenderBarrierStage::GRAPHICS,
                       rhi::RenderTextureBarrier::Layout(target.get(), rhi::RenderTextureLayout::COLOR_WRITE));
        list->setFramebuffer(framebuffer.get());
        list->clearColor(0, rhi::RenderColor{0, 0, 0, 0});
        ui->start(list.get(), W, H, framebuffer.get());
        context.render(*ui);
        ui->end(list.get(), framebuffer.get());
        list->end();
        executeAndWait(list.get());
        uidoc::Image image{W, H, readTexture(target.get())};
        for (size_t i = 0; i < image.pixels.size(); i += 4) std::swap(image.pixels[i], image.pixels[i + 2]);
        return image;
    }

    std::unique_ptr<rhi::RenderTexture> target;
    std::unique_ptr<rhi::RenderFramebuffer> framebuffer;
    std::unique_ptr<hostui::RmlRenderInterface_Prism_impl> ui;
};

TEST_F(UiRenderGpu, APageMatchesTheSoftwareRasteriser) {
    ASSERT_FALSE(ui->multisampling()) << "the software device offers no 8-sample targets";
    test::TempFolder folder;
    // A 16x16 picture: red left half, translucent blue right half.
    std::vector<uint8_t> pixels(16 * 16 * 4);
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) {
            uint8_t* p = &pixels[size_t(y * 16 + x) * 4];
            if (x < 8) p[0] = 220, p[3] = 255;
            else p[2] = 200, p[3] = 128;
        }
    }
    const std::string picture = (folder / "picture.png").string();
    ASSERT_TRUE(stbi_write_png(picture.c_str(), 16, 16, 4, pixels.data(), 16 * 4));
    std::ifstream file(picture, std::ios::binary);
    ui->queue_image_from_bytes(picture, std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {}));

    uidoc::Context context("main", W, H);
    uidoc::Document* page = context.load_document(
        "<style>div { display: block; } body { font-family: Inter; font-size: 14px; }</style><body>"
        "<div style='position: absolute; left: 8px; top: 8px; width: 60px; height: 40px; border-radius: 10px;"
        " background-color: #30a050;'></div>"
        "<div style='position: absolute; left: 80px; top: 6px; color: #ffffff;'>Fennik</div>"
        "<img src='" + picture + "' style='position: absolute; left: 10px; top: 60px; width: 32px; height: 32px;'/>"
        "<div style='position: absolute; left: 60px; top: 60px; width: 30px; height: 30px; overflow: hidden;'>"
        "<div style='width: 60px; height: 60px; background-color: #e0c020;'></div></div>"
        "<div style='position: absolute; left: 110px; top: 60px; width: 30px; height: 30px; transform: rotate(30deg);"
        " background-color: #4060ff;'></div></body>");
    ASSERT_NE(page, nullptr);
    page->show(uidoc::FocusFlag::None);
    context.update();

    uidoc::SoftwareRenderer reference(W, H);
    context.render(reference);
    const uidoc::Image expected = reference.image();
    const uidoc::Image drawn = draw(context);
    EXPECT_TRUE(log.take().empty());

    // Edges may fall on the other side of a pixel centre; text and images
    // are filtered slightly differently. Everything else must agree.
    int far = 0;
    uint64_t total = 0;
    for (size_t i = 0; i < drawn.pixels.size(); i++) {
        const int d = std::abs(int(drawn.pixels[i]) - int(expected.pixels[i]));
        total += uint64_t(d);
        if (d > 48) far++;
    }
    const double mean = double(total) / double(drawn.pixels.size());
    EXPECT_LT(far, W * H * 4 / 50) << "channels far apart";
    EXPECT_LT(mean, 2.0);
    // Spot checks inside each shape.
    const struct {
        int x, y;
        uint8_t r, g, b, a;
    } spots[] = {{38, 28, 0x30, 0xa0, 0x50, 255}, {14, 76, 220, 0, 0, 255}, {75, 75, 0xe0, 0xc0, 0x20, 255},
                 {95, 75, 0, 0, 0, 0},            {125, 75, 0x40, 0x60, 0xff, 255}, {3, 3, 0, 0, 0, 0}};
    for (const auto& s : spots) {
        const uint8_t* p = drawn.at(s.x, s.y);
        EXPECT_NEAR(p[0], s.r, 3) << s.x << "," << s.y;
        EXPECT_NEAR(p[1], s.g, 3) << s.x << "," << s.y;
        EXPECT_NEAR(p[2], s.b, 3) << s.x << "," << s.y;
        EXPECT_NEAR(p[3], s.a, 3) << s.x << "," << s.y;
    }
    if (testing::Test::HasFailure()) {
        uidoc::write_png(drawn, "ui_render_gpu_drawn.png");
        uidoc::write_png(expected, "ui_render_gpu_expected.png");
    }
}

// Opacity fades an element with its children as one group: the layer is
// composited at half over the cleared (transparent) target, so where the
// blue child covers the red parent only blue shows, at alpha 128, as the
// software rasteriser draws it. Fading each element alone would leave a
// quarter of red and alpha 191 there.
TEST_F(UiRenderGpu, AFadedGroupCompositesAsOne) {
    uidoc::Context context("main", W, H);
    uidoc::Document* page = context.load_document(
        "<style>div { display: block; }</style><body>"
        "<div style='position: absolute; left: 10px; top: 10px; width: 80px; height: 60px; background-color: #ff0000;"
        " opacity: 0.5;'><div style='width: 40px; height: 30px; background-color: #0000ff;'></div></div></body>");
    ASSERT_NE(page, nullptr);
    page->show(uidoc::FocusFlag::None);
    context.update();
    EXPECT_FALSE(ui->has_layers()) << "layers only within a frame that names its target";

    uidoc::SoftwareRenderer reference(W, H);
    context.render(reference);
    const uidoc::Image drawn = draw(context);
    expect_spots(drawn, reference.image(), {{20, 20, 0, 0, 128, 128}, {70, 60, 128, 0, 0, 128}, {120, 100, 0, 0, 0, 0}});
}

// A rounded overflow clip cuts its content to the rounded shape through a
// layer composited by the shape's mesh, smooth at the curve: in flow, and
// for a positioned child under a transform, as the software rasteriser
// draws it. The corners of both clips stay transparent.
TEST_F(UiRenderGpu, RoundedClipsCutAsTheSoftwareRasteriserDoes) {
    uidoc::Context context("main", W, H);
    uidoc::Document* page = context.load_document(
        "<style>div { display: block; }</style><body>"
        "<div style='position: absolute; left: 10px; top: 10px; width: 60px; height: 60px; border-radius: 30px;"
        " overflow: hidden;'><div style='height: 60px; background-color: #ffffff;'></div></div>"
        "<div style='position: absolute; left: 90px; top: 10px; width: 60px; height: 60px; border-radius: 20px;"
        " overflow: hidden; transform: rotate(10deg);'><div style='position: relative; height: 60px;"
        " background-color: #20c040;'></div></div></body>");
    ASSERT_NE(page, nullptr);
    page->show(uidoc::FocusFlag::None);
    context.update();

    uidoc::SoftwareRenderer reference(W, H);
    context.render(reference);
    const uidoc::Image drawn = draw(context);
    int far = 0;
    double covered = 0, expected_cover = 0;
    for (size_t i = 0; i < drawn.pixels.size(); i++) {
        far += std::abs(int(drawn.pixels[i]) - int(reference.image().pixels[i])) > 24;
        if (i % 4 == 3) covered += drawn.pixels[i] / 255.0, expected_cover += reference.image().pixels[i] / 255.0;
    }
    EXPECT_LT(far, 40) << "channels far apart";
    EXPECT_NEAR(covered, expected_cover, expected_cover / 100) << "the clipped area";
    expect_spots(drawn, reference.image(),
                 {{12, 12, 0, 0, 0, 0}, {40, 40, 255, 255, 255, 255}, {120, 40, 0x20, 0xc0, 0x40, 255}});
    // (-27, -27) from the rotated clip's middle, turned by 10 degrees: in
    // its box but 24 px from its corner's centre, beyond the 20 px curve.
    EXPECT_LT(drawn.at(98, 8)[3], 8) << "the rotated clip's top-left corner";
    if (testing::Test::HasFailure()) {
        uidoc::write_png(drawn, "ui_rounded_clip_drawn.png");
        uidoc::write_png(reference.image(), "ui_rounded_clip_expected.png");
    }
}

} // namespace
