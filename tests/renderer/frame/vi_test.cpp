// The VI registers' derived values, the history's frame rate, where the VI
// renderer places the picture and the constants it gives its shader, and
// the size a photo of the shown image is taken at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "prism/frame/format_bytes.h"
#include "prism/frame/vi.h"
#include "prism/frame/vi_renderer.h"
#include "prism/host_values.h"
#include "support/ntsc_vi.h"

namespace {

using Prism::VI;
using Prism::VIHistory;
using Prism::VIRenderer;

constexpr uint32_t type16 = 2, type32 = 3, serrate = 0x40, gammaOn = 0x8;

using test::ntscVi;

VI with(VI vi, uint32_t VI::*field, uint32_t value) {
    vi.*field = value;
    return vi;
}

TEST(ViRegisters, ViewRectFollowsScanOutGeometry) {
    VI serrated = with(ntscVi(), &VI::status, type16 | serrate);
    serrated.width = 640;
    struct Row {
        const char* name;
        VI vi;
        uint32_t width, height;
    } rows[] = {
        {"ntsc: 237 lines round up to 240", ntscVi(), 320, 240},
        // 479 half-lines: 239.5 lines round to 240 (not down to 239), which
        // the multiple of four then takes to 244.
        {"half a line rounds up, 240 to 244", with(ntscVi(), &VI::verticalStart, 0x00250204), 320, 244},
        {"serrated at unit x scale keeps the width", with(serrated, &VI::xScale, 0x400), 640, 240},
        {"serrated double-width frame halves x", serrated, 320, 476},
        {"no width shows nothing", with(ntscVi(), &VI::width, 0), 0, 0},
        {"no vertical range shows nothing", with(ntscVi(), &VI::verticalStart, 0x00250025), 0, 0},
        // Sound handling of registers that would wrap or divide by zero.
        {"vertical end before start", with(ntscVi(), &VI::verticalStart, 0x01FF0025), 0, 0},
        {"x scale 0", with(ntscVi(), &VI::xScale, 0), 0, 0},
        {"y scale 0", with(ntscVi(), &VI::yScale, 0), 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto view = row.vi.viewRect();
        EXPECT_EQ(view[0], row.width);
        EXPECT_EQ(view[1], row.height);
    }
}

TEST(ViRegisters, VisibilityAndPixelSize) {
    struct Row {
        const char* name;
        VI vi;
        bool visible;
        uint8_t pixelSize;
    } rows[] = {
        {"16-bit", ntscVi(), true, 2},
        {"32-bit", with(ntscVi(), &VI::status, type32), true, 3},
        {"blank", with(ntscVi(), &VI::status, 0), false, 0},
        {"reserved type", with(ntscVi(), &VI::status, 1), true, 0},
        {"no horizontal start", with(ntscVi(), &VI::horizontalStart, 0x000002EC), false, 2},
        {"vertical end before start", with(ntscVi(), &VI::verticalStart, 0x01FF0025), false, 2},
        {"y scale 0", with(ntscVi(), &VI::yScale, 0x00010000), false, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.vi.visible(), row.visible);
        EXPECT_EQ(row.vi.pixelSizeCode(), row.pixelSize);
    }
}

TEST(ViRegisters, FramebufferAddressStepsBackOverTheOddField) {
    VI interlaced32 = with(ntscVi(), &VI::status, type32 | serrate);
    interlaced32.width = 640;
    interlaced32.currentLine = 1;
    struct Row {
        const char* name;
        VI vi;
        uint32_t address;
    } rows[] = {
        {"16-bit one line back", ntscVi(), 0x100000},
        {"origin below one line stays", with(ntscVi(), &VI::origin, 0x200), 0x200},
        {"32-bit odd field two lines back", interlaced32, 0x100280 - 5120},
        {"32-bit even field one line back", with(interlaced32, &VI::currentLine, 2), 0x100280 - 2560},
        {"blank type returns the origin", with(ntscVi(), &VI::status, 0), 0x100280},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.vi.framebufferAddress(), row.address);
    }
}

TEST(ViRegisters, GammaScalesAndComparisons) {
    EXPECT_EQ(ntscVi().gamma(), 1.0f);
    const float corrected = with(ntscVi(), &VI::status, type16 | gammaOn).gamma();
    uint32_t bits;
    std::memcpy(&bits, &corrected, sizeof(bits));
    EXPECT_EQ(bits, 0x3EE8BA2Eu);

    const VI scaled = with(ntscVi(), &VI::xScale, 0x00800200);
    EXPECT_EQ(scaled.xScaleDivisor(), 2.0f);
    EXPECT_EQ(scaled.xOffset(), 0.125f);
    EXPECT_EQ(scaled.yScaleDivisor(), 1.0f);

    // Origin and status are not geometry; the scale's offset field is.
    const VI base = ntscVi();
    EXPECT_TRUE(base.sameDisplayGeometry(with(base, &VI::origin, 0x200000)));
    EXPECT_TRUE(base.sameDisplayGeometry(with(base, &VI::status, type32)));
    EXPECT_TRUE(base.sameDisplayGeometry(with(base, &VI::verticalStart, 0xFC2501FF)));
    EXPECT_FALSE(base.sameDisplayGeometry(scaled));
    // Each compared field alone tells two snapshots apart.
    const struct {
        const char* name;
        uint32_t VI::*field;
        uint32_t value;
    } geometry[] = {
        {"width", &VI::width, 640},
        {"horizontal start", &VI::horizontalStart, 0x006D02EC},
        {"horizontal end", &VI::horizontalStart, 0x006C02ED},
        {"vertical start", &VI::verticalStart, 0x002601FF},
        {"vertical end", &VI::verticalStart, 0x002501FE},
        {"x scale", &VI::xScale, 0x201},
        {"x offset", &VI::xScale, 0x00010200},
        {"y scale", &VI::yScale, 0x401},
        {"y offset", &VI::yScale, 0x00010400},
    };
    for (const auto& row : geometry) {
        EXPECT_FALSE(base.sameDisplayGeometry(with(base, row.field, row.value))) << row.name;
    }
    EXPECT_TRUE(base.differs(with(base, &VI::burst, 1)));
    EXPECT_FALSE(base.differs(ntscVi()));
}

TEST(ViRegisters, HistoryGameRefreshRate) {
    struct Row {
        std::vector<uint32_t> intervals;
        uint32_t rate;
    } rows[] = {
        {{2, 2, 2}, 30}, {{3, 3, 3}, 20}, {{1, 1, 1}, 60}, {{2, 3, 2}, 0}, {{2, 2}, 0}, {{}, 0},
        {{5, 3, 3, 3}, 20}, // only the last three count
    };
    for (const Row& row : rows) {
        VIHistory history;
        for (uint32_t interval : row.intervals) history.pushInterval(interval);
        EXPECT_EQ(history.gameRefreshRate(), row.rate) << ::testing::PrintToString(row.intervals);
    }

    VIHistory history;
    for (uint32_t width : {320u, 640u, 480u, 256u}) history.pushVI(with(ntscVi(), &VI::width, width), width);
    EXPECT_EQ(history.current().width, 256u);
    EXPECT_EQ(history.current().vi.width, 256u);
    EXPECT_EQ(history.entries[0].width, 480u);
}

TEST(ViRegisters, OutputRectFitsThePictureIntoTheWindow) {
    struct Row {
        const char* name;
        uint32_t windowWidth, windowHeight;
        std::array<float, 2> scale;
        uint32_t downsample;
        bool crop;
        VI vi;
        rhi::RenderViewport viewport;
        rhi::RenderRect scissor;
    } rows[] = {
        {"1080p pillarboxed", 1920, 1080, {1, 1}, 1, false, ntscVi(), {240, 0, 1440, 1080, 0, 1}, {240, 0, 1680, 1080}},
        {"4:3 stretched to 16:9 fills", 1920, 1080, {4.0f / 3.0f, 1}, 1, false, ntscVi(), {0, 0, 1920, 1080, 0, 1},
         {0, 0, 1920, 1080}},
        {"720p at scale 2", 1280, 720, {2, 2}, 1, false, ntscVi(), {160, 0, 960, 720, 0, 1}, {160, 0, 1120, 720}},
        {"downsample keeps the fit", 1280, 720, {4, 4}, 2, false, ntscVi(), {160, 0, 960, 720, 0, 1},
         {160, 0, 1120, 720}},
        {"tall window letterboxed", 640, 960, {1, 1}, 1, false, ntscVi(), {0, 240, 640, 480, 0, 1}, {0, 240, 640, 720}},
        // Cropped to the 320 x 476 view of a serrated frame: fits the height.
        {"cropped to the view", 1920, 1080, {1, 1}, 1, true,
         with(with(ntscVi(), &VI::status, type16 | serrate), &VI::width, 640),
         {960.0f - 160.0f * 1080.0f / 476.0f, 0, 320.0f * 1080.0f / 476.0f, 1080, 0, 1}, {597, 0, 1323, 1080}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        rhi::RenderViewport viewport;
        rhi::RenderRect scissor;
        VIRenderer::computeOutputRect(row.windowWidth, row.windowHeight, row.vi, row.scale, row.downsample, row.crop,
                                      viewport, scissor);
        EXPECT_NEAR(viewport.x, row.viewport.x, 1e-3);
        EXPECT_NEAR(viewport.y, row.viewport.y, 1e-3);
        EXPECT_NEAR(viewport.width, row.viewport.width, 1e-3);
        EXPECT_NEAR(viewport.height, row.viewport.height, 1e-3);
        EXPECT_EQ(viewport.minDepth, 0.0f);
        EXPECT_EQ(viewport.maxDepth, 1.0f);
        EXPECT_EQ(scissor.left, row.scissor.left);
        EXPECT_EQ(scissor.top, row.scissor.top);
        EXPECT_EQ(scissor.right, row.scissor.right);
        EXPECT_EQ(scissor.bottom, row.scissor.bottom);
    }
}

// A mode of 292 pixels over the line's 640 half-pixels (x scale 292/640
// in 2.10) and 216 lines over the field's 237: a 292 x 216 view, wider
// than 4:3, whose edges fall between window pixels.
VI narrowPixelVi() {
    VI vi = ntscVi();
    vi.status = 0x3202;
    vi.width = 292;
    vi.xScale = 292 * 1024 / 640;
    vi.yScale = 0x3A1;
    return vi;
}

TEST(ViRegisters, ShownImageSizeIsTheTextureRegionAsTheWindowDrawsIt) {
    struct Row {
        const char* name;
        VI vi;
        uint32_t windowWidth, windowHeight;
        std::array<float, 2> scale;
        uint32_t downsample, width, height; // the texture region
        uint32_t shownWidth, shownHeight;
    } rows[] = {
        {"console image in a 1600 x 900 window", ntscVi(), 1600, 900, {1, 1}, 1, 320, 240, 1200, 900},
        {"a region smaller than the view keeps its share", ntscVi(), 1600, 900, {1, 1}, 1, 292, 216, 1095, 810},
        {"scaled image fitting its place", ntscVi(), 1280, 720, {3, 3}, 1, 960, 720, 960, 720},
        {"scaled image larger than its place", ntscVi(), 1280, 720, {4, 4}, 1, 1280, 960, 960, 720},
        {"downsampled image", ntscVi(), 1280, 720, {4, 4}, 2, 640, 480, 960, 720},
        // The window draws 1216.67 pixels from 191.67: pixels 192 to 1407.
        {"view edges between pixels in a 1600 x 900 window", narrowPixelVi(), 1600, 900, {1, 1}, 1, 292, 216, 1216,
         900},
        {"scaled view edges between pixels", narrowPixelVi(), 1600, 900, {3, 3}, 1, 876, 648, 1216, 900},
        {"view edges between pixels in a 1280 x 720 window", narrowPixelVi(), 1280, 720, {1, 1}, 1, 292, 216, 974,
         720},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VIRenderer::RenderParams params;
        params.vi = row.vi;
        params.resolutionScale = row.scale;
        params.downsample = row.downsample;
        params.width = row.width;
        params.height = row.height;
        params.removeBlackBorders = true;
        const auto shown = VIRenderer::shownImageSize(row.windowWidth, row.windowHeight, params);
        EXPECT_EQ(shown[0], row.shownWidth);
        EXPECT_EQ(shown[1], row.shownHeight);
        // A region holding the whole view is as large as the window draws it.
        const auto view = row.vi.viewRect();
        if (row.width * row.downsample == uint32_t(view[0] * row.scale[0]) &&
            row.height * row.downsample == uint32_t(view[1] * row.scale[1])) {
            rhi::RenderViewport viewport;
            rhi::RenderRect scissor;
            VIRenderer::computeOutputRect(row.windowWidth, row.windowHeight, row.vi, row.scale, row.downsample, true,
                                          viewport, scissor);
            EXPECT_EQ(int32_t(shown[0]), scissor.right - scissor.left);
            EXPECT_EQ(int32_t(shown[1]), scissor.bottom - scissor.top);
        }
    }
}

TEST(ViRegisters, ShownTexelsAreTheViewAtTheTargetsScaleWhereTheTargetHoldsIt) {
    struct Row {
        const char* name;
        std::array<float, 2> scale;
        uint32_t downsample, width, height; // the texture region
        uint32_t shownWidth, shownHeight;
    } rows[] = {
        {"target the view's size", {1, 1}, 1, 320, 240, 320, 240},
        {"target drawn past the view", {1, 1}, 1, 336, 248, 320, 240},
        {"scaled target drawn past the view", {3.75f, 3.75f}, 1, 1218, 912, 1200, 900},
        {"downsampled target drawn past the view", {4, 4}, 2, 660, 496, 640, 480},
        {"target smaller than the view keeps its own", {1, 1}, 1, 292, 216, 292, 216},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VIRenderer::RenderParams params;
        params.vi = ntscVi();
        params.resolutionScale = row.scale;
        params.downsample = row.downsample;
        params.width = row.width;
        params.height = row.height;
        const auto shown = VIRenderer::shownTexels(params);
        EXPECT_EQ(shown[0], row.shownWidth);
        EXPECT_EQ(shown[1], row.shownHeight);
    }
}

TEST(ViRegisters, PixelsResizedToTheNearestKeepEachPixelWhole) {
    // Three by two pixels of eight distinct bytes each, rows padded to 32.
    constexpr uint32_t bpp = 8, pitch = 32;
    std::vector<uint8_t> source(pitch * 2, 0xEE);
    for (uint32_t y = 0; y < 2; y++) {
        for (uint32_t x = 0; x < 3; x++) {
            for (uint32_t b = 0; b < bpp; b++) source[y * pitch + x * bpp + b] = uint8_t(y * 64 + x * 16 + b);
        }
    }
    const auto pixel_of = [&](const std::vector<uint8_t>& out, uint32_t width, uint32_t x, uint32_t y) {
        return int(out[(y * width + x) * bpp]);  // first byte names the source pixel
    };
    struct Row {
        const char* name;
        uint32_t width, height;
        std::vector<std::vector<int>> rows; // source pixel id (y * 64 + x * 16) per output pixel
    } rows[] = {
        {"doubled", 6, 4, {{0, 0, 16, 16, 32, 32}, {0, 0, 16, 16, 32, 32}, {64, 64, 80, 80, 96, 96}, {64, 64, 80, 80, 96, 96}}},
        {"by a third more", 4, 3, {{0, 16, 16, 32}, {64, 80, 80, 96}, {64, 80, 80, 96}}},
        {"same size", 3, 2, {{0, 16, 32}, {64, 80, 96}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<uint8_t> out =
            Prism::resizePixelsNearest(source.data(), 3, 2, pitch, bpp, row.width, row.height);
        ASSERT_EQ(out.size(), size_t(row.width) * row.height * bpp);
        for (uint32_t y = 0; y < row.height; y++) {
            for (uint32_t x = 0; x < row.width; x++) {
                EXPECT_EQ(pixel_of(out, row.width, x, y), row.rows[y][x]) << x << "," << y;
                // The whole pixel travels, never the padding.
                EXPECT_EQ(out[(y * row.width + x) * bpp + bpp - 1], row.rows[y][x] + bpp - 1);
            }
        }
    }
}

TEST(ViRegisters, ShaderConstantsCarryTheViewAndPhotoMode) {
    namespace hv = Prism::host_values;
    VIRenderer::RenderParams params;
    params.vi = with(ntscVi(), &VI::status, type16 | gammaOn);
    params.resolutionScale = {3.0f, 2.0f};
    params.downsample = 2;
    params.width = 1024;
    params.height = 512;

    hv::photo_filter = 2;
    hv::photo_vignette = 1;
    hv::photo_tilt_degrees = -45;
    const auto cb = VIRenderer::shaderConstants(params);
    hv::photo_filter = 0;
    hv::photo_vignette = 0;
    hv::photo_tilt_degrees = 0;

    // The view, not the crop, sizes the video resolution.
    EXPECT_EQ(cb.videoResolution[0], 480.0f);
    EXPECT_EQ(cb.videoResolution[1], 240.0f);
    EXPECT_EQ(cb.textureResolution[0], 1024.0f);
    EXPECT_EQ(cb.textureResolution[1], 512.0f);
    EXPECT_EQ(cb.gamma, 1.0f / 2.2f);
    EXPECT_EQ(cb.fennikFilter, 2.0f);
    EXPECT_EQ(cb.fennikVignette, 1.0f);
    EXPECT_NEAR(cb.fennikTilt, -0.7853982f, 1e-7);
    EXPECT_EQ(VIRenderer::shaderConstants(params).fennikTilt, 0.0f);
}

} // namespace
