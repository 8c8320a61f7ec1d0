// The VI renderer on the software device: the pictures it draws match the
// shader formulas, and its descriptor set follows the sampler.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "library_fixture.h"
#include "prism/frame/vi_renderer.h"
#include "prism/host_values.h"

namespace {

using namespace Prism;

// Only the size matters to the VI renderer.
struct SizedSwapChain : rhi::RenderSwapChain {
    // The window is as large as the render target. The stub hands out no textures, since the tests
    // draw into their own framebuffer.
    uint32_t width = 8, height = 8;
    bool present(uint32_t, rhi::RenderCommandSemaphore**, uint32_t) override { return true; }
    void wait() override {}
    bool resize() override { return true; }
    bool needsResize() const override { return false; }
    void setVsyncEnabled(bool) override {}
    bool isVsyncEnabled() const override { return false; }
    uint32_t getWidth() const override { return width; }
    uint32_t getHeight() const override { return height; }
    rhi::RenderTexture* getTexture(uint32_t) override { return nullptr; }
    uint32_t getTextureCount() const override { return 0; }
    bool acquireTexture(rhi::RenderCommandSemaphore*, uint32_t*) override { return false; }
    rhi::RenderWindow getWindow() const override { return {}; }
    bool isEmpty() const override { return false; }
    uint32_t getRefreshRate() const override { return 0; }
};

// Each source texel covers 2 x 2 output pixels.
constexpr uint32_t source = 4, output = 8;

// A 4 x 4 view: 4 half-lines at unit scale make 2 lines, rounded up to 4.
VI fourByFour(uint32_t status) {
    VI vi;
    vi.status = status;
    vi.width = source;
    // The two halves of each start register differ by 4: 5 - 1 across, 0x14 - 0x10 down.
    vi.horizontalStart = 0x00010005;
    vi.verticalStart = 0x00100014;
    vi.xScale = 0x400;
    vi.yScale = 0x400;
    return vi;
}

using Rgb = std::array<float, 3>;

class ViRegistersRendererTest : public prismtest::LibraryGpuTest {
protected:
    void SetUp() override {
        LibraryGpuTest::SetUp();
        // The base set-up can return without a device; the steps below would dereference null.
        if (!device) return;
        for (uint32_t i = 0; i < source * source; i++) {
            // Gives each texel its own colour without overflowing a byte: texel 5 is {80, 195,
            // 80}, texel 15 {240, 75, 240}. Blue depends on the column only.
            texels[i] = {uint8_t(i * 16), uint8_t(255 - i * 12), uint8_t(i % 4 * 80), 255};
        }
        input = device->createTexture(
            rhi::RenderTextureDesc::Texture2D(source, source, 1, rhi::RenderFormat::R8G8B8A8_UNORM));
        upload(input.get(), texels.data(), source, source, 4);
        target = device->createTexture(
            rhi::RenderTextureDesc::ColorTarget(output, output, rhi::RenderFormat::B8G8R8A8_UNORM));
        rhi::RenderFramebufferDesc desc;
        desc.colorAttachments.push_back(target.get());
        framebuffer = device->createFramebuffer(desc);
    }
    void releaseTestObjects() override {
        // Users go before what they use: the renderer, which draws from the input, then the
        // framebuffer, then its target.
        renderer.reset();
        framebuffer.reset();
        target.reset();
        input.reset();
    }

    VIRenderer::RenderParams params(uint32_t filtering, const VI& vi) {
        VIRenderer::RenderParams p;
        p.device = device.get();
        p.commandList = list.get();
        p.texture = input.get();
        p.swapChain = &swapChain;
        p.shaderLibrary = library.get();
        p.width = source;
        p.height = source;
        p.filtering = filtering;
        p.vi = vi;
        p.removeBlackBorders = true; // the 4 x 4 view fills the 8 x 8 window
        return p;
    }

