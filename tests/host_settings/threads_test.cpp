// Hook code reads settings on game threads while the menus change them.
#include <atomic>
#include <thread>

#include "host/settings/control_options.h"
#include "settings_fixture.h"

namespace {

using recomp::config::ConfigValue;
using SettingsThreads = test::SettingsFixture;

TEST_F(SettingsThreads, GettersReadWhileTheMenusChangeOptions) {
    start_custom();
    std::atomic<bool> done{false};
    std::atomic<long> reads{0};
    std::atomic<long> sum{0};
    std::thread game([&] {
        // The total is kept in a local and stored once at the end, so the main thread may read it
        // only after the join.
        long seen = 0;
        while (!done.load()) {
            seen += fennik::air_meter_enabled() + fennik::walk_button_mode() + fennik::free_camera_uses_mouse();
            seen += fennik::camera_fov_degrees() > 0 ? 1 : 0;
            seen += fennik::look_stick_x_inverted() ? 1 : 0;
            seen += fennik::show_fps_enabled() ? 1 : 0;
            reads.fetch_add(1);
        }
        sum = seen;
    });
    // The menus' side changes every option the other thread reads, so each getter can meet a
    // change in progress. The field of view runs from 35 to 74 and thus stays above 0.
    for (uint32_t i = 0; i < 200; i++) {
        config("accessibility").set_option_value("air_meter", ConfigValue{i % 2 == 0});
        config("accessibility").set_option_value("walk_button", ConfigValue{i % 3});
        config("general").set_option_value("free_camera", ConfigValue{i % 3});
        config("general").set_option_value("camera_field_of_view_degrees", ConfigValue{35.0 + i % 40});
        config("general").set_option_value("look_stick_invert", ConfigValue{i % 4});
        config("graphics").set_option_value("show_fps", ConfigValue{i % 2});
    }
    while (reads.load() < 100) std::this_thread::yield();
    // The reader has made at least 100 passes by now, and each adds 1 for the field of view, so
    // the sum can't be 0.
    done = true;
    game.join();
    EXPECT_GT(sum.load(), 0);
    // The last round had i = 199, and 199 % 3 is 1: walk button mode 1, and a free camera that
    // doesn't use the mouse.
    EXPECT_EQ(fennik::walk_button_mode(), 199 % 3);
    EXPECT_EQ(fennik::free_camera_uses_mouse(), 199 % 3 == 2);
}

} // namespace
