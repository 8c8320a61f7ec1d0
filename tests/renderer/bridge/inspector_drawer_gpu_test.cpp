// ImGui's draw lists drawn through the kit: shapes land where ImGui placed
// them, in their colour, cut by their clip rectangles.
#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <memory>

#include "gpu_fixture.h"
#include "inspector_drawer.h"

namespace {

using namespace rhi;

// Each test fills ImGui's foreground draw list, has the drawer record it into a 64 x 48 colour
// target on the device, and compares single pixels of the copy read back. SetUp makes the ImGui
// context, the target and the drawer; drawFrame then does the whole trip from NewFrame to the
// read-back, and at picks a pixel out of the bytes it returns.
constexpr uint32_t W = 64, H = 48;
using Pixel = std::array<uint8_t, 4>;

class InspectorDrawerTest : public rhitest::GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // With a null file name ImGui neither loads nor saves a layout, so runs do not affect each
        // other.
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(float(W), float(H));
        target = device->createTexture(RenderTextureDesc::ColorTarget(W, H, RenderFormat::B8G8R8A8_UNORM));
        framebuffer = device->createFramebuffer({{target.get()}});
        drawer = std::make_unique<Prism::InspectorDrawer>(device.get(), RenderFormat::B8G8R8A8_UNORM);
    }
    void releaseDeviceObjects() override {
        // The framebuffer refers to the target, so it goes first. The context is checked because
        // SetUp may have returned before making one.
        drawer.reset();
        framebuffer.reset();
        target.reset();
        if (ImGui::GetCurrentContext() != nullptr) ImGui::DestroyContext();
    }

    // Draws one ImGui frame whose foreground list `build` fills over black.
    template <typename Build>
    std::vector<uint8_t> drawFrame(Build build) {
        ImGui::NewFrame();
        build(*ImGui::GetForegroundDrawList());
        // Render closes the draw lists; GetDrawData is valid only from here until the next
        // NewFrame.
        ImGui::Render();
        list->begin();
        list->barriers(RenderBarrierStage::GRAPHICS, RenderTextureBarrier::Layout(target.get(), RenderTextureLayout::COLOR_WRITE));
        list->setFramebuffer(framebuffer.get());
        list->clearColor(0, {0.0f, 0.0f, 0.0f, 1.0f});
        drawer->record(list.get(), *ImGui::GetDrawData(), W, H);
        list->end();
        executeAndWait(list.get());
        return readTexture(target.get());
    }
    static Pixel at(const std::vector<uint8_t>& pixels, uint32_t x, uint32_t y) {
        // Rows are read as tightly packed, four bytes a pixel: (10, 8) starts at byte (8 * 64 +
        // 10) * 4 = 2088.
        const uint8_t* p = pixels.data() + (y * W + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    std::unique_ptr<RenderTexture> target;
    std::unique_ptr<RenderFramebuffer> framebuffer;
    std::unique_ptr<Prism::InspectorDrawer> drawer;
};

TEST_F(InspectorDrawerTest, RectanglesLandWhereImGuiPutThemInTheirColours) {
    const auto pixels = drawFrame([](ImDrawList& draw) {
        draw.AddRectFilled(ImVec2(4, 4), ImVec2(20, 12), IM_COL32(255, 0, 0, 255)); // top left
        draw.AddRectFilled(ImVec2(40, 32), ImVec2(60, 44), IM_COL32(0, 0, 255, 255)); // bottom right
    });
    const Pixel black{0, 0, 0, 255}, red{0, 0, 255, 255}, blue{255, 0, 0, 255}; // stored B, G, R, A
    EXPECT_EQ(at(pixels, 10, 8), red);
    EXPECT_EQ(at(pixels, 50, 38), blue);
    EXPECT_EQ(at(pixels, 10, 38), black) << "y grows downwards";
    EXPECT_EQ(at(pixels, 50, 8), black);
    // The rectangle from 4 to 20 covers columns 4 to 19, so 3 and 20 are the nearest columns
    // outside it.
    EXPECT_EQ(at(pixels, 3, 8), black) << "the rectangle's edges stay where they were";
    EXPECT_EQ(at(pixels, 20, 8), black);
}

TEST_F(InspectorDrawerTest, AClipRectangleCutsTheShapeAndTranslucentColourBlends) {
    const auto pixels = drawFrame([](ImDrawList& draw) {
        draw.PushClipRect(ImVec2(0, 0), ImVec2(32, float(H)));
        draw.AddRectFilled(ImVec2(16, 8), ImVec2(48, 24), IM_COL32(0, 255, 0, 255));
        draw.PopClipRect();
        draw.AddRectFilled(ImVec2(8, 32), ImVec2(24, 40), IM_COL32(255, 255, 255, 128));
    });
    EXPECT_EQ(at(pixels, 24, 16), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(at(pixels, 40, 16), (Pixel{0, 0, 0, 255})) << "outside the clip rectangle";
    // White at alpha 128 over black gives 255 * 128 / 255 = 128; the tolerance of 2 allows for
    // rounding in the blend.
    const Pixel half = at(pixels, 16, 36);
    for (int c = 0; c < 3; c++) EXPECT_NEAR(half[c], 128, 2) << "channel " << c;
}

} // namespace
