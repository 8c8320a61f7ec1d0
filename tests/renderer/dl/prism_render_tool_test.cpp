// prism-render run as a process: one summary line per task, and the
// microcode log and dump when PRISM_UCODE_LOG is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "support/tool_run.h"

namespace {

TEST(PrismRenderTool, SummaryNamesTheGameFamilyPerTaskAndLogsTheMicrocodeOnRequest) {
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
        const std::string task0 = "task 0: F3DEXGame, 2 pairs, 4 draw calls, 3 vertices, 1 triangles, ";
        EXPECT_NE(run.out.find(task0), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("task 1: F3DEXGame"), std::string::npos) << run.out;
        const size_t logLines = run.out.find("[ucode] text=00001000 data=00003000\n") != std::string::npos ? 1 : 0;
        EXPECT_EQ(logLines, log ? 1u : 0u) << run.out;
        EXPECT_EQ(std::filesystem::exists(folder / "ucode.bin"), log);
        if (log) {
            EXPECT_EQ(std::filesystem::file_size(folder / "ucode.bin"), 8192u);
        }
    }
}

} // namespace
