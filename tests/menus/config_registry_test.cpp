/*
 * Runs the configuration registry through its life cycle: tabs are registered, finalize() loads
 * their stores from JSON files in the app folder, and getters then read the loaded values. The
 * registry is shared by the whole process, so the fixture clears it before and after a test and
 * points the app folder at a temporary directory. A file meant to be loaded has to be written
 * before finalize(), and a change callback has to be added before it to see the load. Misuse is
 * checked by comparing exception texts, the rest by values, file contents and order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "hostinput/profiles.h"
#include "menus/config_modal.h"
#include "menus/config_registry.h"
#include "menus/standard_tabs.h"
#include "recomp/app_folders.h"
#include "support/temp_folder.h"

namespace {

namespace config = hostui::config;
using recomp::config::ConfigValue;

class ConfigRegistry : public ::testing::Test {
protected:
    // Tabs left by an earlier test would still be found by id, so the registry is emptied first.
    // The app folder then decides where general.json, sound.json and controls.json are read and
    // written.
    void SetUp() override {
        config::clear_registry();
        recomp::set_app_folder_path(folder.path());
    }
    void TearDown() override { config::clear_registry(); }

    test::TempFolder folder;
};

// Turns a throwing call into a string that can be compared. A call that does not throw gives "(no
// error)", so a missing exception shows up as a text mismatch. Something thrown that is not a
// std::exception passes through to the test framework.
template <typename F>
std::string error_of(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

TEST_F(ConfigRegistry, MisuseGivesItsExactText) {
    EXPECT_EQ(error_of([] { config::get_config("nope"); }), "Could not find config with ID 'nope'.");
    EXPECT_EQ(error_of([] { config::get_general_config(); }),
              "General config has not been created yet. Call create_general_tab() first.");
    EXPECT_EQ(error_of([] { config::get_graphics_config(); }),
              "Graphics config has not been created yet. Call create_graphics_tab() first.");
    EXPECT_EQ(error_of([] { config::get_sound_config(); }),
              "sound config has not been created yet. Call create_sound_tab() first.");
    // A store registered under the id by other means is not the tab.
    config::create_config_tab("General", "general", false);
    // The id "general" now exists in the registry, yet the getter still throws: it depends on
    // create_general_tab() having run, not on a lookup by id.
    EXPECT_EQ(error_of([] { config::get_general_config(); }),
              "General config has not been created yet. Call create_general_tab() first.");
    config::register_tab("Controls", "controls");

    // Before the modal exists even a registered tab cannot be selected.
    const std::pair<std::function<void()>, const char*> before_modal[] = {
        {[] { config::init_modal(); }, "Configurations have not been loaded. Call hostui::config::finalize() first."},
        {[] { config::select_tab("controls"); }, "No tab with ID 'controls' has been added to the config modal."},
        {[] { config::set_tab_enabled("nope", false); }, "No tab with ID 'nope' has been added to the config modal."},
        {[] { config::find_config("controls"); }, "No config with ID 'controls' has been added to the config modal."},
        {[] { config::open(); }, "Config modal has not been initialized."},
        {[] { config::close(); }, "Config modal has not been initialized."},
        {[] { config::get_context(); }, "Config modal has not been initialized."},
    };
    for (const auto& [call, text] : before_modal) EXPECT_EQ(error_of(call), text);
    // Disabling a registered tab works without a modal because the flag is kept on the tab's
    // record. back() is "controls", the last tab registered above.
    config::set_tab_enabled("controls", false);
    EXPECT_TRUE(config::registered_tabs().back().disabled);

    config::finalize();
    EXPECT_EQ(error_of([] { config::finalize(); }), "Configurations have already been loaded.");
}

TEST_F(ConfigRegistry, TabsKeepTheirOrderAndTheFirstOfAnIdIsFound) {
    recomp::config::Config& first = config::create_config_tab("Game", "game", false);
    config::create_general_tab({}, "General");
    config::create_controls_tab("Controls");
    config::create_config_tab("Again", "game", false);
    config::create_mods_tab("Mods");
    // Addresses are compared because both stores carry the id "game"; equal contents would not
    // tell the first from the second.
    EXPECT_EQ(&config::get_config("game"), &first);
    std::string order;
    // Joining id and title into one string checks order and titles in a single comparison. Both
    // "game" tabs stay in the list, although only the first is found by id.
    for (const config::TabRecord& tab : config::registered_tabs()) order += tab.id + ":" + tab.title + " ";
    EXPECT_EQ(order, "game:Game general:General controls:Controls game:Again mods:Mods ");
}

TEST_F(ConfigRegistry, FinalizeLoadsEveryStoreOnceAndAFirstStartWritesTheirFiles) {
    test::write_text(folder / "sound.json", R"({"main_volume": 40})");
    config::create_general_tab({}, "General");
    config::create_sound_tab("Sound");
    int loads = 0;
    // Added before finalize() so that it sees the load. The counter catches a store loaded twice,
    // which the final value of 40 could not show.
    config::get_sound_config().add_option_change_callback(
        "main_volume", [&](const ConfigValue& v, const ConfigValue&, recomp::config::OptionChangeContext c) {
            EXPECT_EQ(c, recomp::config::OptionChangeContext::Loaded);
            loads++;
        });
    EXPECT_EQ(config::get_main_volume(), 100.0);
    config::finalize();
    EXPECT_TRUE(config::is_finalized());
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(config::get_main_volume(), 40.0);
    EXPECT_FALSE(std::filesystem::exists(folder / "general.json")) << "the load writes nothing";

    // The start's own write: each file once, the first start's without a
    // backup of defaults the player never had, one read whole untouched.
    config::get_general_config().set_option_value("joystick_deadzone", 17.0);
    // general.json did not exist, so it is created with the 17 set above. sound.json was read
    // whole and must stay byte for byte as the test wrote it, which a reformatted or extended file
    // would fail.
    config::save_stores_after_start();
    EXPECT_NE(test::read_text(folder / "general.json").find("\"joystick_deadzone\": 17"), std::string::npos);
    EXPECT_EQ(test::read_text(folder / "sound.json"), R"({"main_volume": 40})");
    for (const char* name : {"general.json.bak", "sound.json.bak"}) {
        EXPECT_FALSE(std::filesystem::exists(folder / name)) << name;
    }
}

TEST_F(ConfigRegistry, FinalizeLoadsTheInputProfilesOfTheControlsTab) {
    test::write_text(folder / "controls.json", R"({"version": 3, "controllers": [], "profiles": [
        {"key": "registry_pad", "name": "Pad", "device": "Controller", "custom": true, "mappings": {}}]})");
    config::create_controls_tab("Controls");
    config::finalize();
    const int pad = hostinput::find_profile_by_key("registry_pad");
    // Asserted rather than expected, because a negative index would be passed on to
    // get_profile_name() next.
    ASSERT_GE(pad, 0);
    EXPECT_EQ(hostinput::get_profile_name(pad), "Pad");
    // The file lists no keyboard profile for single player, yet one must be there once loading is
    // done.
    EXPECT_GE(hostinput::get_sp_keyboard_profile_index(), 0);
}

TEST_F(ConfigRegistry, TheGeneralTabHasItsOptionalOptionsOnlyWhenAsked) {
    recomp::config::Config& general = config::create_general_tab({}, "General");
    EXPECT_FALSE(config::has_rumble_strength_option());
    EXPECT_FALSE(general.has_option("gyro_sensitivity"));
    EXPECT_FALSE(general.has_option("mouse_sensitivity"));
    EXPECT_EQ(general.get_option_value("debug_mode"), ConfigValue{false});
    EXPECT_EQ(general.get_option_value("joystick_deadzone"), ConfigValue{5.0});
    EXPECT_EQ(general.get_option_value("background_input_mode"), ConfigValue{1u});

    config::clear_registry();
    config::create_general_tab({true, true, true}, "General");
    EXPECT_TRUE(config::has_rumble_strength_option());
    EXPECT_EQ(config::get_rumble_strength(), 25.0);
    EXPECT_EQ(config::get_general_config().get_option_value("mouse_sensitivity"), ConfigValue{0.0});

    // Each flag adds its own option, and each query names its own.
    struct Case {
        config::GeneralTabOptions flags;
        bool rumble, gyro, mouse;
    };
    // One flag is set per row, so a flag wired to the wrong option gives a true in the wrong
    // column.
    const Case cases[] = {
        {{true, false, false}, true, false, false},
        {{false, true, false}, false, true, false},
        {{false, false, true}, false, false, true},
    };
    for (const Case& c : cases) {
        config::clear_registry();
        recomp::config::Config& asked = config::create_general_tab(c.flags, "General");
        // Names the failing case by its three expected values: "010" is the one with only gyro.
        const std::string label = std::to_string(c.rumble) + std::to_string(c.gyro) + std::to_string(c.mouse);
        EXPECT_EQ(asked.has_option("rumble_strength"), c.rumble) << label;
        EXPECT_EQ(asked.has_option("gyro_sensitivity"), c.gyro) << label;
        EXPECT_EQ(asked.has_option("mouse_sensitivity"), c.mouse) << label;
        EXPECT_EQ(config::has_rumble_strength_option(), c.rumble) << label;
        EXPECT_EQ(config::has_gyro_sensitivity_option(), c.gyro) << label;
        EXPECT_EQ(config::has_mouse_sensitivity_option(), c.mouse) << label;
    }

    // Each getter reads its own option's stored value.
    config::clear_registry();
    // The three values differ from each other, and 31 and 63 also differ from the defaults 25 and
    // 0 checked above. A getter reading another option, or a load that did not happen, therefore
    // shows.
    test::write_text(folder / "general.json",
                     R"({"rumble_strength": 31, "gyro_sensitivity": 47, "mouse_sensitivity": 63})");
    config::create_general_tab({true, true, true}, "General");
    config::finalize();
    EXPECT_EQ(config::get_rumble_strength(), 31.0);
    EXPECT_EQ(config::get_gyro_sensitivity(), 47.0);
    EXPECT_EQ(config::get_mouse_sensitivity(), 63.0);
}

} // namespace
