// prism-render run as a process: one summary line per task (the game's
// scene, then a sprite background), and the microcode log and dump when
// PRISM_UCODE_LOG is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "support/tool_run.h"
#include "support/needs.h"

namespace {

TEST(PrismRenderTool, SummaryNamesEachTasksFamilyAndLogsTheMicrocodeOnRequest) {
    for (const bool log : {false, true}) {
        SCOPED_TRACE(log);
        test::TempFolder folder;
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(folder.path());
        if (log) setenv("PRISM_UCODE_LOG", "", 1);
        const test::ToolRun run = test::run_tool(folder, PRISM_RENDER_TOOL, {"--summary"});
        unsetenv("PRISM_UCODE_LOG");
        std::filesystem::current_path(previous);
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string task0 = "task 0: F3DEXGame, 2 pairs, 5 draw calls, 6 vertices, 2 triangles, 0 warnings\n";
        EXPECT_NE(run.out.find(task0), std::string::npos) << run.out;
        const std::string task1 = "task 1: S2DEX2, 1 pairs, 1 draw calls, 0 vertices, 0 triangles, 0 warnings\n";
        EXPECT_NE(run.out.find(task1), std::string::npos) << run.out;
        for (const char* line : {"[ucode] text=00001000 data=00003000\n", "[ucode] text=00005000 data=00007000\n"}) {
            EXPECT_EQ(run.out.find(line) != std::string::npos, log) << run.out;
        }
        EXPECT_EQ(std::filesystem::exists(folder / "ucode.bin"), log);
        if (log) {
            EXPECT_EQ(std::filesystem::file_size(folder / "ucode.bin"), 8192u);
        }
    }
}

// The lighting switches come from the environment of the run.
TEST(PrismRenderTool, LightLogSwitchPrintsTheLitObjectsLightsOnce) {
    test::TempFolder folder;
    setenv("PRISM_FLNO_LIGHT_LOG", "", 1);
    const test::ToolRun run = test::run_tool(folder, PRISM_RENDER_TOOL, {"--summary"});
    unsetenv("PRISM_FLNO_LIGHT_LOG");
    EXPECT_EQ(run.status, 0) << run.err;
    const size_t first = run.out.find("[lights] adv=0 point=0 count=1 ");
    ASSERT_NE(first, std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("[lights]", first + 1), std::string::npos) << run.out;
}

// A device named on the command line is that device or none: drawing on
// another would pass its picture off as the named one's.
TEST(PrismRenderTool, ArgumentsItCannotFollowAreRefusedWithStatusTwo) {
    test::TempFolder folder;
    const std::string png = (folder / "scene.png").string();
    const struct {
        std::vector<std::string> arguments;
        std::string err_start;
    } cases[] = {
        {{png, "--device", "bogus"}, "prism-render: no graphics device is named 'bogus' (the devices: "},
        {{png, "--device"}, "usage: prism-render "},
        {{"--bogus"}, "usage: prism-render "},
        {{"--window", "--seconds", "-1"}, "prism-render: --seconds takes a positive number\n"},
        {{"--frames", "0"}, "prism-render: --frames takes a count from 1 to 100000000\n"},
        {{"--frames", "12x"}, "prism-render: --frames takes a count from 1 to 100000000\n"},
        {{"--frames", "-3"}, "prism-render: --frames takes a count from 1 to 100000000\n"},
        {{"--frames", "100000001"}, "prism-render: --frames takes a count from 1 to 100000000\n"},
        {{"--frames", "2", "--device", "bogus"}, "prism-render: no graphics device is named 'bogus' (the devices: "},
        {{"--frames", "2", "--bogus", "x"}, "usage: prism-render "},
        {{"--frames"}, "usage: prism-render "},
    };
    // The software driver keeps allocations for the life of the process,
    // which a sanitizer build of the tool would report as leaks.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    for (const auto& c : cases) {
        const test::ToolRun run = test::run_tool(folder, PRISM_RENDER_TOOL, c.arguments);
        if (run.err.find("no usable graphics device") != std::string::npos) {
            unsetenv("ASAN_OPTIONS");
            SKIP_FOR_MISSING_NEED("no Vulkan");
        }
        EXPECT_EQ(run.status, 2) << c.arguments.back() << ": " << run.err;
        EXPECT_EQ(run.err.rfind(c.err_start, 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
    }
    unsetenv("ASAN_OPTIONS");
    EXPECT_FALSE(std::filesystem::exists(folder / "scene.png"));
}

} // namespace
