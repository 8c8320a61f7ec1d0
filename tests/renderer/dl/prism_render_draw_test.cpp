// prism-render drawing its scene on the graphics device: the PNG of the
// colour image, the rectangle dumps while dumping textures, the one line of
// a failed write, and the rate of repeated frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "support/tool_run.h"
#include "support/needs.h"

namespace {

size_t lineCount(const std::filesystem::path& file) {
    std::ifstream in(file);
    size_t lines = 0;
    for (std::string line; std::getline(in, line);) lines++;
    return lines;
}

TEST(PrismRenderDraw, WritesTheColourImageTheRendererLeftInConsoleMemory) {
    test::TempFolder folder;
    setenv("PRISM_DUMP_TEXTURES", (folder / "dumps").c_str(), 1);
    const test::ToolRun run = test::run_tool(folder, PRISM_RENDER_TOOL, {(folder / "scene.png").string()});
    unsetenv("PRISM_DUMP_TEXTURES");
    if (run.err.find("no usable graphics device") != std::string::npos) SKIP_FOR_MISSING_NEED("no graphics device");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "wrote " + (folder / "scene.png").string() + ": 320x240 RGBA16 at 0x00100000\n");

    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load((folder / "scene.png").c_str(), &width, &height, &channels, 4);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    // The fill colour 0xF801 (red, coverage set) where nothing else is drawn.
    for (const auto& [x, y] : {std::pair{300, 10}, std::pair{5, 230}, std::pair{310, 230}}) {
        const stbi_uc* p = pixels + (y * width + x) * 4;
        EXPECT_EQ(p[0], 255) << x << "," << y;
        EXPECT_EQ(p[1], 0) << x << "," << y;
        EXPECT_EQ(p[2], 0) << x << "," << y;
        EXPECT_EQ(p[3], 255) << x << "," << y;
    }
    // The two triangles the vertex pass placed: the shaded one (screen
    // corners (64, 60), (256, 60), (160, 204)) and the lit one ((16, 192),
    // (112, 192), (64, 240)).
    for (const auto& [x, y] : {std::pair{160, 100}, std::pair{64, 200}}) {
        const stbi_uc* p = pixels + (y * width + x) * 4;
        EXPECT_FALSE(p[0] == 255 && p[1] == 0 && p[2] == 0) << "no triangle at " << x << "," << y;
    }
    // The copy-mode rectangle at (32, 32) holds the 16 x 16 texture as it
    // is: texel i is i * 0x0101 | 1, each 5-bit channel widened.
    uint32_t wrong = 0;
    for (int i = 0; i < 16 * 16; i++) {
        const uint16_t texel = uint16_t(i * 0x0101 | 1);
        const stbi_uc* p = pixels + ((32 + i / 16) * width + 32 + i % 16) * 4;
        for (int c = 0; c < 3; c++) {
            const int v = (texel >> (11 - 5 * c)) & 31;
            wrong += p[c] != ((v << 3) | (v >> 2)) ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0u) << "texel channels that differ";
    stbi_image_free(pixels);
    // The scene's textured rectangles (the 16 x 16 texture and the sprite
    // background), each logged once with its place.
    EXPECT_EQ(lineCount(folder / "dumps" / "rect_hashes.txt"), 2u);
    EXPECT_EQ(lineCount(folder / "dumps" / "rect_places.txt"), 2u);
}

// In a folder that is not there, or over a folder (with a file in it, which
// stays): one line, and no temporary file left.
TEST(PrismRenderDraw, AnImageThatCannotBeWrittenFailsWithOneLine) {
    test::TempFolder folder;
    std::filesystem::create_directories(folder / "taken.png");
    test::write_text(folder / "taken.png" / "inside", "kept");
    for (const std::filesystem::path& target : {folder / "missing" / "scene.png", folder / "taken.png"}) {
        SCOPED_TRACE(target.string());
        const test::ToolRun run = test::run_tool(folder, PRISM_RENDER_TOOL, {target.string()});
        if (run.err.find("no usable graphics device") != std::string::npos) SKIP_FOR_MISSING_NEED("no graphics device");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "prism-render: cannot write " + target.string() + "\n");
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_FALSE(std::filesystem::exists(target.string() + ".tmp"));
    }
    EXPECT_EQ(test::read_text(folder / "taken.png" / "inside"), "kept");
}

// Repeated frames run on one renderer state: the textures of the first stay
// known, so each textured rectangle is still logged once for the run.
TEST(PrismRenderDraw, RepeatedFramesPrintTheirRateAndKeepOneRendererState) {
    test::TempFolder folder;
    setenv("PRISM_DUMP_TEXTURES", (folder / "dumps").c_str(), 1);
    const test::ToolRun run = test::run_tool(folder, PRISM_RENDER_TOOL, {"--frames", "3"});
    unsetenv("PRISM_DUMP_TEXTURES");
    if (run.err.find("no usable graphics device") != std::string::npos) SKIP_FOR_MISSING_NEED("no graphics device");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::regex_match(run.out, std::regex("3 frames in [0-9]+\\.[0-9]{3} s: [0-9]+\\.[0-9] frames per second, "
                                                     "[0-9]+\\.[0-9]{3} ms a frame, [0-9]+\\.[0-9]{3} ms of CPU a frame\n")))
        << run.out;
    EXPECT_EQ(lineCount(folder / "dumps" / "rect_hashes.txt"), 2u);
    EXPECT_EQ(lineCount(folder / "dumps" / "rect_places.txt"), 2u);
}

// The workload thread draws the scene again for a 16:9 output: the game
// scene's 3D view spans the picture, so projection processing widens it and
// logs one "[proj N]" line for it; the sprite task has no 3D view.
TEST(ProjectionProcessingEndToEnd, TheFrameLogShowsTheWidenedSceneOfTheSampledWorkloads) {
    test::TempFolder folder;
    setenv("FENNIK_PRISM_FBLOG", "1", 1);
    const test::ToolRun run = test::run_tool(folder, PRISM_RENDER_TOOL, {(folder / "scene.png").string()}, true);
    unsetenv("FENNIK_PRISM_FBLOG");
    if (run.err.find("no usable graphics device") != std::string::npos) SKIP_FOR_MISSING_NEED("no graphics device");
    ASSERT_EQ(run.status, 0) << run.err;
    std::ifstream log(folder / "prism_fb_log.txt");
    ASSERT_TRUE(log.is_open());
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) {
        if (line.rfind("[proj ", 0) == 0) lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("[proj 0] scene 0 ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("adjustAspectRatio 1"), std::string::npos) << lines[0];
}

} // namespace