    // Draws and reads back the output as RGBA bytes.
    std::vector<uint8_t> draw(const VIRenderer::RenderParams& p) {
        list->begin();
        // Both textures need their layouts before the clear and the draw: the input is sampled,
        // the target written.
        const std::array barriers{rhi::RenderTextureBarrier{input.get(), rhi::RenderTextureLayout::SHADER_READ},
                                  rhi::RenderTextureBarrier{target.get(), rhi::RenderTextureLayout::COLOR_WRITE}};
        list->barriers(rhi::RenderBarrierStage::GRAPHICS, nullptr, 0, barriers.data(), 2);
        list->setFramebuffer(framebuffer.get());
        // Magenta shows up in the comparison where the picture leaves a pixel uncovered.
        list->clearColor(0, rhi::RenderColor{1, 0, 1, 1});
        // Records into the same list through p.commandList, so it must stay between begin and end.
        renderer->render(p);
        list->end();
        executeAndWait(list.get());
        auto bgra = readTexture(target.get());
        // The target stores BGRA; swapping bytes 0 and 2 gives the RGBA order of texels.
        for (size_t i = 0; i < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
        return bgra;
    }

    // The texel an output pixel's centre samples with nearest filtering.
    Rgb texel(uint32_t x, uint32_t y) const {
        // The row is divided down before it's multiplied by the width: pixel (5, 3) gives row 1,
        // column 2, texel 6.
        const auto& t = texels[(y * source / output) * source + x * source / output];
        return {t[0] / 255.0f, t[1] / 255.0f, t[2] / 255.0f};
    }

    void expectPicture(const std::vector<uint8_t>& pixels, const std::function<Rgb(uint32_t, uint32_t)>& expected) {
        for (uint32_t y = 0; y < output; y++) {
            for (uint32_t x = 0; x < output; x++) {
                const Rgb want = expected(x, y);
                for (int c = 0; c < 3; c++) {
                    // Formulas may leave the range 0 to 1, as warm does with red 240: 240 / 255 *
                    // 1.10 is above 1, and the target can only hold 1. The tolerance of 1.5 steps
                    // allows for rounding.
                    EXPECT_NEAR(pixels[(y * output + x) * 4 + c], std::clamp(want[c], 0.0f, 1.0f) * 255.0f, 1.5)
                        << "pixel " << x << "," << y << " channel " << c;
                }
                EXPECT_EQ(pixels[(y * output + x) * 4 + 3], 255);
            }
        }
    }

    std::array<std::array<uint8_t, 4>, source * source> texels{};
    std::unique_ptr<rhi::RenderTexture> input, target;
    std::unique_ptr<rhi::RenderFramebuffer> framebuffer;
    SizedSwapChain swapChain;
    // Google Test builds a new fixture for each test, so no descriptor set carries over from
    // another test.
    std::unique_ptr<VIRenderer> renderer = std::make_unique<VIRenderer>();
};

TEST_F(ViRegistersRendererTest, NearestDrawsEachTexelOverItsScaledArea) {
    expectPicture(draw(params(0, fourByFour(2))), [&](uint32_t x, uint32_t y) { return texel(x, y); });
}

TEST_F(ViRegistersRendererTest, GammaAndPhotoFiltersFollowTheFormulas) {
    // The weights add up to 1, so white stays white.
    const auto luma = [](const Rgb& c) { return c[0] * 0.299f + c[1] * 0.587f + c[2] * 0.114f; };
    struct Row {
        const char* name;
        uint32_t status;
        int32_t filter;
        std::function<Rgb(const Rgb&)> formula;
    } rows[] = {
        {"gamma 1 / 2.2", 2 | 0x8, 0,
         [](const Rgb& c) { return Rgb{std::pow(c[0], 1 / 2.2f), std::pow(c[1], 1 / 2.2f), std::pow(c[2], 1 / 2.2f)}; }},
        {"black and white", 2, 1, [&](const Rgb& c) { return Rgb{luma(c), luma(c), luma(c)}; }},
        {"warm", 2, 3, [](const Rgb& c) { return Rgb{c[0] * 1.10f, c[1] * 1.02f, c[2] * 0.86f}; }},
        {"faded", 2, 6,
         [&](const Rgb& c) {
             // Pulls the channels toward the grey value, then squeezes the range: black becomes
             // 0.10, white 0.95.
             const float l = luma(c);
             Rgb out;
             for (int i = 0; i < 3; i++) out[i] = (l + (c[i] - l) * 0.65f) * 0.85f + 0.10f;
             return out;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The filter is a global that takes effect while drawing. It's set back right after the
        // draw, so the next row and other tests start from 0.
        host_values::photo_filter = row.filter;
        const auto pixels = draw(params(0, fourByFour(row.status)));
        host_values::photo_filter = 0;
        expectPicture(pixels, [&](uint32_t x, uint32_t y) { return row.formula(texel(x, y)); });
    }
}

TEST_F(ViRegistersRendererTest, VignetteDarkensTheCornersOnly) {
    host_values::photo_vignette = 1;
    const auto pixels = draw(params(0, fourByFour(2)));
    host_values::photo_vignette = 0;
    expectPicture(pixels, [&](uint32_t x, uint32_t y) {
        const float dx = (x + 0.5f) / output - 0.5f, dy = (y + 0.5f) / output - 0.5f;
        // Dimming starts at a distance of 0.35 / 1.2, about 0.29, from the middle, so the inner 4
        // x 4 pixels keep full brightness. At a corner pixel the distance is about 0.619, d is
        // 0.785 and dim about 0.515.
        const float d = std::clamp((1.2f * std::sqrt(dx * dx + dy * dy) - 0.35f) / 0.5f, 0.0f, 1.0f);
        const float dim = 1.0f - 0.55f * d * d * (3.0f - 2.0f * d);
        const Rgb c = texel(x, y);
        return Rgb{c[0] * dim, c[1] * dim, c[2] * dim};
    });
}

TEST_F(ViRegistersRendererTest, DescriptorSetIsRebuiltOnlyWhenTheSamplerChanges) {
    draw(params(1, fourByFour(2)));
    // Held for its address only: an equal pointer later means the set was kept.
    const auto* linearSet = renderer->descriptors();
    EXPECT_EQ(renderer->sampler(), library->linearSamplers.borderBorder.get());
    // Filtering 2 uses the same linear sampler, so nothing is rebuilt; the change to 0 below swaps
    // the sampler and with it the set.
    draw(params(2, fourByFour(2)));
    EXPECT_EQ(renderer->descriptors(), linearSet);
    draw(params(0, fourByFour(2)));
    EXPECT_NE(renderer->descriptors(), linearSet);
    EXPECT_EQ(renderer->sampler(), library->nearestSamplers.borderBorder.get());
    const auto* nearestSet = renderer->descriptors();
    draw(params(0, fourByFour(2)));
    EXPECT_EQ(renderer->descriptors(), nearestSet);
}

} // namespace
