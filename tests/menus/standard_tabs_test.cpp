// The general and sound tabs as the host creates them, their page and the
// getters other units read them through, from the UI and from game threads.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "hostui/basic_elements.h"
#include "hostui/menu_links.h"
#include "hostui/slider.h"
#include "hostui/widget_fixture.h"
#include "menus/config_registry.h"
#include "menus/options_page.h"
#include "menus/standard_tabs.h"
#include "recomp/app_folders.h"
#include "support/temp_folder.h"

namespace hostui::test {
namespace {

namespace config = hostui::config;
using P = uidoc::PropertyId;

// The tabs live in a registry reached through free functions, so they would outlast a single test.
// It is cleared before and after each one, and the missing-tab messages can only be tested because
// it starts out empty.
class SettingsTabs : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        config::clear_registry();
        recomp::set_app_folder_path(folder.path());
    }
    void TearDown() override {
        config::clear_registry();
        WidgetTest::TearDown();
    }

    ::test::TempFolder folder;
};

// Returns the message of what f throws, or a fixed text when it throws nothing, so a missing throw
// shows up as a plain mismatch of strings. Exceptions not derived from std::exception pass
// through.
template <typename F>
std::string error_of(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

TEST_F(SettingsTabs, AFreshFolderGivesTheDefaultsAndThePageShowsOnlyTheTwoVisibleOptions) {
    config::create_general_tab({}, "General");
    config::finalize();
    EXPECT_FALSE(config::get_debug_mode());
    EXPECT_EQ(config::get_joystick_deadzone(), 5.0);
    EXPECT_EQ(config::get_general_u32("background_input_mode"), 1u);
    EXPECT_TRUE(config::is_background_input_enabled());
    EXPECT_FALSE(config::has_rumble_strength_option());
    EXPECT_FALSE(config::has_gyro_sensitivity_option());
    EXPECT_FALSE(config::has_mouse_sensitivity_option());
    // The deadzone is held as a double, so asking for it as a bool finds the wrong alternative of
    // the variant.
    EXPECT_THROW(config::get_general_bool("joystick_deadzone"), std::bad_variant_access);

    auto* page = context.create_element<ConfigPageOptionsMenu>(root, &config::get_general_config(), true);
    update();
    // A hidden option still has a row, only with Display set to none, so the rows are filtered by
    // that and not merely counted.
    std::vector<std::string> shown;
    for (const ConfigOptionElement* row : page->get_rows()) {
        if (local(row, P::Display) != "none") shown.push_back(content_of(*row->get_name_label()->get_base()));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Joystick Deadzone", "Background Input Mode"}));

    // The UI's frame reads two of them through its links once they are installed.
    config::install_general_tab_links();
    // The link is tested before it is called, since an empty one has nothing to call.
    ASSERT_TRUE(menu_links().is_background_input_enabled);
    EXPECT_TRUE(menu_links().is_background_input_enabled());
    EXPECT_FALSE(menu_links().get_debug_mode());
    config::forget_standard_tabs();
    // No call here, unlike two lines up: the link itself must be empty after forgetting, not
    // merely return false.
    EXPECT_FALSE(menu_links().get_debug_mode);
}

TEST_F(SettingsTabs, TheMainVolumeFollowsTheSliderAtOnceAndTheGettersNameAMissingTab) {
    // Both getters are tried before any tab exists. Each message must name its own create
    // function.
    EXPECT_EQ(error_of([] { config::get_main_volume(); }),
              "sound config has not been created yet. Call create_sound_tab() first.");
    EXPECT_EQ(error_of([] { config::get_joystick_deadzone(); }),
              "General config has not been created yet. Call create_general_tab() first.");
    config::create_sound_tab("Sound");
    config::finalize();
    EXPECT_EQ(config::get_main_volume(), 100.0);

    auto* page = context.create_element<ConfigPageOptionsMenu>(root, &config::get_sound_config(), true);
    update();
    auto* volume = dynamic_cast<ConfigOptionNumber*>(page->get_option_element("main_volume"));
    ASSERT_NE(volume, nullptr);
    volume->get_slider()->set_value_internal(40, false, true);
    EXPECT_EQ(config::get_main_volume(), 40.0) << "no Apply, no closing of the tab";
}

// Game threads read the general tab while the page changes it.
TEST_F(SettingsTabs, GameThreadsReadTheGeneralTabWhileItChanges) {
    // The returned reference is what this thread writes through, while the readers go through the
    // getters.
    recomp::config::Config& general = config::create_general_tab({}, "General");
    config::finalize();
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; i++) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                const double deadzone = config::get_joystick_deadzone();
                // 5.0 is the default and also one of the two written values, so a reader that runs
                // before the first write passes too.
                EXPECT_TRUE(deadzone == 5.0 || deadzone == 20.0) << deadzone;
                config::is_background_input_enabled();
            }
        });
    }
    for (int i = 0; i < 2000; i++) {
        // Even rounds write 20.0 and odd ones 5.0. The mode is cast because i % 2 is an int, while
        // the option holds an unsigned value.
        general.set_option_value("joystick_deadzone", i % 2 ? 5.0 : 20.0);
        general.set_option_value("background_input_mode", static_cast<uint32_t>(i % 2));
    }
    // The flag has to be set before joining, as the readers loop until they see it.
    stop = true;
    for (std::thread& reader : readers) reader.join();
}

} // namespace
} // namespace hostui::test
