// The frame times of the panel's Render tab: the timers keep milliseconds,
// and the plots and averages show them as they are.
#include <gtest/gtest.h>

#include "prism/frame/timing.h"
#include "prism/state_inspector_panel.h"
#include "renderer/inspect/imgui_harness.h"

namespace state_inspector_panel_test {

TEST(StateInspectorPanel, FrameTimesShowTheTimersMilliseconds) {
    Prism::ProfilingTimer present(4), idle(4);
    // Written from the second entry on: the oldest value sits at index 1.
    present.historyIndex = 1;
    for (double ms : {15.0, 17.0, 16.0, 18.0}) {
        present.total = ms;
        present.addToHistory();
    }
    EXPECT_EQ(Prism::frameTimeHistory(present), (std::vector<float>{15, 17, 16, 18}));

    const Prism::FrameTimeLine lines[] = {
        {"Present", "Average Present (OS)", &present},
        {"Matching", "Average Matching (CPU)", &idle},
    };
    test::ImGuiHarness imgui;
    const std::string text = imgui.frame([&] { Prism::drawFrameTimes(lines); });
    EXPECT_TRUE(test::contains(text, "Frametimes\n")) << text;
    EXPECT_TRUE(test::contains(text, "Average Present (OS): 16.500000ms (60.6 FPS)\n")) << text;
    EXPECT_TRUE(test::contains(text, "Average Matching (CPU): 0.000000ms (0.0 FPS)\n")) << text;
}

} // namespace state_inspector_panel_test
